#include "sample_files.h"

#include "scramble.h"

#include <QDir>
#include <QFileInfo>

namespace glintmark {

QString SampleFiles::sampleFolder() const
{
    return shell_.installFolder() + QDir::separator() + QStringLiteral("Samples");
}

QString SampleFiles::offerText()
{
    return QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                          "(so that you can view them before working with them)?");
}

void SampleFiles::record()
{
    const QDir folder(sampleFolder());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList paths;
    for (const QString& name : names)
        paths.append(QDir::toNativeSeparators(folder.filePath(name)));
    settings_.write(QStringLiteral("Snapshot"),
                    scrambleText(paths.join(QLatin1Char('|')), QString::fromLatin1(scrambleKey)));
}

void SampleFiles::load(const std::function<QStringList()>& listedPaths,
                       const std::function<void(const QString&)>& append)
{
    const QString stored = settings_.read(QStringLiteral("Snapshot"), QStringLiteral("False"));
    const QString plain = unscrambleText(stored, QString::fromLatin1(scrambleKey));
    const QStringList recorded = plain.isEmpty() ? QStringList() : plain.split(QLatin1Char('|'));
    // The samples are this copy's own: the snapshot may have been recorded
    // by another copy (an installed one, where this one runs from its
    // unzipped folder; the settings are the user's, not the copy's), so
    // each recorded name is looked for in this copy's Samples folder, and
    // where none of them is there, the folder's documents are taken as they are.
    const QDir folder(sampleFolder());
    QStringList paths;
    for (const QString& path : recorded) {
        const QString own = QDir::toNativeSeparators(folder.filePath(QFileInfo(path).fileName()));
        if (!QFileInfo(path).fileName().isEmpty() && QFileInfo::exists(own))
            paths.append(own);
    }
    if (paths.isEmpty())
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            paths.append(QDir::toNativeSeparators(folder.filePath(name)));
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) // its date and time can be read
            continue;
        if (listedPaths().contains(path))
            continue;
        append(path);
    }
    if (dialogs_.message(title_, offerText(), MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes)
        shell_.openFolder(sampleFolder() + QDir::separator());
}

} // namespace glintmark
