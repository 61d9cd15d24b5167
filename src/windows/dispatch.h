#pragma once
// Late binding through IDispatch, the way a Visual Basic program calls an
// automation server: every member is looked up by name, numbers and strings
// go by reference, and a failure becomes a run-time error (the exception
// record's number and text when the server gives one).

#include "automation_error.h"

#include <oaidl.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace glintmark::windows {

// One counted reference to an automation object.
class DispatchRef {
public:
    DispatchRef() = default;
    static DispatchRef adopt(IDispatch* object) { return DispatchRef(object); } // takes its reference
    static DispatchRef share(IDispatch* object);                                // adds one
    DispatchRef(const DispatchRef& other);
    DispatchRef(DispatchRef&& other) noexcept;
    DispatchRef& operator=(DispatchRef other) noexcept;
    ~DispatchRef();

    IDispatch* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset();

private:
    explicit DispatchRef(IDispatch* object) : object_(object) { }
    IDispatch* object_ = nullptr;
};

// A value an automation call gave back.
class Variant {
public:
    Variant();
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    VARIANT* receive(); // cleared, for a call to fill in
    const VARIANT& raw() const { return value_; }
    Outcome<DispatchRef> asObject() const;
    Outcome<std::int32_t> asInteger() const;
    Outcome<std::wstring> asText() const;

private:
    VARIANT value_;
};

// The one argument a member of the object model takes. Numbers and strings
// are passed by reference (VT_BYREF | VT_I4, VT_BYREF | VT_BSTR).
using Argument = std::variant<std::monostate, std::int32_t, std::wstring>;

enum class CallKind {
    Property, // a property read (DISPATCH_PROPERTYGET | DISPATCH_METHOD, as late binding asks)
    Method,   // a statement (DISPATCH_METHOD)
};

Outcome<Variant> invokeMember(const DispatchRef& object, const wchar_t* member, CallKind kind,
                              const Argument& argument = {});
// The objects a collection's for-each gives, in the collection's own order.
Outcome<std::vector<DispatchRef>> forEach(const DispatchRef& collection);

} // namespace glintmark::windows
