#include "document_walk.h"

#include "path_names.h"
#include "picture_files/whole_file.h"
#include "picture_files/write_failure.h"

#include <QDir>

#include <chrono>
#include <optional>
#include <thread>

namespace glintmark {

// The statements of `ExtractImagesByFile` an error report names, by the
// line numbers its reports give.
namespace walk_line {
constexpr int createPublisher = 100; // also where a folder in use is told
constexpr int openDocument = 102;
constexpr int firstNumber = 106;
constexpr int countPages = 108;
// For each page:
constexpr int countShapes = 114;
// For each shape:
constexpr int copyShape = 120;
constexpr int yieldAfterCopy = 122;
constexpr int yieldAgain = 124;
// (its picture written: shapePicture below)
constexpr int nextNumber = 154;
constexpr int askTextFrame = 156;
constexpr int testTextFrame = 158;
constexpr int takeTextRange = 160;
constexpr int countInlineShapes = 166;
// For each inline shape:
constexpr int copyInlineShape = 170;
// (its picture written: inlinePicture below)
constexpr int nextInlineNumber = 200;
// After them:
constexpr int dropTextRange = 202;
constexpr int nextShape = 204;
constexpr int nextPage = 206;
constexpr int quitPublisher = 208;
} // namespace walk_line

// Forming a picture's name and writing it: the same statements for a
// shape's picture and an inline one, each at lines of its own, for JPEG
// and for BMP.
struct NamingStatements {
    int formatChosen, formName, toChosenFolder, joinChosenFolder, besideDocument, joinBeside, write;
};
struct PictureStatements {
    NamingStatements jpeg, bmp;
};

namespace {

constexpr PictureStatements shapePicture{{126, 128, 130, 132, 134, 136, 138}, {140, 142, 144, 146, 148, 150, 152}};
constexpr PictureStatements inlinePicture{{172, 174, 176, 178, 180, 182, 184}, {186, 188, 190, 192, 194, 196, 198}};

// Which shape's text range is held while its inline shapes are walked.
struct TextRangeRef {
    int page = 0;
    int shape = 0;
};

} // namespace

bool DocumentWalk::holdOutputFolder(const QString& documentPath)
{
    const QString folder = options_.toChosenFolder() ? options_.outputFolder()
        : options_.besideDocument()                  ? folderOf(documentPath)
                                                     : QStringLiteral(".");
    if (folderLock_.holds(folder))
        return true;
    bool first = true;
    for (;;) {
        const FolderLock::Outcome outcome = folderLock_.tryTake(folder);
        if (outcome == FolderLock::Outcome::Unusable)
            return true; // nothing to wait for: writing there says what is wrong
        if (outcome == FolderLock::Outcome::Taken)
            break;
        if (!listener_->keepWaitingForFolder(folder, first))
            return false;
        first = false;
        loop_.yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Nobody else writes here now: temporary files of this program's naming
    // are what an earlier run left when it was killed.
    if (!foldersCleared_.contains(folderLock_.folder())) {
        foldersCleared_.insert(folderLock_.folder());
        removeLeftoverTemporaryFiles(folderLock_.folder());
    }
    return true;
}

namespace {

// Why a picture whose copy failed is lost; nothing when the copy had no
// picture to give.
std::optional<QString> lostPictureReason(const RunError& error)
{
    if (error.number == error_number::invalidPicture)
        return RunRecord::damagedData();
    if (error.number == error_number::outOfMemory)
        return QStringLiteral("the picture is too large to draw");
    return std::nullopt;
}

} // namespace

void DocumentWalk::tellLostPicture(const QString& documentPath, int counter, Place place, const Status& copied,
                                   const PictureOrigin& told)
{
    // A copy that fails this way had a picture to give and could not: it is
    // lost as surely as one that could not be written, and counted with them.
    if (copied.isOk() || !lostPictureReason(copied.error()))
        return;
    WriteOutcome lost;
    lost.kind = WriteOutcome::Kind::Failed;
    lost.error = copied.error();
    lost.origin = told;
    lost.pixels = told.storedSize; // as its file declares it: it was never drawn
    unsettled_.push_back({{documentPath, place.page, counter, place.inlineIndex, QString(), lost}, QString()});
}

void DocumentWalk::writePicture(PublisherApplication* app, const QString& documentPath, int counter, Place place,
                                QString& name, ErrorTrap& trap, const PictureStatements& at)
{
    // What the copy gave; a clipboard that stayed busy gives nothing.
    std::optional<Picture> picture;
    if (app)
        if (auto copied = app->copiedPicture())
            picture = std::move(copied).value();
    QString target;
    WriteOutcome outcome;
    if (const auto format = options_.commandLineFormat()) {
        if (picture)
            outcome = writeInOtherFormat(documentPath, counter, *picture, *format, target);
    } else {
        bool jpeg = false;
        if (!formOutputName(documentPath, counter, name, jpeg, trap, at))
            return;
        trap.line((jpeg ? at.jpeg : at.bmp).write);
        // The name as formed stays the name last formed; the file may take a
        // told-apart name when another document of the run has this one.
        target = claimName(name, picture);
        record_.attempting(target);
        outcome = writer_.save(picture, target, jpeg ? FileFormat::Jpeg : FileFormat::Bmp);
    }
    // Nothing of this copy is written again, whatever became of it.
    if (picture)
        app->releaseCopy();
    if (outcome.kind == WriteOutcome::Kind::NoPicture)
        return;
    unsettled_.push_back({{documentPath, place.page, counter, place.inlineIndex,
                           outcome.kind == WriteOutcome::Kind::Repeat ? outcome.earlier : target, outcome},
                          target});
    settle(false);
}

void DocumentWalk::settle(bool waitForAll)
{
    // Told in the order the walk met them, each once its file is written.
    while (!unsettled_.empty()) {
        auto& [placement, target] = unsettled_.front();
        if (placement.outcome.pending.valid() && !waitForAll
            && placement.outcome.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        placement.outcome = writer_.settle(std::move(placement.outcome), target);
        switch (placement.outcome.kind) {
        case WriteOutcome::Kind::Written: record_.written(target); break;
        case WriteOutcome::Kind::Failed:
            if (target.isEmpty()) // lost in its Copy, which reported it then
                record_.failed(lostPictureReason(placement.outcome.error).value_or(placement.outcome.error.description),
                               true);
            else
                record_.failed(placement.outcome.error.number == error_number::invalidPropertyValue
                                   ? QStringLiteral("the picture has no pixels to write")
                                   : writeFailureReason(target));
            break;
        case WriteOutcome::Kind::Repeat: record_.repeated(); break;
        case WriteOutcome::Kind::Skipped: record_.skipped(); break;
        case WriteOutcome::Kind::Listed: record_.listed(); break;
        case WriteOutcome::Kind::NoPicture: break;
        }
        listener_->placed(placement);
        unsettled_.pop_front();
    }
}

WriteOutcome DocumentWalk::writeInOtherFormat(const QString& documentPath, int counter, const Picture& picture,
                                              FileFormat format, QString& target)
{
    const QString extension = PictureWriter::extensionFor(picture, format);
    auto stem = stripExtension(documentPath);
    if (extension.isEmpty() || !stem)
        return {};
    const QString folder = options_.toChosenFolder() ? options_.outputFolder() : folderOf(documentPath);
    const QString name
        = nameInFolder(folder, separatorFor(folder), numberedName(stem.value(), counter, QLatin1Char('.') + extension));
    target = claimName(name, picture);
    record_.attempting(target);
    return writer_.save(picture, target, format);
}

// The file a picture is written to: the name formed, told apart from the
// other documents' names; or, when pictures are named as inserted and the
// document says how this one was, that name in the same folder.
QString DocumentWalk::claimName(const QString& formed, const std::optional<Picture>& picture)
{
    if (options_.namesAsInserted() && picture)
        if (const QString stem = safeFileStem(picture->origin.insertedName); !stem.isEmpty()) {
            const qsizetype dot = formed.lastIndexOf(QLatin1Char('.'));
            return record_.claimWhole(folderOf(formed) + stem + formed.mid(dot));
        }
    return record_.claim(formed);
}

bool DocumentWalk::formOutputName(const QString& documentPath, int counter, QString& name, bool& jpeg, ErrorTrap& trap,
                                  const PictureStatements& at)
{
    trap.line(at.jpeg.formatChosen);
    QString extension;
    if (options_.jpgSelected()) {
        jpeg = true;
        extension = QStringLiteral(".jpg");
    } else {
        trap.line(at.bmp.formatChosen);
        if (!options_.bmpSelected())
            return false;
        jpeg = false;
        extension = QStringLiteral(".bmp");
    }
    const NamingStatements& line = jpeg ? at.jpeg : at.bmp;
    trap.line(line.formName);
    QString stem;
    if (trap.assign(stem, stripExtension(documentPath)))
        name = numberedName(stem, counter, extension);
    trap.line(line.toChosenFolder);
    if (options_.toChosenFolder()) {
        trap.line(line.joinChosenFolder);
        const QString folder = options_.outputFolder();
        name = nameInFolder(folder, separatorFor(folder), name);
    } else {
        trap.line(line.besideDocument);
        if (options_.besideDocument()) {
            trap.line(line.joinBeside);
            name = nameInFolder(folderOf(documentPath), separatorFor(documentPath), name);
        }
    }
    return true;
}

void DocumentWalk::extractImagesByFile(const QString& documentPath)
{
    ErrorTrap trap(reporter_, routineLocation(QStringLiteral("Publisher1"), QStringLiteral("ExtractImagesByFile")));
    std::unique_ptr<PublisherApplication> app;
    // A statement on an application that was never created fails as an unset object does.
    auto onApp = [&app](auto call) -> decltype(call(*app)) {
        if (!app)
            return errors::objectNotSet();
        return call(*app);
    };

    record_.beginDocument(documentPath);
    if (!holdOutputFolder(documentPath)) {
        trap.line(walk_line::createPublisher);
        trap.raise(errors::folderInUse(
            QDir::toNativeSeparators(options_.toChosenFolder() ? options_.outputFolder() : folderOf(documentPath))));
        return;
    }
    trap.line(walk_line::createPublisher);
    trap.assign(app, connector_.create());
    trap.line(walk_line::openDocument);
    trap.check(onApp([&](PublisherApplication& a) { return a.open(documentPath); }));
    trap.line(walk_line::firstNumber);
    int counter = 1;
    QString lastName;

    trap.line(walk_line::countPages);
    int pageCount = 0;
    const bool havePages = trap.assign(pageCount, onApp([](PublisherApplication& a) { return a.pageCount(); }));
    // Without a page collection the loop body runs once without a page.
    const int passes = havePages ? pageCount : 1;
    int shapeCount = 0;
    std::optional<TextRangeRef> textRange;
    for (int pass = 1; pass <= passes; ++pass) {
        const int page = havePages ? pass : 0; // 0: no page object
        auto onPage = [&](auto call) -> decltype(call(*app, 0)) {
            if (!app || page == 0)
                return errors::objectNotSet();
            return call(*app, page);
        };
        trap.line(walk_line::countShapes);
        trap.assign(shapeCount, onPage([](PublisherApplication& a, int p) { return a.shapeCount(p); }));
        const int n = shapeCount;
        for (int k = 1; k <= n; ++k) {
            if (pageWanted(page)) {
                trap.line(walk_line::copyShape);
                const Status copied = onPage([k](PublisherApplication& a, int p) { return a.copyShape(p, k); });
                tellLostPicture(documentPath, counter, {page, 0}, copied, app ? app->lostPicture() : PictureOrigin());
                trap.check(copied);
                trap.line(walk_line::yieldAfterCopy);
                loop_.yield();
                trap.line(walk_line::yieldAgain);
                loop_.yield();
                writePicture(app.get(), documentPath, counter, {page, 0}, lastName, trap, shapePicture);
            }
            trap.line(walk_line::nextNumber);
            ++counter;
            trap.line(walk_line::askTextFrame);
            trap.line(walk_line::testTextFrame);
            int hasFrame = 0;
            const bool frameRead
                = trap.assign(hasFrame, onPage([k](PublisherApplication& a, int p) { return a.hasTextFrame(p, k); }));
            // A failed test runs the guarded statements, as resume-next does.
            if (!frameRead || hasFrame == 1) {
                trap.line(walk_line::takeTextRange);
                if (trap.check(onPage([k](PublisherApplication& a, int p) { return a.takeTextRange(p, k); })))
                    textRange = TextRangeRef{page, k};
                trap.line(walk_line::countInlineShapes);
                int m = 0;
                if (!textRange)
                    trap.raise(errors::objectNotSet());
                else
                    trap.assign(m, onApp([&](PublisherApplication& a) {
                                    return a.inlineShapeCount(textRange->page, textRange->shape);
                                }));
                for (int q = 1; q <= m; ++q) {
                    if (pageWanted(textRange->page)) {
                        trap.line(walk_line::copyInlineShape);
                        const Status copied = onApp([&](PublisherApplication& a) {
                            return a.copyInlineShape(textRange->page, textRange->shape, q);
                        });
                        tellLostPicture(documentPath, counter, {textRange->page, q}, copied,
                                        app ? app->lostPicture() : PictureOrigin());
                        trap.check(copied);
                        writePicture(app.get(), documentPath, counter, {textRange->page, q}, lastName, trap,
                                     inlinePicture);
                    }
                    trap.line(walk_line::nextInlineNumber);
                    ++counter;
                }
                trap.line(walk_line::dropTextRange);
                textRange.reset();
            }
            trap.line(walk_line::nextShape);
        }
        trap.line(walk_line::nextPage);
        if (!havePages)
            trap.raise(errors::objectNotSet());
    }
    if (app)
        record_.inScratchArea(app->scratchAreaPictures());
    trap.line(walk_line::quitPublisher);
    trap.check(onApp([](PublisherApplication& a) { return a.quit(); }));
    settle(true);
}

} // namespace glintmark
