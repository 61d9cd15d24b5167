#pragma once
// The text store of a Publisher 2002+ document (its "Quill" stream).

#include <QByteArray>
#include <QStringList>

namespace glintmark::pubwriter {

// The text store: every text box's text (UTF-16, a paragraph mark at the
// end), its lengths and ids, one character and one paragraph run per text,
// and empty style sheets and font table.
QByteArray quillStore(const QStringList& texts);

} // namespace glintmark::pubwriter
