#pragma once
// glintmark-extract: the document walk over files and folders, from a shell.

#include <QStringList>
#include <optional>

namespace glintmark::cli {

struct CommandLine {
    bool jpeg = true;
    int quality = 85;
    QString outputFolder;     // empty: beside each document
    bool keepFolders = false; // under outputFolder, each document's folder relative to the PATH given
    bool listOnly = false;
    bool json = false;
    bool verbose = false;
    bool help = false;
    QStringList paths;
};

// Parses the arguments (without the program name); an error text on bad usage.
std::optional<QString> parseCommandLine(const QStringList& arguments, CommandLine& out);
QString usageText();

// Runs the command; returns the exit code (0 all read, 1 any failed, 2 bad usage).
int runExtractCommand(const CommandLine& command);

} // namespace glintmark::cli
