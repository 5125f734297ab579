// zelt-icon-images <file.ico> <name> <folder>: the icon as the desktop's icon theme wants it,
// <folder>/<n>x<n>/apps/<name>.png for 16, 32, 48, 64 and 128 pixels and
// <folder>/scalable/apps/<name>.svg. A size the file lacks is an image of the file scaled up by a
// whole factor (16 to 48, 32 to 64 and 128), pixel for pixel, so the icon stays sharp; the SVG
// draws the largest image as squares. A build step of the program's resources.
#include "ui/res/ico_decoder.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ui::model::IconImage;

constexpr int k_png_sizes[] = {16, 32, 48, 64, 128};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// The image as a Cairo surface: native-endian ARGB with the colours premultiplied by alpha.
Surface surface_of(const IconImage& image) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
            const std::uint32_t a = p[3];
            const std::uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

const IconImage* largest_of(const std::vector<IconImage>& images) {
    const IconImage* largest = nullptr;
    for (const IconImage& image : images) {
        if (!largest || image.width > largest->width)
            largest = &image;
    }
    return largest;
}

// The image to draw a size from: the exact one, else the largest that a whole factor scales up
// to it, else the largest.
const IconImage* source_for(const std::vector<IconImage>& images, int size) {
    const IconImage* best = nullptr;
    for (const IconImage& image : images) {
        if (image.width == size)
            return &image;
    }
    for (const IconImage& image : images) {
        if (image.width > 0 && size % image.width == 0 && (!best || image.width > best->width))
            best = &image;
    }
    return best != nullptr ? best : largest_of(images);
}

bool write_png(const IconImage& image, int size, const std::filesystem::path& path) {
    Surface source = surface_of(image);
    Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    Context context(cairo_create(target.get()));
    cairo_scale(context.get(), static_cast<double>(size) / image.width,
                static_cast<double>(size) / image.height);
    cairo_set_source_surface(context.get(), source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(context.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(context.get());
    context.reset();
    return cairo_surface_write_to_png(target.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// One path per colour, each pixel a unit square, so the drawing scales to any size.
bool write_svg(const IconImage& image, const std::filesystem::path& path) {
    Surface surface(cairo_svg_surface_create(path.c_str(), image.width, image.height));
    Context context(cairo_create(surface.get()));
    cairo_set_antialias(context.get(), CAIRO_ANTIALIAS_NONE);
    std::map<std::tuple<int, int, int, int>, std::vector<std::pair<int, int>>> by_colour;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
            if (p[3] != 0)
                by_colour[{p[0], p[1], p[2], p[3]}].emplace_back(x, y);
        }
    }
    for (const auto& [colour, pixels] : by_colour) {
        const auto [r, g, b, a] = colour;
        for (const auto& [x, y] : pixels)
            cairo_rectangle(context.get(), x, y, 1, 1);
        cairo_set_source_rgba(context.get(), r / 255.0, g / 255.0, b / 255.0, a / 255.0);
        cairo_fill(context.get());
    }
    context.reset();
    cairo_surface_finish(surface.get());
    return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file.ico> <name> <folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (!in.eof() && !in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const ui::res::IcoResult decoded = ui::res::decode_ico(bytes.data(), bytes.size());
    if (!decoded.icon || decoded.icon->images.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1],
                     decoded.icon ? "no image" : decoded.error.c_str());
        return 1;
    }
    const std::vector<IconImage>& images = decoded.icon->images;
    const std::filesystem::path folder = argv[3];
    const std::string name = argv[2];

    for (int size : k_png_sizes) {
        const std::string sized = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path path = folder / sized / "apps" / (name + ".png");
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (!write_png(*source_for(images, size), size, path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    const std::filesystem::path svg = folder / "scalable" / "apps" / (name + ".svg");
    std::error_code error;
    std::filesystem::create_directories(svg.parent_path(), error);
    if (!write_svg(*largest_of(images), svg)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], svg.c_str());
        return 1;
    }
    return 0;
}
