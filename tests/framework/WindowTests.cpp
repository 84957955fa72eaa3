// Binding of objects to windows, their lifetime, and the exception guard.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "tests/support/WindowTestEnvironment.h"

namespace {

class ProbeWnd : public CWnd {
public:
    std::vector<UINT> seen;
    bool failCreate = false;
    bool throwOnApp = false;
    bool* destroyedFlag = nullptr;
    bool deleteSelf = false;

    ~ProbeWnd() override {
        if (destroyedFlag) *destroyedFlag = true;
    }

    bool Create() {
        CString cls = RegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
        return CreateEx(0, cls, L"probe", WS_POPUP, 0, 0, 100, 100, nullptr) != FALSE;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(msg);
        if (msg == WM_CREATE && failCreate) return -1;
        if (msg == WM_APP && throwOnApp) throw std::runtime_error("handler failed");
        if (msg == WM_APP + 1) return 1234;
        return Default();
    }
    void PostNcDestroy() override {
        if (deleteSelf) delete this;
    }
};

}  // namespace

TEST(Window, BoundFromNcCreateAndUnboundAfterNcDestroy) {
    ProbeWnd wnd;
    ASSERT_TRUE(wnd.Create());
    HWND hwnd = wnd;
    ASSERT_FALSE(wnd.seen.empty());
    // Nothing reaches the object before it is bound (WM_GETMINMAXINFO comes first).
    EXPECT_EQ(wnd.seen.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 1234);

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.seen.back(), static_cast<UINT>(WM_NCDESTROY));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(Window, FailedCreateLeavesNoWindow) {
    ProbeWnd wnd;
    wnd.failCreate = true;
    EXPECT_FALSE(wnd.Create());
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

TEST(Window, SelfDeletingWindowFreesItsObject) {
    bool destroyed = false;
    auto* wnd = new ProbeWnd;
    wnd->deleteSelf = true;
    wnd->destroyedFlag = &destroyed;
    ASSERT_TRUE(wnd->Create());
    HWND hwnd = *wnd;
    ::DestroyWindow(hwnd);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(Window, ObjectDestroyedFirstTakesItsWindowAlong) {
    HWND hwnd = nullptr;
    {
        ProbeWnd wnd;
        ASSERT_TRUE(wnd.Create());
        hwnd = wnd;
    }
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST(Window, ExceptionInHandlerDoesNotCrossTheWindowProcedure) {
    ProbeWnd wnd;
    ASSERT_TRUE(wnd.Create());
    wnd.throwOnApp = true;
    EXPECT_EQ(wnd.SendMessage(WM_APP), 0);
    // The window goes on working.
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 1234);
}

TEST(Window, ForeignWindowsAreNotBound) {
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDesktopWindow()), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(nullptr), nullptr);
}

TEST(Window, DestroyingTheMainWindowEndsTheLoop) {
    CWinApp& app = harness::TestApp();
    ProbeWnd wnd;
    ASSERT_TRUE(wnd.Create());
    app.m_pMainWnd = &wnd;
    wnd.DestroyWindow();
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    app.m_pMainWnd = nullptr;
}

TEST(Window, CenterWindowCentresOverOwner) {
    ProbeWnd owner;
    ASSERT_TRUE(owner.Create());
    owner.SetWindowPos(nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_SHOWWINDOW);
    CString cls = CWnd::RegisterWndClass(0);
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, cls, L"popup", WS_POPUP, 0, 0, 200, 100, owner));
    popup.CenterWindow();
    RECT rc;
    popup.GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 200);
    EXPECT_EQ(rc.top, 200);
}
