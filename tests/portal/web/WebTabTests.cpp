// Web tabs and the games panel on the real main window with the real browser
// control: creation and hooking, the loopback GET, the current URL, new-window
// requests fired through the browser's own event sink with real DISPPARAMS,
// pay pages re-tagged, the panel's page refresh over a fake script, the
// offline page, keys through the application's pump, and closing.

#include <exdispid.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "framework/ComObject.h"
#include "framework/WinApp.h"
#include "portal/servers/PortalHosts.h"
#include "portal/web/MyGame.h"
#include "portal/web/WebDlg.h"
#include "shell/common/Settings.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/ComCall.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

namespace {

// A page's script engine that records the functions called on it.
class FakeScript : public ComObject<IDispatch> {
public:
    std::vector<std::wstring> calls;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        m_lastName = names[0];
        ids[0] = 7;
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        if (id == 7 && flags == DISPATCH_METHOD && params && params->cArgs == 0) calls.push_back(m_lastName);
        return S_OK;
    }

private:
    std::wstring m_lastName;
};

struct DialogCall {
    PortalDialog dialog;
    std::wstring url;
};

// Where a window's messages land, for the key tests.
std::vector<MSG> g_arrived;
// Posted after a key: once it arrives the key has been through the pump.
const UINT kPressDone = WM_APP + 77;
bool KeyArrived() {
    for (const MSG& msg : g_arrived) {
        if (msg.message != kPressDone) return true;
    }
    return false;
}
WNDPROC g_originalProc = nullptr;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == kPressDone) {
        g_arrived.push_back(MSG{hwnd, msg, wParam, lParam});
    }
    return ::CallWindowProcW(g_originalProc, hwnd, msg, wParam, lParam);
}

class WebTabTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        for (const auto& host : m_portal.Hosts()) {
            ::WritePrivateProfileStringW(L"hosts", host.first.c_str(), host.second.c_str(), ConfigIni());
        }
        g_shellOpens.clear();
        g_arrived.clear();
        m_script = MakeComObject<FakeScript>();
    }
    void TearDown() override {
        DestroyMain();
        ::WritePrivateProfileStringW(L"hosts", nullptr, nullptr, ConfigIni());
        MainWndTest::TearDown();
    }

    CMainWnd& CreateWebMain() {
        MainWndSeams seams = RecordingSeams();
        seams.client.isNetworkAlive = seams.updateCheck.isNetworkAlive = [this] { return m_online; };
        m_windows.portalDialog = [this](IClientHost&, PortalDialog dialog, const CString& url) {
            m_dialogs.push_back({dialog, url.str()});
        };
        seams.client.pageScript = [this](IWebBrowser2*) { return m_script; };
        return CreateMain(seams);
    }

    std::wstring Base(const wchar_t* role) const { return m_portal.Base(role); }
    // Paths of this run only: the server's request log outlives the test process.
    std::string Path(const std::string& name) const {
        static const std::string run = std::to_string(::GetTickCount64());
        return "/webtab/" + run + "/" + name;
    }
    CString Url(const wchar_t* role, const std::string& path) const {
        return CString((Base(role) + std::wstring(path.begin(), path.end())).c_str());
    }

    CWebDlg* OpenWebTab(const CString& url) {
        m_main->OpenTab(url, kTabWebPage, L"page", 1);
        for (const stTabItem& tab : m_main->TabStrip().Tabs()) {
            if (tab.url == url) return CWebDlg::FromWindow(tab.child);
        }
        return nullptr;
    }

    static HRESULT Fire(CWebBrowser& browser, DISPID id, ComArgs& args) {
        return InvokeDispId(browser.EventSink(), id, args).hr;
    }
    // NewWindow3 as the control raises it; the Cancel it left.
    static VARIANT_BOOL FireNewWindow(CWebBrowser& browser, const CString& url) {
        IDispatch* newWindow = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ComArgs args;
        args.DispatchRef(&newWindow).BoolRef(&cancel).Int(0).Text(L"http://127.0.0.1/asker.html").Text(url);
        EXPECT_EQ(Fire(browser, DISPID_NEWWINDOW3, args), S_OK);
        return cancel;
    }
    static void FireComplete(CWebBrowser& browser, DISPID id, const CString& url) {
        ComPtr<IWebBrowser2> top = browser.GetWebBrowser2();
        ComArgs args;
        VARIANT text;
        ::VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = ::SysAllocString(url);
        args.Dispatch(top.Get()).VariantRef(&text);
        EXPECT_EQ(Fire(browser, id, args), S_OK);
        ::VariantClear(&text);
    }

    LoopbackPortal m_portal;
    bool m_online = true;
    std::vector<DialogCall> m_dialogs;
    ComPtr<FakeScript> m_script;
};

}  // namespace

TEST_F(WebTabTest, AWebTabOnTheLoopbackCreatesHooksLoadsAndFollowsItsPage) {
    CMainWnd& main = CreateWebMain();
    const std::string first = Path("first.html"), second = Path("second.html");
    // The first tab (the game centre's place) is never closed: the tab under test is the second.
    ASSERT_NE(OpenWebTab(Url(L"forum", Path("zero.html"))), nullptr);
    const CString url = Url(L"forum", first);
    CWebDlg* tab = OpenWebTab(url);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(CWebDlg::LiveCount(), 2);
    EXPECT_EQ(::GetParent(tab->GetSafeHwnd()), main.GetSafeHwnd());
    ASSERT_TRUE(tab->Browser().HasControl());
    ASSERT_NE(tab->Browser().HostSite(), nullptr);
    EXPECT_NE(tab->Browser().HostSite()->DefaultSite(), nullptr) << "host site not hooked in";
    EXPECT_TRUE(WaitUntil([&] { return !m_portal.RequestsFor(first).empty(); })) << "no GET for the tab";

    // A navigation inside the tab moves its current URL, never its key.
    const CString next = Url(L"forum", second);
    tab->Browser().Navigate(next);
    EXPECT_TRUE(WaitUntil([&] { return tab->CurrentUrl() == next; }));
    EXPECT_TRUE(WaitUntil([&] { return !m_portal.RequestsFor(second).empty(); }));
    ASSERT_EQ(main.TabStrip().Tabs().size(), 2u);
    EXPECT_EQ(main.TabStrip().Tabs()[1].url, url);

    // Closing it leaves no window and frees the object; the other tab stays.
    HWND window = tab->GetSafeHwnd();
    HWND browserWindow = tab->Browser().GetSafeHwnd();
    main.CloseTab(1, main.TabStrip().Tabs()[1]);
    EXPECT_FALSE(::IsWindow(browserWindow));
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(CWebDlg::LiveCount(), 1);
    HWND dialog = ::FindWindowExW(main.GetSafeHwnd(), nullptr, L"#32770", nullptr);
    EXPECT_EQ(dialog, main.TabStrip().Tabs()[0].child);
    EXPECT_EQ(::FindWindowExW(main.GetSafeHwnd(), dialog, L"#32770", nullptr), nullptr);
    // The main window's end takes the remaining tab with it.
    DestroyMain();
    EXPECT_EQ(CWebDlg::LiveCount(), 0);
}

TEST_F(WebTabTest, AControlThatCannotBeMadeGivesNoTabAndLeavesNothing) {
    CMainWnd& main = CreateWebMain();
    WebTabRequest request;
    request.url = Url(L"forum", Path("never.html"));
    request.rect = RECT{1, 86, 300, 300};
    HWND made = reinterpret_cast<HWND>(1);
    CMyGame* panel = reinterpret_cast<CMyGame*>(1);
    // Without COM on the thread the WebBrowser control cannot be created.
    // The child's creation talks to its parent's thread: keep it answering.
    std::atomic<bool> finished{false};
    std::thread maker([&] {
        made = CWebDlg::Open(main, request);
        panel = CMyGame::Open(main, request.rect);
        finished = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return finished.load(); }));
    maker.join();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(CWebDlg::LiveCount(), 0);
    EXPECT_EQ(CMyGame::LiveCount(), 0);
    EXPECT_EQ(::FindWindowExW(main.GetSafeHwnd(), nullptr, L"#32770", nullptr), nullptr);
}

TEST_F(WebTabTest, NewWindowsInAWebTabAreCancelledAndRouted) {
    CMainWnd& main = CreateWebMain();
    CWebDlg* tab = OpenWebTab(Url(L"forum", Path("asker.html")));
    ASSERT_NE(tab, nullptr);
    const CString pay = CString(HostNameOfBase(Base(L"pay").c_str()));
    const CString portal = Base(L"portal").c_str();

    // Rule 2: a web tab on the tagged address, selected.
    EXPECT_EQ(FireNewWindow(tab->Browser(), L"http://" + pay + L"/?KVT=2&g=5"), VARIANT_TRUE);
    ASSERT_EQ(main.TabStrip().Tabs().size(), 2u);
    EXPECT_EQ(main.TabStrip().Tabs()[1].url, L"http://" + pay + L"/?ml_pay=nuskbox&KVT=2&g=5");
    EXPECT_EQ(main.TabStrip().Tabs()[1].selected, 1);

    // Rule 3: the asking tab loads it.
    const CString inQuery = portal + L"/go?to=" + pay + L"/x";
    EXPECT_EQ(FireNewWindow(tab->Browser(), inQuery), VARIANT_TRUE);
    EXPECT_EQ(tab->CurrentUrl(), inQuery);

    // Rules 4, 5 and 7: the portal's dialog, then the panel's page (none here).
    const CString login = portal + L"/client/login/?a=1";
    const CString checkIn = PortalHosts::FromSettings().CheckInAddress();
    for (const CString& url : {login, portal + L"/client/register/", checkIn}) {
        EXPECT_EQ(FireNewWindow(tab->Browser(), url), VARIANT_TRUE);
    }
    ASSERT_EQ(m_dialogs.size(), 3u);
    EXPECT_EQ(m_dialogs[0].dialog, PortalDialog::kLogin);
    EXPECT_EQ(m_dialogs[0].url, login.str());
    EXPECT_EQ(m_dialogs[1].dialog, PortalDialog::kRegister);
    EXPECT_EQ(m_dialogs[2].dialog, PortalDialog::kCheckIn);

    // Rule 6 only for web addresses: a file never reaches the shell. The
    // shell (with its own error box) is asked after the tab's event.
    EXPECT_EQ(FireNewWindow(tab->Browser(), portal + L"/setup.exe"), VARIANT_TRUE);
    EXPECT_EQ(FireNewWindow(tab->Browser(), L"file:///C:/x.exe"), VARIANT_TRUE);
    // A double quote would split the browser's command line, as a program or as a page.
    EXPECT_EQ(FireNewWindow(tab->Browser(), portal + L"/setup.exe\""), VARIANT_TRUE);
    EXPECT_EQ(FireNewWindow(tab->Browser(), portal + L"/news.html\""), VARIANT_TRUE);
    EXPECT_EQ(main.TabStrip().Tabs().size(), 2u);
    EXPECT_TRUE(g_shellOpens.empty()) << "the shell was asked inside the tab's event";
    WaitUntil([&] { return !g_shellOpens.empty(); });
    ASSERT_EQ(g_shellOpens.size(), 1u);
    EXPECT_EQ(g_shellOpens[0].file, portal + L"/setup.exe");
    EXPECT_EQ(g_shellOpens[0].show, SW_SHOWNORMAL);

    // Rule 1: a player. The test program's folder holds no player program:
    // the client says so (after the tab's event: the box's loop could close
    // the tab), starts nothing and gives the selection back.
    const size_t boxes = g_messageBoxes.size();
    EXPECT_EQ(FireNewWindow(tab->Browser(), portal + L"/?m=game&KVT=1"), VARIANT_TRUE);
    EXPECT_EQ(g_messageBoxes.size(), boxes);
    EXPECT_TRUE(WaitUntil([&] { return g_messageBoxes.size() == boxes + 1; }));
    EXPECT_EQ(main.TabStrip().Tabs().size(), 2u);
    ASSERT_EQ(g_messageBoxes.size(), boxes + 1);
    EXPECT_EQ(g_messageBoxes.back(),
              L"\u7a0b\u5e8f\u6570\u636e\u635f\u574f\uff0c\u662f\u5426\u4e0b\u8f7d\u6700\u65b0\u7248\u672c");
    int selected = 0;
    for (const stTabItem& each : main.TabStrip().Tabs()) selected += each.selected;
    EXPECT_EQ(selected, 1);
}

TEST_F(WebTabTest, APayPageIsTaggedAndLoadedOnceAfterItsNavigation) {
    CreateWebMain();
    CWebDlg* tab = OpenWebTab(Url(L"forum", Path("before-pay.html")));
    ASSERT_NE(tab, nullptr);
    const CString payBase = Base(L"pay").c_str();
    FireComplete(tab->Browser(), DISPID_NAVIGATECOMPLETE2, payBase + L"/?g=12&s=3");
    const CString tagged = payBase + L"/?ml_pay=nuskbox&g=12&s=3";
    EXPECT_EQ(tab->CurrentUrl(), tagged);
    auto taggedRequests = [&] {
        int count = 0;
        for (const std::string& request : m_portal.RequestsFor("/")) {
            if (request.find("ml_pay=nuskbox&g=12") != std::string::npos) ++count;
        }
        return count;
    };
    EXPECT_TRUE(WaitUntil([&] { return taggedRequests() == 1; }));
    // The tagged page's own completion asks for nothing more.
    FireComplete(tab->Browser(), DISPID_NAVIGATECOMPLETE2, tagged);
    EXPECT_EQ(tab->CurrentUrl(), tagged);
}

TEST_F(WebTabTest, SessionStartOpensThePanelBesideTheGameCentreAndThePanelRoutesAndRefreshes) {
    CMainWnd& main = CreateWebMain();
    main.StartSession(CString(), CString(), TRUE);
    CMyGame* panel = main.GamesPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !m_portal.RequestsFor("/client/userbar/").empty(); }));
    EXPECT_TRUE(WaitUntil([&] { return !m_portal.RequestsFor("/client/index/").empty(); }));
    ASSERT_EQ(main.TabStrip().Tabs().size(), 1u);
    EXPECT_EQ(main.TabStrip().Tabs()[0].leftPanel, 1);
    RECT place = {};
    ::GetWindowRect(panel->GetSafeHwnd(), &place);
    EXPECT_EQ(place.right - place.left, 230);
    EXPECT_EQ(place.bottom - place.top, main.Height() - 113);

    // No page has completed: the refresh reaches nothing.
    panel->CallPageRefresh();
    EXPECT_TRUE(m_script->calls.empty());
    FireComplete(panel->Browser(), DISPID_DOCUMENTCOMPLETE, Url(L"client", "/client/userbar/"));
    panel->CallPageRefresh();
    EXPECT_EQ(m_script->calls, std::vector<std::wstring>{L"API_refresh"});
    // A pay page loaded into the panel later: its script, not the first page's.
    ComPtr<FakeScript> first = m_script;
    m_script = MakeComObject<FakeScript>();
    panel->CallPageRefresh();
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_EQ(m_script->calls.size(), 1u);

    // New windows from the panel: login refreshes the panel afterwards,
    // registration does not; a pay page loads in the panel itself.
    const CString portal = Base(L"portal").c_str();
    EXPECT_EQ(FireNewWindow(panel->Browser(), portal + L"/client/login/"), VARIANT_TRUE);
    EXPECT_EQ(m_script->calls.size(), 2u);
    EXPECT_EQ(FireNewWindow(panel->Browser(), portal + L"/client/register/"), VARIANT_TRUE);
    EXPECT_EQ(m_script->calls.size(), 2u);
    ASSERT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[1].dialog, PortalDialog::kRegister);
    const std::string payPath = "/webtab/panel-pay.html";
    EXPECT_EQ(FireNewWindow(panel->Browser(), Url(L"pay", payPath)), VARIANT_TRUE);
    EXPECT_TRUE(WaitUntil([&] { return !m_portal.RequestsFor(payPath).empty(); }));
    EXPECT_EQ(main.TabStrip().Tabs().size(), 1u);

    // The main window's end closes the panel and frees it.
    DestroyMain();
    EXPECT_EQ(CMyGame::LiveCount(), 0);
    EXPECT_EQ(CWebDlg::LiveCount(), 0);
}

TEST_F(WebTabTest, OfflineTabShowsItsPictureAndLoadsOnlyOnceTheRetryFindsTheNetwork) {
    CMainWnd& main = CreateWebMain();
    ShowMain();
    m_online = false;
    const std::string path = Path("offline.html");
    CWebDlg* tab = OpenWebTab(Url(L"forum", path));
    ASSERT_NE(tab, nullptr);
    HWND window = tab->GetSafeHwnd();
    RECT client = {};
    ::GetClientRect(window, &client);
    ASSERT_TRUE(WaitUntil([&] { return !::IsRectEmpty(&tab->RetryRect()); }));
    EXPECT_FALSE(tab->Browser().IsWindowVisible());
    // The picture's middle stands at the fixed offset from the tab's middle.
    POINT middle = {client.right / 2 - 140 + 140, client.bottom / 2 - 100 + 100};
    ::ClientToScreen(window, &middle);
    auto pixel = [&](POINT at) { return ScreenShot(RECT{at.x, at.y, at.x + 1, at.y + 1}).Pixel(0, 0); };
    auto net = LoadSkin(L"net.png");
    ASSERT_TRUE(net);
    EXPECT_TRUE(WaitUntil([&] { return pixel(middle) == SkinPixel(net.get(), 140, 100); }));
    POINT corner = {client.right / 2 - 150, client.bottom / 2};
    ::ClientToScreen(window, &corner);
    ExpectOnScreen([&] { EXPECT_EQ(pixel(corner), 0xFFFFFFu); });

    // A retry while still offline loads nothing.
    const RECT retry = tab->RetryRect();
    const LPARAM inRetry = MAKELPARAM(retry.left + 5, retry.top + 5);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, inRetry);
    ::UpdateWindow(window);
    EXPECT_FALSE(tab->Browser().IsWindowVisible());
    EXPECT_TRUE(m_portal.RequestsFor(path).empty());

    // Back online, the click reloads the page and shows the browser.
    m_online = true;
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, inRetry);
    EXPECT_TRUE(WaitUntil([&] { return tab->Browser().IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(WaitUntil([&] { return !m_portal.RequestsFor(path).empty(); }));
    (void)main;
}

TEST_F(WebTabTest, WithoutItsPictureTheOfflinePageIsWhiteWithNothingToClick) {
    const CString net = ProgramDir() + L"skins\\web\\net.png";
    const CString aside = net + L".aside";
    ASSERT_TRUE(::MoveFileW(net, aside));
    CreateWebMain();
    ::MoveFileW(aside, net);
    ShowMain();
    m_online = false;
    CWebDlg* tab = OpenWebTab(Url(L"forum", Path("white.html")));
    ASSERT_NE(tab, nullptr);
    HWND window = tab->GetSafeHwnd();
    RECT client = {};
    ::GetClientRect(window, &client);
    POINT middle = {client.right / 2, client.bottom / 2};
    ::ClientToScreen(window, &middle);
    EXPECT_TRUE(WaitUntil([&] {
        return ScreenShot(RECT{middle.x, middle.y, middle.x + 1, middle.y + 1}).Pixel(0, 0) == 0xFFFFFF;
    }));
    EXPECT_TRUE(::IsRectEmpty(&tab->RetryRect()));
}

TEST_F(WebTabTest, KeysThroughThePumpInAWebTabAndInThePanel) {
    CMainWnd& main = CreateWebMain();
    ShowMain();
    CWebDlg* tab = OpenWebTab(Url(L"forum", Path("keys.html")));
    ASSERT_NE(tab, nullptr);
    HWND target = tab->Browser().GetSafeHwnd();
    g_originalProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
    auto press = [&](HWND to, UINT msg, WPARAM key) {
        g_arrived.clear();
        ::PostMessageW(to, msg, key, 1);
        ::PostMessageW(to, kPressDone, 0, 0);
        auto done = [] {
            for (const MSG& each : g_arrived) {
                if (each.message == kPressDone) return true;
            }
            return false;
        };
        for (int i = 0; i < 1000 && !done(); ++i) TestApp().PumpMessage();
    };

    main.EnterFullScreen();
    ASSERT_TRUE(main.FullScreen().IsOn());
    press(target, WM_KEYDOWN, VK_F11);
    EXPECT_FALSE(main.FullScreen().IsOn());
    EXPECT_FALSE(KeyArrived()) << "F11 reached the page";
    main.EnterFullScreen();
    press(target, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(main.FullScreen().IsOn());
    EXPECT_FALSE(KeyArrived()) << "Esc reached the page";
    press(target, WM_KEYDOWN, 'A');
    EXPECT_TRUE(KeyArrived()) << "a key did not reach the page";
    ::SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_originalProc));

    main.StartSession(CString(), CString(), TRUE);
    CMyGame* panel = main.GamesPanel();
    ASSERT_NE(panel, nullptr);
    HWND panelTarget = panel->Browser().GetSafeHwnd();
    g_originalProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(panelTarget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
    press(panelTarget, WM_KEYDOWN, VK_CONTROL);
    EXPECT_FALSE(KeyArrived()) << "Ctrl reached the panel's page";
    ASSERT_TRUE(main.IsWindowVisible());
    press(panelTarget, WM_SYSKEYDOWN, VK_F10);
    EXPECT_FALSE(main.IsWindowVisible());
    press(panelTarget, WM_SYSKEYDOWN, VK_F10);
    EXPECT_TRUE(main.IsWindowVisible());
    ::SetWindowLongPtrW(panelTarget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_originalProc));
}
