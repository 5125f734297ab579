// .ico decoding: the program's icon and damaged files.
#include "ui/res/ico_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace ui::res {
namespace {

// Reads the icon from the source tree in binary mode; a missing file gives an empty string, on
// which the tests fail.
std::string program_icon() {
    std::ifstream in(std::string(ZELT_SOURCE_DIR) + "/app/res/ZeltGUI.ico", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

IcoResult decode(const std::string& bytes) {
    // Adapts a std::string to decode_ico's byte pointer and length, so inputs with embedded zero
    // bytes are passed whole.
    return decode_ico(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(IcoDecoderTest, TheProgramIconHas32And16PixelImagesWithTransparentCorners) {
    const auto result = decode(program_icon());
    ASSERT_TRUE(result.icon) << result.error;
    ASSERT_EQ(result.icon->images.size(), 2u);
    for (const auto& [image, size] :
         {std::pair{result.icon->images[0], 32}, std::pair{result.icon->images[1], 16}}) {
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
        // Four bytes per pixel: 32 by 32 needs 4096 bytes, 16 by 16 needs 1024.
        ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(size * size * 4));
        EXPECT_EQ(image.rgba[3], 0) << "top-left corner is transparent";
        int opaque = 0;
        // Alpha is every fourth byte from index 3; more than a third of the pixels must have alpha
        // 255, e.g. over 341 of the 1024 pixels at 32.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4)
            opaque += image.rgba[i] == 255;
        EXPECT_GT(opaque, size * size / 3) << "the cubes cover much of the image";
    }
    // With only 32 and 16 pixel images, requests for 32, 20 and 48 all pick the 32 pixel image.
    EXPECT_EQ(result.icon->best_image(32)->width, 32);
    EXPECT_EQ(result.icon->best_image(20)->width, 32);
    EXPECT_EQ(result.icon->best_image(48)->width, 32);
}

TEST(IcoDecoderTest, EveryTruncationFailsCleanly) {
    const std::string whole = program_icon();
    ASSERT_FALSE(whole.empty());
    // Cutting anywhere must give an error, never a read past the end (ASan watches).
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        const auto result = decode(whole.substr(0, size));
        EXPECT_FALSE(result.icon) << "size " << size;
        EXPECT_FALSE(result.error.empty());
    }
}

TEST(IcoDecoderTest, RefusesOtherFiles) {
    EXPECT_EQ(decode("GIF89a").error, "not an icon file");
    // These six bytes pass the first check and fail on the directory.
    EXPECT_EQ(decode(std::string("\0\0\1\0\0\0", 6)).error, "icon directory truncated");
    EXPECT_EQ(decode_ico(nullptr, 0).error, "not an icon file");
}

} // namespace
} // namespace ui::res
