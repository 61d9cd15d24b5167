/*
 * Keeps text values in a QSettings object that the constructor opens and that read and write
 * share.
 */
#include "settings_store.h"

#include <QSettings>

namespace glintmark {

QtSettingsStore::QtSettingsStore()
{
#ifdef Q_OS_WIN
    settings_ = std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Vantorel\\Glintmark"),
        QSettings::NativeFormat);
#else
    settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantorel"),
                                            QStringLiteral("Glintmark"));
#endif
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the whole
// type to delete it.
QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::read(const QString& key, const QString& defaultValue)
{
    const QVariant value = settings_->value(key);
    return value.isValid() ? value.toString() : defaultValue;
}

void QtSettingsStore::write(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    // Written out at once, so the value does not wait for a later flush.
    settings_->sync();
}

} // namespace glintmark
