#include "path_names.h"

#include <QRegularExpression>
#include <QUrl>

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

static bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

static QString collapseDoubled(QStringView rest, SeparatorStyle style)
{
    QString out;
    out.reserve(rest.size());
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        out += c;
        if (!isSeparator(c))
            continue;
        // A pair becomes one (three become two, as the routine always did).
        if (i + 1 < rest.size() && (rest[i + 1] == c || (style == SeparatorStyle::Windows && isSeparator(rest[i + 1]))))
            ++i;
    }
    return out;
}

QString collapseSeparators(const QString& path, SeparatorStyle style)
{
    if (path.isEmpty() || !isSeparator(path[0]))
        return collapseDoubled(path, style);
    const QChar lead = path[0];
    qsizetype run = 0;
    while (run < path.size() && (path[run] == lead || (style == SeparatorStyle::Windows && isSeparator(path[run]))))
        ++run;
    // A network path on Windows may be written with slashes, as Qt names it ("//srv/share").
    const bool network = lead == QLatin1Char('\\') || (style == SeparatorStyle::Windows && run >= 2);
    const QString prefix = network ? QString(2, lead) : QStringLiteral("/");
    return prefix + collapseDoubled(QStringView(path).mid(run), style);
}

QString collapseSeparators(const QString& path)
{
#ifdef Q_OS_WIN
    return collapseSeparators(path, SeparatorStyle::Windows);
#else
    return collapseSeparators(path, SeparatorStyle::Posix);
#endif
}

QString safeFileStem(const QString& insertedName)
{
    QString name = insertedName.trimmed();
    const bool address = name.contains(QLatin1String("://"));
    if (address) {
        name = name.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
        name = QUrl::fromPercentEncoding(name.toUtf8());
    }
    name = fileNameOf(name);
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0 && name.size() - dot <= 6)
        name.truncate(dot); // the inserted file's own extension; the written one says the format
    // A picture fetched as another format's rendering keeps that format's
    // extension before its own ("600px-logo.svg.png", as web image servers
    // name them): it says no more of the file written than the first.
    static const QRegularExpression pictureExtension(QStringLiteral("\\.(svg|png|jpe?g|gif|bmp|tiff?|wmf|emf|webp)$"),
                                                     QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch inner = pictureExtension.match(name);
        inner.hasMatch() && inner.capturedStart() > 0)
        name.truncate(inner.capturedStart());
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : std::as_const(name))
        safe += (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c)) ? QLatin1Char('_') : c;
    constexpr qsizetype longest = 120; // room left for a told-apart suffix, the extension and the folder
    if (safe.size() > longest)
        safe.truncate(safe.at(longest - 1).isHighSurrogate() ? longest - 1 : longest);
    while (!safe.isEmpty() && (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' '))))
        safe.chop(1);
    while (safe.startsWith(QLatin1Char(' ')))
        safe.remove(0, 1);
    // Windows' device names are no file's, whatever follows their first dot
    // ("lpt1.backup.jpg" is the printer port too): the mark goes before it.
    static const QRegularExpression reserved(
        QStringLiteral(
            "^(con|prn|aux|nul|conin\\$|conout\\$|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch device = reserved.match(safe); device.hasMatch())
        safe.insert(device.capturedEnd(1), QLatin1Char('_'));
    return safe;
}

QString numberedName(const QString& stem, int counter, const QString& extension)
{
    return stem + QLatin1Char('-') + QString::number(counter) + extension;
}

QString nameInFolder(const QString& folder, QChar separator, const QString& name)
{
    return collapseSeparators(folder + separator + fileNameOf(name));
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
