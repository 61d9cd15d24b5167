#pragma once
// The example documents shipped in the Samples folder: their paths are
// recorded at first start and added to the list on request.

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"

#include <QStringList>
#include <functional>

namespace glintmark {

class SampleFiles {
public:
    static constexpr const char* scrambleKey = "quillnet";

    SampleFiles(SettingsStore& settings, DesktopShell& shell, Dialogs& dialogs, QString applicationTitle)
        : settings_(settings), shell_(shell), dialogs_(dialogs), title_(std::move(applicationTitle))
    {
    }

    QString sampleFolder() const;

    // `RecordSampleFiles`: stores the sample folder's files, scrambled, as "Snapshot".
    void record();

    // `LoadSampleFiles`: appends each recorded path that still exists and is
    // not listed yet, then offers to open the sample folder.
    void load(const std::function<QStringList()>& listedPaths, const std::function<void(const QString&)>& append);

    static QString offerText();

private:
    SettingsStore& settings_;
    DesktopShell& shell_;
    Dialogs& dialogs_;
    QString title_;
};

} // namespace glintmark
