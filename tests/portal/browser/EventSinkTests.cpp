// The browser's events through the sink's Invoke, with DISPPARAMS built the
// way the control builds them (last argument first, URLs and flags by
// reference), and the malformed calls it must refuse.

#include <gtest/gtest.h>

#include <exdispid.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "portal/browser/BrowserEventSink.h"
#include "tests/portal/browser/FakeSites.h"
#include "tests/support/ComCall.h"

namespace {

// NWMF_USERINITED | NWMF_FIRST (shobjidl), as a click on a link sends them.
const LONG kUserInitedFirst = 0x1 | 0x4;

// Stands for the browser object an event names as its frame.
ComPtr<IDispatch> MakeFrame() {
    ComPtr<IDispatch> frame;
    // Detach gives up the maker's reference and Attach takes it over without counting again, so
    // `frame` holds the only one. The tests compare just the address, so a null owner is enough.
    frame.Attach(MakeComObject<CJSDispatch>(nullptr).Detach());
    return frame;
}

// Gives each test a fresh owner and a sink wired to it. Member order matters: the sink is given
// the owner's plain address, so `m_owner` is declared first and, as members die in reverse order,
// outlives `m_sink`.
class EventSinkTest : public ::testing::Test {
protected:
    HRESULT Fire(DISPID id, ComArgs& args, UINT* argError = nullptr) {
        ComCallResult call = InvokeDispId(m_sink.Get(), id, args);
        if (argError) *argError = call.argError;
        return call.hr;
    }

    RecordingOwner m_owner;
    ComPtr<BrowserEventSink> m_sink = MakeComObject<BrowserEventSink>(&m_owner);
    ComPtr<IDispatch> m_frame = MakeFrame();
};

// A VARIANT holding a URL, as the control passes it by reference.
struct UrlVariant {
    explicit UrlVariant(const wchar_t* url) {
        value.vt = VT_BSTR;
        value.bstrVal = ::SysAllocString(url);
    }
    // VariantClear goes by `vt`, and with VT_BSTR it frees the string. The arguments hold only the
    // address of `value`, so a UrlVariant has to stay in scope until Fire has returned.
    ~UrlVariant() { ::VariantClear(&value); }
    VARIANT value = {};
};

}  // namespace

// Checks COM's identity rule: whichever interface a client holds, asking it for IUnknown has to
// give the same pointer, since comparing those is how a client tells whether two pointers mean one
// object.
TEST_F(EventSinkTest, AnswersAsTheBrowsersEventInterface) {
    ComPtr<IUnknown> unknown;
    ComPtr<IDispatch> dispatch;
    ComPtr<DWebBrowserEvents2> events;
    ASSERT_EQ(m_sink->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ASSERT_EQ(m_sink->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    ASSERT_EQ(m_sink->QueryInterface(DIID_DWebBrowserEvents2, events.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(dispatch.Get()), unknown.Get());
    EXPECT_EQ(static_cast<IUnknown*>(events.Get()), unknown.Get());
}

// Runs the same event with both owner answers, as one pass could not tell an answer carried back
// from a flag left as it was: `cancel` starts false and has to turn true only in the second pass.
TEST_F(EventSinkTest, BeforeNavigateReadsTheUrlAndWritesTheOwnersCancel) {
    for (bool ownerCancels : {false, true}) {
        SCOPED_TRACE(ownerCancels ? "cancelled" : "let through");
        m_owner.calls.clear();
        m_owner.cancelNavigation = ownerCancels;
        UrlVariant url(L"http://127.0.0.1/page.html");
        VARIANT flags = {}, target = {}, post = {}, headers = {};
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ComArgs args;
        args.Dispatch(m_frame.Get()).VariantRef(&url.value).VariantRef(&flags).VariantRef(&target);
        args.VariantRef(&post).VariantRef(&headers).BoolRef(&cancel);
        EXPECT_EQ(Fire(DISPID_BEFORENAVIGATE2, args), S_OK);
        EXPECT_EQ(m_owner.calls, std::vector<std::wstring>{L"BeforeNavigate2(http://127.0.0.1/page.html)"});
        EXPECT_EQ(m_owner.lastFrame, m_frame.Get());
        // COM's TRUE (-1): the browser tests for VARIANT_TRUE, not for non-zero.
        EXPECT_EQ(cancel, ownerCancels ? VARIANT_TRUE : VARIANT_FALSE);
    }
}

// Passes the URL in four forms that all have to reach the owner as plain text. The deepest is two
// references long: the argument points to a VARIANT, which itself points to the BSTR in `text`.
TEST_F(EventSinkTest, UrlsAreReadByValueAndByReference) {
    BSTR text = ::SysAllocString(L"http://by/reference");
    VARIANT bstrReference = {};
    // VT_BYREF makes this VARIANT a borrower: it holds the address of `text`, not the string.
    // Clearing it would free nothing, so `text` is freed by hand at the end of the test.
    bstrReference.vt = VT_BYREF | VT_BSTR;
    bstrReference.pbstrVal = &text;
    UrlVariant inVariant(L"http://in/variant");
    VARIANT nullText = {};
    nullText.vt = VT_BSTR;  // a null BSTR is COM's empty text

    struct Case {
        const char* name;
        std::function<void(ComArgs&)> url;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"by value", [](ComArgs& a) { a.Text(L"http://by/value"); }, L"http://by/value"},
        {"variant by reference", [&](ComArgs& a) { a.VariantRef(&inVariant.value); }, L"http://in/variant"},
        {"text by reference inside", [&](ComArgs& a) { a.VariantRef(&bstrReference); },
         L"http://by/reference"},
        {"null text", [&](ComArgs& a) { a.VariantRef(&nullText); }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (DISPID id : {DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE}) {
            m_owner.calls.clear();
            ComArgs args;
            args.Dispatch(m_frame.Get());
            c.url(args);
            EXPECT_EQ(Fire(id, args), S_OK);
            std::wstring event =
                id == DISPID_NAVIGATECOMPLETE2 ? L"NavigateComplete2(" : L"DocumentComplete(";
            EXPECT_EQ(m_owner.calls, std::vector<std::wstring>{event + c.expected + L")"});
            EXPECT_EQ(m_owner.lastFrame, m_frame.Get());
        }
    }
    ::SysFreeString(text);
}

// The arguments are slot, cancel, flags, the URL of the page that asks and the URL to open. The
// slot's address is compared, not its content, because an owner that supplies a browser writes
// into the caller's variable.
TEST_F(EventSinkTest, NewWindowGivesTheOwnerBothUrlsAndItsCancel) {
    m_owner.cancelNewWindow = true;
    IDispatch* newWindow = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    ComArgs args;
    args.DispatchRef(&newWindow).BoolRef(&cancel).Int(kUserInitedFirst);
    args.Text(L"http://127.0.0.1/index.html").Text(L"http://127.0.0.1/game?id=7");
    EXPECT_EQ(Fire(DISPID_NEWWINDOW3, args), S_OK);
    EXPECT_EQ(m_owner.calls, std::vector<std::wstring>{
                                 L"NewWindow3(http://127.0.0.1/index.html,http://127.0.0.1/game?id=7)"});
    EXPECT_EQ(m_owner.lastNewWindowSlot, &newWindow);
    EXPECT_EQ(m_owner.lastNewWindowFlags, static_cast<DWORD>(kUserInitedFirst));
    EXPECT_EQ(cancel, VARIANT_TRUE);

    // The second round needs its own ComArgs, as adding to the first would make ten arguments, and
    // a reset `cancel`, which the first round left at VARIANT_TRUE.
    m_owner.cancelNewWindow = false;
    cancel = VARIANT_FALSE;
    ComArgs again;
    again.DispatchRef(&newWindow).BoolRef(&cancel).Int(0).Text(L"").Text(L"http://x/");
    EXPECT_EQ(Fire(DISPID_NEWWINDOW3, again), S_OK);
    EXPECT_EQ(cancel, VARIANT_FALSE);
}

// Sends three events into one log without clearing it, so the last check also proves their order.
// The error's `cancel` stays false because the recording owner does not touch it there.
TEST_F(EventSinkTest, TitleProgressAndNavigateErrorReachTheOwner) {
    ComArgs title;
    title.Text(L"反馈论坛");
    EXPECT_EQ(Fire(DISPID_TITLECHANGE, title), S_OK);
    ComArgs progress;
    progress.Int(30).Int(100);
    EXPECT_EQ(Fire(DISPID_PROGRESSCHANGE, progress), S_OK);

    UrlVariant url(L"http://127.0.0.1/missing");
    VARIANT target = {};
    VARIANT status = {};
    status.vt = VT_I4;
    status.lVal = 404;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    ComArgs error;
    error.Dispatch(m_frame.Get())
        .VariantRef(&url.value)
        .VariantRef(&target)
        .VariantRef(&status)
        .BoolRef(&cancel);
    EXPECT_EQ(Fire(DISPID_NAVIGATEERROR, error), S_OK);
    EXPECT_EQ(m_owner.lastStatus, 404);
    EXPECT_EQ(cancel, VARIANT_FALSE);

    EXPECT_EQ(m_owner.calls, (std::vector<std::wstring>{L"TitleChange(反馈论坛)", L"ProgressChange(30,100)",
                                                        L"NavigateError(http://127.0.0.1/missing)"}));
}

// Every case has to fail with its own code before the owner hears of it. A wrong count gives
// DISP_E_BADPARAMCOUNT, a wrong type DISP_E_TYPEMISMATCH, and the right by-reference type around a
// null pointer E_POINTER.
TEST_F(EventSinkTest, MalformedCallsAreRefusedAndReachNobody) {
    UrlVariant url(L"http://127.0.0.1/");
    VARIANT empty = {};
    VARIANT number = {};
    number.vt = VT_I4;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    IDispatch* newWindow = nullptr;
    ComPtr<IDispatch> frame = m_frame;
    auto beforeNavigate = [&](ComArgs& a, int skip) {
        // The seven arguments, the one at `skip` replaced by the caller.
        if (skip != 0) a.Dispatch(frame.Get());
        if (skip != 1) a.VariantRef(&url.value);
        // Slots 2 to 5 are flags, target, post data and headers. The cancel in slot 6 is not added
        // here: with `skip` 6 the list stays at six, and with -1 it holds the same six until the
        // caller appends a cancel of its own.
        for (int i = 2; i < 6; ++i) {
            if (skip != i) a.VariantRef(&empty);
        }
    };

    struct Case {
        const char* name;
        DISPID id;
        std::function<void(ComArgs&)> build;
        HRESULT hr;
        int badArg;  // as DISPPARAMS counts (last first); -1 when no single one is wrong
    };
    // `badArg` is the argument count, less one, less the position in signature order. For the
    // seven of before-navigate the frame is 6, the URL 7 - 1 - 1 = 5 and the cancel 0; for the
    // five of new window the slot is 4, the cancel 3, the flags 2 and the URL 0.
    const Case cases[] = {
        {"before-navigate: six arguments", DISPID_BEFORENAVIGATE2, [&](ComArgs& a) { beforeNavigate(a, 6); },
         DISP_E_BADPARAMCOUNT, -1},
        {"before-navigate: eight arguments", DISPID_BEFORENAVIGATE2,
         [&](ComArgs& a) {
             beforeNavigate(a, -1);
             a.BoolRef(&cancel).Int(1);
         },
         DISP_E_BADPARAMCOUNT, -1},
        {"before-navigate: cancel by value", DISPID_BEFORENAVIGATE2,
         [&](ComArgs& a) {
             // A flag by value has nowhere to take the answer back to, so its type is refused even
             // though all seven arguments are there.
             beforeNavigate(a, -1);
             a.Bool(false);
         },
         DISP_E_TYPEMISMATCH, 0},
        {"before-navigate: cancel null", DISPID_BEFORENAVIGATE2,
         [&](ComArgs& a) {
             beforeNavigate(a, -1);
             a.BoolRef(nullptr);
         },
         E_POINTER, 0},
        {"before-navigate: URL a number", DISPID_BEFORENAVIGATE2,
         [&](ComArgs& a) {
             a.Dispatch(frame.Get()).VariantRef(&number);
             for (int i = 2; i < 6; ++i) a.VariantRef(&empty);
             a.BoolRef(&cancel);
         },
         DISP_E_TYPEMISMATCH, 5},
        {"before-navigate: URL reference null", DISPID_BEFORENAVIGATE2,
         [&](ComArgs& a) {
             a.Dispatch(frame.Get()).VariantRef(nullptr);
             for (int i = 2; i < 6; ++i) a.VariantRef(&empty);
             a.BoolRef(&cancel);
         },
         E_POINTER, 5},
        {"before-navigate: frame is text", DISPID_BEFORENAVIGATE2,
         [&](ComArgs& a) {
             a.Text(L"frame").VariantRef(&url.value);
             for (int i = 2; i < 6; ++i) a.VariantRef(&empty);
             a.BoolRef(&cancel);
         },
         DISP_E_TYPEMISMATCH, 6},
        {"new window: no arguments", DISPID_NEWWINDOW3, [](ComArgs&) {}, DISP_E_BADPARAMCOUNT, -1},
        {"new window: slot by value", DISPID_NEWWINDOW3,
         [&](ComArgs& a) { a.Dispatch(nullptr).BoolRef(&cancel).Int(0).Text(L"").Text(L"http://x/"); },
         DISP_E_TYPEMISMATCH, 4},
        {"new window: slot null", DISPID_NEWWINDOW3,
         [&](ComArgs& a) { a.DispatchRef(nullptr).BoolRef(&cancel).Int(0).Text(L"").Text(L"http://x/"); },
         E_POINTER, 4},
        {"new window: flags text", DISPID_NEWWINDOW3,
         [&](ComArgs& a) {
             a.DispatchRef(&newWindow).BoolRef(&cancel).Text(L"0").Text(L"").Text(L"http://x/");
         },
         DISP_E_TYPEMISMATCH, 2},
        {"new window: URL a number", DISPID_NEWWINDOW3,
         [&](ComArgs& a) { a.DispatchRef(&newWindow).BoolRef(&cancel).Int(0).Text(L"").Int(5); },
         DISP_E_TYPEMISMATCH, 0},
        {"new window: cancel null", DISPID_NEWWINDOW3,
         [&](ComArgs& a) { a.DispatchRef(&newWindow).BoolRef(nullptr).Int(0).Text(L"").Text(L"http://x/"); },
         E_POINTER, 3},
        {"document complete: URL missing", DISPID_DOCUMENTCOMPLETE,
         [&](ComArgs& a) { a.Dispatch(frame.Get()); }, DISP_E_BADPARAMCOUNT, -1},
        {"title: a number", DISPID_TITLECHANGE, [](ComArgs& a) { a.Int(1); }, DISP_E_TYPEMISMATCH, 0},
        {"progress: text", DISPID_PROGRESSCHANGE, [](ComArgs& a) { a.Int(1).Text(L"100"); },
         DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cancel = VARIANT_FALSE;
        newWindow = nullptr;
        // The owner is set to cancel in every case so that a leak would show twice, in the log and
        // as a `cancel` turned true.
        m_owner.cancelNavigation = true;
        m_owner.cancelNewWindow = true;
        ComArgs args;
        c.build(args);
        UINT argError = 99;
        HRESULT hr = Fire(c.id, args, &argError);
        EXPECT_EQ(hr, c.hr);
        if (c.badArg >= 0) {
            EXPECT_EQ(argError, static_cast<UINT>(c.badArg));
        }
        EXPECT_TRUE(m_owner.calls.empty());
        EXPECT_EQ(cancel, VARIANT_FALSE);
    }
}

TEST_F(EventSinkTest, NoParametersNamedArgumentsAndUnknownEventsAreRefused) {
    for (DISPID id :
         {DISPID_BEFORENAVIGATE2, DISPID_NEWWINDOW3, DISPID_TITLECHANGE, DISPID_DOCUMENTCOMPLETE}) {
        EXPECT_EQ(m_sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
                  E_INVALIDARG);
    }
    ComArgs title;
    title.Text(L"t");
    // Copies only the DISPPARAMS struct; the argument array still belongs to `title`, which has to
    // outlive the call. One text argument is a valid title change, so only the named argument can
    // be the reason for the refusal.
    DISPPARAMS named = *title.Params();
    DISPID name = 0;
    named.rgdispidNamedArgs = &name;
    named.cNamedArgs = 1;
    EXPECT_EQ(
        m_sink->Invoke(DISPID_TITLECHANGE, IID_NULL, 0, DISPATCH_METHOD, &named, nullptr, nullptr, nullptr),
        DISP_E_NONAMEDARGS);
    // An event id the sink does not serve gets DISP_E_MEMBERNOTFOUND, not the count error an empty
    // list might suggest.
    ComArgs none;
    EXPECT_EQ(Fire(DISPID_STATUSTEXTCHANGE, none), DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(m_owner.calls.empty());
}

TEST_F(EventSinkTest, AfterItsOwnerIsClearedEventsReachNobodyAndCancelIsLeftAlone) {
    // The owner object is still alive and set to cancel, so a sink that kept the pointer would be
    // caught. Well-formed events still get S_OK: having no listener is not an error to the
    // control.
    m_sink->ClearOwner();
    m_owner.cancelNewWindow = true;
    IDispatch* newWindow = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    ComArgs args;
    args.DispatchRef(&newWindow).BoolRef(&cancel).Int(0).Text(L"").Text(L"http://x/");
    EXPECT_EQ(Fire(DISPID_NEWWINDOW3, args), S_OK);
    ComArgs title;
    title.Text(L"t");
    EXPECT_EQ(Fire(DISPID_TITLECHANGE, title), S_OK);
    EXPECT_TRUE(m_owner.calls.empty());
    EXPECT_EQ(cancel, VARIANT_FALSE);
}
