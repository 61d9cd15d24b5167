#include "reader_stop_reasons.h"

#include <csignal>
#include <cstring>

namespace glintmark::built_in {

RunError readerStopped(const QString& document, const QString& why)
{
    return {error_number::serverUnavailable,
            QStringLiteral("The built-in reader stopped while reading \"%1\": %2").arg(document, why)};
}

QString crashReason(int signalNumber)
{
#if defined(Q_OS_WIN) || defined(Q_OS_WASM) // no signals by name
    Q_UNUSED(signalNumber);
    return QStringLiteral("it crashed on the document's contents");
#else
    const char* name = ::sigabbrev_np(signalNumber);
    const QString signal
        = name ? QStringLiteral("SIG") + QLatin1String(name) : QStringLiteral("signal %1").arg(signalNumber);
    switch (signalNumber) {
    case SIGKILL:
    case SIGTERM:
    case SIGINT:
    case SIGHUP:
    case SIGQUIT: return QStringLiteral("it was ended from outside (%1)").arg(signal);
    default: return QStringLiteral("it crashed on the document's contents (%1)").arg(signal);
    }
#endif
}

bool isBusError(int signalNumber)
{
#ifdef SIGBUS
    return signalNumber == SIGBUS;
#else
    Q_UNUSED(signalNumber);
    return false;
#endif
}

QString changedWhileRead(int signalNumber)
{
    const QString what = QStringLiteral("the document was changed or cut short while it was read");
#if defined(Q_OS_WIN) || defined(Q_OS_WASM) // no signals by name
    Q_UNUSED(signalNumber);
    return what;
#else
    const char* name = ::sigabbrev_np(signalNumber);
    return name ? what + QStringLiteral(" (SIG%1)").arg(QLatin1String(name)) : what;
#endif
}

} // namespace glintmark::built_in
