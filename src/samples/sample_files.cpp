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
    const QStringList paths = plain.isEmpty() ? QStringList() : plain.split(QLatin1Char('|'));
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
