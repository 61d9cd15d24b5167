#include "extract_run.h"

#include "engine_run.h"

#include <QProcess>

namespace glintmark::testing {

ExtractOutcome runExtract(const QStringList& arguments, const QByteArray& input, const QStringList& environment)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GLINTMARK_READER"), readerProgram());
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GLINTMARK_BUILD_DIR "/bin/glintmark-extract"), arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace glintmark::testing
