#include "path_names.h"

namespace glintmark {

static qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

Result<QString> stripExtension(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return errors::invalidArgument();
    return text.left(dot);
}

QString fileNameOf(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString folderOf(const QString& path)
{
    return path.left(lastSeparator(path) + 1);
}

static QString collapseDoubled(QStringView rest)
{
    QString out;
    out.reserve(rest.size());
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        out += c;
        if ((c == QLatin1Char('\\') || c == QLatin1Char('/')) && i + 1 < rest.size() && rest[i + 1] == c)
            ++i; // a pair becomes one; scanning goes on after the pair
    }
    return out;
}

QString collapseSeparators(const QString& path)
{
    if (path.isEmpty() || (path[0] != QLatin1Char('\\') && path[0] != QLatin1Char('/')))
        return collapseDoubled(path);
    const QChar lead = path[0];
    qsizetype run = 0;
    while (run < path.size() && path[run] == lead)
        ++run;
    const QString prefix = lead == QLatin1Char('\\') ? QStringLiteral("\\\\") : QStringLiteral("/");
    return prefix + collapseDoubled(QStringView(path).mid(run));
}

QChar separatorFor(const QString& folderText)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folderText);
    return QLatin1Char('\\');
#else
    if (folderText.contains(QLatin1Char('\\')) && !folderText.contains(QLatin1Char('/')))
        return QLatin1Char('\\');
    return QLatin1Char('/');
#endif
}

} // namespace glintmark
