// glintmark-bench: the figures `make bench` prints.
//
//   glintmark-bench corpus DIR...      per-document time, ratio to the decode+encode floor,
//                                      reader start + open, peak memory
//   glintmark-bench many N             parent memory across N small documents
//   glintmark-bench gaps DOC...        longest gap between event-loop turns during a run
//   glintmark-bench scan DIR           the window's folder scan: time and longest gap
//   glintmark-bench floor DOC|DIR...   the least any route takes to give these documents' pictures
#include "backends/built_in/built_in_publisher.h"
#include "document/document_reader.h"
#include "extract/document_walk.h"
#include "filelist/folder_scanner.h"
#include "picture_files/background_writer.h"
#include "publisher_document.h"
#include "render/picture_decoder.h"
#include "sample_documents.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>

using namespace glintmark;

namespace {

// Stands in for a reporter that shows errors: it counts them only, so a document that fails in
// part neither stops a measurement nor adds text to the printed figures.
class SilentReporter final : public ErrorReporter {
public:
    int reports = 0;
    void report(const ErrorReport&) override { ++reports; }
};

// Counts turns of the event loop and the longest time between two.
class GapMeter final : public EventLoop {
public:
    QElapsedTimer clock;
    // All in nanoseconds of clock. last starts at 0, the moment of construction, so the first gap
    // also covers whatever is set up between making the meter and the first yield.
    qint64 last = 0, longest = 0, turns = 0;
    GapMeter() { clock.start(); }
    void yield() override
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        // The turn is stamped before its events are processed, so time spent handling them counts
        // towards the next gap. Time after the final yield belongs to no gap.
        last = now;
        ++turns;
        QCoreApplication::processEvents();
    }
};

double milliseconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A high-water mark that never falls during the process. For RUSAGE_CHILDREN it is the largest
// single child, not a sum, and covers only children that have ended and been waited for.
long peakKilobytes(int who) // RUSAGE_SELF or RUSAGE_CHILDREN
{
    rusage usage{};
    getrusage(who, &usage);
    // Linux gives ru_maxrss in kilobytes already, so there is no conversion.
    return usage.ru_maxrss;
}

// Resident memory at this moment, which can fall again, unlike peakKilobytes. Gives 0 where /proc
// cannot be read or has no VmRSS line.
long currentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct RunResult {
    int written = 0;
    int reports = 0;
};

// One reader connector for a whole batch, as the program keeps one: its
// reader server is started once.
struct Batch {
    explicit Batch(EventLoop& loop)
        : publisher(built_in::defaultReaderProgram(), loop), background(QThread::idealThreadCount(), qint64(256) << 20)
    {
    }
    built_in::BuiltInPublisher publisher;
    BackgroundWriter background;
};

// How pictures are written: on worker threads as glintmark-extract writes
// them, or one after another with the loop turning, as the window does.
enum class Writing { Background, AsTheWindow };

RunResult extractOne(Batch& batch, const QString& document, const QString& out, EventLoop& loop,
                     Writing writing = Writing::Background)
{
    SilentReporter reporter;
    FixedOutputOptions options;
    options.format = FileFormat::Jpeg;
    options.folder = out;
    built_in::BuiltInPublisher& publisher = batch.publisher;
    PictureWriter writer(options, loop);
    if (writing == Writing::Background)
        writer.writeInBackground(&batch.background);
    RunResult r;
    class Counting final : public WritingListener {
    public:
        int files = 0;
        void written(const QString&) override { ++files; }
    } counting;
    writer.setListener(counting);
    DocumentWalk walk(publisher, options, writer, reporter, loop);
    walk.extractImagesByFile(document);
    r.written = counting.files;
    r.reports = reporter.reports;
    return r;
}

// Where one document's time goes when each step is done alone, one after
// another, in one process: reading the document, decoding its pictures,
// encoding them as JPEG quality 85, writing the files whole. Decoding and
// encoding are the floor: the least any route can take.
struct Phases {
    // Milliseconds, summed over the pictures of a document and, through +=, over all documents of
    // a corpus.
    double read = 0, decode = 0, encode = 0, write = 0;
    double floor() const { return decode + encode; }
    Phases& operator+=(const Phases& o)
    {
        read += o.read;
        decode += o.decode;
        encode += o.encode;
        write += o.write;
        return *this;
    }
};

// A picture as the floor encodes it: JPEG, quality 85.
QByteArray jpegAt85(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.write(image);
    return jpeg;
}

Phases phasesOf(const QString& document, const QString& out)
{
    Phases phases;
    QElapsedTimer t;
    t.start();
    auto model = document::readDocument(document);
    phases.read = milliseconds(t);
    if (!model)
        return phases;
    int n = 0;
    for (const auto& page : model.value().pages)
        for (const auto& shape : page.shapes) {
            if (!shape.picture)
                continue;
            t.restart();
            auto image = render::decodePicture(*shape.picture, {});
            phases.decode += milliseconds(t);
            if (!image)
                continue;
            t.restart();
            const QByteArray bytes = jpegAt85(image.value());
            phases.encode += milliseconds(t);
            t.restart();
            (void)PictureWriter::saveBytes(bytes, QDir(out).filePath(QStringLiteral("phase-%1.jpg").arg(++n)));
            phases.write += milliseconds(t);
        }
    return phases;
}

// A path that names a file is taken whatever its extension; anything else is searched as a folder,
// subfolders included.
QStringList documentsUnder(const QStringList& paths)
{
    QStringList docs;
    for (const QString& p : paths) {
        if (QFileInfo(p).isFile()) {
            docs.append(p);
            continue;
        }
        QDirIterator it(p, {QStringLiteral("*.pub"), QStringLiteral("*.PUB")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            docs.append(it.next());
    }
    // Folder iteration has no promised order; sorting makes the rows of two runs comparable.
    docs.sort();
    return docs;
}

int corpus(const QStringList& paths)
{
    const QStringList docs = documentsUnder(paths);
    QtEventLoop loop;
    QTemporaryDir out;
    QTemporaryDir phaseOut;
    double total = 0, floorTotal = 0, heavyTotal = 0, heavyFloor = 0;
    Phases allPhases;
    Batch batch(loop);
    std::printf("%-60s %6s %9s %9s %7s\n", "document", "pics", "ms", "floor ms", "ratio");
    for (const QString& doc : docs) {
        QElapsedTimer t;
        t.start();
        const RunResult r = extractOne(batch, doc, out.path(), loop);
        const double ms = milliseconds(t);
        const Phases phases = phasesOf(doc, phaseOut.path());
        allPhases += phases;
        const double floor = phases.floor();
        total += ms;
        floorTotal += floor;
        if (r.written >= 5) { // picture-heavy
            heavyTotal += ms;
            heavyFloor += floor;
        }
        std::printf("%-60s %6d %9.1f %9.1f %7.2f\n", qPrintable(QFileInfo(doc).fileName().left(60)), r.written, ms,
                    floor, floor > 0 ? ms / floor : 0.0);
    }
    std::printf("total: %d documents, %.0f ms; floor %.0f ms\n", int(docs.size()), total, floorTotal);
    if (heavyFloor > 0)
        std::printf("picture-heavy documents (5+ pictures): %.0f ms vs floor %.0f ms: ratio %.2f (target <= 1.5)\n",
                    heavyTotal, heavyFloor, heavyTotal / heavyFloor);
    std::printf("each step alone, one after another, summed over these documents: read %.0f ms, decode %.0f ms, "
                "encode %.0f ms, write (whole files, synced) %.0f ms; the run itself took %.0f ms, with a reader "
                "started for each document and the steps overlapping\n",
                allPhases.read, allPhases.decode, allPhases.encode, allPhases.write, total);

    // Reader start + open of the smallest document.
    QString smallest;
    for (const QString& d : docs)
        if (smallest.isEmpty() || QFileInfo(d).size() < QFileInfo(smallest).size())
            if (document::readDocument(d))
                smallest = d;
    if (!smallest.isEmpty()) {
        built_in::BuiltInPublisher publisher(built_in::defaultReaderProgram(), loop);
        double best = 1e9;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            auto app = publisher.create();
            if (app)
                (void)app.value()->open(smallest);
            best = std::min(best, milliseconds(t));
            if (app)
                (void)app.value()->quit();
        }
        std::printf("reader start + open (%s, best of 20): %.1f ms (target <= 30)\n",
                    qPrintable(QFileInfo(smallest).fileName()), best);
    }
    std::printf("peak memory: program %ld KB, reader children %ld KB\n", peakKilobytes(RUSAGE_SELF),
                peakKilobytes(RUSAGE_CHILDREN));
    return 0;
}

// Extracts one generated document again and again, so that any steady growth in memory comes from
// what is kept per document, not from differing content.
int many(int count)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("small.pub"));
    {
        // The inner block closes the file at its end; the bytes must have left its buffer before
        // the first extraction opens the document.
        pubwriter::DocumentDescription description;
        description.pages.append(pubwriter::PageDescription{{pubwriter::ShapeDescription::pictureAt(
            {pubwriter::PictureFormat::Png, pubwriter::patternPng(120, 90, 1)}, QRectF(1, 1, 2, 1.5))}});
        QFile f(doc);
        f.open(QIODevice::WriteOnly);
        f.write(pubwriter::writePublisherDocument(description));
    }
    QtEventLoop loop;
    QTemporaryDir out;
    long at100 = 0;
    Batch batch(loop);
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= count; ++i) {
        extractOne(batch, doc, out.path(), loop);
        // The first reading waits until the early documents have filled caches and pools. With a
        // count of 40 it is taken after the 40th, so the number is set for short runs too.
        if (i == std::min(100, count))
            at100 = currentKilobytes();
    }
    std::printf("%d small documents in %.0f ms (%.1f ms each); program memory after 100: %ld KB, after %d: %ld KB\n",
                count, milliseconds(t), milliseconds(t) / count, at100, count, currentKilobytes());
    return 0;
}

int gaps(const QStringList& paths)
{
    // Serves as the loop of both the batch and the walk, so turns made by either one end a gap.
    GapMeter meter;
    QTemporaryDir out;
    Batch batch(meter);
    for (const QString& doc : documentsUnder(paths))
        extractOne(batch, doc, out.path(), meter, Writing::AsTheWindow);
    std::printf("run over documents: %lld event-loop turns, longest gap %.1f ms (target < 50)\n", meter.turns,
                double(meter.longest) / 1e6);
    return 0;
}

int scan(const QString& folder)
{
    GapMeter meter;
    NativeFileAttributes attributes;
    SilentReporter reporter;
    FolderScanner scanner(attributes, meter, reporter);
    QElapsedTimer t;
    t.start();
    // Moves the start of the first gap to here, so that making the scanner is not counted as time
    // without a turn.
    meter.last = meter.clock.nsecsElapsed();
    const QStringList files = scanner.filesUnder(folder, QStringLiteral("*.pub"));
    std::printf(
        "window's scan: %lld documents in %.0f ms, longest gap between event-loop turns %.1f ms (target < 50)\n",
        qlonglong(files.size()), milliseconds(t), double(meter.longest) / 1e6);
    return 0;
}

// The least any route can take to give the pictures of these documents as
// JPEG files: each stored picture, as each frame shows it, decoded and drawn
// once, encoded once (quality 85), and a file created for each placement
// (written, not flushed). Reading the documents is not counted. Best of 3.
int floorOf(const QStringList& paths)
{
    struct Placed {
        const format::PictureData* picture;
        QByteArray jpeg;
    };
    const QStringList docs = documentsUnder(paths);
    std::vector<format::DocumentModel> models;
    for (const QString& doc : docs)
        if (auto model = document::readDocument(doc))
            models.push_back(std::move(model).value());
    double best = 1e18;
    int placements = 0, stored = 0;
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir out;
        QElapsedTimer t;
        t.start();
        placements = stored = 0;
        for (const format::DocumentModel& model : models) {
            std::vector<Placed> drawn; // this document's, once each
            auto place = [&](const format::PictureData& picture) {
                const Placed* same = nullptr;
                for (const Placed& p : drawn)
                    if (p.picture->bytes.constData() == picture.bytes.constData() && p.picture->crop == picture.crop
                        && p.picture->frameInches == picture.frameInches && p.picture->appearance == picture.appearance)
                        same = &p;
                if (!same) {
                    auto image = render::decodePicture(picture, {});
                    if (!image)
                        return;
                    drawn.push_back({&picture, jpegAt85(image.value())});
                    same = &drawn.back();
                    ++stored;
                }
                QFile file(out.filePath(QStringLiteral("floor-%1.jpg").arg(++placements)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(same->jpeg);
            };
            for (const format::PageModel& page : model.pages)
                for (const format::ShapeModel& shape : page.shapes) {
                    if (shape.picture)
                        place(*shape.picture);
                    for (const format::PictureData& picture : shape.inlinePictures)
                        place(picture);
                }
        }
        best = std::min(best, milliseconds(t));
    }
    std::printf("%.0f ms for %d placements of %d stored pictures in %d documents\n", best, placements, stored,
                int(models.size()));
    return 0;
}

} // namespace

// What a frame's settings cost: a 12-megapixel photo decoded plainly and
// with each setting, the extra time counted in passes over its pixels (one
// pass: converting the decoded picture to another pixel layout).
int appearance()
{
    const QByteArray jpeg = pubwriter::landscapePhotoJpeg(4000, 3000, 11);
    const format::PictureData plain(format::PictureKind::Jpeg, jpeg);
    auto best = [](const std::function<void()>& run) {
        double fastest = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            run();
            fastest = std::min(fastest, milliseconds(t));
        }
        return fastest;
    };
    const QImage decoded = render::decodePicture(plain, {}).value();
    const double pass = best([&] { (void)decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied); });
    const double base = best([&] { (void)render::decodePicture(plain, {}); });
    std::printf("12 MP JPEG decoded as stored: %.0f ms; one pass over its pixels: %.0f ms\n", base, pass);
    struct Setting {
        const char* name;
        std::function<void(format::PictureData&)> set;
    };
    const Setting settings[] = {
        {"recolour", [](format::PictureData& p) { p.appearance.recolor = 0xFFCC8800; }},
        {"brightness and contrast",
         [](format::PictureData& p) { p.appearance.brightness = 0.2, p.appearance.contrast = 1.4; }},
        {"transparent colour", [](format::PictureData& p) { p.appearance.transparentColor = 0xFFFFFFFF; }},
        {"horizontal flip", [](format::PictureData& p) { p.appearance.flipHorizontal = true; }},
        {"half turn", [](format::PictureData& p) { p.appearance.rotationDegrees = 180; }},
        {"crop", [](format::PictureData& p) { p.crop = QMarginsF(0.1, 0.1, 0.1, 0.1); }},
        {"stretched to its frame",
         [&decoded](format::PictureData& p) {
             p.frameInches = QSizeF(decoded.width() * 1.25, decoded.height()) / 96.0; // a frame 25 % wider
         }},
        {"line round the frame",
         [&decoded](format::PictureData& p) {
             p.frameInches = QSizeF(decoded.width(), decoded.height()) / 96.0;
             for (auto& side : p.appearance.lines)
                 side = format::FrameLine{0xFF203040, 6};
         }},
        {"shadow",
         [&decoded](format::PictureData& p) {
             p.frameInches = QSizeF(decoded.width(), decoded.height()) / 96.0;
             p.appearance.shadow = format::FrameShadow{0x80000000, 4, 4};
         }},
    };
    for (const Setting& setting : settings) {
        format::PictureData picture = plain;
        setting.set(picture);
        const double ms = best([&] { (void)render::decodePicture(picture, {}); });
        std::printf("  %-24s %5.0f ms: %+.1f passes (target: at most 1 extra pass)\n", setting.name, ms,
                    (ms - base) / pass);
    }
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: glintmark-bench corpus DIR... | many N | gaps DOC... | scan DIR | appearance | floor DOC...\n");
        return 2;
    }
    const QString what = args.first();
    if (what == QLatin1String("corpus"))
        return corpus(args.mid(1));
    if (what == QLatin1String("many"))
        return many(args.value(1, QStringLiteral("1000")).toInt());
    if (what == QLatin1String("gaps"))
        return gaps(args.mid(1));
    if (what == QLatin1String("scan"))
        return scan(args.value(1));
    if (what == QLatin1String("appearance"))
        return appearance();
    if (what == QLatin1String("floor"))
        return floorOf(args.mid(1));
    return 2;
}
