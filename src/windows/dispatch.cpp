/*
 * Calls automation objects by member name and turns what comes back into typed results or error
 * values. DispatchRef holds one counted reference and Variant owns one VARIANT, so early returns
 * release both by themselves. invokeMember passes at most one argument and returns a Variant for
 * the caller to convert; forEach walks a collection's enumerator into a list of references. Both
 * answer a null object with an error before any COM call.
 */
#include "dispatch.h"

#include <oleauto.h>

#include <utility>

namespace glintmark::windows {
namespace {

AutomationError typeMismatch()
{
    return {error_number::typeMismatch, L"Type mismatch"};
}

AutomationError objectNotSet()
{
    return {error_number::objectNotSet, L"Object variable or With block variable not set"};
}

// What a failed Invoke means to the caller. A server that raises its own
// error fills the exception record, possibly later through its deferred
// fill-in; its number is the record's code, its text the record's.
AutomationError errorOfInvoke(HRESULT result, EXCEPINFO& exception)
{
    // Only DISP_E_EXCEPTION comes with a filled record, so there are no strings to free on this
    // way out.
    if (result != DISP_E_EXCEPTION)
        return errorOfHresult(result);
    // Has to run before the fields below are read.
    if (exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    AutomationError error;
    // The two codes are alternatives: a wCode of 1004 gives 1004, while 0 in both gives
    // DISP_E_EXCEPTION, -2147352567.
    if (exception.wCode != 0)
        error.number = exception.wCode;
    else
        error.number = static_cast<std::int32_t>(exception.scode != 0 ? exception.scode : DISP_E_EXCEPTION);
    if (exception.bstrDescription && SysStringLen(exception.bstrDescription) > 0)
        error.description.assign(exception.bstrDescription, SysStringLen(exception.bstrDescription));
    else
        error.description = describeHresult(error.number);
    // The strings in the record are the caller's to free; SysFreeString accepts null ones.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return error;
}

} // namespace

// For a pointer borrowed from elsewhere: the reference added here is the one the destructor gives
// back.
DispatchRef DispatchRef::share(IDispatch* object)
{
    if (object)
        object->AddRef();
    return DispatchRef(object);
}

DispatchRef::DispatchRef(const DispatchRef& other) : object_(other.object_)
{
    if (object_)
        object_->AddRef();
}

DispatchRef::DispatchRef(DispatchRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) { }

// The argument is already a copy or a moved reference. After the swap it carries the old object
// and releases it when it goes, which also covers assigning an object to itself.
DispatchRef& DispatchRef::operator=(DispatchRef other) noexcept
{
    std::swap(object_, other.object_);
    return *this;
}

DispatchRef::~DispatchRef()
{
    reset();
}

void DispatchRef::reset()
{
    // object_ is null before Release runs, so a call that comes back here meanwhile does not
    // release twice.
    if (object_)
        std::exchange(object_, nullptr)->Release();
}

Variant::Variant()
{
    VariantInit(&value_);
}

Variant::Variant(Variant&& other) noexcept : value_(other.value_)
{
    // The source is marked empty, not cleared: clearing it would free the string or object that
    // this one now owns.
    VariantInit(&other.value_);
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other) {
        VariantClear(&value_);
        value_ = other.value_;
        VariantInit(&other.value_);
    }
    return *this;
}

Variant::~Variant()
{
    VariantClear(&value_);
}

VARIANT* Variant::receive()
{
    // The old content is freed first, since a callee fills the VARIANT without clearing it.
    VariantClear(&value_);
    return &value_;
}

Outcome<DispatchRef> Variant::asObject() const
{
    switch (value_.vt) {
    case VT_DISPATCH:
        if (!value_.pdispVal)
            return objectNotSet();
        return DispatchRef::share(value_.pdispVal);
    case VT_UNKNOWN: {
        if (!value_.punkVal)
            return objectNotSet();
        IDispatch* object = nullptr;
        if (FAILED(value_.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object))))
            return typeMismatch();
        // QueryInterface already counted this reference, so it is adopted. The VT_DISPATCH case
        // shares instead, because the VARIANT keeps its own.
        return DispatchRef::adopt(object);
    }
    case VT_EMPTY:
    case VT_NULL: return objectNotSet();
    default: return typeMismatch();
    }
}

Outcome<std::int32_t> Variant::asInteger() const
{
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT result = VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_I4);
    // Overflow keeps its own error: 3000000000 is out of range, while text that is no number is a
    // type mismatch. An integer owns nothing, so converted needs no clearing.
    if (FAILED(result))
        return result == DISP_E_OVERFLOW ? errorOfHresult(result) : typeMismatch();
    return static_cast<std::int32_t>(converted.lVal);
}

Outcome<std::wstring> Variant::asText() const
{
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value_), 0, VT_BSTR)))
        return typeMismatch();
    std::wstring text;
    // A null BSTR is an empty string; the counted length keeps embedded null characters.
    if (converted.bstrVal)
        text.assign(converted.bstrVal, SysStringLen(converted.bstrVal));
    VariantClear(&converted);
    return text;
}

Outcome<Variant> invokeMember(const DispatchRef& object, const wchar_t* member, CallKind kind, const Argument& argument)
{
    if (!object)
        return objectNotSet();
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    HRESULT result = object.get()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(result))
        return errorOfHresult(result);

    // The caller's variable, passed by reference as Visual Basic passes it.
    LONG number = 0;
    // passed only points at number or text, so both have to live until Invoke returns. With
    // neither kind of argument vt stays VT_EMPTY and the call passes none.
    BSTR text = nullptr;
    VARIANTARG passed;
    VariantInit(&passed);
    DISPPARAMS parameters{};
    if (const auto* value = std::get_if<std::int32_t>(&argument)) {
        number = *value;
        passed.vt = VT_BYREF | VT_I4;
        passed.plVal = &number;
    } else if (const auto* value = std::get_if<std::wstring>(&argument)) {
        text = SysAllocStringLen(value->data(), static_cast<UINT>(value->size()));
        if (!text)
            return errorOfHresult(E_OUTOFMEMORY);
        passed.vt = VT_BYREF | VT_BSTR;
        passed.pbstrVal = &text;
    }
    if (passed.vt != VT_EMPTY) {
        parameters.rgvarg = &passed;
        parameters.cArgs = 1;
    }

    Variant answer;
    EXCEPINFO exception{};
    UINT wrongArgument = 0;
    // Asking for both lets the server answer whether it offers the member as a property or as a
    // method.
    const WORD flags = kind == CallKind::Property ? DISPATCH_PROPERTYGET | DISPATCH_METHOD : DISPATCH_METHOD;
    result = object.get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, answer.receive(), &exception,
                                  &wrongArgument);
    SysFreeString(text); // the server may have replaced it; what is there now is ours
    if (FAILED(result))
        return errorOfInvoke(result, exception);
    return answer;
}

Outcome<std::vector<DispatchRef>> forEach(const DispatchRef& collection)
{
    if (!collection)
        return objectNotSet();
    Variant enumeratorValue;
    DISPPARAMS none{};
    EXCEPINFO exception{};
    HRESULT result = collection.get()->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                                              DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, enumeratorValue.receive(),
                                              &exception, nullptr);
    if (FAILED(result))
        return errorOfInvoke(result, exception);
    // The pointer taken from here is borrowed; enumeratorValue keeps the object alive until the
    // function ends.
    const VARIANT& raw = enumeratorValue.raw();
    IUnknown* unknown = raw.vt == VT_UNKNOWN ? raw.punkVal : raw.vt == VT_DISPATCH ? raw.pdispVal : nullptr;
    if (!unknown)
        return typeMismatch();
    IEnumVARIANT* enumerator = nullptr;
    result = unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&enumerator));
    if (FAILED(result))
        return errorOfHresult(result);

    std::vector<DispatchRef> items;
    // From here on the loop leaves by break, not by return, so that the enumerator is released
    // below in each case.
    Outcome<std::vector<DispatchRef>> outcome = std::vector<DispatchRef>();
    for (;;) {
        Variant item;
        ULONG fetched = 0;
        result = enumerator->Next(1, item.receive(), &fetched);
        if (FAILED(result)) {
            outcome = errorOfHresult(result);
            break;
        }
        // S_FALSE marks the end, so an empty collection gives an empty list and no error.
        if (result != S_OK || fetched == 0) {
            outcome = std::move(items);
            break;
        }
        Outcome<DispatchRef> object = item.asObject();
        // One element that is not an object fails the whole walk, and the items gathered so far
        // are dropped.
        if (!object) {
            outcome = object.error();
            break;
        }
        items.push_back(std::move(object).value());
    }
    enumerator->Release();
    return outcome;
}

} // namespace glintmark::windows
