// The login, activation and check-in dialogs on the real main window, with
// the real browser control against the loopback portal. Wine's browser
// never renders a page nor calls `window.external`: the dialogs are driven
// by real navigations of their control (BeforeNavigate2), by the control's
// event sink with real DISPPARAMS, and by calls on the object the host site
// hands out as `window.external`. A dialog runs modally on the test's
// thread; a script of steps runs on the same thread from a timer meanwhile.

#include <windows.h>
// After windows.h, which they need.
#include <exdispid.h>
#include <wininet.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/ComObject.h"
#include "framework/WinApp.h"
#include "portal/servers/PortalHosts.h"
#include "portal/session/UserBaseInfo.h"
#include "portal/signin/LoginDlg.h"
#include "portal/signin/PortalDialogs.h"
#include "portal/signin/Qiandao.h"
#include "portal/signin/SignInRules.h"
#include "portal/web/MyGame.h"
#include "shell/common/Log.h"
#include "shell/common/Scrambler.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/ComCall.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

namespace {

// The visible dialog of type T on this thread, or null.
template <typename T>
BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
    // A dialog that exists but is not shown yet does not count, so a script waiting for it goes on
    // once the window is really on the screen.
    if (!::IsWindowVisible(window)) return TRUE;
    // A window without a C++ object gives null, and dynamic_cast of null is null, so plain windows
    // and dialogs of other types are passed over.
    if (T* dialog = dynamic_cast<T*>(CWnd::FromHandlePermanent(window)))
        *reinterpret_cast<T**>(param) = dialog;
    // The enumeration runs to its end; were two dialogs of the type visible, the one listed last
    // would be returned.
    return TRUE;
}
// Looks through the top-level windows of the calling thread, so it works from a script step, which
// runs on the same thread as the modal dialog. Steps poll it and keep the pointer it returns; that
// pointer is good only while the dialog lives.
template <typename T>
T* OpenDialog() {
    T* found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindDialog<T>, reinterpret_cast<LPARAM>(&found));
    return found;
}

// In screen coordinates. The rectangle stays all zero when the window is gone, so a size or
// position check then fails instead of reading garbage.
RECT WindowRectOf(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

// A page's script engine that records the functions called on it.
class FakeScript : public ComObject<IDispatch> {
public:
    // Tests note its size before an action and compare afterwards: one more entry means one more
    // refresh of the games panel.
    std::vector<std::wstring> calls;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // One name is a function lookup; more would ask for named arguments as well, which this
        // object does not offer.
        if (count != 1) return E_INVALIDARG;
        // All names share the id 7, and the name is remembered here for Invoke to record. The
        // record is therefore right only if a caller invokes a function straight after looking it
        // up.
        m_lastName = names[0];
        ids[0] = 7;
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id == 7) calls.push_back(m_lastName);
        return S_OK;
    }

private:
    std::wstring m_lastName;
};

// An object handed to `window.external` in place of text: it counts every
// call that would mean someone used it.
class CountingObject : public ComObject<IDispatch> {
public:
    // Raised by all four IDispatch methods below, so zero at the end means that nobody looked at
    // the object or tried to convert it.
    int uses = 0;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        ++uses;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        ++uses;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        ++uses;
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        ++uses;
        // Turning an object into text asks for its default value through Invoke. Answering with
        // real text lets such a conversion succeed, so it would show both in the count and in the
        // answer.
        if (result) {
            result->vt = VT_BSTR;
            result->bstrVal = ::SysAllocString(L"converted");
        }
        return S_OK;
    }
};

// Calls external.<name>(args...) with the arguments as the script gives
// them (in call order); the text answer, or "<none>" when it gave none.
std::wstring CallExternal(IDispatch* external, const wchar_t* name, std::vector<VARIANT> args) {
    // DISPPARAMS lists arguments last first: the call order {"first", "abc"} becomes {"abc",
    // "first"}. These are shallow copies that share their strings and objects with args.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                         static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    ::VariantInit(&result);
    // Looks the id up by name, as a script engine does, so the test does not depend on the numbers
    // the bridge uses.
    const DISPID id = DispIdOf(external, name);
    HRESULT hr = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                                  nullptr, nullptr);
    // Frees through args alone, because the copies in reversed hold the same pointers and clearing
    // both would free them twice. A by-reference argument is merely reset here; its string stays
    // with the caller.
    for (VARIANT& arg : args) ::VariantClear(&arg);
    if (FAILED(hr)) return L"<failed>";
    std::wstring answer = L"<none>";
    if (result.vt == VT_BSTR) answer.assign(result.bstrVal, ::SysStringLen(result.bstrVal));
    ::VariantClear(&result);
    return answer;
}

// The returned argument owns its string. CallExternal clears what it is given, so a value goes
// into one call and is not reused.
VARIANT TextArg(const std::wstring& text) {
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_BSTR;
    // Allocates by length and not up to the first NUL, so L"abc\0tail" passes all its 8 characters
    // on to the bridge.
    arg.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return arg;
}

VARIANT IntArg(LONG value) {
    VARIANT arg;
    ::VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = value;
    return arg;
}

VARIANT ObjectArg(IDispatch* object) {
    VARIANT arg;
    ::VariantInit(&arg);
    // The argument holds a reference of its own, which CallExternal gives back when it clears the
    // argument; the test's own pointer stays valid.
    object->AddRef();
    arg.vt = VT_DISPATCH;
    arg.pdispVal = object;
    return arg;
}

// The page's `window.external`, as the browser asks the host site for it.
ComPtr<IDispatch> ExternalOf(CWebBrowser& browser) {
    ComPtr<IDispatch> external;
    // The result stays null when the control has no host site, so callers check it before they
    // invoke anything. The reference received is owned by the ComPtr and may outlive the dialog.
    if (browser.HostSite()) browser.HostSite()->GetExternal(external.Put());
    return external;
}

struct DialogCall {
    PortalDialog dialog;
    std::wstring url;
};

// Set as the session's token so that the expected check-in sign can be worked out in the tests.
const wchar_t kToken[] = L"0123456789abcdef0123456789abcdef";
// The client's clock stands still at this second, so the time in a check-in record is the text
// "1700000000" whenever the test runs.
constexpr int64_t kNow = 1700000000;

// Joins the real main window to a loopback portal. SetUp writes the portal's addresses into the
// settings and reads them back as m_hosts; CreateSignInMain then replaces the clock, the page's
// address and the page's script engine. A test places the page by assigning m_location, counts
// panel refreshes in m_script, and finds the dialogs opened through the window in m_dialogs, in
// opening order.
class SignInDialogTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        for (const auto& host : m_portal.Hosts()) {
            ::WritePrivateProfileStringW(L"hosts", host.first.c_str(), host.second.c_str(), ConfigIni());
        }
        // Hosts of this test alone, so that the server's request log counts only its requests.
        m_client = m_portal.OpenPrivateHost(L"client");
        m_portalHost = m_portal.OpenPrivateHost(L"portal");
        ASSERT_GT(m_client.port, 0);
        ASSERT_GT(m_portalHost.port, 0);
        ::WritePrivateProfileStringW(L"hosts", L"client", m_client.base.c_str(), ConfigIni());
        ::WritePrivateProfileStringW(L"hosts", L"portal", m_portalHost.base.c_str(), ConfigIni());
        // Reads the settings just written; done any earlier, the addresses would lack this test's
        // own ports.
        m_hosts = PortalHosts::FromSettings();
        m_script = MakeComObject<FakeScript>();
    }
    void TearDown() override {
        // The window goes before the settings it was built with. The null key in the next call
        // removes the whole "hosts" section, so the ports of this portal do not reach a later
        // test.
        DestroyMain();
        ::WritePrivateProfileStringW(L"hosts", nullptr, nullptr, ConfigIni());
        MainWndTest::TearDown();
    }

    CMainWnd& CreateSignInMain() {
        MainWndSeams seams = RecordingSeams();
        seams.client.unixTime = [] { return kNow; };
        // Evaluated on each question, so assigning m_location between two bridge calls moves the
        // page as far as the client can tell. It starts empty, which is not a page of the client
        // host.
        seams.client.pageLocation = [this](IWebBrowser2*) { return m_location; };
        seams.client.pageScript = [this](IWebBrowser2*) { return m_script; };
        m_windows.portalDialog = [this](IClientHost& host, PortalDialog dialog, const CString& url) {
            // Recorded before the dialog runs, because RunPortalDialog returns only after the
            // dialog has closed. A dialog opened from within another is thus listed after it, and
            // a script can inspect the list while both are open.
            m_dialogs.push_back({dialog, url.str()});
            RunPortalDialog(host, dialog, url);
        };
        CMainWnd& main = CreateMain(seams);
        // A known token in place of the machine's own; without it the expected signs could not be
        // computed.
        main.State().SetHwToken(kToken);
        return main;
    }

    // The games panel of a session start, its page completed: its
    // "API_refresh" calls land in m_script.
    void OpenCompletedPanel() {
        m_main->StartSession(CString(), CString(), TRUE);
        CMyGame* panel = m_main->GamesPanel();
        // The assertion leaves this helper alone. Callers that use the panel themselves check it
        // again.
        ASSERT_NE(panel, nullptr);
        // The event names the control's own top-level browser, as it does when the whole page and
        // not one of its frames has completed.
        ComPtr<IWebBrowser2> top = panel->Browser().GetWebBrowser2();
        VARIANT text;
        ::VariantInit(&text);
        // The control passes the address as a VARIANT by reference. The sink merely borrows it, so
        // the string is freed here once the call is over.
        text.vt = VT_BSTR;
        text.bstrVal = ::SysAllocString(m_hosts.clientBase + L"/client/userbar/");
        ComArgs args;
        args.Dispatch(top.Get()).VariantRef(&text);
        InvokeDispId(panel->Browser().EventSink(), DISPID_DOCUMENTCOMPLETE, args);
        ::VariantClear(&text);
        // The session start found its own token.
        m_main->State().SetHwToken(kToken);
    }

    // Requests the server saw on a host of this test for a path whose query holds part.
    int Requests(const LoopbackHost& host, const std::string& path, const std::string& queryPart = "") const {
        int count = 0;
        // The port picks out this test's private host, so requests made to the shared hosts do not
        // change the count.
        for (const std::string& line : m_portal.RequestsFor(path, host.port)) {
            // A plain substring match: "a=jihuo" would also find "a=jihuo2", which is why the
            // tests ask for "a=jihuo&action=fin" when they mean the result page.
            if (queryPart.empty() || line.find(queryPart) != std::string::npos) ++count;
        }
        return count;
    }

    // Fires an event on a browser's sink as the control raises it.
    static void FireBeforeNavigate(CWebBrowser& browser, const CString& url) {
        // With the control's own browser as sender, the event stands for a navigation of the main
        // page and not of a frame.
        ComPtr<IWebBrowser2> top = browser.GetWebBrowser2();
        VARIANT text, flags, frame, post, headers;
        for (VARIANT* v : {&text, &flags, &frame, &post, &headers}) ::VariantInit(v);
        text.vt = VT_BSTR;
        text.bstrVal = ::SysAllocString(url);
        // The sink may set this by reference. The answer is not handed on: tests that fire this
        // event judge it by what the dialog does.
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ComArgs args;
        args.Dispatch(top.Get())
            .VariantRef(&text)
            .VariantRef(&flags)
            .VariantRef(&frame)
            .VariantRef(&post)
            .VariantRef(&headers)
            .BoolRef(&cancel);
        // The event is fired without any real navigation, so a "javascript:" address reaches the
        // dialog's handler although no page script exists to run it.
        EXPECT_EQ(InvokeDispId(browser.EventSink(), DISPID_BEFORENAVIGATE2, args).hr, S_OK);
        ::VariantClear(&text);
    }
    static void FireDocumentComplete(CWebBrowser& browser, const CString& url) {
        ComPtr<IWebBrowser2> top = browser.GetWebBrowser2();
        VARIANT text;
        ::VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = ::SysAllocString(url);
        // The arguments are the browser and its address by reference, the same shape that
        // OpenCompletedPanel sends to the panel.
        ComArgs args;
        args.Dispatch(top.Get()).VariantRef(&text);
        EXPECT_EQ(InvokeDispId(browser.EventSink(), DISPID_DOCUMENTCOMPLETE, args).hr, S_OK);
        ::VariantClear(&text);
    }
    static VARIANT_BOOL FireNewWindow(CWebBrowser& browser, const CString& url) {
        IDispatch* newWindow = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ComArgs args;
        // Follows the order of NewWindow3: the new browser, the cancel flag, flags, the address of
        // the asking page, and the address wanted.
        args.DispatchRef(&newWindow).BoolRef(&cancel).Int(0).Text(L"http://127.0.0.1/asker.html").Text(url);
        EXPECT_EQ(InvokeDispId(browser.EventSink(), DISPID_NEWWINDOW3, args).hr, S_OK);
        // VARIANT_TRUE means that the control must not open a window of its own. It does not tell
        // whether the address was loaded, handed on or dropped, so tests check that separately.
        // When the handler opens a modal dialog, this returns only after that dialog has closed.
        return cancel;
    }

    // The screen's pixels of a client rectangle of the main window.
    ScreenShot MainShot(const RECT& client) const { return ScreenShot(ScreenRect(client)); }

    // A player tab in front, so that the toolbar shows its player buttons.
    void AddPlayerTab() {
        // A static control stands in for the player, so the tab has a child window without
        // anything being loaded.
        HWND player = ::CreateWindowExW(0, L"STATIC", L"player", WS_CHILD, 1, 86, 100, 100, Main(), nullptr,
                                        nullptr, nullptr);
        m_main->AddTab(L"http://www.velgame.cn/?m=game&gid=1&KVT=1", player, L"game", kTabPlayer, 1, 0);
        // Neither the pop-up nor the check-in button's blink may change the screen meanwhile.
        ::KillTimer(Main(), IDT_ACTIVITY);
        ::KillTimer(Main(), IDT_SIGNIN_BLINK);
        // Paints now, so that a screenshot taken afterwards shows the player's buttons and not a
        // toolbar waiting for its paint.
        m_main->UpdateWindow();
    }

    LoopbackPortal m_portal;
    LoopbackHost m_client;
    LoopbackHost m_portalHost;
    PortalHosts m_hosts;
    CString m_location;
    ComPtr<FakeScript> m_script;
    std::vector<DialogCall> m_dialogs;
};

// A cache entry for url whose local file holds some text; the file's path.
CString PlaceCacheEntry(const CString& url) {
    wchar_t file[MAX_PATH] = {};
    // The cache chooses the local file's name. The entry exists only after the commit below, and
    // the file has to be on disk by then.
    if (!::CreateUrlCacheEntryW(url, 0, L"html", file, 0)) return CString();
    HANDLE handle = ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return CString();
    // The 16 passed below is the length of the text: 6 for the opening tag, 3 for "old", 7 for the
    // closing tag.
    DWORD written = 0;
    ::WriteFile(handle, "<html>old</html>", 16, &written, nullptr);
    ::CloseHandle(handle);
    const wchar_t headers[] = L"HTTP/1.1 200 OK\r\n\r\n";
    // Zero for both the expiry and the last-modified time, so the entry carries neither.
    FILETIME never = {};
    if (!::CommitUrlCacheEntryW(url, file, never, never, NORMAL_CACHE_ENTRY, const_cast<wchar_t*>(headers),
                                static_cast<DWORD>(lstrlenW(headers)), nullptr, nullptr)) {
        // An empty path reports any failed step; the caller asserts on it, since without an entry
        // its check for deletion would prove nothing.
        return CString();
    }
    return file;
}

}  // namespace

TEST_F(SignInDialogTest, CheckInLoadsFreshSignsForTheClientHostAndHidesItsButtonAtOnce) {
    CMainWnd& main = CreateSignInMain();
    OpenCompletedPanel();
    ShowMain();
    AddPlayerTab();
    main.UpdateWindow();
    // Showing the window copied the session's own token.
    main.State().SetHwToken(kToken);
    const CString checkIn = m_hosts.CheckInAddress();
    const CString cached = PlaceCacheEntry(checkIn);
    ASSERT_FALSE(cached.IsEmpty());
    // Makes sure the file is there now, so that its absence once the dialog is open can be put
    // down to the dialog.
    ASSERT_NE(::GetFileAttributesW(cached), INVALID_FILE_ATTRIBUTES);
    // A copy and not a reference: the button's rectangle becomes a hidden one after the check-in,
    // while the test still has to look at the old place on the screen.
    const RECT button = main.Buttons().Rect(MainButton::kSignIn);
    ASSERT_FALSE(IsHiddenRect(button));
    const ScreenShot before = MainShot(button);
    const size_t refreshesBefore = m_script->calls.size();

    CQiandao* dialog = nullptr;
    std::wstring record;
    // Stays -1 if the script never gets that far, so the later comparison with 20 fails instead of
    // passing by accident.
    int changedAtOnce = -1;
    bool paintedAtOnce = false;
    size_t refreshesWhileOpen = 0;
    ModalScript script;
    script.Until([&] { return (dialog = OpenDialog<CQiandao>()) != nullptr; }, "check-in open")
        .Do([&] {
            const RECT place = WindowRectOf(dialog->GetSafeHwnd());
            EXPECT_EQ(place.right - place.left, 540);
            EXPECT_EQ(place.bottom - place.top, 540);
            const RECT owner = WindowRect();
            // One pixel of tolerance, as halving an odd sum rounds.
            EXPECT_NEAR((place.left + place.right) / 2, (owner.left + owner.right) / 2, 1);
            EXPECT_NEAR((place.top + place.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
            EXPECT_EQ(::GetFileAttributesW(cached), INVALID_FILE_ATTRIBUTES)
                << "the old cache file is still there";
        })
        .Until([&] { return Requests(m_client, "/client/qiandao/") > 0; }, "check-in page fetched")
        .Do([&] {
            // The bridge asks for the page's address at each call, so the page has to be on the
            // check-in address before the calls that follow.
            m_location = checkIn;
            ComPtr<IDispatch> external = ExternalOf(dialog->Browser());
            ASSERT_TRUE(external);
            record = CallExternal(external.Get(), L"DetectInfoURL", {TextArg(L"abc")});
            CallExternal(external.Get(), L"qiandaoSuccURL", {});
            // Painted before the call returned: no message needed to run, so
            // nothing of the button is left to paint; the screen shows it a
            // little later.
            HRGN pending = ::CreateRectRgn(0, 0, 0, 0);
            // FALSE asks for the region without erasing the background, so the question itself
            // draws nothing. NULLREGION means that no part of the window waits for a paint.
            const bool updatePending = ::GetUpdateRgn(Main(), pending, FALSE) != NULLREGION;
            // Some other part may still be pending; what counts is that the button's rectangle is
            // not touched by it.
            paintedAtOnce = !updatePending || !::RectInRegion(pending, &button);
            ::DeleteObject(pending);
            changedAtOnce =
                CountChangedPixels(before, WaitForScreen(ScreenRect(button), [&](const ScreenShot& shot) {
                                       return CountChangedPixels(before, shot) > 20;
                                   }));
            // Taken just before the close, so it covers the whole time from opening the dialog to
            // the reported success.
            refreshesWhileOpen = m_script->calls.size();
            // Posted and not sent, so this step returns before the dialog starts to close.
            dialog->PostMessage(WM_CLOSE);
        });
    script.Start();
    // Blocks until the dialog is closed, so the script has to be started before it; the results
    // are read after it.
    main.ShowSignInDialog();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();

    // Recomputed with the same clock, token and default key. The record is then sign, token, time
    // and "0", joined by "#".
    const CString sign = MakeCheckInSign(L"1700000000", kToken, kCheckInKeyDefault, L"abc");
    EXPECT_EQ(record, (sign + L"#" + kToken + L"#1700000000#0").str());
    EXPECT_TRUE(paintedAtOnce) << "the button was left to a later paint";
    EXPECT_GT(changedAtOnce, 20);
    EXPECT_TRUE(main.State().SignInDone());
    EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kSignIn)));
    // The panel's data reloads after the dialog, not while it is open.
    EXPECT_EQ(refreshesWhileOpen, refreshesBefore);
    // Exactly one more than before the dialog: the reload happens once, after the dialog.
    EXPECT_EQ(m_script->calls.size(), refreshesBefore + 1);
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].dialog, PortalDialog::kCheckIn);
    EXPECT_EQ(m_dialogs[0].url, checkIn.str());
}

TEST_F(SignInDialogTest, CheckInCentresOnTheWorkAreaWhileTheMainWindowIsHidden) {
    // The window is created but not shown, so its place cannot serve as the centre and the work
    // area is used.
    CMainWnd& main = CreateSignInMain();
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT place = {};
    ModalScript script;
    CQiandao* dialog = nullptr;
    script.Until([&] { return (dialog = OpenDialog<CQiandao>()) != nullptr; }, "check-in open").Do([&] {
        place = WindowRectOf(dialog->GetSafeHwnd());
        // The standard OK command ends it too.
        dialog->PostMessage(WM_COMMAND, IDOK);
    });
    script.Start();
    main.ShowSignInDialog();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    EXPECT_EQ(place.right - place.left, 540);
    EXPECT_NEAR((place.left + place.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((place.top + place.bottom) / 2, (work.top + work.bottom) / 2, 1);
    // Closing the dialog, even by OK, does not count as a check-in; that takes the page's success
    // call.
    EXPECT_FALSE(main.State().SignInDone());
}

TEST_F(SignInDialogTest, TheCheckInBridgeAnswersOnlyTheClientHostAndSurvivesHostileValues) {
    CMainWnd& main = CreateSignInMain();
    // A key other than the default, so the expected answers also prove that the one in the
    // settings is used.
    const CString key = L"zz9yy8xx7ww6vv5uu4tt3ss2rr1qq0";
    ::WritePrivateProfileStringW(L"keys", kCheckInKeyName, key, ConfigIni());
    const CString logPath = ProgramDir() + L"bin\\Log.dat";
    ::DeleteFileW(logPath);
    // The log is shared by the whole process, so its state is kept and put back before the file is
    // read.
    const LogState savedLog = g_log;
    g_log.path = logPath;
    g_log.enabled = 1;

    const CString page = m_hosts.CheckInAddress();
    ComPtr<IDispatch> kept;
    ComPtr<CountingObject> counting = MakeComObject<CountingObject>();
    std::vector<std::wstring> answers;
    std::wstring foreignAnswer;
    // Starts as true, so the check fails if the script never reached the step that sets it.
    bool doneByForeign = true;
    ModalScript script;
    CQiandao* dialog = nullptr;
    script.Until([&] { return (dialog = OpenDialog<CQiandao>()) != nullptr; }, "check-in open").Do([&] {
        kept = ExternalOf(dialog->Browser());
        ASSERT_TRUE(kept);
        IDispatch* external = kept.Get();
        // A page of another origin gets nothing, and reports nothing.
        for (const wchar_t* location :
             {L"", L"about:blank", L"res://ieframe.dll/navcancl.htm", L"https://127.0.0.1/client/qiandao/"}) {
            // No address, a blank page, the browser's own error page, and the right path under
            // another scheme: none of them is the client host's origin.
            m_location = location;
            foreignAnswer += CallExternal(external, L"DetectInfoURL", {TextArg(L"abc")});
            CallExternal(external, L"qiandaoSuccURL", {});
        }
        // The right path on the portal's host. Both hosts are on the loopback portal but on
        // private ports of their own, so this is another origin.
        m_location = m_hosts.portalBase + L"/client/qiandao/";
        foreignAnswer += CallExternal(external, L"DetectInfoURL", {TextArg(L"abc")});
        CallExternal(external, L"qiandaoSuccURL", {});
        // Read before the page moves to the client host, so it reflects the foreign pages alone.
        doneByForeign = main.State().SignInDone();

        // A query after the check-in address does not matter: the answers below are those of the
        // client host.
        m_location = page + L"?day=1";
        BSTR text = ::SysAllocString(L"abc");
        VARIANT byRef;
        ::VariantInit(&byRef);
        // Script engines may hand over a variable by reference, so the bridge has to follow the
        // pointer. The string stays this test's own and is freed after the call.
        byRef.vt = VT_BYREF | VT_BSTR;
        byRef.pbstrVal = &text;
        answers.push_back(CallExternal(external, L"DetectInfoURL", {byRef}));
        ::SysFreeString(text);
        answers.push_back(CallExternal(external, L"DetectInfoURL", {TextArg(L"")}));
        answers.push_back(CallExternal(external, L"DetectInfoURL", {IntArg(42)}));
        answers.push_back(CallExternal(external, L"DetectInfoURL", {ObjectArg(counting.Get())}));
        answers.push_back(CallExternal(external, L"DetectInfoURL", {}));
        answers.push_back(CallExternal(external, L"DetectInfoURL", {TextArg(L"first"), TextArg(L"abc")}));
        answers.push_back(CallExternal(external, L"DetectInfoURL", {TextArg(std::wstring(L"abc\0tail", 8))}));
        // 1 << 20 is 1,048,576 characters; the answer is compared with a sign over the same text,
        // so a shortened value would show.
        answers.push_back(CallExternal(external, L"DetectInfoURL", {TextArg(std::wstring(1 << 20, L'm'))}));
        dialog->PostMessage(WM_CLOSE);
    });
    script.Start();
    main.ShowSignInDialog();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();

    // The bridge hands back empty text for a question its owner left unanswered.
    EXPECT_EQ(foreignAnswer, L"") << "a foreign page was answered";
    EXPECT_FALSE(doneByForeign);
    // Signs the text "abc", which three of the calls come down to: the one by reference, the last
    // of two arguments, and the one cut at its NUL.
    const CString sign = MakeCheckInSign(L"1700000000", kToken, key, L"abc");
    const std::wstring expected = (sign + L"#" + kToken + L"#1700000000#0").str();
    ASSERT_EQ(answers.size(), 8u);
    EXPECT_EQ(answers[0], expected) << "by reference";
    EXPECT_EQ(answers[1], L"<none>") << "empty";
    EXPECT_EQ(answers[2], L"<none>") << "a number";
    EXPECT_EQ(answers[3], L"<none>") << "an object";
    EXPECT_EQ(counting->uses, 0) << "the object was used";
    EXPECT_EQ(answers[4], L"<none>") << "no arguments";
    EXPECT_EQ(answers[5], expected) << "the last of two";
    EXPECT_EQ(answers[6], expected) << "cut at the NUL";
    const CString bigSign =
        MakeCheckInSign(L"1700000000", kToken, key, CString(std::wstring(1 << 20, L'm').c_str()));
    EXPECT_EQ(answers[7], (bigSign + L"#" + kToken + L"#1700000000#0").str()) << "a megabyte";

    // Kept past the close: calls reach nobody, and letting go is harmless.
    ASSERT_TRUE(kept);
    // The test's reference keeps the bridge object alive after its dialog has gone. A question
    // still succeeds but gets empty text, and the success call changes nothing.
    EXPECT_EQ(CallExternal(kept.Get(), L"DetectInfoURL", {TextArg(L"abc")}), L"");
    EXPECT_EQ(CallExternal(kept.Get(), L"qiandaoSuccURL", {}), L"<none>");
    kept = ComPtr<IDispatch>();
    EXPECT_FALSE(main.State().SignInDone());

    // The log: a line per record, none with the token, a sign or the key,
    // as written or unscrambled.
    g_log = savedLog;
    const std::string bytes = ReadFileBytes(logPath);
    ::DeleteFileW(logPath);
    EXPECT_FALSE(bytes.empty());
    std::vector<std::string> lines;
    size_t start = 0;
    // Takes the text up to each line feed; an end without one would not count as a line.
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(bytes.substr(start, end - start));
    }
    int recordLines = 0;
    for (const std::string& line : lines) {
        if (line.find("check-in") != std::string::npos) ++recordLines;
        // Widens byte by byte, which is exact for the ASCII text looked for here.
        const CString wide(std::wstring(line.begin(), line.end()).c_str());
        for (const CString& secret : {CString(kToken), key, sign, bigSign}) {
            // Find gives a negative value when the text is absent.
            EXPECT_LT(wide.Find(secret), 0) << line;
            // Each word of the line, read back as the scrambler would.
            size_t from = 0;
            const std::wstring text = wide.str();
            while (from < text.size()) {
                // Scrambled text would not match as it stands, so the line is cut at blanks, tabs
                // and carriage returns and each piece is unscrambled on its own.
                size_t to = text.find_first_of(L" \t\r", from);
                if (to == std::wstring::npos) to = text.size();
                if (to > from) {
                    EXPECT_LT(UnscrambleText(CString(text.substr(from, to - from).c_str())).Find(secret), 0)
                        << line;
                }
                from = to + 1;
            }
        }
    }
    // Four of the eight questions get a record: by reference, the last of two, the cut one and the
    // long one. The unanswered questions and the foreign pages add no such line.
    EXPECT_EQ(recordLines, 4);
}

TEST_F(SignInDialogTest, ActivationBindsOnceKeepsTheNameAndHidesItsButton) {
    CMainWnd& main = CreateSignInMain();
    ShowMain();
    main.UpdateWindow();
    const RECT button = main.Buttons().Rect(MainButton::kActivate);
    ASSERT_FALSE(IsHiddenRect(button));
    const ScreenShot before = MainShot(button);
    // The finish and close addresses in this test extend this one by an "action" parameter, so the
    // dialog has to recognise them by their query.
    const CString activation = ActivationAddress(m_hosts);
    const CString fin = activation + L"&action=fin";
    // The name is percent-encoded UTF-8: E5 BC A0 is U+5F20 and E4 B8 89 is U+4E09, the two
    // characters expected in the state and in the settings.
    const CString result =
        m_hosts.portalBase + L"/index.php?m=game&c=pagenuskbox&a=jihuo&action=fin&name=%E5%BC%A0%E4%B8%89";

    CLoginDlg* dialog = nullptr;
    RECT place = {};
    int mode = -1;
    VARIANT_BOOL resultCancelled = VARIANT_FALSE;
    // The waits between the steps count requests at the server, so one navigation has reached it
    // before the next replaces it. Without them a load could be dropped and the final count would
    // vary.
    ModalScript script;
    script.Until([&] { return (dialog = OpenDialog<CLoginDlg>()) != nullptr; }, "activation open")
        .Do([&] {
            place = WindowRectOf(dialog->GetSafeHwnd());
            mode = dialog->Mode();
        })
        .Until([&] { return Requests(m_portalHost, "/index.php", "a=jihuo2") > 0; },
               "activation page fetched")
        .Do([&] { dialog->Browser().Navigate(fin); })
        .Until([&] { return main.State().AccountBound(); }, "bound by the finish address")
        .Until([&] { return Requests(m_portalHost, "/index.php", "action=fin") >= 2; },
               "finish fetched again")
        // A second finish only loads.
        .Do([&] { dialog->Browser().Navigate(fin); })
        .Until([&] { return Requests(m_portalHost, "/index.php", "action=fin") >= 3; },
               "second finish fetched")
        .Do([&] { resultCancelled = FireNewWindow(dialog->Browser(), result); })
        .Until([&] { return Requests(m_portalHost, "/index.php", "a=jihuo&action=fin") >= 1; },
               "result loaded")
        .Do([&] { dialog->Browser().Navigate(activation + L"&action=close"); });
    script.Start();
    // The script's last step is a navigation to the close address and not a WM_CLOSE, so a script
    // that finished unforced shows that the address ends the dialog.
    main.ShowActivationDialog();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();

    EXPECT_EQ(mode, kLoginModeActivate);
    EXPECT_EQ(place.right - place.left, 640);
    EXPECT_EQ(place.bottom - place.top, 275);
    // The dialog's own second load, and the test's second navigation: no more.
    EXPECT_EQ(Requests(m_portalHost, "/index.php", "action=fin"), 4);  // three finishes and the result
    // The control is refused its new window, yet the server saw the result requested: the dialog
    // loaded it in its own browser.
    EXPECT_EQ(resultCancelled, VARIANT_TRUE);
    EXPECT_TRUE(main.State().AccountBound());
    EXPECT_EQ(main.State().UserName(), L"\u5f20\u4e09");
    // The name goes to the settings file as well as to the running state.
    EXPECT_EQ(ReadSetting(L"username"), L"\u5f20\u4e09");
    main.UpdateWindow();
    EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kActivate)));
    // The rectangle saved at the start still says where to look; more than 20 changed pixels mean
    // that the button has gone from the screen too.
    ExpectOnScreen([&] { EXPECT_GT(CountChangedPixels(before, MainShot(button)), 20); });
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].dialog, PortalDialog::kActivation);
    EXPECT_EQ(m_dialogs[0].url, activation.str());
}

TEST_F(SignInDialogTest, AnActivationWithoutABindingChangesNothing) {
    CMainWnd& main = CreateSignInMain();
    // Sets a name that either result could overwrite, so that an unwanted change becomes visible.
    main.State().SetUserName(L"before");
    ModalScript script;
    CLoginDlg* dialog = nullptr;
    script.Until([&] { return (dialog = OpenDialog<CLoginDlg>()) != nullptr; }, "activation open").Do([&] {
        // A result marker from elsewhere, and a name that would add a settings line.
        FireNewWindow(dialog->Browser(), L"http://evil.example/?a=jihuo&action=fin&name=x");
        // The markers alone are not enough: an address away from the portal does not bind the
        // account.
        EXPECT_FALSE(m_main->State().AccountBound());
        // The encoded name decodes to CR LF followed by "UName=x". The binding is accepted,
        // because the address is the portal's, but the name is not taken over.
        FireNewWindow(
            dialog->Browser(),
            m_hosts.portalBase + L"/index.php?m=game&c=pagenuskbox&a=jihuo&action=fin&name=%0D%0AUName%3Dx");
        EXPECT_TRUE(m_main->State().AccountBound());
        // Undone by hand, so the dialog closes as one without a binding.
        m_main->State().SetAccountBound(false);
        dialog->PostMessage(WM_CLOSE);
    });
    script.Start();
    main.ShowActivationDialog();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    EXPECT_EQ(main.State().UserName(), L"before");
    // The name set at the start was placed in the running state alone, so a missing setting shows
    // that nothing was written during the dialog.
    EXPECT_EQ(ReadSetting(L"username"), L"<missing>");
}

// The start-up reply says: not bound, not checked in today, "tester". A
// check-in and an activation change that; hiding and showing the window,
// by F10 and by the tray, leaves what they recorded as it is.
TEST_F(SignInDialogTest, SignInResultsOutlastHidingAndShowingTheWindow) {
    // The portal's reply to the start-up request. It sets the starting point that the dialogs
    // below have to change.
    LoopbackRoute api;
    api.role = L"portal";
    api.path = "/?m=boxnusk&c=boxnuskapi&a=index*";
    api.port = m_portalHost.port;
    // An "is_qiandao" of "1" leads to a check-in that is not done, and an "isBind" of 0 to an
    // account that is not bound, as the assertions below confirm.
    api.body =
        "{\"userid\":\"7\",\"isBind\":0,\"isTgReg\":1,\"username\":\"tester\",\"url\":\"\",\"is_qiandao\":"
        "\"1\"}";
    m_portal.AddRoute(api);
    // Written afresh for the machine when the window is made: the request is made.
    ::DeleteFileW(GetUserBaseInfoPath(ProgramDir() + L"appdata"));
    CMainWnd& main = CreateSignInMain();
    main.StartSession(CString(), CString(), TRUE);
    // The starting count: the same number at the end shows that hiding and showing the window did
    // not ask again, which would have brought back the old values.
    ASSERT_EQ(Requests(m_portalHost, "/", "a=index"), 1);
    ASSERT_FALSE(main.State().AccountBound());
    ASSERT_FALSE(main.State().SignInDone());
    ASSERT_EQ(main.State().UserName(), L"tester");
    ShowMain();
    AddPlayerTab();
    ASSERT_FALSE(IsHiddenRect(main.Buttons().Rect(MainButton::kSignIn)));
    ASSERT_FALSE(IsHiddenRect(main.Buttons().Rect(MainButton::kActivate)));

    // Each modal call has a script of its own, started just before it and checked as soon as it
    // returns, so a failure names the dialog that caused it.
    ModalScript checkIn;
    CQiandao* checkInDialog = nullptr;
    checkIn.Until([&] { return (checkInDialog = OpenDialog<CQiandao>()) != nullptr; }, "check-in open")
        .Do([&] {
            m_location = m_hosts.CheckInAddress();
            ComPtr<IDispatch> external = ExternalOf(checkInDialog->Browser());
            ASSERT_TRUE(external);
            CallExternal(external.Get(), L"qiandaoSuccURL", {});
            checkInDialog->PostMessage(WM_CLOSE);
        });
    checkIn.Start();
    main.ShowSignInDialog();
    ASSERT_TRUE(checkIn.Finished()) << checkIn.StoppedAt();

    ModalScript activation;
    CLoginDlg* activationDialog = nullptr;
    activation
        .Until([&] { return (activationDialog = OpenDialog<CLoginDlg>()) != nullptr; }, "activation open")
        .Do([&] {
            FireNewWindow(activationDialog->Browser(),
                          m_hosts.portalBase +
                              L"/index.php?m=game&c=pagenuskbox&a=jihuo&action=fin&name=%E5%BC%A0%E4%B8%89");
            activationDialog->PostMessage(WM_CLOSE);
        });
    activation.Start();
    main.ShowActivationDialog();
    ASSERT_TRUE(activation.Finished()) << activation.StoppedAt();

    // Checks the state and the buttons together, since a button could come back while the recorded
    // value stays. The text names the moment in a failure message.
    const auto expectRecorded = [&](const char* when) {
        main.UpdateWindow();
        EXPECT_TRUE(main.State().SignInDone()) << when;
        EXPECT_TRUE(main.State().AccountBound()) << when;
        EXPECT_EQ(main.State().UserName(), L"\u5f20\u4e09") << when;
        EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kSignIn))) << when;
        EXPECT_TRUE(IsHiddenRect(main.Buttons().Rect(MainButton::kActivate))) << when;
    };
    expectRecorded("after the dialogs");

    // F10 twice: the hot key's message, as the system delivers it.
    main.PostMessage(WM_HOTKEY, HOTKEY_TOGGLE_MAIN, MAKELPARAM(0, VK_F10));
    // The message was posted, so messages have to run before the window reacts. Waiting here also
    // keeps the second key from arriving before the first has taken effect.
    ASSERT_TRUE(WaitUntil([&] { return !main.IsWindowVisible(); }));
    main.PostMessage(WM_HOTKEY, HOTKEY_TOGGLE_MAIN, MAKELPARAM(0, VK_F10));
    ASSERT_TRUE(WaitUntil([&] { return main.IsWindowVisible() != FALSE; }));
    expectRecorded("after F10 twice");

    // To the tray by the close button's message, and back by the tray icon.
    main.SendMessage(WM_CLOSE);
    // Sent and not posted, so the window has handled it by now. Closing the main window hides it;
    // it is still there for the tray icon to bring back.
    ASSERT_FALSE(main.IsWindowVisible());
    main.SendMessage(WM_TRAYNOTIFY, IDI_TRAY, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(main.IsWindowVisible());
    expectRecorded("after the tray and back");
    EXPECT_EQ(Requests(m_portalHost, "/", "a=index"), 1) << "no second request";
}

TEST_F(SignInDialogTest, TheLoginFormsSwitchSizesAndKeepEscAndCloseByTheCloseBox) {
    CMainWnd& main = CreateSignInMain();
    ShowMain();
    auto header = LoadSkin(L"loginbk.png");
    auto closeBox = LoadSkin(L"closem.png");
    auto frame = LoadSkin(L"message.png");
    ASSERT_TRUE(header && closeBox && frame);

    // Built here and not through the main window, so the test can compare addresses, read the
    // result of DoModal and inspect the object after it has closed.
    CLoginDlg dialog(main);
    dialog.SetUrl(m_hosts.clientBase + L"/client/login/", kLoginModeLogin);
    HWND window = nullptr;
    std::vector<std::pair<int, int>> sizes;
    bool hiddenForQq = false, shownAfterComplete = false, openAfterEsc = false;
    // Reads one screen pixel given in the dialog's own coordinates. The window's rectangle is
    // fetched on every call because the dialog changes its size during the test.
    auto pixel = [&](int x, int y) {
        const RECT r = WindowRectOf(window);
        return ScreenShot(RECT{r.left + x, r.top + y, r.left + x + 1, r.top + y + 1}).Pixel(0, 0);
    };
    // Appends the present size; it is called once at the start and once after each switch of form.
    auto size = [&] {
        const RECT r = WindowRectOf(window);
        sizes.push_back({r.right - r.left, r.bottom - r.top});
    };
    int ticksAfterEsc = 0;
    ModalScript script;
    // Colours are compared with a small tolerance and polled, because the screen may show a paint
    // a little later. The frame's bottom is looked for in row 374, the last one of a form 375
    // high.
    script
        .Until([&] { return OpenDialog<CLoginDlg>() == &dialog && (window = dialog.GetSafeHwnd()); }, "open")
        .Do(size)
        // Header picture, frame bottom and the close box's normal row.
        .Until([&] { return ColourDistance(pixel(300, 20), SkinPixel(header.get(), 300, 20)) < 8; }, "header")
        .Until([&] { return ColourDistance(pixel(200, 374), SkinPixel(frame.get(), 10, 34)) < 8; },
               "frame bottom")
        .Do([&] { SaveScreen(L"login-form.png"); })
        // Esc through the application's pump, where the dialog manager would
        // take it as Cancel, does not close it.
        .Do([&] { dialog.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1); })
        // A timer message comes only once the queue holds no posted message.
        .Until([&] { return ++ticksAfterEsc >= 3; }, "key handled")
        .Do([&] { openAfterEsc = dialog.IsWindowVisible() != FALSE; })
        .Do([&] {
            FireBeforeNavigate(dialog.Browser(), L"javascript:ShowRegister();");
            // Measured straight after the event, with no wait: the dialog has to change its size
            // within the event handler.
            size();
            FireBeforeNavigate(dialog.Browser(), L"javascript:ShowLogin();");
            size();
            FireBeforeNavigate(dialog.Browser(), L"javascript:qqlogin();");
            size();
            // The control is hidden as the form is switched and comes back with the next completed
            // document, which the later step fires by hand.
            hiddenForQq = !dialog.Browser().IsWindowVisible() && dialog.QqLogin();
        })
        // The QQ form has the title strip, and the loading text shows through.
        .Until([&] { return ColourDistance(pixel(400, 10), SkinPixel(frame.get(), 10, 10)) < 8; },
               "title strip")
        .Do([&] {
            SaveScreen(L"login-qq.png");
            FireDocumentComplete(dialog.Browser(), L"http://qq.example/login");
            shownAfterComplete = dialog.Browser().IsWindowVisible() != FALSE;
        })
        // Hover switches the close box's row; a click there closes.
        .Do([&] { Xdotool("mousemove " + ScreenPointText(window, 798 - 16, 16)); })
        .Until([&] { return dialog.CloseHover(); }, "close hover")
        .Until([&] { return ColourDistance(pixel(798 - 28, 4), SkinPixel(closeBox.get(), 3, 33)) < 12; },
               "close hover row")
        .Do([&] { Xdotool("click 1"); });
    script.Start();
    // Runs the dialog's message loop, from which the script's steps are called, until the click on
    // the close box ends it.
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(openAfterEsc);
    // In the order measured: the form it opened with, registration, login, and the larger third
    // form.
    const std::vector<std::pair<int, int>> expected = {{446, 375}, {602, 320}, {602, 300}, {798, 506}};
    EXPECT_EQ(sizes, expected);
    // Switching the forms changes the dialog's look and size but not the mode it was opened with.
    EXPECT_EQ(dialog.Mode(), kLoginModeLogin);
    EXPECT_TRUE(hiddenForQq);
    EXPECT_TRUE(shownAfterComplete);
    EXPECT_FALSE(main.State().AccountBound());
}

TEST_F(SignInDialogTest, CheckInClosesOnEscAndByItsCloseBox) {
    CMainWnd& main = CreateSignInMain();
    ShowMain();
    auto frame = LoadSkin(L"message.png");
    auto labels = LoadSkin(L"titlebar.png");
    auto closeBox = LoadSkin(L"closem.png");
    ASSERT_TRUE(frame && labels && closeBox);
    // An opaque pixel of the check-in's title label (row 18 of the labels).
    POINT label = {-1, -1};
    // Searches rows 18 to 35 for the first fully opaque pixel and stops both loops there. A partly
    // transparent one would be mixed with the frame behind it and could not be compared.
    for (int y = 18; y < 36 && label.x < 0; ++y) {
        for (int x = 20; x < 90 && label.x < 0; ++x) {
            Gdiplus::Color colour;
            labels->GetPixel(x, y, &colour);
            if (colour.GetA() == 255) label = {x, y};
        }
    }
    // A negative value means that no opaque pixel was found, and the label check would have
    // nothing to compare.
    ASSERT_GE(label.x, 0);
    // A new dialog for each way, since the first one has already been closed.
    for (const char* way : {"escape", "close box"}) {
        CQiandao dialog(main);
        dialog.SetParams(m_hosts.CheckInAddress(), kToken);
        HWND window = nullptr;
        RECT placeBefore = {}, placeAfter = {};
        COLORREF closeNormal = 0;
        ModalScript script;
        script
            .Until([&] { return OpenDialog<CQiandao>() == &dialog && (window = dialog.GetSafeHwnd()); },
                   "open")
            .Do([&] {
                if (std::string(way) == "escape") {
                    // Through the application's pump, as a key pressed in the dialog arrives.
                    dialog.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
                }
            });
        // Only the mouse's round adds these steps; in the other round the key has already been
        // posted and the dialog is closing.
        if (std::string(way) != "escape") {
            auto pixel = [&](int x, int y) {
                const RECT r = WindowRectOf(window);
                return ScreenShot(RECT{r.left + x, r.top + y, r.left + x + 1, r.top + y + 1}).Pixel(0, 0);
            };
            // Title strip, title label, frame bottom, and the close box's rows.
            script
                .Until([&] { return ColourDistance(pixel(300, 10), SkinPixel(frame.get(), 10, 10)) < 8; },
                       "title strip")
                .Until(
                    [&] {
                        // The label's row begins at row 18 of the picture and is drawn at (5, 7)
                        // in the dialog: a picture pixel at (20, 18) would be found at (25, 7).
                        return ColourDistance(pixel(5 + label.x, 7 + label.y - 18),
                                              SkinPixel(labels.get(), label.x, label.y)) < 8;
                    },
                    "title label")
                .Until([&] { return ColourDistance(pixel(270, 539), SkinPixel(frame.get(), 10, 34)) < 8; },
                       "frame bottom")
                .Do([&] { SaveScreen(L"checkin.png"); })
                // A click in the title area leaves the window where it was,
                // and the mouse moves on without it.
                .Do([&] {
                    // Compared with the place after several mouse moves: if the click had started
                    // a drag, the window would have followed the mouse.
                    placeBefore = WindowRectOf(window);
                    Xdotool("mousemove " + ScreenPointText(window, 300, 15) + " click 1");
                })
                .Until([&] { return !dialog.CloseHover(); }, "no hover yet")
                .Do([&] { closeNormal = pixel(540 - 28, 4); })
                .Do([&] { Xdotool("mousemove " + ScreenPointText(window, 540 - 16, 16)); })
                .Until([&] { return dialog.CloseHover(); }, "hover")
                .Until(
                    [&] { return ColourDistance(pixel(540 - 28, 4), SkinPixel(closeBox.get(), 3, 33)) < 12; },
                    "close hover row")
                // Leaving the dialog takes the hover away; coming back lights it again.
                .Do([&] { Xdotool("mousemove " + ScreenPointText(window, 540 + 40, 16)); })
                .Until([&] { return !dialog.CloseHover(); }, "hover gone as the mouse left")
                .Until([&] { return ColourDistance(pixel(540 - 28, 4), closeNormal) < 12; },
                       "close normal row")
                .Do([&] { Xdotool("mousemove " + ScreenPointText(window, 540 - 16, 16)); })
                .Until([&] { return dialog.CloseHover(); }, "hover again")
                .Do([&] { placeAfter = WindowRectOf(window); });
        }
        script.Do([&] {
            // The mouse already rests on the close box from the last step above, so a click
            // without a move is enough.
            if (std::string(way) != "escape") Xdotool("click 1");
        });
        script.Start();
        // Both ways end the dialog as cancelled.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << way;
        // The dialog's own close ended it, not the script's deadline.
        EXPECT_FALSE(script.Forced()) << way;
        EXPECT_TRUE(script.Finished()) << way << ": " << script.StoppedAt();
        if (std::string(way) != "escape") {
            EXPECT_EQ(placeAfter.left, placeBefore.left);
            EXPECT_EQ(placeAfter.top, placeBefore.top);
        }
    }
}

TEST_F(SignInDialogTest, LoginMarkersCloseAndNewWindowsGoToTheUsersBrowser) {
    CMainWnd& main = CreateSignInMain();
    // Registration (mode 0): a login marker on the client host binds and closes.
    ModalScript first;
    CLoginDlg* dialog = nullptr;
    // Each of the four new windows is refused to the control. Whether an address goes on to the
    // user's browser is checked afterwards, in the recorded shell calls.
    first.Until([&] { return (dialog = OpenDialog<CLoginDlg>()) != nullptr; }, "register open").Do([&] {
        EXPECT_EQ(dialog->Mode(), kLoginModeRegister);
        EXPECT_EQ(FireNewWindow(dialog->Browser(), L"https://help.example/terms"), VARIANT_TRUE);
        EXPECT_EQ(FireNewWindow(dialog->Browser(), L"file:///C:/x.exe"), VARIANT_TRUE);
        EXPECT_EQ(FireNewWindow(dialog->Browser(), L"\\\\host\\share\\x.exe"), VARIANT_TRUE);
        // A double quote would split the browser's command line the shell builds.
        EXPECT_EQ(FireNewWindow(dialog->Browser(), L"https://help.example/terms\""), VARIANT_TRUE);
        // The marker is the query's "logined=1" on the client host. No WM_CLOSE follows, so it is
        // the marker that has to close the dialog.
        dialog->Browser().Navigate(m_hosts.clientBase + L"/client/register/done?logined=1");
    });
    first.Start();
    RunPortalDialog(main, PortalDialog::kRegister, m_hosts.clientBase + L"/client/register/");
    EXPECT_TRUE(first.Finished()) << first.StoppedAt();
    EXPECT_TRUE(main.State().AccountBound());
    // One entry from four requests: the file address, the network path and the address with the
    // quote were dropped.
    ASSERT_EQ(g_shellOpens.size(), 1u);
    EXPECT_EQ(g_shellOpens[0].file, L"https://help.example/terms");
    EXPECT_EQ(g_shellOpens[0].show, SW_SHOWNORMAL);
}

TEST_F(SignInDialogTest, PortalLinksOpenTheirDialogsAndTheCheckInOpensTheActivation) {
    CMainWnd& main = CreateSignInMain();
    OpenCompletedPanel();
    CMyGame* panel = main.GamesPanel();
    ASSERT_NE(panel, nullptr);
    // The completed panel may have been refreshed already, so later counts are compared with this
    // number and not with zero.
    const size_t refreshes = m_script->calls.size();

    // Login from the panel: the login form, then the panel's data reloads.
    size_t refreshesWhileOpen = 0;
    int loginMode = -1;
    {
        ModalScript script;
        CLoginDlg* dialog = nullptr;
        script.Until([&] { return (dialog = OpenDialog<CLoginDlg>()) != nullptr; }, "login open").Do([&] {
            loginMode = dialog->Mode();
            refreshesWhileOpen = m_script->calls.size();
            dialog->PostMessage(WM_CLOSE);
        });
        script.Start();
        // The panel opens the login within the event, so this call returns only after the script
        // has closed the dialog. The script therefore has to be running before the event is fired.
        EXPECT_EQ(FireNewWindow(panel->Browser(), m_hosts.portalBase + L"/client/login/"), VARIANT_TRUE);
        EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    }
    EXPECT_EQ(loginMode, kLoginModeLogin);
    EXPECT_EQ(refreshesWhileOpen, refreshes);
    // One refresh, and after the close: the count taken while the dialog was open had not moved.
    EXPECT_EQ(m_script->calls.size(), refreshes + 1);

    // Registration from the panel leaves the panel alone.
    {
        ModalScript script;
        CLoginDlg* dialog = nullptr;
        script.Until([&] { return (dialog = OpenDialog<CLoginDlg>()) != nullptr; }, "register open").Do([&] {
            dialog->PostMessage(WM_CLOSE);
        });
        script.Start();
        FireNewWindow(panel->Browser(), m_hosts.portalBase + L"/client/register/");
        EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    }
    EXPECT_EQ(m_script->calls.size(), refreshes + 1);

    // The check-in address opens the check-in; its link to the activation
    // opens the activation modally over it, then the check-in page reloads.
    const CString activation = ActivationAddress(m_hosts);
    int checkInFetches = 0;
    bool activationOverCheckIn = false;
    VARIANT_BOOL suffixCancelled = VARIANT_FALSE;
    {
        ModalScript script;
        CQiandao* checkIn = nullptr;
        script.Until([&] { return (checkIn = OpenDialog<CQiandao>()) != nullptr; }, "check-in open")
            .Until([&] { return Requests(m_client, "/client/qiandao/") > 0; }, "check-in fetched")
            .Do([&] {
                // Noted before the activation opens, so that any request beyond it is the reload.
                checkInFetches = Requests(m_client, "/client/qiandao/");
                // Dropped: the address with a suffix, and anything else.
                suffixCancelled = FireNewWindow(checkIn->Browser(), activation + L"&x=1");
                FireNewWindow(checkIn->Browser(), L"http://help.example/");
                // Login, registration and the check-in itself so far: neither of the two addresses
                // added a dialog.
                EXPECT_EQ(m_dialogs.size(), 3u);
            })
            .Do([&] { FireNewWindow(checkIn->Browser(), activation); })
            .Until([&] { return OpenDialog<CLoginDlg>() != nullptr; }, "activation open")
            .Do([&] {
                // Still visible but disabled, which is what a modal dialog does to its owner.
                activationOverCheckIn =
                    checkIn->IsWindowVisible() != FALSE && !::IsWindowEnabled(checkIn->GetSafeHwnd());
                OpenDialog<CLoginDlg>()->PostMessage(WM_CLOSE);
            })
            .Until([&] { return Requests(m_client, "/client/qiandao/") > checkInFetches; },
                   "check-in reloaded")
            .Do([&] { checkIn->PostMessage(WM_CLOSE); });
        script.Start();
        // Returns after both dialogs have closed, the activation first and the check-in after it.
        FireNewWindow(panel->Browser(), m_hosts.CheckInAddress());
        EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    }
    EXPECT_EQ(suffixCancelled, VARIANT_TRUE);
    EXPECT_TRUE(activationOverCheckIn);
    ASSERT_EQ(m_dialogs.size(), 4u);
    EXPECT_EQ(m_dialogs[0].dialog, PortalDialog::kLogin);
    EXPECT_EQ(m_dialogs[1].dialog, PortalDialog::kRegister);
    EXPECT_EQ(m_dialogs[2].dialog, PortalDialog::kCheckIn);
    EXPECT_EQ(m_dialogs[3].dialog, PortalDialog::kActivation);
    // Rule 7 always reloads the panel's data afterwards.
    EXPECT_EQ(m_script->calls.size(), refreshes + 2);
}

// The check-in page reloaded after an activation asks the browser for no
// cached copy: the binding changes what the page offers. (The control here
// fetches the page whatever the flags say, so the request the browser host
// made is what shows it.)
TEST_F(SignInDialogTest, AfterAnActivationTheCheckInReloadsWithoutTheCache) {
    CreateSignInMain();
    OpenCompletedPanel();
    const CString checkInUrl = m_hosts.CheckInAddress();
    // Copies of the browser's last request, one for the first load and one for the reload, because
    // the second overwrites the first in the browser.
    CWebBrowser::NavigationRequest first, reload;
    int fetched = 0;
    ModalScript script;
    CQiandao* checkIn = nullptr;
    script.Until([&] { return (checkIn = OpenDialog<CQiandao>()) != nullptr; }, "check-in open")
        .Until([&] { return Requests(m_client, "/client/qiandao/") > 0; }, "check-in fetched")
        .Do([&] {
            first = checkIn->Browser().LastNavigation();
            // The reload is recognised by a higher count at the server, so the request is read
            // only after the second load has been made.
            fetched = Requests(m_client, "/client/qiandao/");
        })
        .Do([&] { FireNewWindow(checkIn->Browser(), ActivationAddress(m_hosts)); })
        .Until([&] { return OpenDialog<CLoginDlg>() != nullptr; }, "activation open")
        .Do([&] { OpenDialog<CLoginDlg>()->PostMessage(WM_CLOSE); })
        .Until([&] { return Requests(m_client, "/client/qiandao/") > fetched; }, "check-in reloaded")
        .Do([&] {
            // Read while the dialog is still open, since its browser goes with it.
            reload = checkIn->Browser().LastNavigation();
            checkIn->PostMessage(WM_CLOSE);
        });
    script.Start();
    m_main->ShowSignInDialog();
    EXPECT_TRUE(script.Finished()) << script.StoppedAt();
    EXPECT_EQ(first.url, checkInUrl);
    EXPECT_EQ(reload.url, checkInUrl);
    // Tests the one bit, so other flags may be set beside it.
    EXPECT_NE(reload.flags & navNoReadFromCache, 0) << "the reload may show the cached page";
    ASSERT_FALSE(m_dialogs.empty());
    // The activation is the last dialog opened, so the reload followed it and did not come from a
    // second check-in.
    EXPECT_EQ(m_dialogs.back().dialog, PortalDialog::kActivation);
}
