// The activity pop-up on the real main window: opened by the activity
// timer's tick while a player tab is in front, placed and kept at its
// offset, closed by the main window's own changes, by its close box and by
// its action (which opens the activation dialog), drawn as a premultiplied
// picture, and driven by a real mouse and keyboard.

#include <functional>
#include <vector>

#include "framework/WinApp.h"
#include "portal/signin/Active.h"
#include "tests/shell/mainwnd/MainWndFixture.h"
#include "tests/support/WindowTestEnvironment.h"

using namespace harness;

namespace {

BOOL CALLBACK FindPopup(HWND window, LPARAM param) {
    if (CActive* popup = dynamic_cast<CActive*>(CWnd::FromHandlePermanent(window))) {
        *reinterpret_cast<CActive**>(param) = popup;
    }
    return TRUE;
}
BOOL CALLBACK CountPopup(HWND window, LPARAM param) {
    if (dynamic_cast<CActive*>(CWnd::FromHandlePermanent(window))) ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// The pop-up of this thread, or null.
CActive* OpenPopup() {
    CActive* found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindPopup, reinterpret_cast<LPARAM>(&found));
    return found;
}

int CountPopups() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CountPopup, reinterpret_cast<LPARAM>(&count));
    return count;
}

class ActivityPopupTest : public MainWndTest {
protected:
    CMainWnd& CreatePopupMain() {
        MainWndSeams seams = RecordingSeams();
        m_windows.portalDialog = [this](IClientHost&, PortalDialog dialog, const CString&) {
            m_dialogs.push_back(dialog);
            m_popupsAtDialog.push_back(CountPopups());
        };
        // Web tabs are plain child windows here: no page is loaded from anywhere.
        m_windows.webTab = [](IClientHost& host, const WebTabRequest& request) -> HWND {
            return ::CreateWindowExW(0, L"STATIC", request.url, WS_CHILD, request.rect.left, request.rect.top,
                                     10, 10, host.HostWindow(), nullptr, nullptr, nullptr);
        };
        return CreateMain(seams);
    }

    // A player tab in front: a child of the main window as the player's is.
    void AddPlayerTab() {
        HWND player = ::CreateWindowExW(0, L"STATIC", L"player", WS_CHILD, 1, 86, 100, 100, Main(), nullptr,
                                        nullptr, nullptr);
        m_main->AddTab(L"http://www.velgame.cn/?m=game&gid=1&KVT=1", player, L"game", kTabPlayer, 1, 0);
        ::KillTimer(Main(), IDT_SIGNIN_BLINK);
    }

    // The activity timer's tick, as the system delivers it.
    void Tick(UINT_PTR id = IDT_ACTIVITY) { ::SendMessageW(Main(), WM_TIMER, id, 0); }

    // A shown main window with a player tab, and the pop-up the timer opened.
    CActive* OpenOnFreshMain() {
        DestroyMain();
        CreatePopupMain();
        ShowMain();
        AddPlayerTab();
        Tick();
        return OpenPopup();
    }

    std::vector<PortalDialog> m_dialogs;
    std::vector<int> m_popupsAtDialog;
};

}  // namespace

TEST_F(ActivityPopupTest, TheTimersTickOpensOnePopupAtItsOffsetOwnedByTheMainWindow) {
    CMainWnd& main = CreatePopupMain();
    // Hidden: nothing, and the chance is not spent.
    AddPlayerTab();
    Tick();
    EXPECT_EQ(CountPopups(), 0);
    ShowMain();
    AddPlayerTab();
    Tick();
    CActive* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    HWND window = popup->GetSafeHwnd();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(::GetWindow(window, GW_OWNER), Main());
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    const RECT place = [&] {
        RECT r = {};
        ::GetWindowRect(window, &r);
        return r;
    }();
    const RECT owner = WindowRect();
    EXPECT_EQ(place.left, owner.left + 117);
    EXPECT_EQ(place.top, owner.top + 79);
    EXPECT_EQ(place.right - place.left, 272);
    EXPECT_EQ(place.bottom - place.top, 130);

    // It keeps its offset when the main window moves.
    ::SetWindowPos(Main(), nullptr, owner.left + 40, owner.top + 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT moved = {};
    ::GetWindowRect(window, &moved);
    EXPECT_EQ(moved.left, owner.left + 40 + 117);
    EXPECT_EQ(moved.top, owner.top + 25 + 79);
    EXPECT_EQ(moved.right - moved.left, 272);

    // Never a second one in a run, once this one is gone.
    Tick(IDT_ACTIVITY_CLOSE);
    EXPECT_EQ(CountPopups(), 0);
    Tick();
    EXPECT_EQ(CountPopups(), 0);
    EXPECT_TRUE(m_dialogs.empty());
    (void)main;
}

TEST_F(ActivityPopupTest, MinimiseHideFullScreenAndATabClickRemoveIt) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"hide", [&] { m_main->ShowWindow(SW_HIDE); }},
        {"minimise button",
         [&] { Xdotool("mousemove " + Centre(m_main->Buttons().Rect(MainButton::kMin)) + " click 1"); }},
        {"full screen", [&] { m_main->EnterFullScreen(); }},
        {"tab click",
         [&] {
             // The tab before the player's.
             m_main->OpenTab(L"http://bbs.velgame.cn/a.html", kTabWebPage, L"forum", 0);
             const stTabItem& tab = m_main->TabStrip().Tabs()[0];
             const RECT& strip = m_main->TabStrip().StripRect();
             Xdotool("mousemove " + At(tab.x + 20, (strip.top + strip.bottom) / 2) + " click 1");
         }},
    };
    for (const auto& way : ways) {
        CActive* popup = OpenOnFreshMain();
        ASSERT_NE(popup, nullptr) << way.first;
        way.second();
        EXPECT_TRUE(WaitUntil([] { return CountPopups() == 0; })) << way.first;
        if (m_main->FullScreen().IsOn()) m_main->LeaveFullScreen();
    }
}

TEST_F(ActivityPopupTest, TheCloseBoxAnswersARealMouseAfterHover) {
    CActive* popup = OpenOnFreshMain();
    ASSERT_NE(popup, nullptr);
    HWND window = popup->GetSafeHwnd();
    const RECT close = popup->CloseRect();
    const int cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
    ASSERT_NE(popup->LastDrawn(), nullptr);
    const uint32_t normal = popup->LastDrawn()->Pixel(cx, cy - 3);
    Xdotool("mousemove " + ScreenPointText(window, 40, 60));
    Xdotool("mousemove " + ScreenPointText(window, cx, cy));
    ASSERT_TRUE(WaitUntil([&] { return popup->CloseHover(); }));
    EXPECT_NE(popup->LastDrawn()->Pixel(cx, cy - 3), normal) << "the hover row is not drawn";
    MessageCounter closeTicks(Main(), WM_TIMER, IDT_ACTIVITY_CLOSE);
    Xdotool("click 1");
    EXPECT_TRUE(WaitUntil([] { return CountPopups() == 0; }));
    EXPECT_EQ(closeTicks.Count(), 1) << "ended at the first tick of the close the click armed";
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(ActivityPopupTest, TheActionRemovesThePopupThenOpensTheActivation) {
    CActive* popup = OpenOnFreshMain();
    ASSERT_NE(popup, nullptr);
    const RECT action = popup->ActionRect();
    Xdotool("mousemove " +
            ScreenPointText(popup->GetSafeHwnd(), (action.left + action.right) / 2,
                            (action.top + action.bottom) / 2) +
            " click 1");
    EXPECT_TRUE(WaitUntil([&] { return !m_dialogs.empty(); }));
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0], PortalDialog::kActivation);
    EXPECT_EQ(m_popupsAtDialog[0], 0) << "the pop-up was still there when the dialog opened";
    EXPECT_EQ(CountPopups(), 0);
}

TEST_F(ActivityPopupTest, EscKeepsItAndF10TogglesTheMainWindow) {
    CActive* popup = OpenOnFreshMain();
    ASSERT_NE(popup, nullptr);
    HWND window = popup->GetSafeHwnd();
    // A click on a plain spot gives it the keyboard and does nothing else.
    Xdotool("mousemove " + ScreenPointText(window, 40, 60) + " click 1 key Escape");
    const UINT kMarker = WM_APP + 93;
    ::PostMessageW(window, kMarker, 0, 0);
    EXPECT_TRUE(WaitUntil([&] {
        MSG msg;
        return ::PeekMessageW(&msg, window, kMarker, kMarker, PM_REMOVE) != FALSE;
    }));
    EXPECT_EQ(CountPopups(), 1);
    EXPECT_TRUE(m_dialogs.empty());
    Xdotool("key F10");
    EXPECT_TRUE(WaitUntil([&] { return !m_main->IsWindowVisible(); }));
}

TEST_F(ActivityPopupTest, TheDrawnPictureIsPremultipliedAndMissingPicturesLeaveOnlyUnseenSpots) {
    CActive* popup = OpenOnFreshMain();
    ASSERT_NE(popup, nullptr);
    const LayeredBitmap* drawn = popup->LastDrawn();
    ASSERT_NE(drawn, nullptr);
    int transparent = 0, opaque = 0, faults = 0;
    for (int y = 0; y < CActive::kHeight; ++y) {
        for (int x = 0; x < CActive::kWidth; ++x) {
            const uint32_t p = drawn->Pixel(x, y);
            const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a == 0) {
                ++transparent;
                if (p != 0) ++faults;
            }
            if (a == 255) ++opaque;
            if (r > a || g > a || b > a) ++faults;
        }
    }
    EXPECT_EQ(faults, 0);
    EXPECT_GT(transparent, 0) << "the corners are transparent";
    EXPECT_GT(opaque, 20000);

    // Without its pictures it is transparent but for its two spots, which
    // keep an alpha no eye sees, and still a pop-up. (The open pop-up holds
    // its picture files.)
    DestroyMain();
    const CString skins = ProgramDir() + L"skins\\web\\";
    for (const wchar_t* name : {L"activite.png", L"closet.png"}) {
        ASSERT_TRUE(::MoveFileW(skins + name, skins + name + L".aside"));
    }
    CActive* bare = OpenOnFreshMain();
    for (const wchar_t* name : {L"activite.png", L"closet.png"}) {
        ::MoveFileW(skins + name + L".aside", skins + name);
    }
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->LastDrawn(), nullptr);
    int lit = 0, unseen = 0;
    for (int y = 0; y < CActive::kHeight; ++y) {
        for (int x = 0; x < CActive::kWidth; ++x) {
            const uint32_t p = bare->LastDrawn()->Pixel(x, y);
            const POINT at = {x, y};
            if (::PtInRect(&bare->ActionRect(), at) || ::PtInRect(&bare->CloseRect(), at)) {
                unseen += p >> 24 != 0 && p >> 24 <= 2 && (p & 0xFFFFFF) == 0;
            } else {
                lit += p != 0;
            }
        }
    }
    EXPECT_EQ(lit, 0);
    const RECT& a = bare->ActionRect();
    const RECT& c = bare->CloseRect();
    EXPECT_EQ(unseen, (a.right - a.left) * (a.bottom - a.top) + (c.right - c.left) * (c.bottom - c.top));
}

// Without "activite.png" the pop-up shows nothing of the invitation, but its
// action and close spots keep a non-zero alpha, so a real click on the action
// spot reaches the pop-up and opens the activation.
TEST_F(ActivityPopupTest, WithoutItsPictureTheSpotsStillTakeARealClick) {
    const CString skins = ProgramDir() + L"skins\\web\\";
    ASSERT_TRUE(::MoveFileW(skins + L"activite.png", skins + L"activite.png.aside"));
    CActive* popup = OpenOnFreshMain();
    ::MoveFileW(skins + L"activite.png.aside", skins + L"activite.png");
    ASSERT_NE(popup, nullptr);
    const LayeredBitmap* drawn = popup->LastDrawn();
    ASSERT_NE(drawn, nullptr);
    for (const RECT* spot : {&popup->ActionRect(), &popup->CloseRect()}) {
        int clear = 0;
        for (int y = spot->top; y < spot->bottom; ++y) {
            for (int x = spot->left; x < spot->right; ++x) clear += drawn->Pixel(x, y) >> 24 == 0;
        }
        EXPECT_EQ(clear, 0) << "pixels that let a click through, in (" << spot->left << ", " << spot->top
                            << ")";
    }
    EXPECT_EQ(drawn->Pixel(40, 60), 0u) << "the rest stays transparent";

    const RECT action = popup->ActionRect();
    Xdotool("mousemove " +
            ScreenPointText(popup->GetSafeHwnd(), (action.left + action.right) / 2,
                            (action.top + action.bottom) / 2) +
            " click 1");
    EXPECT_TRUE(WaitUntil([&] { return !m_dialogs.empty(); })) << "the click went through the pop-up";
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0], PortalDialog::kActivation);
    EXPECT_EQ(CountPopups(), 0);
}
