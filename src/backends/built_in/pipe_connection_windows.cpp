#include "pipe_connection_windows.h"

#include "windows/child_process.h"

#include <QDir>

namespace glintmark::built_in {

namespace {

// How long a reader asked to end may take before it is ended.
constexpr DWORD endingGraceMilliseconds = 2000;

class PipeConnection final : public ReaderConnection {
public:
    explicit PipeConnection(std::unique_ptr<windows::ChildProcess> child) : child_(std::move(child)) { }

    bool write(const QByteArray& bytes) override { return child_->write(bytes.constData(), size_t(bytes.size())); }
    QByteArray readAll() override
    {
        QByteArray all(qsizetype(child_->available()), Qt::Uninitialized);
        all.truncate(qsizetype(child_->read(all.data(), size_t(all.size()))));
        return all;
    }
    qint64 read(char* into, qint64 most) override
    {
        return qint64(child_->read(into, size_t(std::max<qint64>(most, 0))));
    }
    void waitForReadyRead(int milliseconds) override { child_->waitForOutput(DWORD(std::max(milliseconds, 0))); }
    bool running() override { return !child_->drained(); }
    Ending ending() override
    {
        std::optional<DWORD> code = child_->exitCode(endingGraceMilliseconds);
        if (!code) {
            child_->kill();
            code = child_->exitCode(endingGraceMilliseconds);
        }
        const DWORD exit = code.value_or(windows::ChildProcess::killedCode);
        // An exception's status, or this program's own kill, is a crash.
        const bool crashed = exit == windows::ChildProcess::killedCode || (exit >= 0x80000000u && exit < 0xD0000000u);
        return {crashed, int(exit)};
    }
    void close() override { child_->closeInput(); }
    bool ended() override { return child_->ended(); }
    void kill() override { child_->kill(); }

private:
    std::unique_ptr<windows::ChildProcess> child_;
};

} // namespace

std::unique_ptr<ReaderConnection> launchOverPipes(const QString& program, const QStringList& arguments, QString& error)
{
    std::vector<std::wstring> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdWString());
    auto child = windows::ChildProcess::start(QDir::toNativeSeparators(program).toStdWString(), words);
    if (!child) {
        error = QString::fromStdWString(child.error().description);
        return nullptr;
    }
    return std::make_unique<PipeConnection>(std::move(child).value());
}

} // namespace glintmark::built_in
