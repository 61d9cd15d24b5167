#pragma once
// `ExtractImagesByFile`: one document, from a fresh Publisher instance to quit.
// Every page, every shape and every inline picture is copied and handed to the
// picture writer under a name made from the document and a running number.

#include "output_options.h"
#include "picture_writer.h"
#include "platform/error_report.h"
#include "platform/event_loop.h"
#include "publisher_application.h"
#include "run_record.h"

namespace glintmark {

class DocumentWalk {
public:
    DocumentWalk(PublisherConnector& connector, const OutputOptions& options, PictureWriter& writer,
                 ErrorReporter& reporter, EventLoop& loop)
        : connector_(connector), options_(options), writer_(writer), reporter_(reporter), loop_(loop)
    {
    }

    void extractImagesByFile(const QString& documentPath);

    // What the run has written so far; a run begins with record().beginRun().
    RunRecord& record() { return record_; }

private:
    // Forms the output name for one picture into name (the name last formed,
    // which a failed statement leaves as it was); false when neither format
    // is chosen.
    bool formOutputName(const QString& documentPath, int counter, QString& name, bool& jpeg, ErrorTrap& trap,
                        int firstLine);
    void writePicture(const QString& documentPath, int counter, QString& name, ErrorTrap& trap, int firstLine);

    PublisherConnector& connector_;
    const OutputOptions& options_;
    PictureWriter& writer_;
    ErrorReporter& reporter_;
    EventLoop& loop_;
    RunRecord record_;
};

} // namespace glintmark
