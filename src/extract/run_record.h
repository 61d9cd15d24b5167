#pragma once
// What one run wrote, and what it could not. A run never replaces a picture
// it wrote itself: when another document of the run already took a name (two
// documents called Publication1.pub written into one folder), the later
// document's pictures are named "Publication1 (2)-1.jpg" and on. Files are
// counted as they are on disk, and the pictures that could not be written are
// kept with their reasons, per document and for the run.

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

namespace glintmark {

class RunRecord {
public:
    void beginRun();
    void beginDocument(const QString& document);

    // The name the current document's picture is written under: `name` as
    // the walk made it, or with the document part told apart.
    QString claim(const QString& name);
    // The name a picture named as it was inserted is written under: `name`,
    // or with " (2)", " (3)"... before its extension when a picture of the
    // run has it already (names that differ only in case are one name).
    QString claimWhole(const QString& name);
    // A file an earlier run wrote for the current document (the run goes on
    // from it): its name stays the document's, as if written now.
    void adopt(const QString& shownFile);
    // Before writing: notes whether the file was there before the run.
    void attempting(const QString& name);
    void written(const QString& name);
    // toldAlready: the picture's loss was reported as it happened (the
    // document walk's error report for a Copy that failed); a closing
    // message does not tell it again.
    void failed(const QString& reason, bool toldAlready = false);
    // A picture not written again: the same as one written before in the run.
    void repeated() { ++repeated_; }
    // A picture left out by choice (smaller than asked for).
    void skipped() { ++skipped_; }
    // A picture a listing run would write, listed instead.
    void listed() { ++documentListed_; }
    // Pictures a document leaves in its scratch area, off every page.
    void inScratchArea(int pictures) { scratchArea_ += pictures; }
    int picturesInScratchArea() const { return scratchArea_; }

    // Distinct files written in the run, and how many of them replaced a
    // file that was there before it.
    int filesWritten() const { return int(written_.size()); }
    int filesReplacedFromBefore() const { return int(replacedFromBefore_.size()); }
    int picturesRepeated() const { return repeated_; }
    int picturesSkipped() const { return skipped_; }

    // The reason a picture whose data could not be decoded is counted with.
    static QString damagedData() { return QStringLiteral("the picture's data is damaged"); }

    // The current document: "2 of 18 pictures could not be written: the disk
    // is full", or empty when every picture was written; without the
    // pictures lost to damaged data, when asked.
    QString documentFailures(bool leavingOutDamage = false) const;
    int documentWritten() const { return documentWritten_; }
    int documentListed() const { return documentListed_; }
    int documentLostToDamage() const { return documentReasons_.value(damagedData()); }
    // Every picture of the run that could not be written.
    int failedInRun() const { return failedInRun_; }
    // Those whose loss was not told as it happened, for one message: "3
    // pictures could not be written: ...".
    int untoldFailedInRun() const;
    QString untoldRunFailures() const;

private:
    QSet<QString> wholeNames_; // case-folded
    QString document_;
    int documentWritten_ = 0;
    int documentFailed_ = 0;
    int documentListed_ = 0;
    QMap<QString, int> documentReasons_; // reason -> pictures
    int failedInRun_ = 0;
    QMap<QString, int> toldReasons_;
    // The run's reasons less those told as they happened.
    QMap<QString, int> untoldReasons() const;
    QMap<QString, int> runReasons_;
    QHash<QString, QString> ownerOfStem_;    // "folder/stem", case folded -> the document whose pictures use it
    QHash<QString, QString> stemOfDocument_; // "folder/stem" as made -> as used, for the current document
    QSet<QString> written_;
    QSet<QString> existedBefore_; // being written over a file from before the run
    QSet<QString> replacedFromBefore_;
    int repeated_ = 0;
    int skipped_ = 0;
    int scratchArea_ = 0;
};

} // namespace glintmark
