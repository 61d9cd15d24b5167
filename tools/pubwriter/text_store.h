#pragma once
// The text store of a Publisher 2002+ document (its "Quill" stream).

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace glintmark::pubwriter {

// An object character in a story: its place, and the id its shape carries.
struct TextObject {
    quint32 position = 0;
    quint32 objectId = 0;
};

// The text store: every text box's text (UTF-16, a paragraph mark at the
// end), its lengths and ids, one character and one paragraph run per text,
// empty style sheets and font table, and for each text that holds objects
// (objects[i] for texts[i]) the list of them.
QByteArray quillStore(const QStringList& texts, const QList<QList<TextObject>>& objects = {});

} // namespace glintmark::pubwriter
