/*
 * Shifts each character code by a key code and back again. Both directions run through one loop
 * and differ only in the step they hand it, so they undo each other only while they share the code
 * table and the walk along the key.
 */
#include "scramble.h"

namespace glintmark {

namespace {

// Codes 0x80 to 0x9F; the five Windows leaves undefined map to themselves.
constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

template <typename Step> QString transform(const QString& text, const QString& key, Step step)
{
    QString out;
    out.reserve(text.size());
    if (key.isEmpty())
        return text;
    qsizetype position = 0;
    for (const QChar c : text) {
        // A key character without a code counts as a shift of 0.
        const int k = std::max(0, windows1252Code(key[position]));
        position = (position + 1) % key.size();
        const int code = windows1252Code(c);
        out += code < 0 ? c : fromWindows1252(step(code, k));
    }
    return out;
}

} // namespace

int windows1252Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (high[i] == u)
            return 0x80 + i;
    return -1;
}

QChar fromWindows1252(int code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(high[code - 0x80]);
    return QChar(char16_t(code));
}

QString scrambleText(const QString& text, const QString& key)
{
    return transform(text, key, [](int c, int k) {
        // Codes 1 to 255 wrap within 1 to 255, so the result has a code again and can be undone:
        // 200 + 113 = 313 becomes 58, and 58 - 113 = -55 becomes 200.
        int s = c + k;
        if (s > 255)
            s -= 255;
        return s;
    });
}

QString unscrambleText(const QString& text, const QString& key)
{
    return transform(text, key, [](int d, int k) {
        int r = d - k;
        if (r < 1)
            r += 255;
        return r;
    });
}

} // namespace glintmark
