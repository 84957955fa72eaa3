// The container with the real WebBrowser control under Wine, on the tests'
// display and against the loopback portal: made, activated in place, hooked,
// sized with its window, navigating through its IDispatch, and taken down.
// Wine has no HTML engine here: a navigation is fetched, then fails with
// NavigateError, and no document ever completes.

#include <gtest/gtest.h>

#include <exdispid.h>

#include <algorithm>
#include <functional>
#include <string>

#include "framework/ComPtr.h"
#include "portal/browser/WebBrowser.h"
#include "tests/portal/browser/FakeSites.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/Utf8.h"

using harness::WaitUntil;

namespace {

bool Contains(const std::vector<std::wstring>& calls, const std::wstring& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class WebBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = ::CreateWindowExW(0, L"STATIC", L"browser host test", WS_POPUP | WS_VISIBLE, 20, 20, 640,
                                     480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override {
        m_browser.reset();
        if (m_parent) ::DestroyWindow(m_parent);
    }

    bool CreateBrowser(const WebBrowserOptions& options = {}) {
        m_browser = std::make_unique<CWebBrowser>();
        RECT rect = {10, 10, 410, 310};
        return m_browser->Create(m_parent, rect, 1234, &m_owner, options);
    }

    // The window the control shows itself in, once in place.
    HWND ControlWindow() const {
        ComPtr<IOleInPlaceObject> inPlace;
        IUnknown* control = m_browser->GetControlUnknown();
        if (!control || FAILED(control->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid())))
            return nullptr;
        HWND window = nullptr;
        return SUCCEEDED(inPlace->GetWindow(&window)) ? window : nullptr;
    }

    HWND m_parent = nullptr;
    RecordingOwner m_owner;
    std::unique_ptr<CWebBrowser> m_browser;
};

}  // namespace

TEST_F(WebBrowserTest, CreatesActivatesAndHooksTheControl) {
    ASSERT_TRUE(CreateBrowser());
    ASSERT_TRUE(m_browser->HasControl());
    EXPECT_EQ(::GetParent(m_browser->m_hWnd), m_parent);
    EXPECT_EQ(::GetDlgCtrlID(m_browser->m_hWnd), 1234);

    // In place: the control's window lives inside ours.
    HWND controlWindow = ControlWindow();
    ASSERT_NE(controlWindow, nullptr);
    EXPECT_TRUE(::IsChild(m_browser->m_hWnd, controlWindow));

    // Hooked: the control's client site is the host site, which wraps the
    // container's own site (one that offers no host handler).
    ComPtr<IOleObject> object;
    ASSERT_EQ(m_browser->GetControlUnknown()->QueryInterface(IID_IOleObject, object.PutVoid()), S_OK);
    ComPtr<IOleClientSite> clientSite;
    ASSERT_EQ(object->GetClientSite(clientSite.Put()), S_OK);
    ASSERT_NE(m_browser->HostSite(), nullptr);
    EXPECT_EQ(clientSite.Get(), static_cast<IOleClientSite*>(m_browser->HostSite()));
    EXPECT_EQ(m_browser->HostSite()->DefaultSite(), static_cast<IOleClientSite*>(m_browser->DefaultSite()));
    EXPECT_EQ(m_browser->HostSite()->DefaultHostHandler(), nullptr);
    EXPECT_EQ(m_browser->HostSite()->External(), nullptr);

    // Hooking again keeps the container's site as the default, never the host site itself.
    EXPECT_TRUE(HookClientSite(m_browser->GetControlUnknown(), m_browser->HostSite()));
    EXPECT_EQ(m_browser->HostSite()->DefaultSite(), static_cast<IOleClientSite*>(m_browser->DefaultSite()));
    EXPECT_FALSE(HookClientSite(m_browser->GetControlUnknown(), nullptr));
    EXPECT_FALSE(HookClientSite(nullptr, m_browser->HostSite()));
}

TEST_F(WebBrowserTest, ScriptBridgeAndScrollBarsAreTheOwnersChoice) {
    ASSERT_TRUE(CreateBrowser({/*noScrollBars*/ true, /*scriptBridge*/ true}));
    CWebCtrlInterFace* site = m_browser->HostSite();
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->NoScrollBars());
    ASSERT_NE(site->External(), nullptr);
    EXPECT_EQ(site->External()->Owner(), static_cast<IJSDispatch*>(&m_owner));

    ComPtr<CJSDispatch> external = ComPtr<CJSDispatch>::CopyFrom(site->External());
    m_browser->DestroyWindow();
    // Script that kept `window.external` reaches no owner now.
    EXPECT_EQ(external->Owner(), nullptr);
}

TEST_F(WebBrowserTest, ControlFollowsTheWindowsSize) {
    ASSERT_TRUE(CreateBrowser());
    HWND controlWindow = ControlWindow();
    ASSERT_NE(controlWindow, nullptr);
    for (SIZE size : {SIZE{400, 300}, SIZE{523, 217}, SIZE{120, 90}}) {
        m_browser->MoveWindow(0, 0, size.cx, size.cy);
        RECT area = {};
        ::GetWindowRect(controlWindow, &area);
        EXPECT_EQ(area.right - area.left, size.cx);
        EXPECT_EQ(area.bottom - area.top, size.cy);
    }
}

TEST_F(WebBrowserTest, NavigatesToTheLoopbackAndTheOwnerHearsBeforeNavigate) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const std::string path = "/browser-tests/" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(::GetTickCount64()) + "/page.html";
    LoopbackRoute route;
    route.path = path;
    route.body = "<html><head><title>page</title></head><body>page</body></html>";
    route.headers = {{"Content-Type", "text/html"}};
    std::wstring routeName = Widen(path.substr(1));
    std::replace(routeName.begin(), routeName.end(), L'/', L'_');
    std::replace(routeName.begin(), routeName.end(), L'.', L'_');
    portal.SetRoute(routeName, route);
    const std::wstring url = portal.Base(L"portal") + Widen(path);

    ASSERT_TRUE(CreateBrowser());
    EXPECT_EQ(m_browser->SetSilent(true), S_OK);
    ComPtr<IWebBrowser2> browser = m_browser->GetWebBrowser2();
    ASSERT_TRUE(browser);
    VARIANT_BOOL silent = VARIANT_FALSE;
    EXPECT_EQ(browser->get_Silent(&silent), S_OK);
    EXPECT_EQ(silent, VARIANT_TRUE);

    ASSERT_EQ(m_browser->Navigate(url.c_str()), S_OK);
    const std::wstring beforeNavigate = L"BeforeNavigate2(" + url + L")";
    EXPECT_TRUE(WaitUntil([&] { return Contains(m_owner.calls, beforeNavigate); }))
        << "calls: " << m_owner.calls.size();
    EXPECT_TRUE(m_browser->IsTopFrame(m_owner.lastFrame));
    EXPECT_TRUE(WaitUntil([&] { return !portal.RequestsFor(path).empty(); })) << "no GET logged for " << path;
    // Where Wine stops: no HTML engine to show the page.
    EXPECT_TRUE(WaitUntil([&] { return Contains(m_owner.calls, L"NavigateError(" + url + L")"); }));
    EXPECT_FALSE(Contains(m_owner.calls, L"DocumentComplete(" + url + L")"));

    EXPECT_EQ(m_browser->Stop(), S_OK);
    MSG key = {m_browser->m_hWnd, WM_KEYDOWN, VK_TAB, 0};
    ForwardKeyToBrowser(*m_browser, &key);  // the control takes it or not; nothing breaks
    ForwardKeyToBrowser(nullptr, &key);
}

TEST_F(WebBrowserTest, AnOwnerThatCancelsKeepsThePageFromLoading) {
    LoopbackPortal portal;
    ASSERT_TRUE(portal.IsReady()) << portal.Problem();
    const std::string folder = "/browser-tests/" + std::to_string(::GetCurrentProcessId()) + "-" +
                               std::to_string(::GetTickCount64());
    const std::wstring cancelledUrl = portal.Base(L"portal") + Widen(folder + "/cancelled.html");
    const std::wstring laterUrl = portal.Base(L"portal") + Widen(folder + "/later.html");
    ASSERT_TRUE(CreateBrowser());

    m_owner.cancelNavigation = true;
    ASSERT_EQ(m_browser->Navigate(cancelledUrl.c_str()), S_OK);
    EXPECT_TRUE(
        WaitUntil([&] { return Contains(m_owner.calls, L"BeforeNavigate2(" + cancelledUrl + L")"); }));
    // A navigation let through afterwards is fetched; by the time the server
    // has logged it, a fetch of the cancelled one would have been logged too.
    m_owner.cancelNavigation = false;
    ASSERT_EQ(m_browser->Navigate(laterUrl.c_str()), S_OK);
    EXPECT_TRUE(WaitUntil([&] { return !portal.RequestsFor(folder + "/later.html").empty(); }));
    EXPECT_TRUE(WaitUntil([&] { return Contains(m_owner.calls, L"NavigateError(" + laterUrl + L")"); }));
    EXPECT_TRUE(portal.RequestsFor(folder + "/cancelled.html").empty());
    EXPECT_FALSE(Contains(m_owner.calls, L"NavigateError(" + cancelledUrl + L")"));
}

TEST_F(WebBrowserTest, TearingDownReleasesTheSiteAndSilencesTheOwner) {
    ASSERT_TRUE(CreateBrowser());
    ComPtr<CWebCtrlInterFace> site = ComPtr<CWebCtrlInterFace>::CopyFrom(m_browser->HostSite());
    HWND window = m_browser->m_hWnd;
    ASSERT_EQ(m_browser->Navigate(L"http://127.0.0.1:1/never"), S_OK);
    m_browser->DestroyWindow();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(m_browser->HasControl());
    EXPECT_EQ(m_browser->HostSite(), nullptr);
    // Only our reference is left: the control let go of its site, and the
    // site of the container's.
    EXPECT_EQ(site->AddRef(), 2u);
    site->Release();
    EXPECT_EQ(site->DefaultSite(), nullptr);

    const size_t heard = m_owner.calls.size();
    MSG msg;
    for (int i = 0; i < 50 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
    EXPECT_EQ(m_owner.calls.size(), heard);
    // Destroying the object after its window, and the operations without a control, are safe.
    EXPECT_EQ(m_browser->Navigate(L"http://127.0.0.1/"), E_POINTER);
    m_browser.reset();
}

TEST_F(WebBrowserTest, DestroyingTheParentTakesTheControlDownToo) {
    ASSERT_TRUE(CreateBrowser());
    ComPtr<CWebCtrlInterFace> site = ComPtr<CWebCtrlInterFace>::CopyFrom(m_browser->HostSite());
    ::DestroyWindow(m_parent);
    m_parent = nullptr;
    EXPECT_FALSE(m_browser->HasControl());
    EXPECT_EQ(site->AddRef(), 2u);
    site->Release();
}

TEST_F(WebBrowserTest, AFailedCreationLeavesNoWindowAndNoControl) {
    CWebBrowser browser;
    RECT rect = {0, 0, 100, 100};
    HWND gone =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    EXPECT_FALSE(browser.Create(gone, rect, 1, &m_owner));
    EXPECT_FALSE(browser.HasControl());
    EXPECT_EQ(browser.GetSafeHwnd(), nullptr);
    EXPECT_EQ(browser.HostSite(), nullptr);
    EXPECT_EQ(browser.Navigate(L"http://127.0.0.1/"), E_POINTER);
    EXPECT_EQ(browser.SetSilent(true), E_POINTER);
}
