#include "message_text.h"

#include <QRegularExpression>

namespace glintmark {

namespace {

constexpr QChar wordJoiner(0x2060);

} // namespace

QString pathsWrapAsPaths(const QString& text)
{
    // A root starts a word (after a space, a quote, a bracket or the start):
    // a Unix root, a drive's root, or a network share with its server and
    // share names, which read as one unit.
    static const QRegularExpression root(
        QStringLiteral(R"((?:^|(?<=[\s"'(\[«“]))(?:[\\/]{2}[^\\/\s]+[\\/][^\\/\s]+[\\/]|[A-Za-z]:[\\/]|/)(?=\S))"));
    QString laidOut;
    laidOut.reserve(text.size() + 8);
    qsizetype from = 0;
    for (auto it = root.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        laidOut += QStringView(text).mid(from, m.capturedStart() - from);
        // Every separator of the root is tied to what follows it.
        for (const QChar c : m.capturedView()) {
            laidOut += c;
            if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
                laidOut += wordJoiner;
        }
        from = m.capturedEnd();
    }
    laidOut += QStringView(text).mid(from);
    return laidOut;
}

QString withoutWrapJoiners(QString text)
{
    return text.remove(wordJoiner);
}

} // namespace glintmark
