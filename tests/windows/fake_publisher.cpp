/*
 * Builds a tree of automation objects on demand from the FakeDocument that a FakePublisher holds.
 * Property handlers make new objects for each call and capture references to the publisher and its
 * shapes, so the publisher has to outlive what it handed out. Every object made here carries the
 * same kind of hook, which logs the call in the shared `calls` list and then looks up a planned
 * failure. Copy handlers put their picture on the clipboard through the publisher's own window.
 */
#include "fake_publisher.h"

#include "automation_objects.h"

#include <oleauto.h>

#include <functional>
#include <utility>

namespace glintmark::windows::testing {
namespace {

using test_server::giveNumber;
using test_server::giveObject;
using test_server::NamedObject;

// The failure a deferred fill-in reports; one call is in flight at a time.
const FakeFailure* pendingFailure = nullptr;

// Fills the record for both kinds of failure: recorder() calls it directly, or hands it out as
// pfnDeferredFillIn for the client to call. The two strings are newly allocated and belong to
// whoever receives the record.
HRESULT __stdcall fillInLater(EXCEPINFO* exception)
{
    if (!pendingFailure)
        return E_FAIL;
    exception->wCode = pendingFailure->code;
    exception->scode = pendingFailure->scode;
    exception->bstrSource = SysAllocString(L"Fake Publisher");
    exception->bstrDescription = SysAllocString(pendingFailure->description.c_str());
    return S_OK;
}

// Every call is logged with its argument types, then fails when told to.
test_server::CallHook recorder(FakePublisher& publisher)
{
    // The hook holds the publisher by reference, so all its objects log into one list in the order
    // of the calls.
    return [&publisher](const std::wstring& member, WORD flags, const DISPPARAMS& parameters, EXCEPINFO* exception) {
        RecordedCall call;
        call.member = member;
        call.flags = flags;
        // IDispatch passes arguments last first, so with several arguments the logged types would
        // be in reverse order.
        for (UINT i = 0; i < parameters.cArgs; ++i) {
            const VARIANTARG& argument = parameters.rgvarg[i];
            call.argumentTypes.push_back(argument.vt);
            // Values are kept for by-reference numbers and strings alone; other arguments leave
            // just their type. A null BSTR counts as an empty string and must not be read as a
            // pointer.
            if (argument.vt == (VT_BYREF | VT_I4))
                call.number = *argument.plVal;
            else if (argument.vt == (VT_BYREF | VT_BSTR) && *argument.pbstrVal)
                call.text = *argument.pbstrVal;
        }
        // Logging comes before the failure is looked up, so rejected calls are counted too: two
        // rejections and an answer leave three entries.
        publisher.calls.push_back(call);
        // The look-up uses up one of the planned failures, so it must happen once per call.
        const FakeFailure* failure = publisher.failureOf(member);
        if (!failure)
            return S_OK;
        // The record is for DISP_E_EXCEPTION alone, and a caller may pass none; in both cases the
        // bare result is the whole answer.
        if (failure->result != DISP_E_EXCEPTION || !exception)
            return failure->result;
        *exception = EXCEPINFO{};
        // Set before fillInLater can run, since that function reads it. It points into the
        // publisher's failure map, so a deferred fill-in has to run while the publisher lives.
        pendingFailure = failure;
        if (failure->deferred)
            exception->pfnDeferredFillIn = fillInLater;
        else
            fillInLater(exception);
        return DISP_E_EXCEPTION;
    };
}

NamedObject* newObject(FakePublisher& publisher)
{
    return new NamedObject(recorder(publisher));
}

IDispatch* newCopyable(FakePublisher& publisher, PictureOnCopy picture)
{
    NamedObject* object = newObject(publisher);
    object->add(L"Copy", [&publisher, picture](const DISPPARAMS&, VARIANT*) {
        publisher.putOnClipboard(picture);
        return S_OK;
    });
    return object;
}

// A collection of the items `make` gives, made anew for every call, as a
// live collection answers.
IDispatch* newCollection(FakePublisher& publisher, std::function<std::vector<IDispatch*>()> make)
{
    // Items are made just to be counted, and each is released again, or counting would raise the
    // number of live objects.
    auto count = [make] {
        std::vector<IDispatch*> all = make();
        for (IDispatch* item : all)
            item->Release();
        return static_cast<int>(all.size());
    };
    // `k` counts from 1 and has to be within the collection. With three items and k = 2, the items
    // at indexes 0 and 2 are released and the one at index 1 goes to the caller with its
    // reference.
    auto itemAt = [make](int k) {
        std::vector<IDispatch*> all = make();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (i != static_cast<std::size_t>(k - 1))
                all[i]->Release();
        return all[static_cast<std::size_t>(k - 1)];
    };
    return test_server::newCollection(count, itemAt, recorder(publisher));
}

// The handlers refer to the shape inside the publisher's document, not to a copy. TextFrame
// answers whatever hasTextFrame says, so it is up to the client to ask HasTextFrame first.
IDispatch* newShape(FakePublisher& publisher, const FakeShape& shape)
{
    NamedObject* object = newObject(publisher);
    object->add(L"Copy", [&publisher, &shape](const DISPPARAMS&, VARIANT*) {
        publisher.putOnClipboard(shape.copy);
        return S_OK;
    });
    object->add(L"HasTextFrame",
                [&shape](const DISPPARAMS&, VARIANT* result) { return giveNumber(result, shape.hasTextFrame); });
    object->add(L"TextFrame", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
        NamedObject* frame = newObject(publisher);
        frame->add(L"Story", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
            NamedObject* story = newObject(publisher);
            story->add(L"TextRange", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
                NamedObject* range = newObject(publisher);
                range->add(L"InlineShapes", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
                    return giveObject(result, newCollection(publisher, [&publisher, &shape] {
                                          std::vector<IDispatch*> items;
                                          for (PictureOnCopy picture : shape.inlinePictures)
                                              items.push_back(newCopyable(publisher, picture));
                                          return items;
                                      }));
                });
                return giveObject(result, range);
            });
            return giveObject(result, story);
        });
        return giveObject(result, frame);
    });
    return object;
}

IDispatch* newPage(FakePublisher& publisher, const std::vector<FakeShape>& shapes)
{
    NamedObject* object = newObject(publisher);
    object->add(L"Shapes", [&publisher, &shapes](const DISPPARAMS&, VARIANT* result) {
        return giveObject(result, newCollection(publisher, [&publisher, &shapes] {
                              std::vector<IDispatch*> items;
                              for (const FakeShape& shape : shapes)
                                  items.push_back(newShape(publisher, shape));
                              return items;
                          }));
    });
    return object;
}

} // namespace

// The window is there to own the clipboard: after EmptyClipboard, SetClipboardData fails if the
// clipboard was opened without one.
FakePublisher::FakePublisher(FakeDocument document, std::wstring name)
    : document_(std::move(document)), name_(std::move(name)), clipboardOwner_(newMessageWindow())
{
}

FakePublisher::~FakePublisher()
{
    // A window can be destroyed only by the thread that created it, so the publisher must end on
    // the thread it began on.
    DestroyWindow(clipboardOwner_);
}

// Counts down a limited failure: with times = 3, three calls get the failure and leave 2, 1 and 0,
// and the fourth gets null. A negative count is left alone and fails for good.
const FakeFailure* FakePublisher::failureOf(const std::wstring& member)
{
    const auto found = failures_.find(member);
    if (found == failures_.end() || found->second.times == 0)
        return nullptr;
    if (found->second.times > 0)
        --found->second.times;
    // The address stays valid when failures for other members are added, because map entries do
    // not move.
    return &found->second;
}

void FakePublisher::putOnClipboard(PictureOnCopy picture)
{
    putPictureOnClipboard(clipboardOwner_, picture);
}

int FakePublisher::liveObjects() const
{
    // The count takes no publisher, so objects of another publisher alive at the same time are
    // included.
    return test_server::liveObjects();
}

IDispatch* FakePublisher::newApplication()
{
    NamedObject* application = newObject(*this);
    application->add(L"Name", [this](const DISPPARAMS&, VARIANT* result) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(name_.c_str());
        return S_OK;
    });
    // Takes exactly one string by reference; a string passed by value is a type mismatch, which
    // holds the client to the by-reference form.
    application->add(L"Open", [this](const DISPPARAMS& parameters, VARIANT*) {
        if (parameters.cArgs != 1 || parameters.rgvarg[0].vt != (VT_BYREF | VT_BSTR))
            return DISP_E_TYPEMISMATCH;
        openedPath = *parameters.rgvarg[0].pbstrVal;
        return S_OK;
    });
    // Answers without a prior Open, so tests can walk the document straight away.
    application->add(L"ActiveDocument", [this](const DISPPARAMS&, VARIANT* result) {
        NamedObject* document = newObject(*this);
        document->add(L"Pages", [this](const DISPPARAMS&, VARIANT* result) {
            return giveObject(result, newCollection(*this, [this] {
                                  std::vector<IDispatch*> pages;
                                  for (const std::vector<FakeShape>& shapes : document_.pages)
                                      pages.push_back(newPage(*this, shapes));
                                  return pages;
                              }));
        });
        return giveObject(result, document);
    });
    application->add(L"Quit", [this](const DISPPARAMS&, VARIANT*) {
        ++quits;
        return S_OK;
    });
    return application;
}

Outcome<DispatchRef> FakeObjectSource::createNew(const std::wstring& programId)
{
    asked.push_back(L"new " + programId);
    // The new application's reference passes to the DispatchRef. Each call makes another
    // application object, but all of them share the one publisher's log and failures.
    return DispatchRef::adopt(publisher_->newApplication());
}

Outcome<DispatchRef> FakeObjectSource::running(const std::wstring& programId)
{
    asked.push_back(L"running " + programId);
    return DispatchRef::adopt(publisher_->newApplication());
}

} // namespace glintmark::windows::testing
