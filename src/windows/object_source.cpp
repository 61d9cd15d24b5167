/*
 * Turns a program's registered name into an owned IDispatch reference in two steps: name to class
 * ID, then class ID to a new or a running object. A failed HRESULT at either step comes back as an
 * error. ComApartment brackets the thread's COM use and has to outlive the references obtained
 * under it.
 */
#include "object_source.h"

#include <objbase.h>
#include <oleauto.h>

namespace glintmark::windows {

Outcome<CLSID> classIdOf(const std::wstring& programId)
{
    CLSID classId{};
    const HRESULT result = CLSIDFromProgID(programId.c_str(), &classId);
    if (FAILED(result))
        return errorOfHresult(result);
    return classId;
}

Outcome<DispatchRef> createInstance(const CLSID& classId)
{
    IDispatch* object = nullptr;
    const HRESULT result
        = CoCreateInstance(classId, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(result))
        return errorOfHresult(result);
    return DispatchRef::adopt(object);
}

Outcome<DispatchRef> activeObject(const CLSID& classId)
{
    IUnknown* unknown = nullptr;
    HRESULT result = GetActiveObject(classId, nullptr, &unknown);
    if (FAILED(result))
        return errorOfHresult(result);
    IDispatch* object = nullptr;
    result = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
    // QueryInterface adds a reference of its own when it succeeds, so this one is given back on
    // both paths, before the result is looked at.
    unknown->Release();
    if (FAILED(result))
        return errorOfHresult(result);
    return DispatchRef::adopt(object);
}

Outcome<DispatchRef> ComObjectSource::createNew(const std::wstring& programId)
{
    Outcome<CLSID> classId = classIdOf(programId);
    if (!classId)
        return classId.error();
    return createInstance(classId.value());
}

Outcome<DispatchRef> ComObjectSource::running(const std::wstring& programId)
{
    Outcome<CLSID> classId = classIdOf(programId);
    if (!classId)
        return classId.error();
    return activeObject(classId.value());
}

ComApartment::ComApartment()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // When the thread is already in a multithreaded apartment the call fails, entered_ stays false
    // and the destructor leaves that apartment's count alone.
    entered_ = SUCCEEDED(result); // S_FALSE too: already in it, and owed an uninitialise
}

ComApartment::~ComApartment()
{
    if (entered_)
        CoUninitialize();
}

} // namespace glintmark::windows
