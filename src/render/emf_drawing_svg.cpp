// Enhanced metafiles through libemf2svg: SVG, which QtSvg draws.
#include "emf_drawing.h"

#include "canvas.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <emf2svg.h>

namespace glintmark::render {

QImage drawEnhancedMetafile(const QByteArray& bytes, QSize size)
{
    QByteArray copy = bytes; // the converter takes a writable buffer
    char* svg = nullptr;
    size_t svgLength = 0;
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.emfplus = true;
    options.svgDelimiter = true; // a whole SVG document, not a fragment
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &svg, &svgLength, &options);
    const QByteArray document = svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
    std::free(svg);
    if (!ok || document.isEmpty())
        return {};
    QSvgRenderer renderer(document);
    if (!renderer.isValid())
        return {};
    QImage image = clearCanvas(size);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace glintmark::render
