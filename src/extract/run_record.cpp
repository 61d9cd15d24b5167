#include "run_record.h"

#include "platform/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace glintmark {

namespace {

// "folder/stem-12.jpg": where the running number starts, so that the
// document part can be told apart; -1 when the name has no number.
qsizetype numberStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'), dot < 0 ? -1 : dot - 1);
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return dash > separator ? dash : -1;
}

// "folder/stem-12.jpg" gives "folder/stem": the part before a running
// number of digits alone; empty when the name has no such number.
QString numberedStem(const QString& name)
{
    const qsizetype number = numberStart(name);
    const qsizetype end = name.lastIndexOf(QLatin1Char('.'));
    if (number < 0 || end <= number + 1)
        return {};
    const QStringView digits = QStringView(name).mid(number + 1, end - number - 1);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }) ? name.left(number)
                                                                                          : QString();
}

// Names are told apart as the folders they go to tell them apart: Windows,
// macOS, FAT, exFAT and SMB shares take "Brochure" and "brochure" for one
// name, so the run does everywhere (two documents whose names differ only in
// case never write over each other's pictures).
QString nameKey(const QString& stem)
{
    return stem.toCaseFolded();
}

QString reasonsText(const QMap<QString, int>& reasons)
{
    QStringList parts;
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        parts.append(reasons.size() == 1 ? it.key() : QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value()));
    return parts.join(QStringLiteral("; "));
}

} // namespace

void RunRecord::beginRun()
{
    *this = RunRecord();
}

void RunRecord::beginDocument(const QString& document)
{
    document_ = document;
    documentWritten_ = 0;
    documentFailed_ = 0;
    documentListed_ = 0;
    documentReasons_.clear();
    stemOfDocument_.clear();
}

QString RunRecord::claim(const QString& name)
{
    const qsizetype number = numberStart(name);
    if (number < 0)
        return name;
    const QString stem = name.left(number);
    auto chosen = stemOfDocument_.constFind(stem);
    if (chosen == stemOfDocument_.constEnd()) {
        QString candidate = stem;
        for (int n = 2;
             ownerOfStem_.contains(nameKey(candidate)) && ownerOfStem_.value(nameKey(candidate)) != document_; ++n)
            candidate = stem + QStringLiteral(" (%1)").arg(n);
        ownerOfStem_.insert(nameKey(candidate), document_);
        chosen = stemOfDocument_.insert(stem, candidate);
    }
    return *chosen + name.mid(number);
}

QString RunRecord::claimWhole(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype split = dot > separator ? dot : name.size();
    // A name of the numbered form ("flyer-3") is not taken from a document
    // whose pictures are numbered so, nor given to one later.
    const auto taken = [this](const QString& candidate) {
        if (wholeNames_.contains(nameKey(candidate)))
            return true;
        const QString stem = numberedStem(candidate);
        return !stem.isEmpty() && ownerOfStem_.contains(nameKey(stem));
    };
    QString candidate = name;
    for (int n = 2; taken(candidate); ++n)
        candidate = name.left(split) + QStringLiteral(" (%1)").arg(n) + name.mid(split);
    wholeNames_.insert(nameKey(candidate));
    if (const QString stem = numberedStem(candidate); !stem.isEmpty())
        ownerOfStem_.insert(nameKey(stem), QString()); // no document's
    return candidate;
}

void RunRecord::adopt(const QString& shownFile)
{
    const QString file = QDir::fromNativeSeparators(shownFile); // as the walk forms names
    const qsizetype number = numberStart(file);
    if (number >= 0 && !ownerOfStem_.contains(nameKey(file.left(number))))
        ownerOfStem_.insert(nameKey(file.left(number)), document_);
}

void RunRecord::attempting(const QString& name)
{
    if (!written_.contains(name) && pathKind(name) != PathKind::Missing)
        existedBefore_.insert(name);
}

void RunRecord::written(const QString& name)
{
    // Counted as replaced once it is: a file that could not be written over
    // keeps its old bytes and is not.
    if (existedBefore_.remove(name))
        replacedFromBefore_.insert(name);
    written_.insert(name);
    ++documentWritten_;
}

void RunRecord::failed(const QString& reason, bool toldAlready)
{
    ++documentFailed_;
    ++documentReasons_[reason];
    ++failedInRun_;
    ++runReasons_[reason];
    if (toldAlready)
        ++toldReasons_[reason];
}

QString RunRecord::documentFailures(bool leavingOutDamage) const
{
    QMap<QString, int> reasons = documentReasons_;
    if (leavingOutDamage)
        reasons.remove(damagedData());
    int failed = 0;
    for (const int n : reasons)
        failed += n;
    if (failed == 0)
        return {};
    return QStringLiteral("%1 of %2 pictures could not be written: %3")
        .arg(failed)
        .arg(documentFailed_ + documentWritten_ + documentListed_)
        .arg(reasonsText(reasons));
}

QMap<QString, int> RunRecord::untoldReasons() const
{
    QMap<QString, int> reasons = runReasons_;
    for (auto it = toldReasons_.cbegin(); it != toldReasons_.cend(); ++it)
        if ((reasons[it.key()] -= it.value()) <= 0)
            reasons.remove(it.key());
    return reasons;
}

int RunRecord::untoldFailedInRun() const
{
    int untold = 0;
    for (const int n : untoldReasons())
        untold += n;
    return untold;
}

QString RunRecord::untoldRunFailures() const
{
    const int untold = untoldFailedInRun();
    if (untold == 0)
        return {};
    return QStringLiteral("%1 %2 could not be written: %3.")
        .arg(untold)
        .arg(untold == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
        .arg(reasonsText(untoldReasons()));
}

} // namespace glintmark
