// svg_strip: renders SVG images side by side into one PNG image, each into a cell of the given
// size, at build time: the toolbar's buttons into its strip, the program's icon alone.
//   svg_strip -o output.png -s WIDTHxHEIGHT [-b #rrggbb] image.svg...
// With -b the cells are filled with that colour first (the strip has no transparency then).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string output;
    int width = 0;
    int height = 0;
    QColor background; // invalid: transparent
    std::vector<std::string> images;
};

bool Usage() {
    std::fprintf(stderr, "usage: svg_strip -o output.png -s WIDTHxHEIGHT [-b #rrggbb] "
                         "image.svg...\n");
    return false;
}

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-o" && has_value) {
            options.output = argv[++i];
        } else if (arg == "-s" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2)
                return Usage();
        } else if (arg == "-b" && has_value) {
            options.background = QColor(QString::fromLocal8Bit(argv[++i]));
            if (!options.background.isValid())
                return Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            options.images.push_back(arg);
        }
    }
    if (options.output.empty() || options.width <= 0 || options.height <= 0 ||
        options.images.empty())
        return Usage();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options))
        return 2;
    QImage strip(options.width * int(options.images.size()), options.height,
                 QImage::Format_ARGB32_Premultiplied);
    strip.fill(options.background.isValid() ? options.background : QColor(Qt::transparent));
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < options.images.size(); ++i) {
        const std::string& path = options.images[i];
        QSvgRenderer image(QString::fromLocal8Bit(path.c_str()));
        if (!image.isValid()) {
            std::fprintf(stderr, "svg_strip: cannot read '%s'\n", path.c_str());
            return 1;
        }
        image.render(&painter,
                     QRectF(double(options.width) * double(i), 0, options.width, options.height));
    }
    painter.end();
    if (!strip.save(QString::fromLocal8Bit(options.output.c_str()), "PNG")) {
        std::fprintf(stderr, "svg_strip: cannot write '%s'\n", options.output.c_str());
        return 1;
    }
    return 0;
}
