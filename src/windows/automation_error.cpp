/*
 * Turns an HRESULT into an error value with a readable description. A fixed table is asked first,
 * then the system's message texts, and last comes a hexadecimal form, so the description is never
 * empty.
 */
#include "automation_error.h"

#include <windows.h>

#include <cstdio>

namespace glintmark::windows {
namespace {

struct KnownHresult {
    HRESULT code;
    const wchar_t* words;
};

// The failures an automation client meets, in the words a user can act on.
constexpr KnownHresult knownHresults[] = {
    {E_FAIL, L"Unspecified error"},
    {E_NOTIMPL, L"Not implemented"},
    {E_NOINTERFACE, L"No such interface supported"},
    {E_POINTER, L"Invalid pointer"},
    {E_OUTOFMEMORY, L"Out of memory"},
    {E_INVALIDARG, L"One or more arguments are invalid"},
    {E_ACCESSDENIED, L"Access is denied"},
    {E_UNEXPECTED, L"Catastrophic failure"},
    {DISP_E_UNKNOWNINTERFACE, L"Unknown interface"},
    {DISP_E_MEMBERNOTFOUND, L"Member not found"},
    {DISP_E_PARAMNOTFOUND, L"Parameter not found"},
    {DISP_E_TYPEMISMATCH, L"Type mismatch"},
    {DISP_E_UNKNOWNNAME, L"Unknown name"},
    {DISP_E_NONAMEDARGS, L"No named arguments"},
    {DISP_E_BADVARTYPE, L"Bad variable type"},
    {DISP_E_EXCEPTION, L"Exception occurred"},
    {DISP_E_OVERFLOW, L"Out of present range"},
    {DISP_E_BADINDEX, L"Invalid index"},
    {DISP_E_UNKNOWNLCID, L"Unknown language"},
    {DISP_E_ARRAYISLOCKED, L"Memory is locked"},
    {DISP_E_BADPARAMCOUNT, L"Invalid number of parameters"},
    {DISP_E_PARAMNOTOPTIONAL, L"Parameter not optional"},
    {DISP_E_BADCALLEE, L"Invalid callee"},
    {DISP_E_NOTACOLLECTION, L"Does not support a collection"},
    {REGDB_E_CLASSNOTREG, L"Class not registered"},
    {CO_E_CLASSSTRING, L"Invalid class string (the program is not installed)"},
    {CO_E_NOTINITIALIZED, L"CoInitialize has not been called"},
    {CO_E_SERVER_EXEC_FAILURE, L"Server execution failed"},
    {MK_E_UNAVAILABLE, L"Operation unavailable (the program is not running)"},
    {RPC_E_SERVERFAULT, L"The server threw an exception"},
    {RPC_E_CALL_REJECTED, L"Call was rejected by callee"},
    {RPC_E_SERVERCALL_RETRYLATER, L"The message filter indicated that the application is busy"},
    {RPC_E_DISCONNECTED, L"The object invoked has disconnected from its clients"},
    {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), L"The RPC server is unavailable"},
    {HRESULT_FROM_WIN32(RPC_S_CALL_FAILED), L"The remote procedure call failed"},
};

} // namespace

std::wstring describeHresult(long hresult)
{
    // The table wins even where the system has a text of its own, so these descriptions read the
    // same in every display language.
    for (const KnownHresult& known : knownHresults) {
        if (known.code == hresult)
            return known.words;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer and stores its address
    // in text, hence the cast of a pointer to a pointer. FORMAT_MESSAGE_IGNORE_INSERTS leaves
    // marks such as %1 alone, as no arguments are passed for them.
    wchar_t* text = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(hresult), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words;
    if (length > 0 && text)
        words.assign(text, length);
    // The text has been copied by now. After a failed call the pointer is still null, which
    // LocalFree accepts.
    LocalFree(text);
    // System messages usually end in a line break. A text of nothing but blanks and breaks ends up
    // empty and falls through to the number.
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
        words.pop_back();
    if (!words.empty())
        return words;
    wchar_t fallback[40];
    // The text takes 27 characters and a terminator, within the 40.
    std::swprintf(fallback, 40, L"Automation error 0x%08lX", static_cast<unsigned long>(hresult));
    return fallback;
}

AutomationError errorOfHresult(long hresult)
{
    // E_FAIL, 0x80004005, becomes the number -2147467259 with the words "Unspecified error".
    return {static_cast<std::int32_t>(hresult), describeHresult(hresult)};
}

} // namespace glintmark::windows
