#include "fake_publisher.h"

#include <oleauto.h>

#include <cwctype>
#include <functional>
#include <utility>

namespace glintmark::windows::testing {
namespace {

using Member = std::function<HRESULT(const DISPPARAMS&, VARIANT*)>;

bool sameName(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// The failure a deferred fill-in reports; one call is in flight at a time.
const FakeFailure* pendingFailure = nullptr;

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

class FakeObject final : public IDispatch {
public:
    FakeObject(FakePublisher& publisher) : publisher_(publisher) { ++publisher_.liveObjects; }
    ~FakeObject() { --publisher_.liveObjects; }
    void add(std::wstring name, Member member) { members_.emplace_back(std::move(name), std::move(member)); }

    HRESULT __stdcall QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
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
    HRESULT __stdcall GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT __stdcall GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT __stdcall GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (count != 1)
            return DISP_E_UNKNOWNNAME;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (sameName(members_[i].first, names[0])) {
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT __stdcall Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                             EXCEPINFO* exception, UINT*) override
    {
        std::size_t index = 0;
        if (id == DISPID_NEWENUM) {
            for (; index < members_.size() && members_[index].first != L"_NewEnum"; ++index) { }
        } else {
            index = static_cast<std::size_t>(id) - 1;
        }
        if (id != DISPID_NEWENUM && id < 1)
            return DISP_E_MEMBERNOTFOUND;
        if (index >= members_.size())
            return DISP_E_MEMBERNOTFOUND;

        RecordedCall call;
        call.member = members_[index].first;
        call.flags = flags;
        for (UINT i = 0; i < parameters->cArgs; ++i) {
            const VARIANTARG& argument = parameters->rgvarg[i];
            call.argumentTypes.push_back(argument.vt);
            if (argument.vt == (VT_BYREF | VT_I4))
                call.number = *argument.plVal;
            else if (argument.vt == (VT_BYREF | VT_BSTR) && *argument.pbstrVal)
                call.text = *argument.pbstrVal;
        }
        publisher_.calls.push_back(call);

        if (const FakeFailure* failure = publisher_.failureOf(call.member)) {
            if (failure->result != DISP_E_EXCEPTION || !exception)
                return failure->result;
            *exception = EXCEPINFO{};
            pendingFailure = failure;
            if (failure->deferred) {
                exception->pfnDeferredFillIn = fillInLater;
            } else {
                fillInLater(exception);
            }
            return DISP_E_EXCEPTION;
        }
        if (result)
            VariantInit(result);
        VARIANT ignored;
        VariantInit(&ignored);
        const HRESULT answer = members_[index].second(*parameters, result ? result : &ignored);
        VariantClear(&ignored);
        return answer;
    }

private:
    FakePublisher& publisher_;
    std::vector<std::pair<std::wstring, Member>> members_;
    ULONG references_ = 1;
};

class FakeEnumerator final : public IEnumVARIANT {
public:
    explicit FakeEnumerator(std::vector<IDispatch*> items) : items_(std::move(items)) { }
    ~FakeEnumerator()
    {
        for (IDispatch* item : items_)
            item->Release();
    }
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
        for (; given < count && next_ < items_.size(); ++given, ++next_) {
            VariantInit(&values[given]);
            values[given].vt = VT_DISPATCH;
            values[given].pdispVal = items_[next_];
            items_[next_]->AddRef();
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT __stdcall Skip(ULONG count) override
    {
        next_ += count;
        return next_ <= items_.size() ? S_OK : S_FALSE;
    }
    HRESULT __stdcall Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT __stdcall Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

private:
    std::vector<IDispatch*> items_;
    std::size_t next_ = 0;
    ULONG references_ = 1;
};

HRESULT giveObject(VARIANT* result, IDispatch* object)
{
    result->vt = VT_DISPATCH;
    result->pdispVal = object; // the new object's one reference goes to the caller
    return S_OK;
}

HRESULT giveNumber(VARIANT* result, LONG number)
{
    result->vt = VT_I4;
    result->lVal = number;
    return S_OK;
}

// collection(k): 1-based, k by reference or by value.
bool indexOf(const DISPPARAMS& parameters, std::size_t size, std::size_t& index)
{
    if (parameters.cArgs != 1)
        return false;
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &parameters.rgvarg[0], 0, VT_I4)))
        return false;
    if (converted.lVal < 1 || static_cast<std::size_t>(converted.lVal) > size)
        return false;
    index = static_cast<std::size_t>(converted.lVal) - 1;
    return true;
}

IDispatch* newCopyable(FakePublisher& publisher, PictureOnCopy picture)
{
    auto* object = new FakeObject(publisher);
    object->add(L"Copy", [&publisher, picture](const DISPPARAMS&, VARIANT*) {
        publisher.putOnClipboard(picture);
        return S_OK;
    });
    return object;
}

IDispatch* newCollection(FakePublisher& publisher, std::function<std::vector<IDispatch*>()> items)
{
    auto* object = new FakeObject(publisher);
    object->add(L"Count", [items](const DISPPARAMS&, VARIANT* result) {
        std::vector<IDispatch*> all = items();
        for (IDispatch* item : all)
            item->Release();
        return giveNumber(result, static_cast<LONG>(all.size()));
    });
    object->add(L"Item", [items](const DISPPARAMS& parameters, VARIANT* result) {
        std::vector<IDispatch*> all = items();
        std::size_t index = 0;
        const bool found = indexOf(parameters, all.size(), index);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!found || i != index)
                all[i]->Release();
        }
        return found ? giveObject(result, all[index]) : DISP_E_BADINDEX;
    });
    object->add(L"_NewEnum", [items](const DISPPARAMS&, VARIANT* result) {
        result->vt = VT_UNKNOWN;
        result->punkVal = new FakeEnumerator(items());
        return S_OK;
    });
    return object;
}

IDispatch* newShape(FakePublisher& publisher, const FakeShape& shape)
{
    auto* object = new FakeObject(publisher);
    object->add(L"Copy", [&publisher, &shape](const DISPPARAMS&, VARIANT*) {
        publisher.putOnClipboard(shape.copy);
        return S_OK;
    });
    object->add(L"HasTextFrame",
                [&shape](const DISPPARAMS&, VARIANT* result) { return giveNumber(result, shape.hasTextFrame); });
    object->add(L"TextFrame", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
        auto* frame = new FakeObject(publisher);
        frame->add(L"Story", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
            auto* story = new FakeObject(publisher);
            story->add(L"TextRange", [&publisher, &shape](const DISPPARAMS&, VARIANT* result) {
                auto* range = new FakeObject(publisher);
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
    auto* object = new FakeObject(publisher);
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

FakePublisher::FakePublisher(FakeDocument document, std::wstring name)
    : document_(std::move(document)), name_(std::move(name)), clipboardOwner_(newMessageWindow())
{
}

FakePublisher::~FakePublisher()
{
    DestroyWindow(clipboardOwner_);
}

const FakeFailure* FakePublisher::failureOf(const std::wstring& member)
{
    const auto found = failures_.find(member);
    if (found == failures_.end() || found->second.times == 0)
        return nullptr;
    if (found->second.times > 0)
        --found->second.times;
    return &found->second;
}

void FakePublisher::putOnClipboard(PictureOnCopy picture)
{
    putPictureOnClipboard(clipboardOwner_, picture);
}

IDispatch* FakePublisher::newApplication()
{
    auto* application = new FakeObject(*this);
    application->add(L"Name", [this](const DISPPARAMS&, VARIANT* result) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(name_.c_str());
        return S_OK;
    });
    application->add(L"Open", [this](const DISPPARAMS& parameters, VARIANT*) {
        if (parameters.cArgs != 1 || parameters.rgvarg[0].vt != (VT_BYREF | VT_BSTR))
            return DISP_E_TYPEMISMATCH;
        openedPath = *parameters.rgvarg[0].pbstrVal;
        return S_OK;
    });
    application->add(L"ActiveDocument", [this](const DISPPARAMS&, VARIANT* result) {
        auto* document = new FakeObject(*this);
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
    return DispatchRef::adopt(publisher_->newApplication());
}

Outcome<DispatchRef> FakeObjectSource::running(const std::wstring& programId)
{
    asked.push_back(L"running " + programId);
    return DispatchRef::adopt(publisher_->newApplication());
}

} // namespace glintmark::windows::testing
