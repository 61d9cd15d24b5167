#include "console_text.h"

#include <QByteArray>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace glintmark::cli {

void writeText(std::FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if ((stream == stdout || stream == stderr) && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream); // what went before comes first
        const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
        for (qsizetype done = 0; done < text.size();) {
            DWORD written = 0;
            const DWORD piece = DWORD(std::min<qsizetype>(text.size() - done, 16384));
            if (!WriteConsoleW(handle, wide + done, piece, &written, nullptr) || written == 0)
                return;
            done += written;
        }
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace glintmark::cli
