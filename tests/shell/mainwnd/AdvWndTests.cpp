// The advertisement in the screen corner on the real main window, against
// a private ads host of the loopback portal: an IDT_ADS tick fetches the
// list and makes one hidden topmost tool window in the corner, which loads
// its page and close picture; the browser's events (called through the
// sink with real DISPPARAMS, since Wine's browser never completes a page)
// show it, end it unshown after a failed load, and route its links; its
// close button shows its picture's frames under the real mouse and ends it
// with a real click. Lists from outside that are no advertisement show
// nothing, and one advertisement shows once per installation.

#include <exdispid.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "shell/AdvWnd.h"
#include "shell/MainTimers.h"
#include "shell/PlayerLaunch.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/ComCall.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

using namespace harness;

namespace {

const char kListPath[] = "/box/ads/boxAccess.aspx";
constexpr COLORREF kNormalFrame = 0xE02020;  // the picture's left half
constexpr COLORREF kHoverFrame = 0x2040E0;   // its right half

// A 40 x 20 close picture: two 20 x 20 frames side by side.
std::string CloseImagePng() {
    TestFolder folder(L"advimg");
    Gdiplus::Bitmap bitmap(40, 20, PixelFormat32bppARGB);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const COLORREF rgb = x < 20 ? kNormalFrame : kHoverFrame;
            bitmap.SetPixel(x, y, Gdiplus::Color(0xFF000000 | rgb));
        }
    }
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    CLSID png = {};
    for (UINT i = 0; i < count; ++i) {
        if (lstrcmpW(encoders[i].MimeType, L"image/png") == 0) png = encoders[i].Clsid;
    }
    const CString path = folder / L"close.png";
    bitmap.Save(path, &png, nullptr);
    return ReadFileBytes(path);
}

class AdvWndTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
        // An ads host of this test's own: the list's fixed path is only ours.
        m_ads = m_portal.OpenPrivateHost(L"ads");
        ASSERT_NE(m_ads.port, 0);
        for (const auto& host : m_portal.Hosts()) {
            ::WritePrivateProfileStringW(L"hosts", host.first.c_str(), host.second.c_str(), ConfigIni());
        }
        ::WritePrivateProfileStringW(L"hosts", L"ads", m_ads.base.c_str(), ConfigIni());
        WriteSetting(L"Number", nullptr);
        Route(Path("close.png"), CloseImagePng());
    }
    void TearDown() override {
        DestroyMain();
        ::WritePrivateProfileStringW(L"hosts", nullptr, nullptr, ConfigIni());
        if (m_fakePlayer) ::DeleteFileW(ProgramDir() + L"Velstage.exe");
        MainWndTest::TearDown();
    }

    // Paths of this run only: the server's request log outlives the test process.
    std::string Path(const std::string& name) const {
        static const std::string run = std::to_string(::GetTickCount64());
        return "/adv/" + run + "/" + name;
    }
    CString Url(const std::string& path) const {
        return CString((m_ads.base + std::wstring(path.begin(), path.end())).c_str());
    }
    void Route(const std::string& path, const std::string& body, int status = 200, double delay = 0) {
        LoopbackRoute route;
        route.role = L"ads";
        route.port = m_ads.port;
        route.path = path;
        route.body = body;
        route.status = status;
        route.delaySeconds = delay;
        // Named after the private port: route files are shared by every test.
        std::wstring name = L"adv_" + std::to_wstring(m_ads.port) + L"_";
        for (char c : path)
            name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<wchar_t>(c) : L'_';
        m_portal.SetRoute(name, route);
    }
    void ServeList(const std::string& body, int status = 200) { Route(kListPath, body, status); }
    // A list of a page with the test's close picture.
    std::string List(const std::string& page, const std::string& pos = "400,300") const {
        const std::string image = Narrow(Url(Path("close.png")).GetString());
        return "[url]\r\nurl=" + page + "\r\nimg=" + image + "\r\npos=" + pos + "\r\n";
    }
    std::string PageUrl(const std::string& name, const std::string& query = "?id=7&g=2") const {
        return Narrow(Url(Path(name)).GetString()) + query;
    }
    size_t Requests(const std::string& path) const { return m_portal.RequestsFor(path, m_ads.port).size(); }

    CMainWnd& CreateAdMain() {
        ClientSeams seams = RecordingSeams();
        seams.isNetworkAlive = [this] { return m_online; };
        seams.startPlayer = [this](const CString& commandLine, const CString&) -> HANDLE {
            m_commandLines.push_back(commandLine);
            return nullptr;
        };
        CMainWnd& main = CreateMain(seams);
        return main;
    }
    void SetOnline(bool online) {
        m_online = online;
        m_main->State().CheckNetwork();
    }
    void Tick() const { ::SendMessageW(Main(), WM_TIMER, IDT_ADS, 0); }
    bool Armed(UINT_PTR id) const { return ::KillTimer(Main(), id) != FALSE; }
    // The advertisement has ended: its window closed by the main window's timer.
    bool WaitForClose() const {
        return WaitUntil([&] { return m_main->AdvertWindow() == nullptr; });
    }
    void PlacePlayerProgram() {
        m_fakePlayer = true;
        ASSERT_TRUE(WriteBytes(ProgramDir() + L"Velstage.exe", "MZ"));
    }

    static HRESULT Fire(CAdvWnd& advert, DISPID id, ComArgs& args) {
        return InvokeDispId(advert.Browser().EventSink(), id, args).hr;
    }
    // A text VARIANT for an event's by-reference argument.
    struct TextVariant {
        explicit TextVariant(const wchar_t* text) {
            ::VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = ::SysAllocString(text);
        }
        ~TextVariant() { ::VariantClear(&value); }
        VARIANT value;
    };
    // DocumentComplete of the advertisement's own page.
    static void FireDocumentComplete(CAdvWnd& advert) {
        ComPtr<IWebBrowser2> top = advert.Browser().GetWebBrowser2();
        TextVariant url(advert.PageUrl());
        ComArgs args;
        args.Dispatch(top.Get()).VariantRef(&url.value);
        EXPECT_EQ(Fire(advert, DISPID_DOCUMENTCOMPLETE, args), S_OK);
    }
    // The page failed to load (404).
    static void FireNavigateError(CAdvWnd& advert) {
        ComPtr<IWebBrowser2> top = advert.Browser().GetWebBrowser2();
        TextVariant url(advert.PageUrl());
        TextVariant frameName(L"");
        VARIANT status;
        ::VariantInit(&status);
        status.vt = VT_I4;
        status.lVal = 404;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ComArgs args;
        args.Dispatch(top.Get())
            .VariantRef(&url.value)
            .VariantRef(&frameName.value)
            .VariantRef(&status)
            .BoolRef(&cancel);
        EXPECT_EQ(Fire(advert, DISPID_NAVIGATEERROR, args), S_OK);
    }
    // NewWindow3 as the control raises it; the Cancel it left.
    static VARIANT_BOOL FireNewWindow(CAdvWnd& advert, const CString& url) {
        IDispatch* newWindow = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ComArgs args;
        args.DispatchRef(&newWindow).BoolRef(&cancel).Int(0).Text(advert.PageUrl()).Text(url);
        EXPECT_EQ(Fire(advert, DISPID_NEWWINDOW3, args), S_OK);
        return cancel;
    }

    // The close button's rectangle on screen.
    static RECT ButtonScreenRect(CAdvWnd& advert) {
        RECT rect = {};
        ::GetWindowRect(advert.CloseButton().GetSafeHwnd(), &rect);
        return rect;
    }
    static std::string CentreText(const RECT& r) {
        return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    }
    static bool ButtonShows(CAdvWnd& advert, COLORREF colour) {
        const RECT r = ButtonScreenRect(advert);
        const ScreenShot shot(r);
        return ColourDistance(shot.Pixel(3, 3), colour) <= 8 &&
               ColourDistance(shot.Pixel(r.right - r.left - 4, r.bottom - r.top - 4), colour) <= 8;
    }

    LoopbackPortal m_portal;
    LoopbackHost m_ads;
    bool m_online = true;
    bool m_fakePlayer = false;
    std::vector<CString> m_commandLines;
};

}  // namespace

TEST_F(AdvWndTest, ATickOnlineMakesOneHiddenCornerWindowThatItsPageShowsAndAClickEnds) {
    // The page's reply is slow, so that Wine's own failure of it comes late.
    const std::string page = PageUrl("page.html");
    Route(Path("page.html"), "<html><body>advert</body></html>", 200, 8);
    ServeList(List(page));
    CMainWnd& main = CreateAdMain();
    ShowMain();
    ParkPointer();

    Tick();
    CAdvWnd* advert = main.AdvertWindow();
    ASSERT_NE(advert, nullptr);
    HWND window = advert->GetSafeHwnd();
    const WindowState state = GetWindowState(window);
    EXPECT_FALSE(state.visible);
    EXPECT_TRUE(state.exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(state.exStyle & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(state.style & WS_CHILD);
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(state.rect.left, screenW - 400 - 1);
    EXPECT_EQ(state.rect.top, screenH - 300 - 38);
    EXPECT_EQ(state.rect.right - state.rect.left, 400);
    EXPECT_EQ(state.rect.bottom - state.rect.top, 300);
    EXPECT_FALSE(Armed(IDT_ADS)) << "the fetch stops while an advertisement is open";
    EXPECT_EQ(ReadSetting(L"Number"), L"7&g=2");
    // The list, the close picture and the page were asked for.
    EXPECT_EQ(Requests(kListPath), 1u);
    EXPECT_EQ(Requests(Path("close.png")), 1u);
    EXPECT_TRUE(WaitUntil([&] { return Requests(Path("page.html")) == 1; }));
    EXPECT_TRUE(advert->HasOwnCloseImage());
    const RECT close = advert->CloseRect();
    EXPECT_EQ(close.left, 400 - 23);
    EXPECT_EQ(close.top, 1);
    EXPECT_EQ(close.right, 400 - 3);
    EXPECT_EQ(close.bottom, 21);
    EXPECT_FALSE(::IsWindowVisible(window));

    // The page completes: the window shows, and stays shown at the next one.
    FireDocumentComplete(*advert);
    EXPECT_TRUE(::IsWindowVisible(window));
    FireDocumentComplete(*advert);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(main.AdvertWindow(), advert);
    EXPECT_FALSE(advert->IsEnded());

    // The close button: the left frame, the right one under the real mouse.
    ASSERT_TRUE(WaitUntil([&] { return ButtonShows(*advert, kNormalFrame); }));
    Xdotool("mousemove " + CentreText(ButtonScreenRect(*advert)));
    ASSERT_TRUE(WaitUntil([&] { return advert->CloseButton().IsHovered(); }));
    EXPECT_TRUE(WaitUntil([&] { return ButtonShows(*advert, kHoverFrame); }));
    SaveScreen(L"advert_hover.png");
    ParkPointer();
    ASSERT_TRUE(WaitUntil([&] { return !advert->CloseButton().IsHovered(); }));
    EXPECT_TRUE(WaitUntil([&] { return ButtonShows(*advert, kNormalFrame); }));

    // A real click on it ends the advertisement: window gone, timer back at
    // its long period.
    Xdotool("mousemove " + CentreText(ButtonScreenRect(*advert)) + " click 1");
    ASSERT_TRUE(WaitForClose());
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(TicksDuring(Main(), IDT_ADS, 100, 5), 0) << "ticks while a 100 ms timer ticks five times";
    EXPECT_TRUE(Armed(IDT_ADS));
    ParkPointer();
}

TEST_F(AdvWndTest, AFailedPageEndsTheAdvertisementUnshown) {
    // Served at once: Wine's browser fails it by itself.
    Route(Path("fail.html"), "<html><body>advert</body></html>");
    ServeList(List(PageUrl("fail.html", "?id=fail1")));
    CMainWnd& main = CreateAdMain();
    Tick();
    CAdvWnd* advert = main.AdvertWindow();
    ASSERT_NE(advert, nullptr);
    HWND window = advert->GetSafeHwnd();
    ASSERT_TRUE(WaitForClose()) << "Wine's NavigateError did not end the advertisement";
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(Armed(IDT_ADS));
    EXPECT_EQ(ReadSetting(L"Number"), L"fail1");

    // A NavigateError given through the sink, then the error page's
    // DocumentComplete: never shown, ended.
    Route(Path("slow.html"), "<html></html>", 200, 8);
    ServeList(List(PageUrl("slow.html", "?id=fail2")));
    Tick();
    advert = main.AdvertWindow();
    ASSERT_NE(advert, nullptr);
    window = advert->GetSafeHwnd();
    FireNavigateError(*advert);
    EXPECT_TRUE(advert->IsEnded());
    FireDocumentComplete(*advert);
    EXPECT_FALSE(::IsWindowVisible(window));
    ASSERT_TRUE(WaitForClose());
    EXPECT_FALSE(::IsWindow(window));
}

TEST_F(AdvWndTest, OfflineAtCreationNothingLoadsAndAClickStillEndsIt) {
    Route(Path("offline.html"), "<html></html>");
    CMainWnd& main = CreateAdMain();
    SetOnline(false);
    main.OpenAdvertWindow(Url(Path("offline.html")), Url(Path("close.png")), L"300,200");
    CAdvWnd* advert = main.AdvertWindow();
    ASSERT_NE(advert, nullptr);
    EXPECT_FALSE(::IsWindowVisible(advert->GetSafeHwnd()));
    // Nothing asks for the page (the close picture is fetched only online too).
    EXPECT_FALSE(WaitUntil([&] { return Requests(Path("offline.html")) > 0; }, 1500));
    EXPECT_FALSE(advert->HasOwnCloseImage());
    // The skin's close button stands in.
    EXPECT_TRUE(advert->HasCloseImage());
    auto skin = LoadSkin(kAdCloseSkinPicture);
    ASSERT_NE(skin, nullptr);
    const RECT close = advert->CloseRect();
    EXPECT_EQ(close.right - close.left, static_cast<int>(skin->GetWidth()) / 2);
    EXPECT_EQ(close.bottom - close.top, static_cast<int>(skin->GetHeight()));
    EXPECT_EQ(close.right, 300 - 3);

    // Shown (as a completed page would), clicked while offline: it ends,
    // and the timer does not keep firing at 100 ms.
    FireDocumentComplete(*advert);
    ParkPointer();
    Xdotool("mousemove " + CentreText(ButtonScreenRect(*advert)) + " click 1");
    ASSERT_TRUE(WaitForClose());
    EXPECT_EQ(TicksDuring(Main(), IDT_ADS, 100, 5), 0) << "ticks while a 100 ms timer ticks five times";
    EXPECT_TRUE(Armed(IDT_ADS));
    ParkPointer();
}

TEST_F(AdvWndTest, TheSameAdvertisementShowsOncePerInstallation) {
    Route(Path("once.html"), "<html></html>", 200, 8);
    ServeList(List(PageUrl("once.html", "?id=once")));
    CMainWnd& main = CreateAdMain();
    Tick();
    ASSERT_NE(main.AdvertWindow(), nullptr);
    Tick();  // the close signal
    EXPECT_EQ(main.AdvertWindow(), nullptr);
    EXPECT_TRUE(Armed(IDT_ADS));
    // The next fetch finds the same identity: nothing, and the fetch stops.
    main.ArmTimer(IDT_ADS, kAdsMs);
    Tick();
    EXPECT_EQ(main.AdvertWindow(), nullptr);
    EXPECT_FALSE(Armed(IDT_ADS));
    EXPECT_EQ(Requests(kListPath), 2u);

    // Also in the next run of the client.
    DestroyMain();
    CMainWnd& next = CreateAdMain();
    Tick();
    EXPECT_EQ(next.AdvertWindow(), nullptr);
    EXPECT_EQ(Requests(kListPath), 3u);
    EXPECT_EQ(ReadSetting(L"Number"), L"once");
}

TEST_F(AdvWndTest, ListsThatAreNoAdvertisementShowNothing) {
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const std::string page = PageUrl("never.html", "?id=never");
    const Case cases[] = {
        {"404", List(page), 404},
        {"garbage", std::string("\x00\xff\xfe\x01[url\x00url=\xc3", 12), 200},
        {"an HTML page", "<html><body><p>url=" + page + "</p></body></html>", 200},
        {"no section url", "[ads]\r\nurl=" + page + "\r\n", 200},
        {"empty url", "[url]\r\nurl=\r\nimg=\r\npos=400,300\r\n", 200},
        {"javascript: page", "[url]\r\nurl=javascript:alert(1)//?id=js\r\n", 200},
        {"file: page", "[url]\r\nurl=file:///C:/windows/win.ini?id=file\r\n", 200},
        {"share page", "[url]\r\nurl=\\\\host\\share\\ad.html?id=share\r\n", 200},
    };
    CMainWnd& main = CreateAdMain();
    size_t fetched = 0;
    for (const Case& c : cases) {
        WriteSetting(L"Number", L"before");
        ServeList(c.body, c.status);
        main.ArmTimer(IDT_ADS, kAdsMs);
        Tick();
        EXPECT_EQ(Requests(kListPath), ++fetched) << c.what;
        EXPECT_EQ(main.AdvertWindow(), nullptr) << c.what;
        EXPECT_EQ(ReadSetting(L"Number"), L"before") << c.what;
        // Tried again at the next long period.
        EXPECT_TRUE(Armed(IDT_ADS)) << c.what;
    }
    EXPECT_EQ(Requests(Path("never.html")), 0u);
    EXPECT_TRUE(main.IsWindow());
}

TEST_F(AdvWndTest, LinksOpenAGameOrTheWebAndEveryClickEndsTheAdvertisement) {
    PlacePlayerProgram();
    CMainWnd& main = CreateAdMain();
    struct Case {
        const wchar_t* url;
        bool toShell;
        const wchar_t* gameId;  // the game the link opens, or null
        const wchar_t* serverId;
    };
    const Case cases[] = {
        {L"http://ads.example.test/go/123,45", false, L"123", L"45"},
        {L"http://ads.example.test/go/,45", true, nullptr, nullptr},
        {L"https://ads.example.test/landing", true, nullptr, nullptr},
        {L"http://h/", true, nullptr, nullptr},
        {L"file:///C:/x.exe", false, nullptr, nullptr},
        {L"\\\\host\\s\\a.exe", false, nullptr, nullptr},
        {L"C:\\a.exe", false, nullptr, nullptr},
        {L"mailto:a@b", false, nullptr, nullptr},
    };
    SetOnline(false);  // the pages themselves are not needed here
    for (const Case& c : cases) {
        g_shellOpens.clear();
        m_commandLines.clear();
        main.OpenAdvertWindow(Url(Path("links.html")), CString(), CString());
        CAdvWnd* advert = main.AdvertWindow();
        ASSERT_NE(advert, nullptr);
        FireDocumentComplete(*advert);
        EXPECT_EQ(FireNewWindow(*advert, c.url), VARIANT_TRUE) << Narrow(c.url);
        if (c.toShell) {
            ASSERT_EQ(g_shellOpens.size(), 1u) << Narrow(c.url);
            EXPECT_EQ(g_shellOpens[0].file, c.url);
            EXPECT_EQ(g_shellOpens[0].show, SW_SHOWNORMAL);
        } else {
            EXPECT_TRUE(g_shellOpens.empty()) << Narrow(c.url);
        }
        if (c.gameId) {
            // OpenGameWindow with the link's ids: the game's window page in a player.
            const CString page = GameWindowUrl(m_portal.Base(L"portal").c_str(), c.gameId, c.serverId);
            ASSERT_EQ(m_commandLines.size(), 1u) << Narrow(c.url);
            EXPECT_EQ(m_commandLines[0],
                      ComposePlayerCommandLine(ProgramDir() + L"Velstage.exe", Main(), page, false));
            EXPECT_TRUE(main.IsWindowVisible()) << "the game opens with the main window shown";
        } else {
            EXPECT_TRUE(m_commandLines.empty()) << Narrow(c.url);
        }
        EXPECT_TRUE(advert->IsEnded());
        ASSERT_TRUE(WaitForClose()) << Narrow(c.url);
    }
}
