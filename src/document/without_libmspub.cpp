// Builds without libmspub (the Windows one) have no careful path: a
// Publisher 2000 document, or one whose own structures are not whole, is
// refused with a reason the user can act on (--salvage still recovers the
// pictures of a damaged one).
#include "document/libmspub_fallback.h"

namespace glintmark::reader {

Result<DocumentModel> readWithLibmspub(const QByteArray& /*bytes*/, const QString& path)
{
    return RunError{error_number::invalidFileFormat,
                    QStringLiteral("\"%1\" could not be read: it is a Publisher 2000 document or its structure is "
                                   "damaged, and this build has no libmspub to read those")
                        .arg(path)};
}

} // namespace glintmark::reader
