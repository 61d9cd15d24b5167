#pragma once
// The calling thread's message filter while Publisher is driven: a server
// busy with something else (a modal loop, a long operation) rejects calls,
// and Windows asks this filter whether to try again. It does, every quarter
// second, until the server has been busy for the time allowed.

#include <objidl.h>

namespace glintmark::windows {

class BusyServerFilter final : public IMessageFilter {
public:
    explicit BusyServerFilter(DWORD busyMilliseconds) : busyMilliseconds_(busyMilliseconds) { }

    HRESULT __stdcall QueryInterface(REFIID id, void** object) override;
    ULONG __stdcall AddRef() override { return 1; } // lives as long as its registration
    ULONG __stdcall Release() override { return 1; }
    DWORD __stdcall HandleInComingCall(DWORD callType, HTASK caller, DWORD tickCount,
                                       LPINTERFACEINFO interfaceInfo) override;
    DWORD __stdcall RetryRejectedCall(HTASK callee, DWORD tickCount, DWORD rejectType) override;
    DWORD __stdcall MessagePending(HTASK callee, DWORD tickCount, DWORD pendingType) override;

private:
    DWORD busyMilliseconds_;
};

// The filter registered on this thread for as long as this lives; the one
// before it is put back after.
class BusyServerFilterRegistration {
public:
    explicit BusyServerFilterRegistration(DWORD busyMilliseconds);
    ~BusyServerFilterRegistration();
    BusyServerFilterRegistration(const BusyServerFilterRegistration&) = delete;
    BusyServerFilterRegistration& operator=(const BusyServerFilterRegistration&) = delete;

private:
    BusyServerFilter filter_;
    IMessageFilter* previous_ = nullptr;
    bool registered_ = false;
};

// A pause between two tries of a rejected call.
inline constexpr DWORD busyRetryPauseMilliseconds = 250;

} // namespace glintmark::windows
