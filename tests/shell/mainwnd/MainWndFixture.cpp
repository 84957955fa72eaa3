/*
 * Builds the surroundings each main window test runs in and the helpers that drive and inspect the
 * window. SetUp() resets the settings file, the recorded calls and the pointer. CreateMain() then
 * makes the window with seams that log shell opens and message boxes into two globals, and
 * ShowMain() waits until it is painted, so it needs CreateMain() first. Tests turn client
 * coordinates into xdotool text or screen rectangles, send real input and compare screen pixels.
 * TearDown() destroys the window before removing the settings file.
 */
#include "tests/shell/mainwnd/MainWndFixture.h"

#include "framework/WinApp.h"
#include "framework/skin/GdiPlusSession.h"
#include "shell/app/RealSeams.h"
#include "shell/common/FileUtils.h"
#include "portal/signin/PortalDialogs.h"
#include "portal/web/WebDlg.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

// Globals, because the capture-free lambdas in RecordingSeams() write to them. They outlive each
// fixture object, so SetUp() has to empty them.
std::vector<ShellOpenCall> g_shellOpens;
std::vector<CString> g_messageBoxes;

// The maker is looked up on each call, so a test may set or clear it after the window exists.
HWND TestClientWindows::CreateWebTab(IClientHost& host, const WebTabRequest& request) {
    return webTab ? webTab(host, request) : CWebDlg::Open(host, request);
}

void TestClientWindows::ShowPortalDialog(IClientHost& host, PortalDialog dialog, const CString& url) {
    if (portalDialog)
        portalDialog(host, dialog, url);
    else
        RunPortalDialog(host, dialog, url);
}

void MainWndTest::SetUp() {
    ::CreateDirectoryW(ProgramDir() + L"bin", nullptr);
    ::DeleteFileW(ConfigIni());
    // Past the first run unless a test says otherwise.
    WriteSetting(L"num", L"1");
    g_shellOpens.clear();
    g_messageBoxes.clear();
    ParkPointer();
}

void MainWndTest::TearDown() {
    DestroyMain();
    ::DeleteFileW(ConfigIni());
}

CString MainWndTest::ProgramDir() {
    return GetModuleDir();
}

// The path must be full: the profile functions look for a bare file name in the Windows directory.
CString MainWndTest::ConfigIni() {
    return ProgramDir() + L"bin\\Config.ini";
}

void MainWndTest::WriteSetting(const wchar_t* key, const wchar_t* value) {
    ::WritePrivateProfileStringW(L"main", key, value, ConfigIni());
}

CString MainWndTest::ReadSetting(const wchar_t* key) {
    // Holds 259 characters and the terminator; a longer value comes back cut. The "<missing>"
    // default tells an absent key from one set to nothing.
    wchar_t buffer[260] = {};
    ::GetPrivateProfileStringW(L"main", key, L"<missing>", buffer, 260, ConfigIni());
    return buffer;
}

std::unique_ptr<Gdiplus::Bitmap> MainWndTest::LoadSkin(const wchar_t* name) {
    // A file that can't be loaded still gives a non-null bitmap whose calls fail, which
    // SkinPixel() turns into 0.
    return std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Bitmap::FromFile(ProgramDir() + L"skins\\web\\" + name));
}

MainWndSeams MainWndTest::RecordingSeams() {
    const MainWndSeams real = RealClientSeams();
    // Starts from defaults, not from a copy of the real seams, so a real call gets in only where
    // it is named below.
    MainWndSeams seams;
    ClientSeams& client = seams.client;
    client.isNetworkAlive = real.client.isNetworkAlive;
    client.launchProcess = real.client.launchProcess;
    client.startPlayer = real.client.startPlayer;
    client.notifyIcon = real.client.notifyIcon;
    client.removeRunValues = real.client.removeRunValues;
    client.shellOpen = [](const CString& file, const CString& parameters, const CString& directory, int show) {
        g_shellOpens.push_back({file, parameters, directory, show});
        // Reports success, so the caller carries on as if the shell had opened the target.
        return true;
    };
    client.messageBox = [](HWND, const CString& text, const CString&, UINT) {
        g_messageBoxes.push_back(text);
        return IDCANCEL;
    };
    client.clientMessage = [](IClientHost&, const CString& text, const CString&) -> INT_PTR {
        g_messageBoxes.push_back(text);
        return IDCANCEL;
    };
    seams.capture.messageBox = client.messageBox;

    // The window writes the per-user base-info file at creation: into a
    // folder of the test program's own, with fixed identity values.
    seams.session.appDataFolder = [] {
        CString folder = ProgramDir() + L"appdata";
        ::CreateDirectoryW(folder, nullptr);
        return folder;
    };
    seams.session.identity.macAddress = [] { return CString(L"00-1A-2B-3C-4D-5E"); };
    seams.session.identity.boardSerial = [](CString& serial) {
        serial = L"BOARD-TEST";
        return TRUE;
    };
    seams.session.identity.diskSerial = [](CString& serial) {
        serial = L"DISK-TEST";
        return TRUE;
    };
    seams.session.fetch = real.session.fetch;
    seams.updateCheck.isNetworkAlive = real.updateCheck.isNetworkAlive;
    // The same function as the session's, so both see one address.
    seams.updateCheck.macAddress = seams.session.identity.macAddress;
    return seams;
}

CMainWnd& MainWndTest::CreateMain() {
    return CreateMain(RecordingSeams());
}

CMainWnd& MainWndTest::CreateMain(MainWndSeams seams) {
    // The window gets a reference to the fixture's m_windows, while the seams are moved in.
    m_main = std::make_unique<CMainWnd>(m_windows, std::move(seams));
    // EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
    EXPECT_TRUE(m_main->Create());
    TestApp().m_pMainWnd = m_main.get();
    return *m_main;
}

void MainWndTest::ShowMain() {
    m_main->ShowWindow(SW_SHOW);
    m_main->UpdateWindow();
    ::SetForegroundWindow(Main());
    ASSERT_TRUE(WaitUntil([&] { return m_main->IsWindowVisible() != FALSE; }));
    // The skin is on screen once the title band is blue.
    ASSERT_TRUE(WaitUntil([&] {
        RECT rect = WindowRect();
        COLORREF band =
            ScreenShot(RECT{rect.left + 150, rect.top + 10, rect.left + 151, rect.top + 11}).Pixel(0, 0);
        // Pixels are 0xRRGGBB, so the low byte is blue and the third is red. 0x2060C0 passes (192
        // > 32 + 60); white or grey fails, as blue equals red.
        return (band & 0xFF) > ((band >> 16) & 0xFF) + 60;
    })) << "the main window's skin did not appear";
}

// Does no harm when no window exists or when called twice, so a test may call it before TearDown()
// does. The window goes while its object still lives, and the application's raw pointer is cleared
// so that it doesn't dangle.
void MainWndTest::DestroyMain() {
    if (m_main && m_main->IsWindow()) m_main->DestroyWindow();
    m_main.reset();
    TestApp().m_pMainWnd = nullptr;
    DrainQuitMessages();
}

RECT MainWndTest::WindowRect() const {
    RECT rect = {};
    ::GetWindowRect(Main(), &rect);
    return rect;
}

RECT MainWndTest::ScreenRect(const RECT& client) const {
    POINT topLeft = {client.left, client.top};
    POINT bottomRight = {client.right, client.bottom};
    ::ClientToScreen(Main(), &topLeft);
    ::ClientToScreen(Main(), &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

std::string MainWndTest::Centre(const RECT& client) const {
    return ScreenPointText(Main(), (client.left + client.right) / 2, (client.top + client.bottom) / 2);
}

std::string MainWndTest::At(int clientX, int clientY) const {
    return ScreenPointText(Main(), clientX, clientY);
}

std::string MainWndTest::KeyboardToMain() const {
    // Wine keeps the X window of a window in this property.
    auto xid = reinterpret_cast<ULONG_PTR>(::GetPropW(Main(), L"__wine_x11_whole_window"));
    // The trailing space lets the next xdotool command be appended directly.
    return "windowfocus " + std::to_string(xid) + " ";
}

void MainWndTest::ParkPointer() const {
    Xdotool("mousemove 2 798");
}

void MainWndTest::MoveOntoCentre(const RECT& client) const {
    const int x = (client.left + client.right) / 2, y = (client.top + client.bottom) / 2;
    // For a rectangle from (100, 20) to (140, 40) the pointer goes to (119, 30), then (120, 30).
    Xdotool("mousemove " + At(x - 1, y) + " mousemove " + At(x, y));
}

void MainWndTest::SaveScreen(const wchar_t* name) {
    CString folder = ProgramDir() + L"screenshots";
    ::CreateDirectoryW(folder, nullptr);
    ScreenShot().SavePng(folder + L"\\" + name);
}

int CountChangedPixels(const ScreenShot& before, const ScreenShot& after) {
    int changed = 0;
    // Only the area both shots share is compared; extra rows or columns count as unchanged.
    for (int y = 0; y < before.Height() && y < after.Height(); ++y) {
        for (int x = 0; x < before.Width() && x < after.Width(); ++x) {
            // A distance of 8 still counts as equal, 9 as changed.
            if (ColourDistance(before.Pixel(x, y), after.Pixel(x, y)) > 8) ++changed;
        }
    }
    return changed;
}

int CountPixelsNear(const ScreenShot& shot, COLORREF colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            if (ColourDistance(shot.Pixel(x, y), colour) <= tolerance) ++count;
        }
    }
    return count;
}

COLORREF SkinPixel(Gdiplus::Bitmap* bitmap, int x, int y) {
    Gdiplus::Color colour;
    // Failure gives 0, which a caller can't tell from a black pixel.
    if (!bitmap || bitmap->GetPixel(x, y, &colour) != Gdiplus::Ok) return 0;
    // GDI+ packs the value as 0xAARRGGBB; the mask drops alpha, so 0xFF3366CC becomes 0x3366CC.
    // Red is in the high byte, unlike in the RGB() macro.
    return colour.GetValue() & 0xFFFFFF;
}

