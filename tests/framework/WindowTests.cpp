// Binding of objects to windows, their lifetime, and the exception guard.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "framework/Guard.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "tests/framework/test_resources.h"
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

namespace {

std::vector<std::string> g_reports;

void RecordReport(const char* where, const char* what) {
    g_reports.push_back(std::string(where) + ": " + what);
}

// Points the guard's reporter at g_reports for one test.
class ReportingGuard {
public:
    ReportingGuard() : m_previous(SetGuardReporter(&RecordReport)) { g_reports.clear(); }
    ~ReportingGuard() { SetGuardReporter(m_previous); }

private:
    GuardReporter m_previous;
};

}  // namespace

TEST(Window, ExceptionInHandlerDoesNotCrossTheWindowProcedure) {
    ReportingGuard reporting;
    ProbeWnd wnd;
    ASSERT_TRUE(wnd.Create());
    wnd.throwOnApp = true;
    EXPECT_EQ(wnd.SendMessage(WM_APP), 0);
    EXPECT_EQ(g_reports, std::vector<std::string>{"window procedure: handler failed"});
    // The window goes on working.
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 1234);
    EXPECT_EQ(g_reports.size(), 1u);
}

namespace {

class ThrowingDialog : public CDialog {
public:
    ThrowingDialog() : CDialog(IDD_TEST_EMPTY) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP) throw 3;
        if (msg == WM_APP + 1) return 77;
        return CDialog::WindowProc(msg, wParam, lParam);
    }
};

}  // namespace

TEST(Window, ExceptionInDialogHandlerIsReportedAndTheDialogGoesOn) {
    ReportingGuard reporting;
    ThrowingDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_EMPTY));
    dialog.SendMessage(WM_APP);
    EXPECT_EQ(g_reports, std::vector<std::string>{"dialog procedure: unknown exception"});
    EXPECT_EQ(dialog.SendMessage(WM_APP + 1), 77);
    EXPECT_EQ(g_reports.size(), 1u);
    dialog.DestroyWindow();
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
