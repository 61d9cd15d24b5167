// What glintmark-extract says of itself: --help and --version.

#include "command_help.h"

#include "command_options.h"

namespace glintmark::cli {

QStringList descriptionParagraphs()
{
    // One string is one paragraph, with no line breaks of its own: usageText wraps it to 78
    // characters and puts a blank line before it.
    return {
        QStringLiteral("Writes every picture of each Publisher document (.pub) as a JPEG, BMP or PNG file, or as "
                       "the document stores it, named after the document and the shape's number in it (news-3.jpg "
                       "is the third shape of news.pub; shapes without a picture, such as text boxes, use up a "
                       "number too). A picture comes out as its page shows it: cropped, flipped, turned and "
                       "recoloured as its frame says."),
        QStringLiteral("A run never replaces a picture it wrote itself: when two documents of the run would give the "
                       "same name, the later one's pictures are told apart in the document part (Publication1 "
                       "(2)-1.jpg)."),
    };
}

QStringList closingParagraphs()
{
    // The two macros must be string literals, because they are joined to their neighbours at
    // compile time. The angle brackets touch the home page, so wrapping keeps all three together
    // as one word.
    return {
        QStringLiteral("A PATH that is a folder is searched, with its subfolders, for *.pub files."),
        QStringLiteral("Exit status: 0 every document was read, 1 a document failed (a salvaged document too) or "
                       "an output could not be written, 2 bad usage."),
        QStringLiteral("Report bugs to: " GLINTMARK_SUPPORT_EMAIL),
        QStringLiteral("Glintmark home page: <" GLINTMARK_HOMEPAGE ">"),
    };
}

namespace {

// Words filled into lines of at most `width` characters.
QStringList wrapped(const QString& text, int width)
{
    // `line` collects words until the next one no longer fits, then moves to `lines`. With width
    // 10, "one two three" gives "one two" (7 characters) and "three", as 7 + 1 + 5 is 13. Empty
    // text gives an empty list.
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 counts the space that would go before the word. The test for an empty line lets a
        // word longer than `width` stand on a line of its own, too long but whole; without it a
        // blank line would come first.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines.append(line);
            line.clear();
        }
        // The space goes in front of a word, not after it, so no line starts or ends with one.
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line is never pushed out by a following word, so it is added here.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace

QString versionText()
{
    // GLINTMARK_VERSION must be a string literal too, as it is joined into the text at compile
    // time. The second line is left open, without a newline, so that the Windows part below can
    // continue it.
    QString text
        = QStringLiteral("glintmark-extract " GLINTMARK_VERSION "\nReaders: the built-in reader (Publisher 1.0 "
                         "to 2010 and the later versions that keep its layout: 2013, 2016, 2019, 2021, 365)");
#ifdef Q_OS_WIN
    text += QStringLiteral("; Microsoft Publisher through automation, where it is installed");
#endif
    return text + QLatin1Char('\n');
}

QString usageText()
{
    QString text = QStringLiteral("Usage: glintmark-extract [OPTION]... [--] PATH...\n");
    for (const QString& paragraph : descriptionParagraphs())
        text += QLatin1Char('\n') + wrapped(paragraph, 78).join(QLatin1Char('\n')) + QLatin1Char('\n');
    constexpr int helpColumn = 32;
    QString group;
    for (const CommandOption& option : commandOptions()) {
        if (!shownHere(option))
            continue;
        if (option.group != group) {
            group = option.group;
            text += QLatin1Char('\n') + group + QStringLiteral(":\n");
        }
        // GNU's layout: the short name first where there is one, long names in one column.
        QString head
            = option.shortName.isEmpty() ? QStringLiteral("      ") : QStringLiteral("  %1, ").arg(option.shortName);
        head += option.name;
        if (!option.value.isEmpty())
            head += QLatin1Char(' ') + option.value;
        const QStringList lines = wrapped(option.help, 78 - helpColumn);
        if (head.size() >= helpColumn - 1) {
            text += head + QLatin1Char('\n');
            head.clear();
        }
        for (const QString& line : lines) {
            text += head.leftJustified(helpColumn) + line + QLatin1Char('\n');
            head.clear();
        }
    }
    for (const QString& paragraph : closingParagraphs())
        text += QLatin1Char('\n') + wrapped(paragraph, 78).join(QLatin1Char('\n')) + QLatin1Char('\n');
    return text;
}

} // namespace glintmark::cli
