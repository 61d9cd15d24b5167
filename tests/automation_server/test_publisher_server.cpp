// A stand-in for Microsoft Publisher's automation server, for the tests: an
// out-of-process server, started by COM with -Embedding, that serves the
// object model the program calls (Application, ActiveDocument.Pages,
// Shapes, Copy, TextFrame.Story.TextRange.InlineShapes) by reading each
// document with the built-in reader, and whose Copy puts the picture on the
// system clipboard from its own process, as Publisher's does.
//
// A fault plan (the file after --faults, read at start) makes it fail as
// Publisher can; each line is one fault:
//   crash-on-copy N    the N-th Copy ends the process (the plan is used up)
//   hang-on-copy N     the N-th Copy never returns (the plan is used up)
//   busy N             the first N calls are rejected as busy
//   busy-forever       every call is rejected so
//   stay-after-quit    Quit is ignored and the process never ends
// What it did goes to the plan's name + ".log", a line each.

#include "automation_objects.h"

#include "backends/built_in/built_in_publisher.h"
#include "picture_files/picture_writer.h"
#include "platform/event_loop.h"
#include "windows/object_source.h"
#include "windows/system_clipboard.h"

#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <objbase.h>

#include <cstring>
#include <memory>

namespace {

using namespace glintmark;
using namespace glintmark::test_server;

// Registered as Publisher.Application's class in the test's Wine prefix.
constexpr CLSID testPublisherClass = {0xcac06626, 0xf9ea, 0x4ead, {0x9f, 0xcc, 0x1d, 0x37, 0xab, 0x48, 0xce, 0x5a}};

struct FaultPlan {
    QString path;
    int crashOnCopy = 0;
    int hangOnCopy = 0;
    int busyCalls = 0;
    bool busyForever = false;
    bool stayAfterQuit = false;

    void read()
    {
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            const int n = words.size() > 1 ? words[1].toInt() : 0;
            if (words[0] == "crash-on-copy")
                crashOnCopy = n;
            else if (words[0] == "hang-on-copy")
                hangOnCopy = n;
            else if (words[0] == "busy")
                busyCalls = n;
            else if (words[0] == "busy-forever")
                busyForever = true;
            else if (words[0] == "stay-after-quit")
                stayAfterQuit = true;
        }
    }
    void useUp() const { QFile::remove(path); }
    void log(const QString& event) const
    {
        QFile file(path + QStringLiteral(".log"));
        if (!path.isEmpty() && file.open(QIODevice::Append))
            file.write(QStringLiteral("%1 %2\n").arg(GetCurrentProcessId()).arg(event).toUtf8());
    }
};

FaultPlan plan;

// Rejects calls while the plan says the server is busy. Only calls on the
// object model are rejected: COM's own (activation, reference counts) pass.
class BusyFilter final : public IMessageFilter {
public:
    HRESULT __stdcall QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IMessageFilter)) {
            *object = static_cast<IMessageFilter*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return 1; }
    ULONG __stdcall Release() override { return 1; }
    DWORD __stdcall HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO info) override
    {
        if (!info || !IsEqualIID(info->iid, IID_IDispatch))
            return SERVERCALL_ISHANDLED;
        if (plan.busyForever || rejected_ < plan.busyCalls) {
            ++rejected_;
            plan.log(QStringLiteral("rejected a call as busy"));
            // Publisher says "retry later"; Wine carries such a call out
            // anyway, and only an outright rejection reaches the caller
            // there. Windows asks the caller's filter about either.
            return SERVERCALL_REJECTED;
        }
        return SERVERCALL_ISHANDLED;
    }
    DWORD __stdcall RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
    DWORD __stdcall MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }

private:
    int rejected_ = 0;
};

// One document, read by the built-in reader; the pictures its copies give
// are put on the system clipboard.
struct Session {
    QtEventLoop loop;
    built_in::BuiltInPublisher builtIn{built_in::defaultReaderProgram(), loop};
    std::unique_ptr<PublisherApplication> document;
    windows::SystemClipboard systemClipboard;
    int copies = 0;
};

Session* session = nullptr;

HRESULT raiseError(EXCEPINFO* exception, const RunError& error)
{
    return raise(exception, error.number, error.description.toStdWString());
}

// A device-independent bitmap (CF_DIB): plain bytes, which every COM and
// clipboard, Wine's too, carries from one process to another as they are.
bool putPackedBitmap(const QImage& picture)
{
    const QImage rows = picture.convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = rows.width();
    header.biHeight = rows.height(); // bottom row first
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const std::size_t stride = std::size_t(rows.width()) * 4;
    header.biSizeImage = DWORD(stride * std::size_t(rows.height()));
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof header + header.biSizeImage);
    if (!memory)
        return false;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
    std::memcpy(bytes, &header, sizeof header);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(bytes + sizeof header + std::size_t(rows.height() - 1 - y) * stride, rows.constScanLine(y), stride);
    GlobalUnlock(memory);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            const bool put = SetClipboardData(CF_DIB, memory) != nullptr;
            CloseClipboard();
            if (!put)
                GlobalFree(memory);
            return put;
        }
        Sleep(1);
    }
    GlobalFree(memory);
    return false;
}

// Every Copy goes through here: the plan's faults, then the picture from
// the built-in reader onto the system clipboard, drawn as the program would.
HRESULT copyThrough(EXCEPINFO* exception, const std::function<Status()>& copy)
{
    ++session->copies;
    if (session->copies == plan.crashOnCopy) {
        plan.log(QStringLiteral("crashed on copy %1").arg(session->copies));
        plan.useUp();
        TerminateProcess(GetCurrentProcess(), 3);
    }
    if (session->copies == plan.hangOnCopy) {
        plan.log(QStringLiteral("hangs on copy %1").arg(session->copies));
        plan.useUp();
        Sleep(INFINITE);
    }
    const Status copied = copy();
    if (!copied)
        return raiseError(exception, copied.error());
    Result<std::optional<Picture>> taken = session->document->copiedPicture();
    if (!taken || !taken.value()) {
        session->systemClipboard.clear();
        return S_OK;
    }
    const QImage drawn = PictureWriter::toBitmap(*taken.value());
    if (drawn.isNull()) {
        session->systemClipboard.clear();
        return S_OK;
    }
    if (!putPackedBitmap(drawn))
        return raise(exception, 521, L"Can't open Clipboard");
    plan.log(QStringLiteral("copied a picture of %1 x %2").arg(drawn.width()).arg(drawn.height()));
    return S_OK;
}

// Calls on the open document fail as Publisher's do when there is none.
bool haveDocument(EXCEPINFO* exception, HRESULT& failure)
{
    if (session->document)
        return true;
    failure = raise(exception, 91, L"Object variable or With block variable not set");
    return false;
}

IDispatch* newInlineShape(int page, int shape, int inlineShape)
{
    auto* object = new NamedObject;
    object->add(L"Copy", [page, shape, inlineShape](const DISPPARAMS&, VARIANT*, EXCEPINFO* exception) {
        return copyThrough(exception, [&] { return session->document->copyInlineShape(page, shape, inlineShape); });
    });
    return object;
}

IDispatch* newTextRange(int page, int shape)
{
    auto* range = new NamedObject;
    range->add(L"InlineShapes", [page, shape](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
        return giveObject(result,
                          newCollection(
                              [page, shape] {
                                  Result<int> n = session->document->inlineShapeCount(page, shape);
                                  return n ? n.value() : 0;
                              },
                              [page, shape](int k) { return newInlineShape(page, shape, k); }));
    });
    return range;
}

IDispatch* newShape(int page, int shape)
{
    auto* object = new NamedObject;
    object->add(L"Copy", [page, shape](const DISPPARAMS&, VARIANT*, EXCEPINFO* exception) {
        return copyThrough(exception, [&] { return session->document->copyShape(page, shape); });
    });
    object->add(L"HasTextFrame", [page, shape](const DISPPARAMS&, VARIANT* result, EXCEPINFO* exception) {
        Result<int> has = session->document->hasTextFrame(page, shape);
        if (!has)
            return raiseError(exception, has.error());
        constexpr LONG officeTrue = -1;
        return giveNumber(result, has.value() == 1 ? officeTrue : 0);
    });
    object->add(L"TextFrame", [page, shape](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
        auto* frame = new NamedObject;
        frame->add(L"Story", [page, shape](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
            auto* story = new NamedObject;
            story->add(L"TextRange", [page, shape](const DISPPARAMS&, VARIANT* result, EXCEPINFO* exception) {
                const Status taken = session->document->takeTextRange(page, shape);
                if (!taken)
                    return raiseError(exception, taken.error());
                return giveObject(result, newTextRange(page, shape));
            });
            return giveObject(result, story);
        });
        return giveObject(result, frame);
    });
    return object;
}

IDispatch* newPage(int page)
{
    auto* object = new NamedObject;
    object->add(L"Shapes", [page](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
        return giveObject(result,
                          newCollection(
                              [page] {
                                  Result<int> n = session->document->shapeCount(page);
                                  return n ? n.value() : 0;
                              },
                              [page](int k) { return newShape(page, k); }));
    });
    return object;
}

IDispatch* newApplication()
{
    auto* application = new NamedObject;
    application->add(L"Name", [](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(L"Microsoft Publisher");
        return S_OK;
    });
    application->add(L"Open", [](const DISPPARAMS& parameters, VARIANT*, EXCEPINFO* exception) {
        std::wstring path;
        if (!textArgument(parameters, path))
            return raise(exception, 13, L"Type mismatch");
        plan.log(QStringLiteral("opens %1").arg(QString::fromStdWString(path)));
        Result<std::unique_ptr<PublisherApplication>> made = session->builtIn.create();
        if (!made)
            return raiseError(exception, made.error());
        session->document = std::move(made).value();
        const Status opened = session->document->open(QString::fromStdWString(path));
        if (!opened) {
            session->document.reset();
            return raiseError(exception, opened.error());
        }
        return S_OK;
    });
    application->add(L"ActiveDocument", [](const DISPPARAMS&, VARIANT* result, EXCEPINFO* exception) {
        HRESULT failure = S_OK;
        if (!haveDocument(exception, failure))
            return failure;
        auto* document = new NamedObject;
        document->add(L"Pages", [](const DISPPARAMS&, VARIANT* result, EXCEPINFO*) {
            return giveObject(result,
                              newCollection(
                                  [] {
                                      Result<int> n = session->document->pageCount();
                                      return n ? n.value() : 0;
                                  },
                                  [](int k) { return newPage(k); }));
        });
        return giveObject(result, document);
    });
    application->add(L"Quit", [](const DISPPARAMS&, VARIANT*, EXCEPINFO*) {
        if (plan.stayAfterQuit) {
            plan.log(QStringLiteral("ignores Quit"));
            return S_OK;
        }
        plan.log(QStringLiteral("quits"));
        if (session->document)
            (void)session->document->quit();
        session->document.reset();
        return S_OK;
    });
    return application;
}

class Factory final : public IClassFactory {
public:
    HRESULT __stdcall QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return 2; }
    ULONG __stdcall Release() override { return 1; }
    HRESULT __stdcall CreateInstance(IUnknown* outer, REFIID id, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IDispatch* application = newApplication();
        const HRESULT result = application->QueryInterface(id, object);
        application->Release();
        return result;
    }
    HRESULT __stdcall LockServer(BOOL) override { return S_OK; }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qsizetype faults = arguments.indexOf(QStringLiteral("--faults"));
    if (faults >= 0 && faults + 1 < arguments.size())
        plan.path = arguments[faults + 1];
    if (!arguments.contains(QStringLiteral("-Embedding")) && !arguments.contains(QStringLiteral("/Embedding")))
        return 2; // started by COM only
    plan.read();
    plan.log(QStringLiteral("started"));

    windows::ComApartment apartment;
    BusyFilter busyFilter;
    IMessageFilter* previousFilter = nullptr;
    CoRegisterMessageFilter(&busyFilter, &previousFilter);
    Session state;
    session = &state;

    whenLastObjectGoes([&application] {
        if (!plan.stayAfterQuit)
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
    });
    Factory factory;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(testPublisherClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie)))
        return 3;
    // A server nobody asks for an object ends, as Publisher started by
    // automation does.
    QTimer::singleShot(60'000, &application, [&application] {
        if (liveObjects() == 0 && !plan.stayAfterQuit)
            application.quit();
    });
    const int status = application.exec();
    CoRevokeClassObject(cookie);
    state.document.reset();
    session = nullptr;
    CoRegisterMessageFilter(previousFilter, nullptr);
    plan.log(QStringLiteral("ends"));
    return status;
}
