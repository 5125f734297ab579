// Drawing a log with Cairo.
#include "tools/zelt-read/plot/plot_image.h"

#include "platform/port_info/printable.h"

#include "tools/zelt-read/plot/time_axis.h"
#include "tools/zelt-read/plot/value_axis.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zelt_read {
namespace {

// One colour as red, green and blue parts, each in Cairo's 0 to 1 range.
struct Color {
    double red, green, blue;
};

// Port i is drawn in colour i modulo five, so a sixth port repeats the first colour; draw_legend
// picks colours the same way, so each legend entry matches its line.
const Color k_series_colors[] = {{0.12, 0.40, 0.75},
                                 {0.85, 0.45, 0.05},
                                 {0.15, 0.60, 0.25},
                                 {0.55, 0.25, 0.70},
                                 {0.45, 0.45, 0.45}};
// Used both for the failure marks and for their legend entry, so the two always agree.
const Color k_failure_color{0.85, 0.10, 0.10};
const Color k_grid_color{0.88, 0.88, 0.88};
const Color k_text_color{0.15, 0.15, 0.15};

const double k_font_size = 13;

// Consecutive readings further apart than this many times the usual spacing are not joined.
const double k_gap_factor = 5;

// The frame the data is drawn in, in device units, with y growing downward as in Cairo.
struct Area {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// Maps time linearly onto x and °F onto y, with y turned over so that warmer readings sit higher.
// For example, with top 46, bottom 536, f0 60 and f1 80, a reading of 70 maps to 536 - 0.5 * 490 =
// 291.
class Mapping {
public:
    // When every point has the same time, t1 is moved one second past t0, which keeps x() from
    // dividing by zero; such a point lands on the left edge.
    Mapping(const Area& area, double t0, double t1, double f0, double f1)
        : m_area(area), m_t0(t0), m_t1(t1 > t0 ? t1 : t0 + 1), m_f0(f0), m_f1(f1) {}
    double x(double time) const {
        return m_area.left + (time - m_t0) / (m_t1 - m_t0) * m_area.width();
    }
    double y(double fahrenheit) const {
        return m_area.bottom - (fahrenheit - m_f0) / (m_f1 - m_f0) * m_area.height();
    }

private:
    Area m_area;
    double m_t0, m_t1, m_f0, m_f1;
};

void set_color(cairo_t* cr, const Color& color) {
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
}

enum class Anchor { left, center, right };

// y is the baseline. The anchor shifts the start by the ink width plus the x bearing, so the
// visible glyphs line up rather than the advance box. For example, with width 40 and bearing 1, a
// centred label starts 21 units left of x.
void show_text(cairo_t* cr, const std::string& text, double x, double y, Anchor anchor) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    double start = x;
    if (anchor == Anchor::center)
        start -= extents.width / 2 + extents.x_bearing;
    else if (anchor == Anchor::right)
        start -= extents.width + extents.x_bearing;
    cairo_move_to(cr, start, y);
    cairo_show_text(cr, text.c_str());
}

// Rotates by a quarter turn so that the text reads upward, centred on (x, y). The save and restore
// keep the rotation from reaching anything drawn later.
void show_vertical_text(cairo_t* cr, const std::string& text, double x, double y) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -M_PI / 2);
    show_text(cr, text, 0, 0, Anchor::center);
    cairo_restore(cr);
}

// The usual spacing of a series' readings: the median of the steps between them.
double usual_spacing(const LogSeries& series) {
    std::vector<double> steps;
    for (std::size_t i = 1; i < series.points.size(); ++i)
        steps.push_back(series.points[i].time - series.points[i - 1].time);
    // With fewer than two points there is no step, and the 0 returned turns off gap breaking in
    // draw_series.
    if (steps.empty())
        return 0;
    // nth_element only partly sorts the steps. For an even count it picks the upper middle step;
    // for example, steps 10, 10, 60 give 10.
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2),
                     steps.end());
    return steps[steps.size() / 2];
}

// Draws one port as runs of joined readings. A run ends at a failed reading, at a gap wider than
// k_gap_factor times the usual spacing, and at the end of the series.
void draw_series(cairo_t* cr, const LogSeries& series, const Mapping& map, const Color& color) {
    const double spacing = usual_spacing(series);
    set_color(cr, color);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    std::size_t run = 0; // points in the line being drawn
    double previous_time = 0;
    auto end_run = [&] {
        // With one point, the only thing in the path is its move_to, whose position is read back
        // here for the dot.
        if (run == 1) {
            // A lone reading between failures shows as a dot.
            double x, y;
            cairo_get_current_point(cr, &x, &y);
            // cairo_arc would join the current point to the start of the arc with a line, so the
            // path is cleared before the dot is added.
            cairo_new_path(cr);
            cairo_arc(cr, x, y, 2.5, 0, 2 * M_PI);
            cairo_fill(cr);
        } else if (run > 1) {
            cairo_stroke(cr);
        }
        // Leaves an empty path in every case, including a run of zero points, so the next move_to
        // starts cleanly.
        cairo_new_path(cr);
        run = 0;
    };
    for (const LogPoint& point : series.points) {
        if (!point.fahrenheit) {
            end_run();
            continue;
        }
        // The check needs a point already in the run, so that previous_time is that run's last
        // time. A spacing of 0 (one step, or repeated times) never breaks. For example, with
        // spacing 10 s, a step of 60 s is more than 50 and starts a new run.
        if (run > 0 && spacing > 0 && point.time - previous_time > k_gap_factor * spacing)
            end_run();
        const double x = map.x(point.time);
        const double y = map.y(*point.fahrenheit);
        if (run == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
        ++run;
        previous_time = point.time;
    }
    end_run();
}

// Marks each failed reading of every port with a 10-unit upright tick on the bottom edge at its
// time. All marks share one path and one stroke; with no failures, the stroke draws nothing.
void draw_failures(cairo_t* cr, const PlotLog& log, const Mapping& map, const Area& area) {
    set_color(cr, k_failure_color);
    cairo_set_line_width(cr, 1.5);
    for (const LogSeries& series : log.series) {
        for (const LogPoint& point : series.points) {
            if (point.fahrenheit)
                continue;
            const double x = map.x(point.time);
            cairo_move_to(cr, x, area.bottom);
            cairo_line_to(cr, x, area.bottom - 10);
        }
    }
    cairo_stroke(cr);
}

// The rows sit in the top-right corner of the frame, 18 units apart, each a 22-unit colour stroke
// followed by its name. The failure row is added only when the log counted failures.
void draw_legend(cairo_t* cr, const PlotLog& log, const Area& area) {
    std::vector<std::pair<std::string, Color>> entries;
    for (std::size_t i = 0; i < log.series.size(); ++i)
        entries.emplace_back(log.series[i].port, k_series_colors[i % std::size(k_series_colors)]);
    if (log.failures > 0)
        entries.emplace_back("failed reading", k_failure_color);
    double y = area.top + 18;
    for (const auto& [name, color] : entries) {
        set_color(cr, color);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, area.right - 150, y - 4);
        cairo_line_to(cr, area.right - 128, y - 4);
        cairo_stroke(cr);
        set_color(cr, k_text_color);
        show_text(cr, name, area.right - 122, y, Anchor::left);
        y += 18;
    }
}

// Failed readings count toward the time range but not the temperature range, so a failure at
// either end still stretches the time axis.
void draw(cairo_t* cr, const PlotLog& log, ImageSize size) {
    double t0 = std::numeric_limits<double>::max(), t1 = std::numeric_limits<double>::lowest();
    double f0 = std::numeric_limits<double>::max(), f1 = std::numeric_limits<double>::lowest();
    for (const LogSeries& series : log.series) {
        for (const LogPoint& point : series.points) {
            t0 = std::min(t0, point.time);
            t1 = std::max(t1, point.time);
            if (point.fahrenheit) {
                f0 = std::min(f0, *point.fahrenheit);
                f1 = std::max(f1, *point.fahrenheit);
            }
        }
    }
    // A little room above and below, so that no line runs along the frame.
    const double margin = std::max(0.05 * (f1 - f0), 0.2);
    f0 -= margin;
    f1 += margin;
    // Leaves 78 units on each side for the tick labels and vertical captions, 46 at the top for
    // the title and 64 at the bottom for the time labels and caption. For example, 800 by 600
    // gives a frame from x 78 to 722 and y 46 to 536.
    const Area area{78, 46, size.width - 78.0, size.height - 64.0};
    // About one °F tick per 45 units of height (490 / 45 gives at most 10). Time gets one per 95
    // units of width.
    const ValueAxis fahrenheit = make_value_axis(f0, f1, static_cast<int>(area.height() / 45));
    // The °C axis is the rounded °F range converted, with its ends kept as they are, so both sides
    // span the same height. For example, 50 to 86 °F becomes 10 to 30 °C.
    const ValueAxis celsius =
        ticks_within((fahrenheit.low - 32) / 1.8, (fahrenheit.high - 32) / 1.8,
                     static_cast<int>(area.height() / 45));
    const TimeAxis time = make_time_axis(t0, t1, static_cast<int>(area.width() / 95));
    // y maps the rounded °F range, not f0 and f1, so the end ticks fall on the frame. x maps the
    // raw data times.
    const Mapping map(area, t0, t1, fahrenheit.low, fahrenheit.high);

    // An ARGB32 image surface starts transparent, so a white background is painted first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, k_font_size);

    // Grid and tick labels: °F left, °C right, time below.
    cairo_set_line_width(cr, 1);
    for (double value : fahrenheit.ticks) {
        set_color(cr, k_grid_color);
        // Rounding and adding 0.5 puts a one-unit line on a pixel centre, so it is drawn sharply.
        // The label's +4 roughly centres the digits on the line.
        cairo_move_to(cr, area.left, std::round(map.y(value)) + 0.5);
        cairo_line_to(cr, area.right, std::round(map.y(value)) + 0.5);
        cairo_stroke(cr);
        set_color(cr, k_text_color);
        show_text(cr, tick_label(value, fahrenheit.decimals), area.left - 8, map.y(value) + 4,
                  Anchor::right);
    }
    for (double value : celsius.ticks) {
        // °C ticks are placed through the °F mapping; for example, 20 °C is drawn at 68 °F.
        const double y = map.y(value * 1.8 + 32);
        set_color(cr, k_text_color);
        cairo_move_to(cr, area.right, y);
        cairo_line_to(cr, area.right + 5, y);
        cairo_stroke(cr);
        show_text(cr, tick_label(value, celsius.decimals), area.right + 8, y + 4, Anchor::left);
    }
    for (const TimeTick& tick : time.ticks) {
        const double x = std::round(map.x(tick.time)) + 0.5;
        set_color(cr, k_grid_color);
        cairo_move_to(cr, x, area.top);
        cairo_line_to(cr, x, area.bottom);
        cairo_stroke(cr);
        set_color(cr, k_text_color);
        show_text(cr, tick.label, x, area.bottom + 18, Anchor::center);
    }
    set_color(cr, k_text_color);
    // The 0.5 offset keeps the frame crisp, as with the grid lines.
    cairo_rectangle(cr, area.left + 0.5, area.top + 0.5, area.width(), area.height());
    cairo_stroke(cr);

    show_text(cr, time.caption, (area.left + area.right) / 2, size.height - 16.0, Anchor::center);
    show_vertical_text(cr, "Temperature (°F)", 22, (area.top + area.bottom) / 2);
    show_vertical_text(cr, "Temperature (°C)", size.width - 14.0, (area.top + area.bottom) / 2);
    cairo_set_font_size(cr, k_font_size + 3);
    std::string title = "Korvex-Zelt readings:";
    for (const LogSeries& series : log.series)
        title += " " + series.port;
    show_text(cr, title, (area.left + area.right) / 2, 28, Anchor::center);
    cairo_set_font_size(cr, k_font_size);

    // The clip keeps lines, dots and failure marks inside the frame, including dots on readings at
    // the very first or last time. The restore lifts the clip again before the legend is drawn.
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    cairo_clip(cr);
    for (std::size_t i = 0; i < log.series.size(); ++i)
        draw_series(cr, log.series[i], map, k_series_colors[i % std::size(k_series_colors)]);
    draw_failures(cr, log, map, area);
    cairo_restore(cr);
    // The legend comes last, so it lies on top of any line that crosses its corner.
    draw_legend(cr, log, area);
}

// The match is exact and case-sensitive, so "plot.SVG" is written as PNG.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// These let unique_ptr release the Cairo objects on every path out of draw_plot.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

} // namespace

bool draw_plot(const PlotLog& log, const std::string& path, ImageSize size, std::string& error) {
    const bool svg = ends_with(path, ".svg");
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        svg ? cairo_svg_surface_create(path.c_str(), size.width, size.height)
            : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
    // Cairo reports a failed create through the surface's status rather than a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = platform::comm::printable(path) + ": " +
                cairo_status_to_string(cairo_surface_status(surface.get()));
        return false;
    }
    {
        // The context is destroyed at the end of this block, before the surface is finished or
        // written.
        std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
        draw(cr.get(), log, size);
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    // An SVG surface writes to its file as it goes and completes on finish, so write errors show
    // in the status only after finish.
    if (svg) {
        cairo_surface_finish(surface.get());
        status = cairo_surface_status(surface.get());
    } else {
        // A PNG is drawn in memory and written to the file in one go here.
        status = cairo_surface_write_to_png(surface.get(), path.c_str());
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        error = platform::comm::printable(path) + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

void release_font_caches() {
    // This must only run when no Cairo object is alive; draw_plot destroys its surface and context
    // before it returns. Cairo's static data is reset before fontconfig is finalised.
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace zelt_read
