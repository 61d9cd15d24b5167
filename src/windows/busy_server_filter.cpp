/*
 * Answers COM's questions about rejected and waiting calls, and installs those answers on the
 * current thread for the lifetime of a registration object.
 */
#include "busy_server_filter.h"

#include <objbase.h>

namespace glintmark::windows {

HRESULT __stdcall BusyServerFilter::QueryInterface(REFIID id, void** object)
{
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IMessageFilter)) {
        *object = static_cast<IMessageFilter*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

DWORD __stdcall BusyServerFilter::HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO)
{
    return SERVERCALL_ISHANDLED;
}

// tickCount is the time since the call was made: with 1000 allowed, 750 brings another pause and
// 1000 gives up.
DWORD __stdcall BusyServerFilter::RetryRejectedCall(HTASK, DWORD tickCount, DWORD)
{
    // A return of 0-99 means "at once", 100 or more a pause in milliseconds,
    // and (DWORD)-1 gives up: the call fails with RPC_E_CALL_REJECTED.
    return tickCount < busyMilliseconds_ ? busyRetryPauseMilliseconds : static_cast<DWORD>(-1);
}

DWORD __stdcall BusyServerFilter::MessagePending(HTASK, DWORD, DWORD)
{
    return PENDINGMSG_WAITDEFPROCESS;
}

BusyServerFilterRegistration::BusyServerFilterRegistration(DWORD busyMilliseconds) : filter_(busyMilliseconds)
{
    registered_ = SUCCEEDED(CoRegisterMessageFilter(&filter_, &previous_));
}

// Has to run on the thread that registered, because COM keeps one filter per thread.
BusyServerFilterRegistration::~BusyServerFilterRegistration()
{
    if (!registered_)
        return;
    // Receives our own filter back, which needs no Release as it is not really counted. previous_
    // came with a reference, given back below.
    IMessageFilter* ours = nullptr;
    CoRegisterMessageFilter(previous_, &ours);
    if (previous_)
        previous_->Release();
}

} // namespace glintmark::windows
