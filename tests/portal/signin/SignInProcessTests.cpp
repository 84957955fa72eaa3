// The client program's sign-in dialogs on the loopback portal: a real click
// on the toolbar's activation button opens the activation dialog; a real
// click on the toolbar's check-in button (shown while a game is in front)
// or on the first-run guide's check-in spot opens the daily check-in; each
// asks its host for its page. Wine completes no page, so the
// test looks at the requests the portal saw and at the dialogs' windows.

#include <gtest/gtest.h>

#include <string>

#include "shell/host/MainWndLayout.h"
#include "shell/host/resource.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/XInput.h"

using namespace harness;

namespace {

int RequestCount(const LoopbackPortal& portal, const char* path, const LoopbackHost& host,
                 const std::string& queryPart = "") {
    int count = 0;
    for (const std::string& line : portal.RequestsFor(path, host.port)) {
        if (queryPart.empty() || line.find(queryPart) != std::string::npos) ++count;
    }
    return count;
}

// The program's visible pop-up dialog of the given size, or null.
HWND DialogOfSize(DWORD processId, int width, int height) {
    for (HWND window : TopLevelWindows(processId)) {
        const WindowState state = GetWindowState(window);
        if (!state.visible || state.className != L"#32770") continue;
        if (state.rect.right - state.rect.left == width && state.rect.bottom - state.rect.top == height) {
            return window;
        }
    }
    return nullptr;
}

struct SignInProgram {
    LoopbackPortal portal;
    LoopbackHost client;
    LoopbackHost portalHost;
    ProgramFolder folder;
    Process program;
    HWND main = nullptr;

    // Starts the client on hosts of this test's own, at the given launch count.
    void Start(const wchar_t* num) {
        ASSERT_TRUE(portal.IsReady()) << portal.Problem();
        client = portal.OpenPrivateHost(L"client");
        portalHost = portal.OpenPrivateHost(L"portal");
        ASSERT_NE(client.port, 0);
        ASSERT_NE(portalHost.port, 0);
        ::WritePrivateProfileStringW(L"main", L"num", num, folder.ConfigIni());
        ::WritePrivateProfileStringW(L"hosts", L"client", client.base.c_str(), folder.ConfigIni());
        ::WritePrivateProfileStringW(L"hosts", L"portal", portalHost.base.c_str(), folder.ConfigIni());
        program = Process::Start(folder / L"Velbox.exe");
        main = WaitForWindow(WithProperty(L"Plaxa", program.Id()));
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return GetWindowState(main).visible; }));
        ASSERT_TRUE(program.WaitForIdle());
    }
    void Exit() {
        ::PostMessageW(main, WM_COMMAND, ID_TRAY_EXIT, 0);
        EXPECT_TRUE(program.WaitForExit());
    }
};

}  // namespace

TEST(SignInProgram, TheActivationButtonOpensTheActivationDialogOnThePortalsPage) {
    SignInProgram run;
    run.Start(L"2");
    RECT clientRect = {};
    ::GetClientRect(run.main, &clientRect);
    // No account bound yet: the button stands first in the toolbar.
    const RECT button = LayoutToolbarRects(clientRect.right, true, false, false).activate;
    ASSERT_TRUE(Xdotool(
        "mousemove " +
        ScreenPointText(run.main, (button.left + button.right) / 2, (button.top + button.bottom) / 2) +
        " click 1"));
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = DialogOfSize(run.program.Id(), 640, 275)) != nullptr; }))
        << "no activation dialog";
    EXPECT_TRUE(WaitUntil([&] {
        return RequestCount(run.portal, "/index.php", run.portalHost, "a=jihuo2") > 0;
    })) << "the activation page was not asked for";
    if (dialog) {
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(dialog); }));
    }
    run.Exit();
}

TEST(SignInProgram, TheGuidesCheckInSpotOpensTheCheckInOnTheClientHostsPage) {
    SignInProgram run;
    run.Start(L"0");
    // The first run's guide: its check-in spot.
    ASSERT_TRUE(Xdotool("mousemove " + ScreenPointText(run.main, 150, 160) + " click 1"));
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = DialogOfSize(run.program.Id(), 540, 540)) != nullptr; }))
        << "no check-in dialog";
    EXPECT_TRUE(WaitUntil([&] { return RequestCount(run.portal, "/client/qiandao/", run.client) > 0; }))
        << "the check-in page was not asked for";
    if (dialog) {
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(dialog); }));
    }
    run.Exit();
}

TEST(SignInProgram, TheToolbarsCheckInButtonOpensTheCheckInWhileAGameIsInFront) {
    SignInProgram run;
    run.Start(L"2");
    // A second start names a game: the player comes up in a tab of its own,
    // in front, and the toolbar shows the game's buttons.
    Process second = Process::Start(run.folder / L"Velbox.exe", L"app ss.7.3");
    EXPECT_TRUE(second.WaitForExit());
    HWND player = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        player = ::FindWindowExW(run.main, nullptr, nullptr, L"Child");
        return player && ::IsWindowVisible(player);
    })) << "no player in front";
    ASSERT_TRUE(run.program.WaitForIdle());
    RECT clientRect = {};
    ::GetClientRect(run.main, &clientRect);
    const RECT button = LayoutToolbarRects(clientRect.right, false, false, false).signIn;
    ASSERT_TRUE(Xdotool(
        "mousemove " +
        ScreenPointText(run.main, (button.left + button.right) / 2, (button.top + button.bottom) / 2) +
        " click 1"));
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = DialogOfSize(run.program.Id(), 540, 540)) != nullptr; }))
        << "no check-in dialog";
    EXPECT_TRUE(WaitUntil([&] { return RequestCount(run.portal, "/client/qiandao/", run.client) > 0; }))
        << "the check-in page was not asked for";
    if (dialog) {
        ::PostMessageW(dialog, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(dialog); }));
    }
    run.Exit();
}
