// The message and settings box: modal over the main window, drawn in its
// skinned frame, driven by a real mouse and keyboard.

#include <atomic>
#include <chrono>
#include <functional>

#include "framework/Handles.h"
#include "shell/settings/AutoStart.h"
#include "shell/message/Message.h"
#include "shell/common/FileUtils.h"
#include "tests/shell/mainwnd/BoxUser.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/Harness.h"

using namespace harness;

namespace {

std::string BoxPoint(HWND box, int x, int y) {
    return ScreenPointText(box, x, y);
}

// Moves onto a spot and clicks there, as a hand on the mouse does.
bool ClickAt(HWND box, int x, int y) {
    return Xdotool("mousemove " + BoxPoint(box, x, y) + " click 1");
}

// Spots of the settings box (340 x 200).
constexpr POINT kExitChoice = {47, 73};
constexpr POINT kTrayChoice = {47, 93};
constexpr POINT kAutoStartBox = {47, 143};
constexpr POINT kOk = {340 - 155, 200 - 22};
constexpr POINT kCancel = {340 - 56, 200 - 22};
constexpr POINT kClose = {340 - 16, 16};
constexpr POINT kFreeSpot = {300, 120};

bool Click(HWND box, POINT spot) {
    return ClickAt(box, spot.x, spot.y);
}

class MessageBoxTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        GetModulePath(m_exe);
        RemoveRunValues(m_exe);
    }
    void TearDown() override {
        RemoveRunValues(m_exe);
        MainWndTest::TearDown();
    }

    // Runs the settings box with a user script; returns DoModal's result.
    INT_PTR RunSettingsBox(std::function<void(HWND)> script) {
        BoxUser user(260, std::move(script));
        CMessage box(*m_main, m_main->State());
        box.SetMessage(kMessageModeSettings, CString(), kMessageStyleWithLink, CString());
        INT_PTR result = box.DoModal();
        EXPECT_TRUE(user.Done());
        EXPECT_FALSE(user.Forced()) << "the box was still open when the user was done";
        return result;
    }

    bool RunValueExists() {
        CString name;
        return FindRunValue(m_exe, name);
    }

    CString m_exe;
};

}  // namespace

TEST_F(MessageBoxTest, SettingsBoxOpensModalFromTheOptionButtonInItsSkinnedFrame) {
    CMainWnd& main = CreateMain();
    ShowMain();
    auto frame = LoadSkin(L"message.png");
    auto check = LoadSkin(L"checkm.png");
    ASSERT_NE(frame, nullptr);

    std::atomic<bool> mainDisabled{false}, sizeRight{false}, centred{false}, mainIgnoredClicks{false};
    COLORREF top = 0, body = 0, separator = 0, corner = 0;
    int labelPixels = 0, exitVsAuto = -1, trayVsAuto = -1;
    BoxUser user(260, [&](HWND box) {
        mainDisabled = !::IsWindowEnabled(Main());
        RECT r = {}, m = {};
        ::GetWindowRect(box, &r);
        ::GetWindowRect(Main(), &m);
        sizeRight = r.right - r.left == 340 && r.bottom - r.top == 200;
        centred = std::abs((r.left + r.right) - (m.left + m.right)) <= 2 &&
                  std::abs((r.top + r.bottom) - (m.top + m.bottom)) <= 2;
        WaitUntil([&] { return ScreenShot(r).Pixel(kFreeSpot.x, kFreeSpot.y) == 0xFAFAFA; });
        SaveScreen(L"settings_box.png");
        ScreenShot shot(r);
        top = shot.Pixel(170, 10);
        body = shot.Pixel(kFreeSpot.x, kFreeSpot.y);
        separator = shot.Pixel(170, 108);
        corner = shot.Pixel(1, 1);
        ScreenShot label(RECT{r.left + 5, r.top + 7, r.left + 95, r.top + 25});
        labelPixels = CountPixelsNear(label, 0xFFFFFF, 60);
        ScreenShot exitBox(RECT{r.left + 40, r.top + 66, r.left + 54, r.top + 80});
        ScreenShot trayBox(RECT{r.left + 40, r.top + 86, r.left + 54, r.top + 100});
        ScreenShot autoBox(RECT{r.left + 40, r.top + 136, r.left + 54, r.top + 150});
        exitVsAuto = CountChangedPixels(exitBox, autoBox);
        trayVsAuto = CountChangedPixels(trayBox, autoBox);

        // The main window takes no clicks while the box is up.
        Xdotool("mousemove " + ScreenPointText(Main(), 600, 300) + " click 1");
        mainIgnoredClicks = FindBox() == box && main.IsWindowVisible();
        Click(box, kCancel);
    });
    ASSERT_TRUE(Xdotool("mousemove " + Centre(main.Buttons().Rect(MainButton::kOption)) + " click 1"));
    ASSERT_TRUE(WaitUntil([&] { return user.Done() && FindBox() == nullptr; }, 30000));
    EXPECT_FALSE(user.Forced());

    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(sizeRight);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(mainIgnoredClicks);
    EXPECT_TRUE(::IsWindowEnabled(Main()));
    // The frame: its stretched top, its corner, then the body and the separator.
    EXPECT_LE(ColourDistance(top, SkinPixel(frame.get(), 10, 10)), 2);
    EXPECT_LE(ColourDistance(corner, SkinPixel(frame.get(), 1, 1)), 2);
    EXPECT_EQ(body, 0xFAFAFAu);
    EXPECT_EQ(separator, 0xE0E7EAu);
    EXPECT_GT(labelPixels, 10);
    // Close type 0: the tray choice is checked, the exit choice is not (like auto start).
    EXPECT_EQ(exitVsAuto, 0);
    EXPECT_GT(trayVsAuto, 10);
    EXPECT_EQ(main.State().CloseType(), 0);
}

TEST_F(MessageBoxTest, OkChangesAutoStartOnlyWhenTheBoxChanged) {
    CMainWnd& main = CreateMain();
    ShowMain();
    main.State().SetRunKeyName(L"VelTestSettingsBox");
    ASSERT_FALSE(main.State().AutoStart());

    // Ticked and unticked again: no call, nothing written.
    EXPECT_EQ(RunSettingsBox([](HWND box) {
                  Click(box, kAutoStartBox);
                  Click(box, kAutoStartBox);
                  Click(box, kOk);
              }),
              IDOK);
    EXPECT_FALSE(main.State().AutoStart());
    EXPECT_FALSE(RunValueExists());

    // Ticked once: the Run value is written per user.
    RunSettingsBox([](HWND box) {
        Click(box, kAutoStartBox);
        Click(box, kOk);
    });
    EXPECT_TRUE(main.State().AutoStart());
    EXPECT_EQ(main.State().CloseType(), 0);
    CString name;
    ASSERT_TRUE(FindRunValue(m_exe, name));
    EXPECT_EQ(name, L"VelTestSettingsBox");

    // The box opens with it ticked; unticked once: removed.
    RunSettingsBox([](HWND box) {
        Click(box, kAutoStartBox);
        Click(box, kOk);
    });
    EXPECT_FALSE(main.State().AutoStart());
    EXPECT_FALSE(RunValueExists());
}

TEST_F(MessageBoxTest, TheCloseChoicesAreAPair) {
    CMainWnd& main = CreateMain();
    ShowMain();
    ASSERT_EQ(main.State().CloseType(), 0);

    // A click on the unchecked member checks it.
    RunSettingsBox([](HWND box) {
        Click(box, kExitChoice);
        Click(box, kOk);
    });
    EXPECT_EQ(main.State().CloseType(), 1);

    // A click on the checked member moves the check to the other one; Enter,
    // with the mouse resting on a choice, takes the checked states.
    const std::string keyboard = KeyboardToMain();
    RunSettingsBox([&](HWND box) {
        Click(box, kExitChoice);
        Xdotool("mousemove " + BoxPoint(box, kTrayChoice.x, kTrayChoice.y) + " " + keyboard + "key Return");
    });
    EXPECT_EQ(main.State().CloseType(), 0);

    // Clicking the same member twice comes back to the start; exactly one stays checked.
    RunSettingsBox([](HWND box) {
        Click(box, kTrayChoice);
        Click(box, kTrayChoice);
        Click(box, kOk);
    });
    EXPECT_EQ(main.State().CloseType(), 0);
}

TEST_F(MessageBoxTest, CancelAndCloseChangeNothing) {
    CMainWnd& main = CreateMain();
    ShowMain();
    main.State().SetRunKeyName(L"VelTestSettingsBox");

    EXPECT_EQ(RunSettingsBox([](HWND box) {
                  Click(box, kExitChoice);
                  Click(box, kAutoStartBox);
                  Click(box, kCancel);
              }),
              IDCANCEL);
    EXPECT_EQ(main.State().CloseType(), 0);
    EXPECT_FALSE(main.State().AutoStart());

    bool stayedOpen = false;
    EXPECT_EQ(RunSettingsBox([&](HWND box) {
                  Click(box, kExitChoice);
                  // A release on the close button before the mouse was ever over it does nothing.
                  Xdotool("mousemove " + BoxPoint(box, kFreeSpot.x, kFreeSpot.y));
                  ::PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(kClose.x, kClose.y));
                  RoundTrip(box);
                  stayedOpen = FindBox() == box;
                  Click(box, kClose);
              }),
              IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(main.State().CloseType(), 0);
    EXPECT_FALSE(RunValueExists());
}

TEST_F(MessageBoxTest, MessageModeWithALinkOpensItAndChangesNoSetting) {
    CMainWnd& main = CreateMain();
    ShowMain();
    main.State().SetCloseType(1);
    main.State().SetAutoStart(false);
    const CString link = L"http://127.0.0.1:9/client/";

    CMessage box(main, main.State());
    box.SetMessage(kMessageModeMessage, L"\u6e38\u620f\u6587\u4ef6\u4e0d\u5b58\u5728", kMessageStyleWithLink,
                   link);
    EXPECT_EQ(box.GetLinkRect().left, 40);
    bool sizeRight = false;
    BoxUser user(260, [&](HWND hwnd) {
        RECT r = {};
        ::GetWindowRect(hwnd, &r);
        sizeRight = r.right - r.left == 260 && r.bottom - r.top == 140;
        WaitUntil([&] { return ScreenShot(r).Pixel(200, 60) == 0xFAFAFA; });
        SaveScreen(L"message_box.png");
        ClickAt(hwnd, 60, 76);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_FALSE(user.Forced());
    EXPECT_TRUE(sizeRight);
    ASSERT_EQ(g_shellOpens.size(), 1u);
    EXPECT_EQ(g_shellOpens[0].file, link);
    EXPECT_EQ(main.State().CloseType(), 1);
    EXPECT_FALSE(main.State().AutoStart());
    EXPECT_FALSE(RunValueExists());
}

TEST_F(MessageBoxTest, MessageModeWithoutALinkHasNoLinkArea) {
    CMainWnd& main = CreateMain();
    ShowMain();
    CMessage box(main, main.State());
    box.SetMessage(kMessageModeMessage, L"text", kMessageStyleWithLink, CString());
    const RECT& link = box.GetLinkRect();
    EXPECT_EQ(link.left, -1);
    EXPECT_EQ(link.right, -1);
    BoxUser user(260, [&](HWND hwnd) {
        // Where a link would stand: nothing happens.
        MessageCounter releases(hwnd, WM_LBUTTONUP);
        ClickAt(hwnd, 60, 76);
        WaitUntil([&] { return releases.Count() == 1; });
        RoundTrip(hwnd);
        ClickAt(hwnd, 260 - 155, 140 - 22);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_FALSE(user.Forced());
    EXPECT_TRUE(g_shellOpens.empty());
    EXPECT_EQ(main.State().CloseType(), 0);
}

// The client mostly ends by log-off or the updater, never reaching the
// window's destroy: what OK changed is in the file before the box is gone.
TEST_F(MessageBoxTest, OkWritesTheChangedChoicesAtOnce) {
    CMainWnd& main = CreateMain();
    ShowMain();
    main.State().SetRunKeyName(L"VelTestSettingsBox");
    ASSERT_EQ(ReadSetting(L"CloseType"), L"<missing>");

    RunSettingsBox([](HWND box) {
        Click(box, kExitChoice);
        Click(box, kAutoStartBox);
        Click(box, kOk);
    });
    ASSERT_TRUE(main.IsWindow());
    EXPECT_EQ(ReadSetting(L"CloseType"), L"1");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"1");

    // Back to the tray: written again, auto start as it stands.
    RunSettingsBox([](HWND box) {
        Click(box, kTrayChoice);
        Click(box, kOk);
    });
    EXPECT_EQ(ReadSetting(L"CloseType"), L"0");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"1");

    // OK with nothing changed leaves the file as it is.
    WriteSetting(L"CloseType", L"5");
    RunSettingsBox([](HWND box) { Click(box, kOk); });
    EXPECT_EQ(ReadSetting(L"CloseType"), L"5");
}

TEST_F(MessageBoxTest, EscClosesTheSettingsBoxAsCancel) {
    CMainWnd& main = CreateMain();
    ShowMain();
    main.State().SetRunKeyName(L"VelTestSettingsBox");
    const std::string keyboard = KeyboardToMain();
    EXPECT_EQ(RunSettingsBox([&](HWND box) {
                  Click(box, kExitChoice);
                  Click(box, kAutoStartBox);
                  Xdotool(keyboard + "key Escape");
              }),
              IDCANCEL);
    EXPECT_EQ(main.State().CloseType(), 0);
    EXPECT_FALSE(main.State().AutoStart());
    EXPECT_FALSE(RunValueExists());
    EXPECT_EQ(ReadSetting(L"CloseType"), L"<missing>");
    EXPECT_EQ(ReadSetting(L"AutoStart"), L"<missing>");
    EXPECT_TRUE(main.IsWindow());
}

namespace {

// A visible dialog of this process of the given width (the message box is
// 260 wide, the settings box 340).
HWND FindBoxOfWidth(int width) {
    for (HWND hwnd : TopLevelWindows(::GetCurrentProcessId())) {
        wchar_t cls[16] = {};
        ::GetClassNameW(hwnd, cls, 16);
        RECT r = {};
        ::GetWindowRect(hwnd, &r);
        if (wcscmp(cls, L"#32770") == 0 && ::IsWindowVisible(hwnd) && r.right - r.left == width) return hwnd;
    }
    return nullptr;
}

}  // namespace

// An earlier version's machine-wide value that a standard user cannot
// delete: the box does not pretend auto start is off.
TEST_F(MessageBoxTest, AutoStartThatCannotBeRemovedStaysOnAndTheUserIsToldWhy) {
    MainWndSeams seams = RecordingSeams();
    int removals = 0;
    seams.client.removeRunValues = [&removals](const CString&) {
        ++removals;
        RunValueRemoval removal;
        removal.left.push_back({HKEY_LOCAL_MACHINE, L"tovr", ERROR_ACCESS_DENIED});
        return removal;
    };
    CMainWnd& main = CreateMain(seams);
    ShowMain();
    main.State().SetAutoStart(true);

    HWND notice = nullptr;
    bool ownedBySettings = false;
    int noticeTextPixels = 0;
    bool settingsStillShown = false;
    HWND settings = nullptr;
    RECT noticeRect = {};
    ModalScript user;
    user.Until([&] { return (settings = FindBoxOfWidth(340)) != nullptr; }, "the settings box")
        .Do([&] { Click(settings, kAutoStartBox); })
        // OK opens the notice's modal loop, in which the next steps run.
        .Do([&] { Click(settings, kOk); })
        .Until([&] { return (notice = FindBoxOfWidth(260)) != nullptr; }, "the notice")
        .Until(
            [&] {
                ::GetWindowRect(notice, &noticeRect);
                return ScreenShot(noticeRect).Pixel(235, 100) == 0xFAFAFA;
            },
            "the notice drawn")
        .Do([&] {
            ownedBySettings = ::GetWindow(notice, GW_OWNER) == settings;
            settingsStillShown = ::IsWindowVisible(settings) != FALSE;
            SaveScreen(L"autostart_stays_on.png");
            // The text, dark on the light body, in the text-only layout's box.
            const RECT& r = noticeRect;
            ScreenShot text(RECT{r.left + 40, r.top + 40, r.left + 230, r.top + 100});
            noticeTextPixels = CountPixelsNear(text, 0x3A3F36, 80);
            ClickAt(notice, 260 - 155, 140 - 22);
        });
    user.Start(std::chrono::seconds(30));
    {
        CMessage box(*m_main, m_main->State());
        box.SetMessage(kMessageModeSettings, CString(), kMessageStyleWithLink, CString());
        box.DoModal();
    }
    EXPECT_TRUE(user.Finished()) << user.StoppedAt();
    EXPECT_FALSE(user.Forced());
    EXPECT_EQ(removals, 1);
    ASSERT_NE(notice, nullptr) << "no message said why auto start stayed on";
    EXPECT_TRUE(settingsStillShown);
    EXPECT_TRUE(ownedBySettings);
    EXPECT_GT(noticeTextPixels, 30);
    EXPECT_TRUE(main.State().AutoStart());

    // The box opens ticked again.
    bool ticked = false;
    RunSettingsBox([&](HWND box) {
        RECT r = {};
        ::GetWindowRect(box, &r);
        WaitUntil([&] { return ScreenShot(r).Pixel(kFreeSpot.x, kFreeSpot.y) == 0xFAFAFA; });
        // Close type 0: the tray choice is checked; the auto-start box looks like it.
        ScreenShot trayBox(RECT{r.left + 40, r.top + 86, r.left + 54, r.top + 100});
        ScreenShot autoBox(RECT{r.left + 40, r.top + 136, r.left + 54, r.top + 150});
        ticked = CountChangedPixels(trayBox, autoBox) == 0;
        Click(box, kCancel);
    });
    EXPECT_TRUE(ticked);
}
