#pragma once
// A small description of a Publisher document, and the writer that turns it
// into a real .pub file in the Publisher 2002-2010 layout: the Contents
// stream with its chunk directory, the Quill text store, and the drawing
// store (Escher/EscherStm with its picture index, Escher/EscherDelayStm with
// the pictures).

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

namespace glintmark::pubwriter {

enum class PictureFormat { Png, Jpeg, Dib, Wmf, Emf, Tiff };

struct PictureSpec {
    PictureFormat format = PictureFormat::Png;
    QByteArray bytes; // PNG/JPEG/TIFF files; a DIB without file header; a WMF or EMF
};

struct ShapeSpec {
    enum class Kind { Picture, TextBox, Group, Plain };
    Kind kind = Kind::Picture;
    QRectF inches{1, 1, 2, 1.5}; // where it sits on the page
    PictureSpec picture;
    QString text;
    QList<ShapeSpec> children; // for groups
    // Fractions of the picture cropped away: left, top, right, bottom.
    double cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;

    static ShapeSpec pictureAt(PictureSpec picture, QRectF inches);
    static ShapeSpec textBoxAt(QString text, QRectF inches);
    static ShapeSpec groupOf(QList<ShapeSpec> children);
    static ShapeSpec plainAt(QRectF inches);
};

struct PageSpec {
    QList<ShapeSpec> shapes;
};

struct DocumentSpec {
    double pageWidthInches = 8.5;
    double pageHeightInches = 11;
    QList<PageSpec> pages;
};

// The whole file, ready to be written.
QByteArray writePublisherDocument(const DocumentSpec& document);

} // namespace glintmark::pubwriter
