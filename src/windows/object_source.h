#pragma once
// Where automation objects come from: a new instance of a registered class,
// or the one a running program has put in the running-object table. The
// automation client asks through this seam, so its tests can hand it an
// object of their own without registering anything.

#include "dispatch.h"

#include <guiddef.h>

#include <string>

namespace glintmark::windows {

class ObjectSource {
public:
    virtual ~ObjectSource() = default;
    virtual Outcome<DispatchRef> createNew(const std::wstring& programId) = 0;
    virtual Outcome<DispatchRef> running(const std::wstring& programId) = 0;
};

// The system's own: CLSIDFromProgID, then CoCreateInstance or GetActiveObject.
// The calling thread must have entered an apartment (ComApartment).
class ComObjectSource final : public ObjectSource {
public:
    Outcome<DispatchRef> createNew(const std::wstring& programId) override;
    Outcome<DispatchRef> running(const std::wstring& programId) override;
};

// The steps ComObjectSource takes, each on its own.
Outcome<CLSID> classIdOf(const std::wstring& programId); // unregistered: CO_E_CLASSSTRING
Outcome<DispatchRef> createInstance(const CLSID& classId);
Outcome<DispatchRef> activeObject(const CLSID& classId); // not running: MK_E_UNAVAILABLE

// The thread's single-threaded apartment, for as long as this lives.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
};

} // namespace glintmark::windows
