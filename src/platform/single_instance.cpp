#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QtEndian>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace glintmark {

namespace {

// What a later start hands over: its paths, absolute, NUL after each.
QByteArray handover(const QStringList& paths)
{
    QByteArray message;
    for (const QString& p : paths)
        message += QFileInfo(p).absoluteFilePath().toUtf8() + '\0';
    return message;
}

QStringList pathsIn(const QByteArray& message)
{
    QStringList paths;
    for (const QByteArray& p : message.split('\0'))
        if (!p.isEmpty())
            paths.append(QString::fromUtf8(p));
    return paths;
}

// How long a later start waits for the first to be ready (started at the
// same moment by a file manager, it may not listen yet).
constexpr int readyWithinMilliseconds = 10000;

} // namespace

#ifdef Q_OS_WIN

struct SingleInstance::Native {
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    std::wstring className;
};

namespace {

LRESULT CALLBACK instanceWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        auto* instance = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (instance && data && data->lpData) {
            const QStringList paths
                = pathsIn(QByteArray(static_cast<const char*>(data->lpData), qsizetype(data->cbData)));
            // Taken after the sender is answered: adding a folder takes a while.
            QMetaObject::invokeMethod(
                instance, [instance, paths] { Q_EMIT instance->pathsHandedOver(paths); }, Qt::QueuedConnection);
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

SingleInstance::SingleInstance(const QString& name) : native_(std::make_unique<Native>()), name_(name)
{
    native_->className = (QStringLiteral("%1-window-instance").arg(name)).toStdWString();
}

SingleInstance::~SingleInstance()
{
    if (native_->window)
        DestroyWindow(native_->window);
    if (native_->mutex)
        CloseHandle(native_->mutex);
}

bool SingleInstance::becomeFirst(const QStringList& paths)
{
    // "Local\": the user's session.
    const std::wstring mutexName = (QStringLiteral("Local\\%1-window").arg(name_)).toStdWString();
    native_->mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
    const bool first = native_->mutex && GetLastError() != ERROR_ALREADY_EXISTS;
    if (first) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = instanceWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = native_->className.c_str();
        RegisterClassW(&windowClass);
        native_->window = CreateWindowExW(0, native_->className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          windowClass.hInstance, nullptr);
        if (native_->window)
            SetWindowLongPtrW(native_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return true;
    }
    if (native_->mutex) {
        CloseHandle(native_->mutex);
        native_->mutex = nullptr;
    }
    QByteArray message = handover(paths);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < readyWithinMilliseconds) {
        if (HWND target = FindWindowExW(HWND_MESSAGE, nullptr, native_->className.c_str(), nullptr)) {
            AllowSetForegroundWindow(ASFW_ANY); // the first window may come to the front
            COPYDATASTRUCT data{};
            data.cbData = DWORD(message.size());
            data.lpData = message.data();
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                    readyWithinMilliseconds, &answer)
                && answer)
                return false;
        }
        QThread::msleep(50);
    }
    return true; // the first one never answered: this one opens its own window
}

#else

struct SingleInstance::Native {
    int socket = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

sockaddr_un addressOf(const QString& name, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The abstract namespace: a leading NUL, then the name; no file is made.
    const QByteArray path = QStringLiteral("%1-window-%2").arg(name).arg(::getuid()).toUtf8();
    const qsizetype room = qsizetype(sizeof address.sun_path) - 1;
    std::memcpy(address.sun_path + 1, path.constData(), size_t(std::min(path.size(), room)));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::min(path.size(), room));
    return address;
}

// Whether the process at the other end of a connection is this user's:
// the abstract namespace has no permissions of its own, so every local
// user could reach the name, or take it first.
bool peerIsThisUser(int connection)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

bool writeAll(int descriptor, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A later start's message (its length, then the paths), read whole, then
// answered; nothing when it does not come whole in time.
QByteArray takeMessage(int connection)
{
    QByteArray message;
    char buffer[4096];
    QElapsedTimer waited;
    waited.start();
    constexpr qsizetype largest = 64 << 20;
    qsizetype expected = -1;
    while (waited.elapsed() < readyWithinMilliseconds && (expected < 0 || message.size() < expected + 4)) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 200) <= 0)
            continue;
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, n);
        if (expected < 0 && message.size() >= 4) {
            expected = qFromLittleEndian<quint32>(message.constData());
            if (expected > largest)
                return {};
        }
    }
    if (expected < 0 || message.size() != expected + 4)
        return {};
    (void)writeAll(connection, QByteArray(1, '\1'));
    return message.mid(4);
}

QByteArray framed(const QByteArray& message)
{
    char length[4];
    qToLittleEndian(quint32(message.size()), length);
    return QByteArray(length, 4) + message;
}

} // namespace

SingleInstance::SingleInstance(const QString& name) : native_(std::make_unique<Native>()), name_(name) { }

SingleInstance::~SingleInstance()
{
    native_->notifier.reset();
    if (native_->socket >= 0)
        ::close(native_->socket);
}

bool SingleInstance::becomeFirst(const QStringList& paths)
{
    socklen_t length = 0;
    const sockaddr_un address = addressOf(name_, length);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < readyWithinMilliseconds) {
        const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listening < 0)
            return true;
        if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), length) == 0
            && ::listen(listening, 64) == 0) {
            native_->socket = listening;
            native_->notifier = std::make_unique<QSocketNotifier>(listening, QSocketNotifier::Read);
            connect(native_->notifier.get(), &QSocketNotifier::activated, this, [this] {
                const int connection = ::accept4(native_->socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    return;
                if (!peerIsThisUser(connection)) {
                    ::close(connection);
                    return;
                }
                const QStringList handed = pathsIn(takeMessage(connection));
                ::close(connection);
                Q_EMIT pathsHandedOver(handed);
            });
            return true;
        }
        ::close(listening);
        // Another start listens: the paths go to it.
        const int sending = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (sending < 0)
            return true;
        const bool connected = ::connect(sending, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (connected && !peerIsThisUser(sending)) {
            ::close(sending);
            return true; // another user holds the name: this start opens a window of its own
        }
        if (connected && writeAll(sending, framed(handover(paths)))) {
            char answer = 0;
            pollfd readable{sending, POLLIN, 0};
            const bool taken = ::poll(&readable, 1, readyWithinMilliseconds) > 0 && ::read(sending, &answer, 1) == 1;
            ::close(sending);
            if (taken)
                return false;
        } else {
            ::close(sending);
        }
        QThread::msleep(50); // the first was ending, or not yet listening
    }
    return true;
}

#endif

} // namespace glintmark
