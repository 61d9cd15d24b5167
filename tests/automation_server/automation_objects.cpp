/*
 * Answers automation calls from a table of names and functions: the name lookup returns an id made
 * from the member's position, and the later call turns that id back into the position. The call
 * then passes the hook, if one is set, before the member runs and fills in its result or error
 * with the helpers at the end. Collections are built from the same objects, with an enumerator
 * that makes items as they are asked for. Objects and enumerators share one live count, and its
 * fall to zero runs a callback.
 */
#include "automation_objects.h"

#include <oleauto.h>

#include <cwctype>

namespace glintmark::test_server {
namespace {

int live = 0;
std::function<void()> lastGone;

bool sameName(const std::wstring& a, const wchar_t* b)
{
    // The index outlives the loop so that a mere prefix fails: "Page" against "Pages" stops at 4,
    // where b still holds 's'.
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return i == a.size() && b[i] == 0;
}

void objectMade()
{
    ++live;
}

void objectGone()
{
    // Runs inside the last object's destructor, and again each time the count returns to zero.
    if (--live == 0 && lastGone)
        lastGone();
}

class ItemEnumerator final : public IEnumVARIANT {
public:
    // The count is fixed here, while Count and Item ask for it afresh on every call.
    ItemEnumerator(int count, std::function<IDispatch*(int)> itemAt) : count_(count), itemAt_(std::move(itemAt))
    {
        objectMade();
    }
    ~ItemEnumerator() { objectGone(); }
    HRESULT __stdcall QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IEnumVARIANT)) {
            *object = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return ++references_; }
    ULONG __stdcall Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT __stdcall Next(ULONG count, VARIANT* values, ULONG* fetched) override
    {
        ULONG given = 0;
        // With 3 items, next_ at 2 and 2 asked for, this gives item 3 alone, reports 1 fetched and
        // returns S_FALSE.
        for (; given < count && next_ < count_; ++given, ++next_) {
            VariantInit(&values[given]);
            giveObject(&values[given], itemAt_(next_ + 1));
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT __stdcall Skip(ULONG count) override
    {
        next_ += static_cast<int>(count);
        return next_ <= count_ ? S_OK : S_FALSE;
    }
    HRESULT __stdcall Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT __stdcall Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

private:
    int count_;
    std::function<IDispatch*(int)> itemAt_;
    int next_ = 0;
    ULONG references_ = 1;
};

} // namespace

NamedObject::NamedObject(CallHook hook) : hook_(std::move(hook))
{
    objectMade();
}

NamedObject::~NamedObject()
{
    objectGone();
}

NamedObject& NamedObject::add(std::wstring name, Member member)
{
    // The position becomes the member's id, so members may be appended later but not reordered or
    // removed. Of two equal names, the lookup finds the first.
    members_.emplace_back(std::move(name), std::move(member));
    return *this;
}

NamedObject& NamedObject::add(std::wstring name, PlainMember member)
{
    return add(std::move(name),
               [member = std::move(member)](const DISPPARAMS& parameters, VARIANT* result, EXCEPINFO*) {
                   return member(parameters, result);
               });
}

HRESULT __stdcall NamedObject::QueryInterface(REFIID id, void** object)
{
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG __stdcall NamedObject::AddRef()
{
    return ++references_;
}

ULONG __stdcall NamedObject::Release()
{
    // Kept in a local because references_ is gone after the delete.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT __stdcall NamedObject::GetTypeInfoCount(UINT* count)
{
    *count = 0;
    return S_OK;
}

HRESULT __stdcall NamedObject::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT __stdcall NamedObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (count != 1)
        return DISP_E_UNKNOWNNAME;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (sameName(members_[i].first, names[0])) {
            // Ids start at 1 because 0 is DISPID_VALUE, the default member.
            ids[0] = static_cast<DISPID>(i + 1);
            return S_OK;
        }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT __stdcall NamedObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                      EXCEPINFO* exception, UINT*)
{
    std::size_t index = static_cast<std::size_t>(id) - 1;
    // DISPID_NEWENUM is negative, so it must be handled before the check for ids below 1.
    if (id == DISPID_NEWENUM) {
        for (index = 0; index < members_.size() && members_[index].first != L"_NewEnum"; ++index) { }
    } else if (id < 1) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (index >= members_.size())
        return DISP_E_MEMBERNOTFOUND;
    if (hook_) {
        const HRESULT allowed = hook_(members_[index].first, flags, *parameters, exception);
        if (allowed != S_OK)
            return allowed;
    }
    // A caller may pass no result, yet members write to theirs unchecked. This one takes the value
    // instead, and clearing it releases any object returned.
    VARIANT ignored;
    VariantInit(&ignored);
    VARIANT* answer = result ? result : &ignored;
    VariantInit(answer);
    const HRESULT outcome = members_[index].second(*parameters, answer, exception);
    VariantClear(&ignored);
    return outcome;
}

NamedObject* newCollection(std::function<int()> count, std::function<IDispatch*(int)> itemAt, CallHook hook)
{
    auto* collection = new NamedObject(std::move(hook));
    collection->add(L"Count",
                    [count](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) { return giveNumber(result, count()); });
    collection->add(L"Item", [count, itemAt](const DISPPARAMS& parameters, VARIANT* result, EXCEPINFO*) {
        LONG k = 0;
        if (!numberArgument(parameters, k) || k < 1 || k > count())
            return DISP_E_BADINDEX;
        return giveObject(result, itemAt(static_cast<int>(k)));
    });
    collection->add(L"_NewEnum", [count, itemAt](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
        result->vt = VT_UNKNOWN;
        // The enumerator's first reference passes to the caller, hence no AddRef.
        result->punkVal = new ItemEnumerator(count(), itemAt);
        return S_OK;
    });
    return collection;
}

int liveObjects()
{
    return live;
}

void whenLastObjectGoes(std::function<void()> onLastGone)
{
    lastGone = std::move(onLastGone);
}

HRESULT giveObject(VARIANT* result, IDispatch* object)
{
    // Overwrites without clearing, so the variant must hold nothing that needs freeing; Invoke and
    // Next initialise it first.
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
    return S_OK;
}

HRESULT giveNumber(VARIANT* result, LONG number)
{
    result->vt = VT_I4;
    result->lVal = number;
    return S_OK;
}

HRESULT raise(EXCEPINFO* exception, int number, const std::wstring& description)
{
    if (!exception)
        return DISP_E_EXCEPTION;
    *exception = EXCEPINFO{};
    // At most one of the two codes is set: 91 goes into wCode and leaves scode 0, while a negative
    // number or 70000 goes into scode.
    exception->wCode = static_cast<WORD>(number > 0 && number < 65536 ? number : 0);
    exception->scode = exception->wCode ? 0 : static_cast<SCODE>(number);
    exception->bstrSource = SysAllocString(L"Microsoft Publisher");
    exception->bstrDescription = SysAllocString(description.c_str());
    return DISP_E_EXCEPTION;
}

bool numberArgument(const DISPPARAMS& parameters, LONG& number)
{
    if (parameters.cArgs != 1)
        return false;
    VARIANT converted;
    VariantInit(&converted);
    // Also accepts what converts, such as the text "2"; on failure the caller's number is
    // unchanged.
    if (FAILED(VariantChangeType(&converted, &parameters.rgvarg[0], 0, VT_I4)))
        return false;
    number = converted.lVal;
    return true;
}

bool textArgument(const DISPPARAMS& parameters, std::wstring& text)
{
    if (parameters.cArgs != 1)
        return false;
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &parameters.rgvarg[0], 0, VT_BSTR)))
        return false;
    // Copied before VariantClear frees the string, and by its stored length, so embedded nulls
    // survive.
    text.assign(converted.bstrVal, SysStringLen(converted.bstrVal));
    VariantClear(&converted);
    return true;
}

} // namespace glintmark::test_server
