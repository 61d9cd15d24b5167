#pragma once
// The per-user store of text values the program keeps between runs.

#include <QString>
#include <memory>

class QSettings;

namespace glintmark {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& key, const QString& defaultValue) = 0;
    virtual void write(const QString& key, const QString& value) = 0;
};

// Kept with QSettings under organization "Vantorel", application "Glintmark";
// on Windows in the registry branch that earlier versions of the program used.
class QtSettingsStore final : public SettingsStore {
public:
    QtSettingsStore();
    ~QtSettingsStore() override;
    QString read(const QString& key, const QString& defaultValue) override;
    void write(const QString& key, const QString& value) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace glintmark
