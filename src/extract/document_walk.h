#pragma once
// `ExtractImagesByFile`: one document, from a fresh Publisher instance to quit.
// Every page, every shape and every inline picture is copied and handed to the
// picture writer under a name made from the document and a running number.

#include "output_options.h"
#include "picture_files/picture_writer.h"
#include "platform/error_report.h"
#include "platform/event_loop.h"
#include "platform/folder_lock.h"
#include "publisher_application.h"
#include "run_record.h"

#include <deque>
#include <limits>

namespace glintmark {

struct PictureStatements; // the report lines of writing a picture (document_walk.cpp)

// One picture placement as the walk met it, for a manifest of the run.
struct PicturePlacement {
    QString document;
    int page = 0;
    int counter = 0;     // the running number in its file name
    int inlineIndex = 0; // 1-based within its text; 0 when not an inline picture
    QString file;        // the file written, or for a repeat the earlier file
    WriteOutcome outcome;
};

// What a run is told, and asked, as the walk goes.
class WalkListener {
public:
    virtual ~WalkListener() = default;
    // While another run holds the folder a document's pictures go to, the
    // walk waits; this is asked at every turn of the wait (first: the first
    // time for this document) and ends it by answering false, and the
    // document then fails with the reason.
    virtual bool keepWaitingForFolder(const QString& /*folder*/, bool /*first*/) { return true; }
    // Every picture written, repeated or failed, as the walk goes.
    virtual void placed(const PicturePlacement& /*placement*/) { }
};

class DocumentWalk {
public:
    DocumentWalk(PublisherConnector& connector, const OutputOptions& options, PictureWriter& writer,
                 ErrorReporter& reporter, EventLoop& loop)
        : connector_(connector), options_(options), writer_(writer), reporter_(reporter), loop_(loop)
    {
    }
    DocumentWalk(const DocumentWalk&) = delete; // it points to its own plain listener
    DocumentWalk& operator=(const DocumentWalk&) = delete;

    void extractImagesByFile(const QString& documentPath);

    // What the run has written so far; a run begins with record().beginRun().
    RunRecord& record() { return record_; }

    // Only shapes on pages first to last are copied and written; the shapes
    // of other pages still take their numbers, so names stay those of a
    // whole run.
    void onlyPages(int first, int last)
    {
        firstPage_ = first;
        lastPage_ = last;
    }

    // Who is told and asked as the walk goes; it outlives the walk.
    void setListener(WalkListener& listener) { listener_ = &listener; }
    // The folder last written into stays held (so that what follows a
    // document's walk, such as salvage, writes there alone) until the next
    // document needs another one, or until this.
    void releaseFolder() { folderLock_.release(); }

private:
    // The file a picture is written to, from the name formed for it.
    QString claimName(const QString& formed, const std::optional<Picture>& picture);
    // Forms the output name for one picture into name (the name last formed,
    // which a failed statement leaves as it was); false when neither format
    // is chosen.
    bool formOutputName(const QString& documentPath, int counter, QString& name, bool& jpeg, ErrorTrap& trap,
                        const PictureStatements& at);
    // Where the picture being written came from in the document.
    struct Place {
        int page = 0;
        int inlineIndex = 0;
    };
    // Takes the picture the last copy gave and writes it.
    void writePicture(PublisherApplication* app, const QString& documentPath, int counter, Place place, QString& name,
                      ErrorTrap& trap, const PictureStatements& at);
    // The command line's own formats: the name takes the extension the picture needs.
    WriteOutcome writeInOtherFormat(const QString& documentPath, int counter, const Picture& picture, FileFormat format,
                                    QString& target);

    // Reports the pictures whose writing has ended, in order: all of them
    // (waiting for those being written) or those ready now.
    void settle(bool waitForAll);
    // Holds the folder the document's pictures go to; false when the wait
    // for it was given up.
    bool holdOutputFolder(const QString& documentPath);
    bool pageWanted(int page) const { return page == 0 || (page >= firstPage_ && page <= lastPage_); }
    // A picture whose copy failed because it could not be drawn is lost: it
    // is told in its place among the others (no file, the reason), and
    // counted once, when it is told.
    void tellLostPicture(const QString& documentPath, int counter, Place place, const Status& copied,
                         const PictureOrigin& told);

    PublisherConnector& connector_;
    const OutputOptions& options_;
    PictureWriter& writer_;
    ErrorReporter& reporter_;
    EventLoop& loop_;
    RunRecord record_;
    WalkListener plainListener_; // waits as long as it takes, told nothing
    WalkListener* listener_ = &plainListener_;
    FolderLock folderLock_;
    QSet<QString> foldersCleared_; // folders whose leftover temporary files this run removed
    int firstPage_ = 1;
    int lastPage_ = std::numeric_limits<int>::max();
    // Pictures met but not yet reported, with the name each was written under.
    std::deque<std::pair<PicturePlacement, QString>> unsettled_;
};

} // namespace glintmark
