// The cubes of the icon: where each stands on the 32-unit grid, its colours, and its letter.
#include "icon_drawing.h"

#include <algorithm>

namespace {

struct Colour {
    double r, g, b;
};

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kLetter{0, 0, 128 / 255.0};

enum class Letter { M, F, C };

struct Cube {
    double left, top; // the front face's top left pixel on the 32-pixel grid
    Letter letter;
    Colour face, side;
};

// As the 32-pixel image stands them: side 11 pixels, 4 pixels deep.
constexpr double kSide = 11;
constexpr double kDepth = 4;
constexpr Cube kCubes[] = {
    {9, 5, Letter::M, {1, 1, 0}, {128 / 255.0, 128 / 255.0, 0}},
    {1, 19, Letter::F, {0, 1, 1}, {0, 128 / 255.0, 128 / 255.0}},
    {16,
     19,
     Letter::C,
     {192 / 255.0, 192 / 255.0, 192 / 255.0},
     {128 / 255.0, 128 / 255.0, 128 / 255.0}},
};

void set(cairo_t* context, Colour colour) {
    cairo_set_source_rgb(context, colour.r, colour.g, colour.b);
}

// Line widths in grid units for an icon of `size` pixels: the outline one pixel of the 32-pixel
// image there, finer as the icon grows (never under a device pixel); the letters bolder.
struct Pens {
    double outline;
    double letter;
};

Pens pens_for(double size) {
    const double pixel = 32.0 / size; // one device pixel in grid units
    const double outline = size <= 32 ? 1.0 : std::max(pixel, 0.6);
    return {outline, std::max(outline * 1.5, 1.0)};
}

void fill_and_outline(cairo_t* context, Colour colour, double width) {
    set(context, colour);
    cairo_fill_preserve(context);
    set(context, kBlack);
    cairo_set_line_width(context, width);
    cairo_stroke(context);
}

// The letter on the 5 x 5 pixels whose top left is x, y, through the middles of the pixels the
// 32-pixel image inks.
void draw_letter(cairo_t* context, Letter letter, double x, double y, double width) {
    const double l = x + 0.5, m = x + 2.5, r = x + 4.5;
    const double t = y + 0.5, c = y + 2.5, b = y + 4.5;
    switch (letter) {
    case Letter::M:
        cairo_move_to(context, l, b);
        cairo_line_to(context, l, t);
        cairo_line_to(context, m, c);
        cairo_line_to(context, r, t);
        cairo_line_to(context, r, b);
        break;
    case Letter::F:
        cairo_move_to(context, r, t);
        cairo_line_to(context, l, t);
        cairo_line_to(context, l, b);
        cairo_move_to(context, l, c);
        cairo_line_to(context, x + 3.5, c);
        break;
    case Letter::C:
        cairo_move_to(context, r, t);
        cairo_curve_to(context, x - 1, t, x - 1, b, r, b);
        break;
    }
    set(context, kLetter);
    cairo_set_line_width(context, width);
    cairo_stroke(context);
}

void draw_cube(cairo_t* context, const Cube& cube, const Pens& pens) {
    // Outlines run through the middles of the image's edge pixels.
    const double l = cube.left + 0.5;
    const double t = cube.top + 0.5;
    const double r = l + kSide - 1;
    const double b = t + kSide - 1;
    cairo_move_to(context, l, t);
    cairo_line_to(context, l + kDepth, t - kDepth);
    cairo_line_to(context, r + kDepth, t - kDepth);
    cairo_line_to(context, r, t);
    cairo_close_path(context);
    fill_and_outline(context, kWhite, pens.outline);
    cairo_move_to(context, r, t);
    cairo_line_to(context, r + kDepth, t - kDepth);
    cairo_line_to(context, r + kDepth, b - kDepth);
    cairo_line_to(context, r, b);
    cairo_close_path(context);
    fill_and_outline(context, cube.side, pens.outline);
    cairo_rectangle(context, l, t, kSide - 1, kSide - 1);
    fill_and_outline(context, cube.face, pens.outline);
    draw_letter(context, cube.letter, cube.left + 3, cube.top + 3, pens.letter);
}

} // namespace

void draw_icon(cairo_t* context, double size) {
    cairo_save(context);
    cairo_scale(context, size / 32.0, size / 32.0);
    const Pens pens = pens_for(size);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_SQUARE);
    for (const Cube& cube : kCubes)
        draw_cube(context, cube, pens);
    cairo_restore(context);
}
