#include "document_line.h"

#include <QStringList>

namespace glintmark::cli {

namespace {

QString pictures(int n)
{
    return n == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(n);
}

// The reader's sentence about the document, as the part after "damaged: "
// or on its own: "is not a Publisher document" reads "not a Publisher document".
struct Plain {
    bool damaged = false;
    QString text;
    bool unreadable = false; // nothing of the document could be read
};

Plain plainReason(QString reason)
{
    static const QString unreadable = QStringLiteral("could not be read: the document is damaged");
    static const QString damagedIs = QStringLiteral("is damaged: ");
    static const QString invalidPicture = QStringLiteral("Invalid picture: ");
    if (reason == unreadable)
        return {true, QStringLiteral("the document could not be read"), true};
    if (reason.startsWith(damagedIs))
        return {true, reason.mid(damagedIs.size())};
    if (reason.startsWith(invalidPicture))
        return {false, reason.mid(invalidPicture.size())};
    if (reason.startsWith(QLatin1String("is ")))
        reason.remove(0, 3);
    return {false, reason};
}

} // namespace

QString documentLine(const DocumentResult& result)
{
    QStringList parts;
    const bool pictureReason = result.reason.startsWith(QLatin1String("Invalid picture: "));
    const Plain plain = plainReason(result.reason);
    bool damaged = plain.damaged || result.lostToDamage > 0 || result.recovered >= 0;
    if (result.lostToDamage > 0) {
        // The pictures lost, with the first one's reason in our words (a
        // library's after them, in brackets, as the reader gave it).
        QString why = pictureReason ? plain.text : QStringLiteral("its data is damaged");
        parts.append(QStringLiteral("%1 of %2 lost, %3")
                         .arg(result.lostToDamage)
                         .arg(pictures(result.lostToDamage + result.written))
                         .arg(why.replace(QLatin1String("its data"), QLatin1String("their data"))));
    }
    if (!result.reason.isEmpty() && !(pictureReason && result.lostToDamage > 0))
        parts.append(plain.text);
    // What was written, beside what was lost (a document that could not be
    // read at all wrote nothing, and says so already).
    const QString done = result.listing ? QStringLiteral("listed") : QStringLiteral("written");
    if (damaged && (result.written > 0 || result.lostToDamage > 0 || (plain.damaged && !plain.unreadable)))
        parts.append(result.lostToDamage > 0 ? QStringLiteral("%1 %2").arg(result.written).arg(done)
                                             : QStringLiteral("%1 %2").arg(pictures(result.written), done));
    if (!result.otherFailures.isEmpty())
        parts.append(result.otherFailures);
    if (result.recovered >= 0) // salvage looks only into documents that could not be read whole
        parts.append(QStringLiteral("%1 recovered").arg(pictures(result.recovered)));
    if (parts.isEmpty())
        return {};
    QString line = (damaged ? QStringLiteral("damaged: ") : QString()) + parts.join(QStringLiteral("; "));
    if (result.errorNumber != 0)
        line += QStringLiteral(" (error %1)").arg(result.errorNumber);
    return line;
}

} // namespace glintmark::cli
