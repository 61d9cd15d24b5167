#pragma once
// Writes the picture a shape's copy gave as a JPEG, BMP or PNG file, or as
// its stored bytes. A shape that gives no picture simply gives no file; a
// picture that could not be written is told to the caller, with the error.

#include "background_writer.h"
#include "file_format.h"
#include "picture/picture.h"
#include "platform/event_loop.h"
#include "platform/run_error.h"

#include <QImage>
#include <functional>

namespace glintmark {

// What became of one shape's picture.
struct WriteOutcome {
    // Repeat: the same picture, drawn the same way, was written earlier in
    // the run; it is not written again. Skipped: left out by the caller's
    // choice (too small); Listed: would be written, but only listed.
    enum class Kind { Written, NoPicture, Failed, Repeat, Skipped, Listed };
    Kind kind = Kind::NoPicture;
    RunError error;       // when Failed
    QString earlier;      // when Repeat: the file written before
    PictureOrigin origin; // what the copy told of the picture (its stored file left out)
    QSize pixels;         // the picture's size as drawn
    // When Skipped (or Listed) by the writer itself: why it writes no file
    // (a picture that draws nothing would give a blank one).
    QString leftOut;
    // Valid while the picture is being written in the background: until
    // PictureWriter::settle, Written only means handed over.
    std::shared_future<Status> pending;
};

// The file a run has written, or is writing, with the same picture.
struct EarlierFile {
    QString file;
    // While it is being written: tells when it is, or why not. Not valid
    // when it was written before it was handed on.
    std::shared_future<Status> written;
};

// What a run is told, and asked, as its pictures are written. Each has a
// plain default, so that a listener names only what it needs.
class WritingListener {
public:
    enum class Choice { Write, Skip, List };
    virtual ~WritingListener() = default;
    // Asked of every picture before anything else, with its origin and size
    // as drawn: whether to write it, leave it out, or only list it.
    virtual Choice choose(const WriteOutcome& /*drawn*/) { return Choice::Write; }
    // The file already written (or being written) with the same picture
    // drawn the same way, if any, so that it is not written again.
    virtual std::optional<EarlierFile> earlierFile(const Picture& /*picture*/, FileFormat /*format*/)
    {
        return std::nullopt;
    }
    // Every name the writer is asked to write, before it tries.
    virtual void attempting(const QString& /*name*/) { }
    // A picture handed on to be written under a name (in the background,
    // or after it was written here); `written` tells the end.
    virtual void writing(const Picture& /*picture*/, FileFormat /*format*/, const QString& /*name*/,
                         const std::shared_future<Status>& /*written*/)
    {
    }
    // Each file written, once it is complete under its name.
    virtual void written(const QString& /*name*/) { }
};

class PictureWriter {
public:
    // Pictures this large are encoded beside the window's loop.
    static constexpr qint64 largePicturePixels = 1'000'000;

    PictureWriter(const EncodingSettings& settings, EventLoop& loop) : settings_(settings), loop_(loop) { }
    PictureWriter(const PictureWriter&) = delete; // it points to its own plain listener
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Who is told and asked as pictures are written; it outlives the writer.
    void setListener(WritingListener& listener) { listener_ = &listener; }

    // Pictures are then encoded and written on the background writer's
    // threads; each outcome is known once settled.
    void writeInBackground(BackgroundWriter* background) { background_ = background; }
    // The outcome of a picture written in the background, once its file is
    // whole under `name` (or could not be written); a repeat of a picture
    // still being written, once that is (failed, if it could not be);
    // others as they are.
    WriteOutcome settle(WriteOutcome outcome, const QString& name);

    // `SaveClipboardPicture`: writes the copied picture to name; NoPicture
    // when the copy gave none.
    WriteOutcome save(const std::optional<Picture>& copied, const QString& name, FileFormat format);
    // The extension a picture takes in a format: its stored file's for
    // Original (PNG when it has none).
    static QString extensionFor(const Picture& picture, FileFormat format);

    // `SavePictureAsJPG`: error 5 "Cannot save the image. GDI+ Error:<status>".
    static Status savePictureAsJpg(const QImage& picture, const QString& name, int quality);
    static Status savePictureAsBmp(const QImage& picture, const QString& name);
    // Lossless, with the picture's transparency.
    static Status savePictureAsPng(const QImage& picture, const QString& name);
    // Bytes as they are, written whole or not at all.
    static Status saveBytes(const QByteArray& bytes, const QString& name);

    // A vector picture becomes pixels at its own size; bitmaps lose any
    // transparency over white, as a copied picture has none.
    static QImage toBitmap(const Picture& picture);
    // Whether a picture shows nothing at all as drawn: every pixel clear,
    // or a vector picture without extent.
    static bool drawsNothing(const Picture& picture);

private:
    // Encodes the picture in the format and writes it whole under name.
    static Status encodeAndSave(const Picture& picture, const QString& name, FileFormat format, int quality);

    const EncodingSettings& settings_;
    EventLoop& loop_;
    WritingListener plainListener_; // told nothing, asks for everything to be written
    WritingListener* listener_ = &plainListener_;
    BackgroundWriter* background_ = nullptr;
};

} // namespace glintmark
