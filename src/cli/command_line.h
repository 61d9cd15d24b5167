#pragma once
// What glintmark-extract is asked to do, read from its arguments as
// getopt_long reads them (--name VALUE, --name=VALUE, a unique abbreviation
// of the name, -j VALUE and -jVALUE).

#include "backends/choice/reader_choice.h"
#include "picture_files/file_format.h"

#include <QSize>
#include <QStringList>
#include <limits>
#include <optional>

namespace glintmark::cli {

struct CommandLine {
    FileFormat format = FileFormat::Jpeg;
    int quality = 85;
    QString outputFolder;       // empty: beside each document
    bool keepFolders = false;   // under outputFolder, each document's folder relative to the PATH given
    bool insertedNames = false; // pictures named as inserted, where the document says
    bool listOnly = false;
    bool listPictures = false; // every picture a run would write, as a table, and nothing written
    int firstPage = 1;         // only shapes on these pages
    int lastPage = std::numeric_limits<int>::max();
    QSize minimumSize; // pictures narrower or lower than this are left out; empty: none
    bool json = false;
    bool verbose = false;
    bool quiet = false; // nothing but errors
    bool help = false;
    bool version = false;
    bool unique = false;      // a picture already written in the run is not written again
    bool salvage = false;     // pictures whose bytes are whole, from documents that cannot be read
    bool scratchArea = false; // the pictures left in the scratch area too, after the pages' shapes
    QString manifestFile;     // JSON Lines, one line per placement; "-" for standard output
    QString resumeFile;       // the manifest of a stopped run, which this run goes on from (and with)
    QString reportFile;       // an HTML page of thumbnails
    QString filesFrom;        // more PATHs, one a line (NUL-separated with nullSeparated); "-" for standard input
    bool nullSeparated = false;
    int jobs = 0;                             // documents read at once; 0: as many as there are processors
    ReaderChoice reader = ReaderChoice::Auto; // Publisher where it can be created (Windows), else the built-in reader
    QStringList paths;

    bool operator==(const CommandLine&) const = default;
};

// Parses the arguments (without the program name); an error text on bad usage.
std::optional<QString> parseCommandLine(const QStringList& arguments, CommandLine& out);
// What a usage error prints before exiting with 2: the reason and where to look.
QString usageErrorText(const QString& problem);

} // namespace glintmark::cli
