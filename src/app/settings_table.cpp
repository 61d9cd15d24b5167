/*
 * Converts truth values to the words the settings keep and back again; reading also takes numbers,
 * so defaults such as "1" work.
 */
#include "settings_table.h"

namespace glintmark::settings {

QString truthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

Result<bool> toTruth(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    // Empty text is no number either, so it fails here.
    if (!isNumber)
        return errors::typeMismatch();
    return number != 0;
}

} // namespace glintmark::settings
