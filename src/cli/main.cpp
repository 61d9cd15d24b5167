// glintmark-extract: writes the pictures of Publisher documents from a shell.
#include "extract_command.h"
#include "platform/picture_memory.h"
#include "platform/process_end.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    glintmark::keepFreedMemoryForPictures();
    int exitCode = 0;
    {
        QCoreApplication app(argc, argv);
        glintmark::cli::CommandLine command;
        if (const auto problem = glintmark::cli::parseCommandLine(app.arguments().mid(1), command)) {
            std::fputs(qPrintable(glintmark::cli::usageErrorText(*problem)), stderr);
            exitCode = 2;
        } else {
            exitCode = glintmark::cli::runExtractCommand(command);
        }
    }
    return glintmark::endOfProgram(exitCode);
}
