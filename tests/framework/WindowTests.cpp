// Binding of objects to windows, their lifetime, and the exception guard.

#include <gtest/gtest.h>

#include <cstring>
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

// Stands in for an application window: its WindowProc logs each message, and the public flags
// decide how it answers. The flags are read when a message arrives, so failCreate has to be set
// before Create, while throwOnApp can be switched on later. deleteSelf is only for objects made
// with new, because PostNcDestroy then deletes the object.
class ProbeWnd : public CWnd {
public:
    std::vector<UINT> seen;
    bool failCreate = false;
    bool throwOnApp = false;
    // Belongs to the test and must outlive the object, since the destructor writes through it.
    // Null means nobody is watching.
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
        // Logged before any branch, so a message that is refused or throws still shows up in the
        // list.
        seen.push_back(msg);
        // Windows answers -1 from WM_CREATE by destroying the half-made window and returning null
        // from the create call, which is how Create comes to return false.
        if (msg == WM_CREATE && failCreate) return -1;
        if (msg == WM_APP && throwOnApp) throw std::runtime_error("handler failed");
        if (msg == WM_APP + 1) return 1234;
        // Default takes no arguments, so the message it handles comes from what the framework
        // keeps about the current dispatch.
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
    // Copied because the object gives up its handle on destruction, and the checks at the end
    // still need the old value.
    HWND hwnd = wnd;
    // An assertion rather than an expectation: front and back on an empty vector are undefined.
    ASSERT_FALSE(wnd.seen.empty());
    // Nothing reaches the object before it is bound (WM_GETMINMAXINFO comes first).
    EXPECT_EQ(wnd.seen.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 1234);

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    // WM_NCDESTROY is the last message a window gets, so the object must stay bound through it and
    // be unbound only afterwards.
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
    // The call below deletes the object, leaving wnd dangling. From there on only the copied
    // handle and the local flag may be used.
    HWND hwnd = *wnd;
    ::DestroyWindow(hwnd);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(Window, ObjectDestroyedFirstTakesItsWindowAlong) {
    HWND hwnd = nullptr;
    {
        // The end of this scope runs the destructors. The one in ProbeWnd only sets a flag, so
        // taking the window down falls to the base class, at a time when the overrides of ProbeWnd
        // are no longer in effect.
        ProbeWnd wnd;
        ASSERT_TRUE(wnd.Create());
        hwnd = wnd;
    }
    EXPECT_FALSE(::IsWindow(hwnd));
}

namespace {

// Global because the guard's reporter is a plain function pointer and cannot carry a test's own
// state.
std::vector<std::string> g_reports;

void RecordReport(const char* where, const char* what) {
    g_reports.push_back(std::string(where) + ": " + what);
}

// Points the guard's reporter at g_reports for one test.
class ReportingGuard {
public:
    ReportingGuard() : m_previous(SetGuardReporter(&RecordReport)) { g_reports.clear(); }
    // Runs also when a failed ASSERT leaves the test early, so the next test does not inherit this
    // reporter.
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
    // The sender gets 0 in place of the result the handler never produced.
    EXPECT_EQ(wnd.SendMessage(WM_APP), 0);
    EXPECT_EQ(g_reports, std::vector<std::string>{"window procedure: handler failed"});
    // The window goes on working.
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 1234);
    // Still 1: the second message was answered without another report.
    EXPECT_EQ(g_reports.size(), 1u);
}

namespace {

class ThrowingDialog : public CDialog {
public:
    ThrowingDialog() : CDialog(IDD_TEST_EMPTY) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // An int has no what(), so the guard can only report "unknown exception". The ProbeWnd
        // test covers the std::exception case.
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
    // For most messages Windows takes a dialog procedure's return value as a handled flag, not as
    // the result. Getting 77 back shows that the result is passed on too.
    EXPECT_EQ(dialog.SendMessage(WM_APP + 1), 77);
    EXPECT_EQ(g_reports.size(), 1u);
    dialog.DestroyWindow();
}

TEST(Window, ForeignWindowsAreNotBound) {
    // A valid handle, but no CWnd was created for it, so the lookup has to give null instead of
    // making up an object.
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
    // The filter lets only WM_QUIT through, and PM_REMOVE takes it off the thread's queue so that
    // a later message loop does not end at once.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The application object outlives this test, the local window does not.
    app.m_pMainWnd = nullptr;
}

TEST(Window, CenterWindowCentresOverOwner) {
    ProbeWnd owner;
    ASSERT_TRUE(owner.Create());
    owner.SetWindowPos(nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_SHOWWINDOW);
    CString cls = CWnd::RegisterWndClass(0);
    CWnd popup;
    // With WS_POPUP, Windows takes the handle given as parent for the owner, which is what the
    // popup is centred over.
    ASSERT_TRUE(popup.CreateEx(0, cls, L"popup", WS_POPUP, 0, 0, 200, 100, owner));
    popup.CenterWindow();
    RECT rc;
    popup.GetWindowRect(&rc);
    // The owner spans 100 to 500 across and 100 to 400 down, so its centre is (300, 250). Half of
    // the 200 x 100 popup taken off gives (200, 200).
    EXPECT_EQ(rc.left, 200);
    EXPECT_EQ(rc.top, 200);
}

namespace {

// A self-deleting window that destroys itself from a handler running inside
// another handler of its own. Its memory is kept after the delete and filled
// with a pattern, so that any write into the object afterwards shows.
class NestedSelfDestroyer : public CWnd {
public:
    static constexpr UINT kOuter = WM_APP + 10;
    static constexpr UINT kInner = WM_APP + 11;
    static constexpr unsigned char kFreed = 0xDD;

    // Remembers block and size for the check after the delete. There is room for one object only:
    // a second new would overwrite both.
    static void* operator new(size_t size) {
        s_size = size;
        s_block = static_cast<unsigned char*>(::operator new(size));
        return s_block;
    }
    // Called after the destructors have run, so the fill covers whatever they left, and a byte
    // that differs later was written after the delete.
    static void operator delete(void* block) {
        std::memset(block, kFreed, s_size);  // kept, not freed: looked at afterwards
        ++s_deletes;
    }
    static bool StillAsFreed() {
        for (size_t i = 0; i < s_size; ++i)
            if (s_block[i] != kFreed) return false;
        return true;
    }

    static inline unsigned char* s_block = nullptr;
    static inline size_t s_size = 0;
    static inline int s_deletes = 0;
    // Static, like the other records, because it is read and extended after the object is gone.
    static inline std::vector<std::string> s_steps;

    bool Create() {
        CString cls = RegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW));
        return CreateEx(0, cls, L"nested", WS_POPUP, 0, 0, 50, 50, nullptr) != FALSE;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kOuter) {
            // Taken before the nested send, since m_hWnd cannot be read once the object is
            // deleted.
            const HWND self = m_hWnd;
            s_steps.push_back("outer");
            // A send to a window of the same thread calls its procedure directly. It returns only
            // after the inner handler, WM_NCDESTROY and the delete in PostNcDestroy have all
            // finished.
            const LRESULT inner = ::SendMessageW(self, kInner, 0, 0);
            // The object is gone now: only locals from here on.
            s_steps.push_back(::IsWindow(self) ? "outer: window still there" : "outer: window gone");
            return inner + 1;
        }
        if (msg == kInner) {
            s_steps.push_back("inner");
            ::DestroyWindow(m_hWnd);
            // The object is already deleted here, so the result is a constant and no member is
            // read. The outer handler makes 42 of it.
            return 41;
        }
        if (msg == WM_NCDESTROY) s_steps.push_back("ncdestroy");
        return Default();
    }
    void PostNcDestroy() override { delete this; }
};

}  // namespace

// The framework's hardest path: the window is destroyed and its object
// deleted by a handler while an outer dispatch of the same window is still
// on the stack. Neither dispatch may touch the object on its way out.
TEST(Window, DestroyedInsideANestedHandlerWhileTheOuterDispatchRuns) {
    ReportingGuard guard;
    NestedSelfDestroyer::s_steps.clear();
    auto* wnd = new NestedSelfDestroyer;
    ASSERT_TRUE(wnd->Create());
    HWND hwnd = *wnd;

    EXPECT_EQ(::SendMessageW(hwnd, NestedSelfDestroyer::kOuter, 0, 0), 42)
        << "both handlers' results came back";
    EXPECT_EQ(NestedSelfDestroyer::s_deletes, 1);
    EXPECT_TRUE(NestedSelfDestroyer::StillAsFreed()) << "something wrote into the deleted object";
    EXPECT_EQ(NestedSelfDestroyer::s_steps,
              (std::vector<std::string>{"outer", "inner", "ncdestroy", "outer: window gone"}));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    // The message is evaluated only when the check fails, that is when the list is not empty, so
    // front() is valid there.
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();
    ::operator delete(NestedSelfDestroyer::s_block);
}

// The same with an object that outlives its window: it is unbound, and a
// new window made with it dispatches as before.
TEST(Window, AnObjectDestroyedInsideANestedHandlerCanMakeItsWindowAgain) {
    // deleteSelf stays false, so PostNcDestroy leaves this stack object alone and it can be used
    // again.
    class Nested : public ProbeWnd {
    protected:
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
            if (msg == WM_APP + 20) return ::SendMessageW(m_hWnd, WM_APP + 21, 0, 0);
            if (msg == WM_APP + 21) {
                ::DestroyWindow(m_hWnd);
                return 7;
            }
            return ProbeWnd::WindowProc(msg, wParam, lParam);
        }
    } wnd;
    ASSERT_TRUE(wnd.Create());
    HWND first = wnd;
    EXPECT_EQ(::SendMessageW(first, WM_APP + 20, 0, 0), 7);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindow(first));

    // Works only if the nested destruction left no trace in the object: an old handle or a
    // leftover dispatch state would get in the way of the second window.
    ASSERT_TRUE(wnd.Create());
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 1234) << "the object dispatches again";
    EXPECT_TRUE(wnd.DestroyWindow());
}
