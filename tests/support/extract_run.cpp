#include "extract_run.h"

#include "engine_run.h"

#include <QProcess>

namespace glintmark::testing {

QProcessEnvironment extractEnvironment(const QStringList& entries)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GLINTMARK_READER"), readerProgram());
    for (const QString& entry : entries)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    return env;
}

ExtractOutcome runExtract(const QStringList& arguments, const QByteArray& input, const QStringList& environment)
{
    QProcess p;
    p.setProcessEnvironment(extractEnvironment(environment));
    p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"), arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace glintmark::testing
