#pragma once
// Automation objects served by name, as an automation server serves them:
// each member is a function of its arguments, found by its name in any case,
// and a collection is walked with for-each. Every live object counts towards
// the server's lifetime. The stand-in Publisher serves them across processes;
// the Windows layer's tests hand them to the client in-process.

#include <oaidl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace glintmark::test_server {

using Member = std::function<HRESULT(const DISPPARAMS&, VARIANT*, EXCEPINFO*)>;
using PlainMember = std::function<HRESULT(const DISPPARAMS&, VARIANT*)>;
// Runs before every member (by its name as added, "_NewEnum" for the
// for-each): anything but S_OK ends the call with that result.
using CallHook = std::function<HRESULT(const std::wstring& member, WORD flags, const DISPPARAMS&, EXCEPINFO*)>;

class NamedObject final : public IDispatch {
public:
    explicit NamedObject(CallHook hook = {});
    ~NamedObject();
    NamedObject& add(std::wstring name, Member member);
    NamedObject& add(std::wstring name, PlainMember member);

    HRESULT __stdcall QueryInterface(REFIID id, void** object) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    HRESULT __stdcall GetTypeInfoCount(UINT* count) override;
    HRESULT __stdcall GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT __stdcall GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT __stdcall Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                             EXCEPINFO* exception, UINT*) override;

private:
    CallHook hook_;
    std::vector<std::pair<std::wstring, Member>> members_;
    ULONG references_ = 1;
};

// Count, Item(k) and _NewEnum over `count()` items made by `itemAt(k)` (1-based).
NamedObject* newCollection(std::function<int()> count, std::function<IDispatch*(int)> itemAt, CallHook hook = {});

// How many objects are alive; `onLastGone` runs when that falls to zero.
int liveObjects();
void whenLastObjectGoes(std::function<void()> onLastGone);

HRESULT giveObject(VARIANT* result, IDispatch* object); // the object's one reference goes to the caller
HRESULT giveNumber(VARIANT* result, LONG number);
// A run-time error as Publisher raises one: its number and description in
// the exception record.
HRESULT raise(EXCEPINFO* exception, int number, const std::wstring& description);
// The one argument as a number or a text, passed by value or by reference.
bool numberArgument(const DISPPARAMS& parameters, LONG& number);
bool textArgument(const DISPPARAMS& parameters, std::wstring& text);

} // namespace glintmark::test_server
