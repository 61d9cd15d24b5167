#pragma once
// Writers for the older Publisher generations, with just the structures a
// reader follows: Publisher 1.0's flat file (header, document record, page
// list, block list, shapes and picture blocks) and Publisher 98's Contents
// stream (chunks listed in its trailer).

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace glintmark::pubwriter {

// A Publisher 98 or 2000 document built chunk by chunk: lists (the document,
// pages, groups) and picture frames. Publisher 2000 keeps the same Contents
// layout with a larger document record and its text in a store of its own;
// a later Publisher saving in 2000's format writes a larger record still and
// another version word in the stream's header.
class Publisher98Document {
public:
    enum class Version { Publisher98, Publisher2000, Publisher2000ByLaterPublisher };
    explicit Publisher98Document(Version version = Version::Publisher98) : version_(version) { }
    // A chunk whose data is a list of chunk ids; type 0x15 is the document.
    void list(quint16 id, quint16 parent, quint16 type, const QList<quint16>& ids);
    // A picture frame of the given size in inches (at the page's centre), and its picture.
    void frame(quint16 id, quint16 parent, QSizeF inches, const QByteArray& picture);
    // A picture frame placed on the page (inches from its top left corner);
    // insertedName, when given, is the file its picture was inserted from.
    // With no picture bytes the frame only links to that file.
    void frame(quint16 id, quint16 parent, QRectF onPage, const QByteArray& picture, const QString& insertedName = {});
    // Makes a list's item size one a reader does not know.
    void damageList(quint16 id);
    QByteArray file() const;

private:
    void chunk(quint16 id, quint16 parent, quint16 type, quint8 headerSize, const QByteArray& data,
               const QByteArray& header = {}, bool raw = false);
    struct Entry {
        quint16 id, parent;
        QByteArray bytes;
    };
    QList<Entry> chunks_;
    Version version_;
    QSizeF page_{8.5, 11}; // in the document record; frames are placed from its centre
};

// A Publisher 1.0 document: pages of shapes, each a picture frame holding a
// picture block's bytes (a metafile, a bitmap file, or an embedded object as
// Windows 3 kept them) or a text box when it has none. Shapes on the
// background page show on every page.
struct Publisher1Shape {
    QRectF inches{1, 1, 2, 1};
    QByteArray pictureBlock; // empty: a text box
};

QByteArray writePublisher1Document(const QList<QList<Publisher1Shape>>& pages,
                                   const QList<Publisher1Shape>& background = {});

// An embedded object's data as Windows 3 kept it: "embedded", the class,
// topic and item names, the object's own data, then how it shows: a
// METAFILEPICT presentation of the given metafile.
QByteArray windows3Object(const QByteArray& className, const QByteArray& nativeData, const QByteArray& metafile);

} // namespace glintmark::pubwriter
