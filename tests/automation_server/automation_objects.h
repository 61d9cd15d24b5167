#pragma once
// Automation objects served by name, as an out-of-process server serves
// them: each member is a function of its arguments, found by its name in any
// case, and a collection is walked with for-each. Every live object counts
// towards the server's lifetime.

#include <oaidl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace glintmark::test_server {

using Member = std::function<HRESULT(const DISPPARAMS&, VARIANT*, EXCEPINFO*)>;

class NamedObject final : public IDispatch {
public:
    NamedObject();
    ~NamedObject();
    NamedObject& add(std::wstring name, Member member);

    HRESULT __stdcall QueryInterface(REFIID id, void** object) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    HRESULT __stdcall GetTypeInfoCount(UINT* count) override;
    HRESULT __stdcall GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT __stdcall GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT __stdcall Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                             EXCEPINFO* exception, UINT*) override;

private:
    std::vector<std::pair<std::wstring, Member>> members_;
    ULONG references_ = 1;
};

// Count, Item(k) and _NewEnum over `count()` items made by `itemAt(k)` (1-based).
NamedObject* newCollection(std::function<int()> count, std::function<IDispatch*(int)> itemAt);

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
