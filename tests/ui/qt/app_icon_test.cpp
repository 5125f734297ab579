// The program's icon for the icon theme, as the build writes it: the 16 and 32 pixel images are
// the resource's pixel art as it is; 48, 64 and 128 pixels and the SVG are drawn from the one
// drawing of the same cubes, not the small art scaled up.
#include "ui/res/ico_decoder.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

QImage theme_png(int size) {
    const QString path = QStringLiteral(ZELT_ICON_FOLDER "/%1x%1/apps/zelt-gui.png").arg(size);
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

std::vector<ui::model::IconImage> resource_images() {
    std::ifstream in(ZELT_ICO_FILE, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const ui::res::IcoResult decoded = ui::res::decode_ico(bytes.data(), bytes.size());
    return decoded.icon ? decoded.icon->images : std::vector<ui::model::IconImage>{};
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect opaque_box(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(AppIcon, TheSmallSizesAreThePixelArtAsItIs) {
    const auto images = resource_images();
    ASSERT_EQ(images.size(), 2u);
    for (const ui::model::IconImage& art : images) {
        SCOPED_TRACE(art.width);
        const QImage png = theme_png(art.width);
        ASSERT_EQ(png.size(), QSize(art.width, art.height));
        for (int y = 0; y < art.height; ++y)
            for (int x = 0; x < art.width; ++x) {
                const std::uint8_t* p = &art.rgba[(y * art.width + x) * 4];
                const QRgb shown = png.pixel(x, y);
                ASSERT_EQ(qAlpha(shown), p[3]) << x << "," << y;
                if (p[3] != 0) {
                    ASSERT_EQ(qRgb(qRed(shown), qGreen(shown), qBlue(shown)),
                              qRgb(p[0], p[1], p[2]))
                        << x << "," << y;
                }
            }
    }
}

TEST(AppIcon, TheLargeSizesAreDrawnWithTheCubesWhereTheArtHasThem) {
    const QImage art = theme_png(32);
    const QRect art_box = opaque_box(art);
    for (int size : {48, 64, 128}) {
        SCOPED_TRACE(size);
        const QImage png = theme_png(size);
        ASSERT_EQ(png.size(), QSize(size, size));
        const double scale = size / 32.0;
        // Drawn: smooth edges give colours the 16-colour art never has.
        std::set<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                colours.insert(png.pixel(x, y));
        EXPECT_GT(colours.size(), 40u);
        // Not the art scaled up: a pixel-for-pixel copy would repeat each art pixel.
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (png.pixel(x, y) !=
                    art.pixel(static_cast<int>(x / scale), static_cast<int>(y / scale)))
                    ++differing;
        EXPECT_GT(differing, size * size / 20);
        // The same cubes in the same place, within a pixel of the art's own.
        const QRect box = opaque_box(png);
        EXPECT_LE(std::abs(box.left() - art_box.left() * scale), scale + 1) << box.left();
        EXPECT_LE(std::abs(box.top() - art_box.top() * scale), scale + 1) << box.top();
        EXPECT_LE(std::abs(box.right() + 1 - (art_box.right() + 1) * scale), scale + 1);
        EXPECT_LE(std::abs(box.bottom() + 1 - (art_box.bottom() + 1) * scale), scale + 1);
    }
}

TEST(AppIcon, TheSvgIsADrawingOfPathsNotPixels) {
    QFile file(QStringLiteral(ZELT_ICON_FOLDER "/scalable/apps/zelt-gui.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.contains(QStringLiteral("<svg")));
    // Three cubes of three faces and a letter: a few dozen path starts, where a pixel drawing
    // has hundreds.
    const qsizetype starts = svg.count(QRegularExpression(QStringLiteral("\\bM ")));
    EXPECT_GT(starts, 9);
    EXPECT_LT(starts, 60);
    EXPECT_TRUE(svg.contains(QStringLiteral(" C "))) << "the C is a curve";
}

} // namespace
