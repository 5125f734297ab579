// zelt-icon-png <file.ico> <size> <out.png>: writes the icon's image of that size (the nearest
// larger one, scaled down, when the file has no such size) as a PNG file, for the desktop's
// icon theme. A build step of the program's resources; it reads the file with the toolkit's own
// icon reader.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

namespace {

// The image of exactly size pixels, else the smallest larger one, else the largest.
QImage best_image(QImageReader& reader, int size) {
    QImage exact, larger, largest;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const int width = image.width();
        if (width == size && exact.isNull())
            exact = image;
        if (width > size && (larger.isNull() || width < larger.width()))
            larger = image;
        if (largest.isNull() || width > largest.width())
            largest = image;
    }
    if (!exact.isNull())
        return exact;
    return larger.isNull() ? largest : larger;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file.ico> <size> <out.png>\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size <= 0) {
        std::fprintf(stderr, "%s: size must be a positive number of pixels\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
    QImage png = best_image(reader, size);
    if (png.isNull()) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1],
                     reader.errorString().toLocal8Bit().constData());
        return 1;
    }
    if (png.width() != size || png.height() != size)
        png = png.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!png.save(out, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
