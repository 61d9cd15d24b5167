// Draws the program's pointers and icon and writes them beside the program:
// HAND-M.CUR (the hand over buttons), drag.ico (the pointer while a list
// item is dragged), glintmark.ico and glintmark.png (the program's icon).
#include "icon_files.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cstdio>

using namespace glintmark::tools;

namespace {

// The fill is needed because a new QImage holds whatever was in its memory.
QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A pointing hand: the index finger up, three folded fingers, the thumb.
QImage hand()
{
    QImage image = canvas(32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(3.5, 0.5, 5, 17), 2.5, 2.5);    // index finger
    path.addRoundedRect(QRectF(8.5, 8.5, 5, 10), 2.5, 2.5);    // middle
    path.addRoundedRect(QRectF(13.5, 9.5, 5, 9), 2.5, 2.5);    // ring
    path.addRoundedRect(QRectF(18.5, 11.5, 4.5, 8), 2.2, 2.2); // little
    path.addRoundedRect(QRectF(3.5, 14.5, 19.5, 14), 5, 5);    // palm
    path.addRoundedRect(QRectF(0.5, 13.5, 6, 9), 3, 3);        // thumb
    // Joins the overlapping shapes into one outline; otherwise the stroke below would draw the
    // edges of the palm and thumb across the inside of the hand.
    path = path.simplified();
    p.fillPath(path, Qt::white);
    p.strokePath(path, QPen(Qt::black, 1.2));
    return image;
}

// Four arrows around a dot: an item is being moved.
QImage dragPointer()
{
    QImage image = canvas(32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrows;
    const QPointF c(16, 16);
    // One arrow pointing up from the origin is turned in quarter steps and moved to the centre.
    // QTransform applies the last call to the points first, so they turn before they move: in the
    // second round the tip (0, -15) becomes (15, 0) and lands at (31, 16).
    for (int turn = 0; turn < 4; ++turn) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(90 * turn);
        QPolygonF head({QPointF(0, -15), QPointF(-5, -9), QPointF(-2, -9), QPointF(-2, -3), QPointF(2, -3),
                        QPointF(2, -9), QPointF(5, -9)});
        arrows.addPolygon(t.map(head));
        arrows.closeSubpath();
    }
    arrows.addEllipse(c, 3, 3);
    arrows = arrows.simplified();
    p.fillPath(arrows, Qt::black);
    p.strokePath(arrows, QPen(Qt::white, 1));
    return image;
}

// A framed picture with a spark: pictures lifted out of a page.
QImage programIcon(int size)
{
    QImage image = canvas(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below is in units of a 64 by 64 grid. At size 16 the factor is 0.25, so the
    // 60-unit frame covers 15 pixels. Dividing by 64.0 matters, since whole-number division would
    // give 0 for the small sizes.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 14, 40, 34), 3, 3);
    p.setBrush(QColor(0x7f, 0xc8, 0xf8));
    p.drawRect(QRectF(13, 17, 34, 28));
    p.setBrush(QColor(0x3a, 0x9d, 0x23));
    p.drawPolygon(QPolygonF({QPointF(13, 45), QPointF(26, 28), QPointF(35, 38), QPointF(40, 33), QPointF(47, 45)}));
    p.setBrush(QColor(0xff, 0xd4, 0x3b));
    p.drawEllipse(QPointF(40, 24), 4, 4);
    // A star of four points, each 10 units from s. The curves between them use s itself as control
    // point, which pulls the sides inwards.
    QPainterPath spark;
    const QPointF s(50, 14);
    spark.moveTo(s + QPointF(0, -10));
    spark.quadTo(s, s + QPointF(10, 0));
    spark.quadTo(s, s + QPointF(0, 10));
    spark.quadTo(s, s + QPointF(-10, 0));
    spark.quadTo(s, s + QPointF(0, -10));
    p.setBrush(QColor(0xff, 0xf2, 0xa8));
    p.drawPath(spark);
    return image;
}

// Writes a file whole or leaves the old one in place, and reports a failure itself, so that main
// only has to gather the results.
bool save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "make-resources: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which picks its platform then. The
    // offscreen one lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is made, because QGuiApplication takes the options meant for
    // Qt out of argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-resources OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The result is not needed here: without the folder, the saves below fail and report it.
    QDir().mkpath(out.path());
    // The hotspot is at the top of the index finger, which spans 3.5 to 8.5 across and starts at
    // 0.5.
    bool ok = save(out.filePath(QStringLiteral("HAND-M.CUR")), cursorFile(hand(), QPoint(5, 0)));
    // save() stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one failure would skip the remaining files.
    ok = save(out.filePath(QStringLiteral("drag.ico")), iconFile({dragPointer()})) && ok;
    ok = save(out.filePath(QStringLiteral("glintmark.ico")),
              iconFile({programIcon(16), programIcon(32), programIcon(48), programIcon(256)}))
        && ok;
    QByteArray png;
    {
        // The inner scope closes the buffer before its bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        programIcon(256).save(&buffer, "PNG");
    }
    ok = save(out.filePath(QStringLiteral("glintmark.png")), png) && ok;
    return ok ? 0 : 1;
}
