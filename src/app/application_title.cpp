/*
 * Shortens a title blank by blank, dropping one word before the length is first tested.
 */
#include "application_title.h"

namespace glintmark {

QString shortenedTitle(const QString& title)
{
    QString text = title;
    do {
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            return text;
        text = text.left(blank);
    } while (text.size() > 40);
    return text;
}

} // namespace glintmark
