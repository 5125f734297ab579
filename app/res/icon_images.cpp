// zelt-icon-images <file.ico> <name> <folder>: the icon as the desktop's icon theme wants it,
// <folder>/<n>x<n>/apps/<name>.png for 16, 32, 48, 64 and 128 pixels and
// <folder>/scalable/apps/<name>.svg. The sizes the file has (16 and 32) are its pixel art as it
// is; the larger ones and the SVG are the icon's drawing (icon_drawing.cpp) at that size. A
// build step of the program's resources.
#include "icon_drawing.h"
#include "ui/res/ico_decoder.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using ui::model::IconImage;

// The sizes written as PNGs; a size the .ico file holds as an exact square is copied pixel for
// pixel, and every other size is drawn by draw_icon.
constexpr int k_png_sizes[] = {16, 32, 48, 64, 128};

// The deleters let the unique_ptr aliases below release Cairo objects on every return path,
// including the early failure returns in main.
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
    // Cairo requires a flush before its pixel memory is written directly and mark_dirty
    // afterwards. Rows are addressed by the surface's stride, which can be wider than width * 4,
    // while the source rgba is packed tightly in R, G, B, A order.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y) {
        // Each pixel is stored as one 32-bit word, so the byte order is the machine's own, which
        // is what CAIRO_FORMAT_ARGB32 expects.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
            const std::uint32_t a = p[3];
            // Premultiplying truncates: red 200 at alpha 128 becomes 200 * 128 / 255 = 100. A
            // fully transparent pixel becomes all zeros.
            const std::uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Returns the first image whose width and height both equal `size`, so a non-square image never
// matches, or null when there is none.
const IconImage* image_of_size(const std::vector<IconImage>& images, int size) {
    for (const IconImage& image : images)
        if (image.width == size && image.height == size)
            return &image;
    return nullptr;
}

bool write_pixel_art(const IconImage& image, const std::filesystem::path& path) {
    Surface surface = surface_of(image);
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The surface is square, `size` pixels on a side, and starts fully transparent. draw_icon fills it
// in user units equal to pixels.
bool write_drawn_png(int size, const std::filesystem::path& path) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    Context context(cairo_create(surface.get()));
    draw_icon(context.get(), size);
    // The context is released before the PNG is written, so no drawing state is still held when
    // the surface is read.
    context.reset();
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The drawing at 128 units: paths, not pixels, so it scales to any size.
bool write_svg(const std::filesystem::path& path) {
    constexpr double k_svg_size = 128;
    Surface surface(cairo_svg_surface_create(path.c_str(), k_svg_size, k_svg_size));
    // Pixel units make the SVG's width and height read as 128 px rather than in Cairo's default
    // point units.
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    Context context(cairo_create(surface.get()));
    draw_icon(context.get(), k_svg_size);
    context.reset();
    // Finishing writes out the SVG document. A write failure then shows only in the surface's
    // status, which is checked next.
    cairo_surface_finish(surface.get());
    return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

} // namespace

// Exit codes: 2 for wrong usage, 1 for any read, decode or write failure, and 0 once all five PNGs
// and the SVG are written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file.ico> <name> <folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // Reaching end of file sets failbit as well as eofbit, so only a stream that failed before its
    // end counts as unreadable. An unopened file fails without eof and is reported here.
    if (!in.eof() && !in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const ui::res::IcoResult decoded = ui::res::decode_ico(bytes.data(), bytes.size());
    // A file that decodes but holds no image is rejected as well, with its own message in place of
    // the decoder's error text.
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
        // Errors from create_directories are set aside. A folder that could not be made shows up
        // as a failed write just below.
        std::filesystem::create_directories(path.parent_path(), error);
        const IconImage* art = image_of_size(images, size);
        // For a file holding 16 and 32 pixel images, those two sizes are copied, and 48, 64 and
        // 128 are drawn.
        if (!(art != nullptr ? write_pixel_art(*art, path) : write_drawn_png(size, path))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    const std::filesystem::path svg = folder / "scalable" / "apps" / (name + ".svg");
    std::error_code error;
    std::filesystem::create_directories(svg.parent_path(), error);
    if (!write_svg(svg)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], svg.c_str());
        return 1;
    }
    return 0;
}
