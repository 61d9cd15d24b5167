#include "terminal_lines.h"

#include "console_text.h"

#include "platform/native_path.h"

#include <algorithm>
#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

namespace glintmark::cli {

QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        // The three common controls get their short names; the rest become two hex digits, so 0x07
        // shows as \x07.
        if (c == QLatin1Char('\n'))
            line += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            line += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            line += QStringLiteral("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            line += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            line += c;
    }
    return line;
}

void printError(const QString& text)
{
    writeText(stderr, QStringLiteral("glintmark-extract: ") + oneLine(withBytesEscaped(text)) + QLatin1Char('\n'));
}

QString progressLine(qsizetype at, qsizetype of, const QString& name, int columns)
{
    const QString count = QStringLiteral("[%1/%2] ").arg(at).arg(of);
    const int room = columns - 1 - int(count.size()); // the last column would wrap on some terminals
    // A negative count would make left() return the whole string, hence the floor of 0.
    if (room <= 0)
        return count.left(std::max(0, columns - 1));
    if (name.size() <= room)
        return count + name;
    if (room < 5)
        return count + name.left(room);
    // One place goes to the ellipsis and the end gets the smaller half. With 20 columns and
    // "[3/59] ", room is 12, so 5 characters stay at the end and 6 at the front:
    // "brochure-final.pub" becomes "brochu…l.pub".
    const int keepEnd = (room - 1) / 2;
    return count + name.left(room - 1 - keepEnd) + QChar(0x2026) + name.right(keepEnd);
}

int terminalColumns(int descriptor)
{
#ifdef Q_OS_WIN
    Q_UNUSED(descriptor);
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Both window edges are inclusive, so 0 to 79 is 80 columns.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    // A terminal may answer with a width of 0, which counts as not known.
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}

} // namespace glintmark::cli
