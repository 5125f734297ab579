// .ico decoding: directory, bitmap header, palette, colour rows and the transparency mask.
#include "ui/res/ico_decoder.h"

#include "ui/res/byte_reader.h"

#include <array>
#include <cstring>
#include <limits>

namespace ui::res {

namespace {

using Reader = ByteReader;

// Byte sizes of the file's directory header, of each directory entry and of the only bitmap header
// size accepted.
constexpr std::size_t k_dir_size = 6;
constexpr std::size_t k_entry_size = 16;
constexpr std::size_t k_header_size = 40;

// Rows are padded to a multiple of four bytes. For example, width 20 at 4 bits gives (80 + 31) /
// 32 = 3 words, which is 12 bytes. The 1-bit mask row for the same width is (20 + 31) / 32 = 1
// word, which is 4 bytes.
std::size_t row_bytes(std::size_t width, unsigned bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Where one image's parts lie in the file, from its bitmap header.
struct ImageLayout {
    std::size_t width = 0;
    std::size_t height = 0; // the header counts the mask's rows too; this does not
    unsigned bits = 0;
    // Stays 0 for 24 and 32 bits, which have no palette, so colour_at equals palette_at.
    std::size_t palette_count = 0;
    std::size_t palette_at = 0;
    std::size_t colour_at = 0;
    std::size_t colour_row = 0;
    std::size_t mask_at = 0;
    std::size_t mask_row = 0;
};

// The layout of the image at offset, checked against the format's limits and the file's end.
std::optional<ImageLayout> read_layout(const Reader& r, std::size_t offset, std::size_t length,
                                       std::string& error) {
    // The entry's range must lie inside the file and be long enough to hold the header.
    if (!r.has(offset, length) || length < k_header_size || !r.has(offset, k_header_size)) {
        error = "image outside the file";
        return std::nullopt;
    }
    // The first header field is its own size, and only the 40-byte form is read.
    if (r.u32(offset) != k_header_size) {
        error = "unsupported image header (PNG images are not supported)";
        return std::nullopt;
    }
    // Read as signed, so a negative width or height fails the size check below.
    const auto width = static_cast<std::int32_t>(r.u32(offset + 4));
    const auto double_height = static_cast<std::int32_t>(r.u32(offset + 8));
    const unsigned bits = r.u16(offset + 14);
    const std::uint32_t compression = r.u32(offset + 16);
    std::uint32_t colours_used = r.u32(offset + 32);
    // The width may be 1 to 256. The stored height covers colour and mask rows, so it must be even
    // and at most 512, which allows up to 256 image rows.
    if (width <= 0 || width > 256 || double_height <= 0 || double_height > 512 ||
        double_height % 2 != 0) {
        error = "bad image size";
        return std::nullopt;
    }
    if (compression != 0) {
        error = "compressed images are not supported";
        return std::nullopt;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        error = "unsupported bits per pixel";
        return std::nullopt;
    }
    ImageLayout layout;
    layout.width = static_cast<std::size_t>(width);
    layout.height = static_cast<std::size_t>(double_height / 2);
    layout.bits = bits;
    if (bits <= 8) {
        // A count of 0, or one larger than the bit depth allows, means a full palette. For
        // example, 4 bits with colours_used 10 gives 10 entries, 40 bytes.
        const std::uint32_t full = 1u << bits;
        layout.palette_count = (colours_used == 0 || colours_used > full) ? full : colours_used;
    }
    layout.palette_at = offset + k_header_size;
    // Each palette entry takes four bytes.
    layout.colour_at = layout.palette_at + layout.palette_count * 4;
    layout.colour_row = row_bytes(layout.width, bits);
    layout.mask_at = layout.colour_at + layout.colour_row * layout.height;
    layout.mask_row = row_bytes(layout.width, 1);
    // The whole of palette, colour rows and mask must end within both the directory's length and
    // the file.
    const std::size_t mask_end = layout.mask_at + layout.mask_row * layout.height;
    if (mask_end > offset + length || !r.has(layout.palette_at, mask_end - layout.palette_at)) {
        error = "image data truncated";
        return std::nullopt;
    }
    return layout;
}

// The pixel at (x, y) counted from the top, as red, green, blue and alpha.
std::array<std::uint8_t, 4> pixel_at(const Reader& r, const ImageLayout& layout, std::size_t x,
                                     std::size_t y) {
    // Rows are stored bottom-up.
    const std::size_t src = layout.colour_at + (layout.height - 1 - y) * layout.colour_row;
    // The mask rows are stored bottom-up as well, in the same order as the colour rows.
    const std::size_t mask = layout.mask_at + (layout.height - 1 - y) * layout.mask_row;
    const unsigned bits = layout.bits;
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    if (bits <= 8) {
        // Pixels are packed from the high bits. At 4 bits, x = 2 reads byte 1 with shift 4, which
        // is the high nibble; x = 3 reads byte 1 with shift 0, which is the low nibble.
        const std::size_t bit = x * bits;
        const unsigned byte = r.u8(src + bit / 8);
        const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
        const unsigned index = (byte >> shift) & ((1u << bits) - 1);
        // An index past the palette leaves the pixel black, with its alpha still set by the mask.
        if (index < layout.palette_count) {
            blue = r.u8(layout.palette_at + index * 4);
            green = r.u8(layout.palette_at + index * 4 + 1);
            red = r.u8(layout.palette_at + index * 4 + 2);
        }
    } else {
        // Direct-colour pixels are stored blue, green, red, with alpha fourth at 32 bits.
        const std::size_t at = src + x * (bits / 8);
        blue = r.u8(at);
        green = r.u8(at + 1);
        red = r.u8(at + 2);
        if (bits == 32)
            alpha = r.u8(at + 3);
    }
    // A set mask bit, read most significant bit first, marks the pixel transparent.
    const bool transparent = ((r.u8(mask + x / 8) >> (7 - x % 8)) & 1) != 0;
    // At 32 bits the alpha byte is kept and the mask is ignored.
    if (transparent && bits != 32)
        alpha = 0;
    return {red, green, blue, alpha};
}

std::optional<model::IconImage> decode_image(const Reader& r, std::size_t offset,
                                             std::size_t length, std::string& error) {
    const std::optional<ImageLayout> layout = read_layout(r, offset, length, error);
    if (!layout)
        return std::nullopt;
    model::IconImage image;
    image.width = static_cast<int>(layout->width);
    image.height = static_cast<int>(layout->height);
    // Output is top-down and row-major, with four bytes per pixel in red, green, blue, alpha
    // order.
    image.rgba.resize(layout->width * layout->height * 4);
    for (std::size_t y = 0; y < layout->height; ++y) {
        for (std::size_t x = 0; x < layout->width; ++x) {
            const auto pixel = pixel_at(r, *layout, x, y);
            std::memcpy(&image.rgba[(y * layout->width + x) * 4], pixel.data(), pixel.size());
        }
    }
    return image;
}

} // namespace

IcoResult decode_ico(const std::uint8_t* data, std::size_t size) {
    IcoResult result;
    const Reader r(data, size);
    // The first two header words must be 0 and 1 before any entry is looked at.
    if (data == nullptr || !r.has(0, k_dir_size) || r.u16(0) != 0 || r.u16(2) != 1) {
        result.error = "not an icon file";
        return result;
    }
    const std::size_t count = r.u16(4);
    if (count == 0 || !r.has(k_dir_size, count * k_entry_size)) {
        result.error = "icon directory truncated";
        return result;
    }
    model::Icon icon;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = k_dir_size + i * k_entry_size;
        // Only each entry's length and offset are used. The image size comes from its bitmap
        // header.
        const std::size_t length = r.u32(entry + 8);
        const std::size_t offset = r.u32(entry + 12);
        // The first image that fails ends decoding; its error stays in result and no icon is
        // returned.
        auto image = decode_image(r, offset, length, result.error);
        if (!image)
            return result;
        icon.images.push_back(std::move(*image));
    }
    // Cleared because a decode_image call that succeeded may still have left text in result.error.
    result.error.clear();
    result.icon = std::move(icon);
    return result;
}

} // namespace ui::res
