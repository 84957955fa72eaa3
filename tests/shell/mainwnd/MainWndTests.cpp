// The main window's creation, look, settings, tray icon and menu, hot key,
// close and destroy.

#include <algorithm>
#include <thread>
#include <vector>

#include "shell/common/FileUtils.h"
#include "shell/common/Scrambler.h"
#include "shell/tray/TrayIconSize.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/Harness.h"
#include "tests/support/ModalScript.h"
#include "tests/support/ScreenWait.h"
#include "tests/support/TestFolder.h"

using namespace harness;

namespace {

// The tray icon is still there when the shell accepts a change to it.
bool TrayIconExists(const CMainWnd& main) {
    NOTIFYICONDATAW probe = main.Tray().Record();
    probe.uFlags = NIF_TIP;
    return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// A visible popup menu of this process.
HWND FindOpenMenu() {
    return harness::FindVisibleWindowOfClass(L"#32768", ::GetCurrentProcessId());
}

}  // namespace

TEST_F(MainWndTest, CreatedHiddenCaptionlessCentredWithItsMarks) {
    CMainWnd& main = CreateMain();
    ASSERT_TRUE(main.IsWindow());
    EXPECT_FALSE(main.IsWindowVisible());

    RECT rect = WindowRect();
    EXPECT_EQ(rect.right - rect.left, 1030);
    EXPECT_EQ(rect.bottom - rect.top, 720);
    EXPECT_EQ(rect.left, (::GetSystemMetrics(SM_CXSCREEN) - 1030) / 2);
    EXPECT_EQ(rect.top, (::GetSystemMetrics(SM_CYSCREEN) - 720) / 2);
    RECT client = {};
    main.GetClientRect(&client);
    EXPECT_EQ(client.right, 1030);
    EXPECT_EQ(client.bottom, 720);
    EXPECT_EQ(main.Width(), 1030);
    EXPECT_EQ(main.Height(), 720);

    const LONG style = ::GetWindowLongW(Main(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_TRUE(::GetClassLongPtrW(Main(), GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_TRUE(::GetClassLongPtrW(Main(), GCL_STYLE) & CS_DBLCLKS);

    EXPECT_EQ(main.GetWindowText(), L"nuskPlaxa");
    EXPECT_EQ(::GetPropW(Main(), L"Plaxa"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(main.State().SkinDir(), ProgramDir() + L"skins\\web\\");
    EXPECT_EQ(main.State().IniPath(), ConfigIni());
    EXPECT_FALSE(main.State().FileVersion().IsEmpty());

    // The tray icon is there, and F10 belongs to the window.
    EXPECT_TRUE(TrayIconExists(main));
    EXPECT_FALSE(::RegisterHotKey(nullptr, 0x3FFF, 0, VK_F10));
    EXPECT_EQ(main.HotKeyId(), 156);
}

TEST_F(MainWndTest, CreationWritesTheBaseInfoFileFromTheSeams) {
    const CString file = ProgramDir() + L"appdata\\tarnbox\\data.dat";
    ::DeleteFileW(file);
    CreateMain();
    std::string bytes;
    ASSERT_TRUE(ReadBytes(file, bytes));
    EXPECT_EQ(bytes, WideToNarrowDefault(ScrambleText(L"00-1A-2B-3C-4D-5E")) + "\r\n" +
                         WideToNarrowDefault(ScrambleText(L"BOARD-TESTDISK-TEST")));
}

TEST_F(MainWndTest, TrayRecordSizeFollowsTheShellVersion) {
    CMainWnd& main = CreateMain();
    wchar_t systemDir[MAX_PATH] = {};
    ::GetSystemDirectoryW(systemDir, MAX_PATH);
    CString version = GetFileVersionString(CString(systemDir) + L"\\Shell32.dll", L"FileVersion");
    ASSERT_FALSE(version.IsEmpty());
    // The installed Shell32's version goes through the rule (its cases are
    // TrayIconSize's table); Wine's is a 6.x with a build number, which
    // takes the whole record.
    const DWORD expected = NotifyIconRecordSize(VersionToUInt64(version));
    EXPECT_EQ(expected, static_cast<DWORD>(sizeof(NOTIFYICONDATAW))) << version.str();
    const NOTIFYICONDATAW& record = main.Tray().Record();
    EXPECT_EQ(record.cbSize, expected) << version.str();
    EXPECT_EQ(record.hWnd, Main());
    EXPECT_EQ(record.uID, 135u);
    EXPECT_EQ(record.uCallbackMessage, 0x464u);
    EXPECT_EQ(record.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_STREQ(record.szTip, L"nuskGorvo");
}

TEST_F(MainWndTest, SettingsDefaultsWithoutASettingsFile) {
    ::DeleteFileW(ConfigIni());
    CMainWnd& main = CreateMain();
    EXPECT_EQ(main.State().CloseType(), 0);
    EXPECT_EQ(main.State().Num(), 0);
    EXPECT_TRUE(main.State().TipPc());
    EXPECT_TRUE(main.State().TipFlash());
    EXPECT_EQ(main.State().RunKeyName(), L"tovr");
    EXPECT_EQ(main.State().UserName(), L"");
    EXPECT_EQ(main.State().Uid(), L"nochannel");
    EXPECT_EQ(main.State().Suid(), L"");
    EXPECT_EQ(ReadSetting(L"uid"), L"nochannel");
    EXPECT_EQ(ReadSetting(L"filename"), L"");
    // The members that start at other values.
    EXPECT_EQ(main.Buttons().PromoAreaRow(), 1);
    EXPECT_EQ(main.BlinkPhase(), 1);
    EXPECT_TRUE(main.State().AutoLogin());
    EXPECT_EQ(main.TabStrip().StripRect().left, 109);
    EXPECT_EQ(main.TabStrip().StripRect().top, 22);
    EXPECT_EQ(main.TabStrip().StripRect().bottom, 50);
}

TEST_F(MainWndTest, ScreenShowsTheSkinLayout) {
    CMainWnd& main = CreateMain();
    ShowMain();
    SaveScreen(L"mainwnd.png");
    const RECT window = WindowRect();
    const int W = 1030, H = 720;

    auto top = LoadSkin(L"top.png");
    auto shade = LoadSkin(L"shade.png");
    auto bottom = LoadSkin(L"bottom.png");
    auto logo = LoadSkin(L"logo.png");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(main.Buttons().Rect(MainButton::kClose).right, W - 6);
    EXPECT_EQ(main.Buttons().Rect(MainButton::kActivate).left, 102);
    EXPECT_EQ(main.Buttons().Rect(MainButton::kRefresh).left, 175);

    ExpectOnScreen([&] {
        ScreenShot shot(window);
        // Title band: the stretched middle of top.png, left of the title picture.
        EXPECT_LE(ColourDistance(shot.Pixel(150, 10), SkinPixel(top.get(), 15, 10)), 2);
        EXPECT_LE(ColourDistance(shot.Pixel(150, 45), SkinPixel(top.get(), 15, 45)), 2);
        // The logo over the band.
        EXPECT_LE(ColourDistance(shot.Pixel(25 + 31, 5 + 36), SkinPixel(logo.get(), 31, 36)), 2);
        // Toolbar band: shade.png's column stretched across the window.
        EXPECT_LE(ColourDistance(shot.Pixel(600, 70), SkinPixel(shade.get(), 0, 21)), 2);
        // The white content area, the blue side lines, the bottom band.
        EXPECT_EQ(shot.Pixel(500, 400), 0xFFFFFFu);
        EXPECT_EQ(shot.Pixel(0, 300), 0x1889CFu);
        EXPECT_EQ(shot.Pixel(W - 1, 300), 0x1889CFu);
        EXPECT_LE(ColourDistance(shot.Pixel(500, H - 10), SkinPixel(bottom.get(), 15, 17)), 2);

        // Title buttons: white glyphs on the band, each within its rectangle.
        for (const RECT& button :
             {main.Buttons().Rect(MainButton::kMin), main.Buttons().Rect(MainButton::kMax),
              main.Buttons().Rect(MainButton::kClose), main.Buttons().Rect(MainButton::kOption)}) {
            ScreenShot face(ScreenRect(button));
            EXPECT_GT(CountPixelsNear(face, 0xFFFFFF, 40), 8) << button.left;
        }

        // Toolbar: activation and refresh faces stand out from the band.
        const COLORREF band = SkinPixel(shade.get(), 0, 21);
        for (const RECT& button :
             {main.Buttons().Rect(MainButton::kActivate), main.Buttons().Rect(MainButton::kRefresh)}) {
            ScreenShot face(ScreenRect(button));
            EXPECT_GT(face.Width() * face.Height() - CountPixelsNear(face, band, 6), 200) << button.left;
        }

        // The version text at the bottom left, nothing like it further right.
        ScreenShot version(
            RECT{window.left + 10, window.top + H - 20, window.left + 160, window.top + H - 4});
        ScreenShot emptyBand(
            RECT{window.left + 400, window.top + H - 20, window.left + 550, window.top + H - 4});
        EXPECT_GT(CountPixelsNear(version, 0x87E5FF, 40), 15);
        EXPECT_EQ(CountPixelsNear(emptyBand, 0x87E5FF, 40), 0);
    });
}

TEST_F(MainWndTest, FirstRunShowsOnlyTheGuideUntilItIsClicked) {
    WriteSetting(L"num", L"0");
    CMainWnd& main = CreateMain();
    EXPECT_EQ(main.State().Num(), 0);
    main.ShowWindow(SW_SHOW);
    auto guide = LoadSkin(L"guide.jpg");
    ASSERT_NE(guide, nullptr);
    const RECT window = WindowRect();
    // The guide is as large as the window: its pixels stand where they are.
    auto showsGuide = [&] {
        ScreenShot shot(window);
        for (POINT p : {POINT{150, 10}, POINT{515, 360}, POINT{40, 700}, POINT{1000, 710}}) {
            if (ColourDistance(shot.Pixel(p.x, p.y), SkinPixel(guide.get(), p.x, p.y)) > 3) return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitUntil(showsGuide));
    SaveScreen(L"mainwnd_guide.png");

    // Buttons do not react during the guide.
    Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kClose)));
    WaitUntil([&] { return main.Buttons().State(MainButton::kClose) != 0; }, 500);
    EXPECT_EQ(main.Buttons().State(MainButton::kClose), 0);

    // A click anywhere ends the first run.
    Xdotool("mousemove " + At(600, 400) + " click 1");
    ASSERT_TRUE(WaitUntil([&] { return main.State().Num() == 1; }));
    EXPECT_EQ(ReadSetting(L"num"), L"1");
    EXPECT_TRUE(WaitUntil([&] { return ScreenShot(window).Pixel(500, 400) == 0xFFFFFF; }));
}

TEST_F(MainWndTest, CloseTypeZeroHidesToTheTrayAndExitEndsTheClient) {
    CMainWnd& main = CreateMain();
    ShowMain();
    main.SendMessage(WM_CLOSE);
    EXPECT_TRUE(main.IsWindow());
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_TRUE(TrayIconExists(main));

    // "显示主窗口" brings it back.
    main.PostMessage(WM_COMMAND, ID_TRAY_SHOW_MAIN);
    EXPECT_TRUE(WaitUntil([&] { return main.IsWindowVisible() != FALSE; }));

    // "退出" ends it whatever the close type; the settings reach the file.
    main.State().SetAutoStart(true);
    main.PostMessage(WM_COMMAND, ID_TRAY_EXIT);
    ASSERT_TRUE(WaitUntil([&] { return !main.IsWindow(); }));
    EXPECT_FALSE(TrayIconExists(main));
    EXPECT_EQ(ReadSetting(L"CloseType"), L"0");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"1");
}

TEST_F(MainWndTest, OtherCloseTypeExitsAndIsSaved) {
    WriteSetting(L"CloseType", L"1");
    CMainWnd& main = CreateMain();
    EXPECT_EQ(main.State().CloseType(), 1);
    ShowMain();
    main.SendMessage(WM_CLOSE);
    EXPECT_FALSE(main.IsWindow());
    EXPECT_FALSE(TrayIconExists(main));
    EXPECT_EQ(ReadSetting(L"CloseType"), L"1");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"0");
}

TEST_F(MainWndTest, TrayMenuExitThroughTheMenuItself) {
    CMainWnd& main = CreateMain();
    ShowMain();
    // The menu runs its own loop inside the tray message: the script's steps
    // run in it and click its last item, "退出", as a user would.
    bool clicked = false;
    HWND menu = nullptr;
    ModalScript user;
    user.Until([&] { return (menu = FindOpenMenu()) != nullptr; }, "the menu").Do([&] {
        RECT rect = {};
        ::GetWindowRect(menu, &rect);
        clicked = XdotoolIntoModalLoop("mousemove " + std::to_string(rect.left + 30) + " " +
                                       std::to_string(rect.bottom - 10) + " click 1");
    });
    user.Start();
    main.PostMessage(WM_TRAYNOTIFY, IDI_TRAY, WM_RBUTTONDOWN);
    bool ended = WaitUntil([&] { return !main.IsWindow(); });
    EXPECT_TRUE(user.Finished()) << user.StoppedAt();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(ended);
}

TEST_F(MainWndTest, TrayIconAndMenuCommands) {
    CMainWnd& main = CreateMain();
    // A double-click on the tray icon shows the hidden window, and restores a minimised one.
    main.SendMessage(WM_TRAYNOTIFY, IDI_TRAY, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(main.IsWindowVisible());
    main.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(main.IsIconic());
    main.SendMessage(WM_TRAYNOTIFY, IDI_TRAY, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(main.IsIconic());

    // "访问官网" opens the portal's home page in the user's browser.
    main.SendMessage(WM_COMMAND, ID_TRAY_HOME_PAGE);
    ASSERT_EQ(g_shellOpens.size(), 1u);
    CString home = g_shellOpens[0].file;
    EXPECT_TRUE(home.Find(L"http") == 0) << home.GetString();
    EXPECT_EQ(home.Right(1), L"/");
    EXPECT_EQ(g_shellOpens[0].show, SW_SHOW);

    // "显示主窗口" on a visible window changes nothing.
    main.SendMessage(WM_COMMAND, ID_TRAY_SHOW_MAIN);
    EXPECT_TRUE(main.IsWindowVisible());
    EXPECT_TRUE(main.IsWindow());
}

TEST_F(MainWndTest, F10TogglesTheWindow) {
    CMainWnd& main = CreateMain();
    ShowMain();
    // A real key press while the window has the keyboard.
    ASSERT_TRUE(Xdotool(KeyboardToMain() + "key F10"));
    ASSERT_TRUE(WaitUntil([&] { return !main.IsWindowVisible(); })) << "F10 did not hide the window";

    // Hidden, no window of the client has the keyboard: the hot key's
    // message is what the system delivers.
    main.PostMessage(WM_HOTKEY, 156, MAKELPARAM(0, VK_F10));
    ASSERT_TRUE(WaitUntil([&] { return main.IsWindowVisible() != FALSE; }));
    EXPECT_EQ(::GetForegroundWindow(), Main());

    // Another hot key id is not ours.
    main.PostMessage(WM_HOTKEY, 157, MAKELPARAM(0, VK_F10));
    WaitUntil([&] { return !main.IsWindowVisible(); }, 300);
    EXPECT_TRUE(main.IsWindowVisible());

    ASSERT_TRUE(Xdotool(KeyboardToMain() + "key F10"));
    EXPECT_TRUE(WaitUntil([&] { return !main.IsWindowVisible(); }));
}

TEST_F(MainWndTest, EnterIsConsumedAndMinimiseGoesThroughTheWindow) {
    CMainWnd& main = CreateMain();
    MSG enter = {Main(), WM_KEYDOWN, VK_RETURN, 0};
    EXPECT_TRUE(main.PreTranslateMessage(&enter));
    MSG other = {Main(), WM_KEYDOWN, 'A', 0};
    EXPECT_FALSE(main.PreTranslateMessage(&other));
    ShowMain();
    MSG minimise = {Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0};
    EXPECT_TRUE(main.PreTranslateMessage(&minimise));
    EXPECT_TRUE(main.IsIconic());
}

TEST_F(MainWndTest, NetworkSeamDecidesTheOnlineFlagAndTheHostGivesItsOwnState) {
    // Wine always says the network is up: the seam says otherwise.
    bool alive = false;
    MainWndSeams seams = RecordingSeams();
    seams.client.isNetworkAlive = [&] { return alive; };
    auto main = std::make_unique<CMainWnd>(m_windows, seams);
    ASSERT_TRUE(main->Create());
    EXPECT_FALSE(main->State().IsOnline());
    alive = true;
    EXPECT_TRUE(main->State().CheckNetwork());
    EXPECT_TRUE(main->State().IsOnline());

    // The settings box reads the state it is given, not a global.
    IClientHost& host = *main;
    EXPECT_EQ(&host.State(), &main->State());
    EXPECT_EQ(host.SkinFolder(), ProgramDir() + L"skins\\web\\");
    EXPECT_NE(host.DialogTitleLabels(), nullptr);

    main->DestroyWindow();
    main.reset();
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Log-off and shutdown end the client without a destroy: the close choices
// are written when the session really ends, not when it only asks.
TEST_F(MainWndTest, SessionEndWritesTheCloseChoices) {
    CMainWnd& main = CreateMain();
    main.State().SetCloseType(1);
    main.State().SetAutoStart(true);
    main.SendMessage(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(ReadSetting(L"CloseType"), L"<missing>");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"<missing>");

    main.SendMessage(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(ReadSetting(L"CloseType"), L"1");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"1");
    EXPECT_TRUE(main.IsWindow());
}

namespace {

// The shell's tray, with a number of refusals of the first adds (no tray
// yet at log-on), recording the codes it was given.
struct ScriptedTray {
    int refusals = 0;
    std::vector<DWORD> calls;
    int Adds() const { return static_cast<int>(std::count(calls.begin(), calls.end(), DWORD{NIM_ADD})); }
};

MainWndSeams WithTray(MainWndSeams seams, ScriptedTray& tray) {
    seams.client.notifyIcon = [&tray](DWORD message, NOTIFYICONDATAW& record) {
        tray.calls.push_back(message);
        if (message == NIM_ADD && tray.refusals > 0) {
            --tray.refusals;
            return false;
        }
        return ::Shell_NotifyIconW(message, &record) != FALSE;
    };
    return seams;
}

}  // namespace

TEST_F(MainWndTest, ARefusedTrayAddIsTriedAgainUntilTheIconStands) {
    ScriptedTray tray;
    tray.refusals = 2;
    CMainWnd& main = CreateMain(WithTray(RecordingSeams(), tray));
    EXPECT_FALSE(main.Tray().IsShown());
    EXPECT_FALSE(TrayIconExists(main));
    ASSERT_TRUE(WaitUntil([&] { return main.Tray().IsShown(); }, 10000)) << tray.Adds() << " adds";
    EXPECT_EQ(tray.Adds(), 3);
    EXPECT_TRUE(TrayIconExists(main));
    // Once it stands, no more tries.
    WaitUntil([&] { return tray.Adds() > 3; }, 2 * kTrayRetryMs + 500);
    EXPECT_EQ(tray.Adds(), 3);
    DestroyMain();
}

// After the shell restarts, its tray has forgotten the icon and says so to
// every top-level window with its registered message.
TEST_F(MainWndTest, TheIconComesBackWhenTheShellsTrayIsCreatedAgain) {
    CMainWnd& main = CreateMain();
    ASSERT_TRUE(TrayIconExists(main));
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    NOTIFYICONDATAW record = main.Tray().Record();
    ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &record));
    ASSERT_FALSE(TrayIconExists(main));

    main.SendMessage(taskbarCreated);
    EXPECT_TRUE(TrayIconExists(main));
    EXPECT_TRUE(main.Tray().IsShown());

    // The message while the icon is there (a shell that only rebuilt its
    // tray window) leaves one icon standing.
    main.SendMessage(taskbarCreated);
    EXPECT_TRUE(TrayIconExists(main));

    // A new tray that refuses the first add gets the retries too.
    ScriptedTray tray;
    DestroyMain();
    CMainWnd& again = CreateMain(WithTray(RecordingSeams(), tray));
    ASSERT_TRUE(again.Tray().IsShown());
    NOTIFYICONDATAW gone = again.Tray().Record();
    ::Shell_NotifyIconW(NIM_DELETE, &gone);
    tray.refusals = 1;
    again.SendMessage(taskbarCreated);
    EXPECT_FALSE(again.Tray().IsShown());
    EXPECT_TRUE(WaitUntil([&] { return again.Tray().IsShown() && TrayIconExists(again); }, 10000));
    DestroyMain();
}

// Each picture is decoded when it is first asked for, once, and only from
// the folder LoadImages names: before that nothing is looked for, not even
// a file of the same name in the working folder.
TEST(MainSkinFiles, PicturesComeOnlyFromTheNamedFolderAndAreDecodedOnce) {
    const CString skinDir = GetModuleDir() + L"skins\\web\\";
    wchar_t workingFolder[MAX_PATH] = {};
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, workingFolder), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(skinDir));
    CMainSkin skin;
    Gdiplus::Image* beforeFolder = skin.Image(SkinImage::kTop);
    ::SetCurrentDirectoryW(workingFolder);
    EXPECT_EQ(beforeFolder, nullptr) << "top.png was read from the working folder";

    skin.LoadImages(skinDir);
    Gdiplus::Image* top = skin.Image(SkinImage::kTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(skin.Image(SkinImage::kTop), top) << "decoded again";
    skin.FreeImages();
    EXPECT_EQ(skin.Image(SkinImage::kTop), nullptr);
}
