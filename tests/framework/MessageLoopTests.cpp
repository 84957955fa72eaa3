// The pre-translate chain and the modal loop: the key rules of the main
// window must hold for messages of its children and while a dialog runs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "framework/WinApp.h"
#include "tests/framework/test_resources.h"
#include "tests/support/WindowTestEnvironment.h"

namespace {

using Events = std::vector<std::wstring>;

// Posts real key messages to real windows and compares the order in which the windows saw them.
// RecordingWnd adds one event in the pre-translate step and another when the key reaches its
// window procedure; the windows of a test share one list, so the order across them can be read.
// PumpPending plays the part of the application's loop, while a modal dialog runs its own loop
// inside DoModal. The fixture sets its main window in the shared application object, and the
// pre-translate chain depends on that.
class RecordingWnd : public CWnd {
public:
    RecordingWnd(const wchar_t* name, Events& events) : m_name(name), m_events(events) {}

    bool Create(HWND parent, DWORD style) {
        CString cls = RegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW));
        return CreateEx(0, cls, m_name.c_str(), style, 0, 0, 200, 150, parent) != FALSE;
    }

    BOOL PreTranslateMessage(MSG* msg) override {
        // Other messages, such as painting or focus, depend on the system and would make the list
        // unpredictable.
        if (msg->message != WM_KEYDOWN) return FALSE;
        m_events.push_back(m_name + L":pre:" + std::to_wstring(msg->wParam));
        return msg->wParam == m_consumedKey;
    }

    // 0 is no key code that the tests post, so by default nothing is consumed.
    WPARAM m_consumedKey = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_KEYDOWN) m_events.push_back(m_name + L":key:" + std::to_wstring(wParam));
        return Default();
    }

private:
    std::wstring m_name;
    Events& m_events;
};

// Handles every message already queued, through the application's
// pre-translate chain. It never blocks: a message that PeekMessage reports
// can be one the system handles internally, and a blocking GetMessage would
// then wait for whatever comes next.
void PumpPending(CWinApp& app) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken the quit message out of the queue, so it is posted again for
        // a later loop. Without the break this loop would fetch it again and again.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A consumed message is neither translated nor dispatched, so its window procedure never
        // sees it.
        if (!app.PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_main.Create(nullptr, WS_POPUP | WS_VISIBLE));
        m_app.m_pMainWnd = &m_main;
    }
    void TearDown() override {
        // Cleared before the window goes, so the messages pumped below are not offered to a
        // destroyed main window. The pumping empties the queue, which the next test shares.
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        PumpPending(m_app);
    }

    CWinApp& m_app = harness::TestApp();
    // Declared before m_main, which keeps a reference to it: members are built in this order and
    // destroyed in the reverse one.
    Events m_events;
    RecordingWnd m_main{L"main", m_events};
};

}  // namespace

TEST_F(MessageLoopTest, ChainRunsFromTargetUpToMainWindow) {
    RecordingWnd child(L"child", m_events), grandchild(L"grandchild", m_events);
    ASSERT_TRUE(child.Create(m_main, WS_CHILD | WS_VISIBLE));
    ASSERT_TRUE(grandchild.Create(child, WS_CHILD | WS_VISIBLE));

    ::PostMessageW(grandchild, WM_KEYDOWN, VK_F5, 0);
    PumpPending(m_app);
    // VK_F5 is 116. The target is asked first, then each parent; since nobody consumes the key, it
    // is dispatched to the target at the end.
    EXPECT_EQ(m_events, (Events{L"grandchild:pre:116", L"child:pre:116", L"main:pre:116", L"grandchild:key:116"}));

    // A key the main window consumes never reaches the child.
    m_events.clear();
    m_main.m_consumedKey = VK_RETURN;
    ::PostMessageW(grandchild, WM_KEYDOWN, VK_RETURN, 0);
    PumpPending(m_app);
    // No ":key:" entry follows: all three were asked, and the main window, asked last, consumed
    // the key.
    EXPECT_EQ(m_events, (Events{L"grandchild:pre:13", L"child:pre:13", L"main:pre:13"}));

    // A window in the middle of the chain can consume it too.
    m_events.clear();
    child.m_consumedKey = VK_F6;
    ::PostMessageW(grandchild, WM_KEYDOWN, VK_F6, 0);
    PumpPending(m_app);
    // The child stops the chain, so the main window is not even asked.
    EXPECT_EQ(m_events, (Events{L"grandchild:pre:117", L"child:pre:117"}));
}

TEST_F(MessageLoopTest, WindowsOutsideTheMainFamilyStillPassTheMainWindow) {
    RecordingWnd other(L"other", m_events);
    ASSERT_TRUE(other.Create(nullptr, WS_POPUP | WS_VISIBLE));
    ::PostMessageW(other, WM_KEYDOWN, VK_F11, 0);
    PumpPending(m_app);
    // This popup has no parent, so its own chain ends with itself; the main window is asked all
    // the same before the key is dispatched.
    EXPECT_EQ(m_events, (Events{L"other:pre:122", L"main:pre:122", L"other:key:122"}));
}

namespace {

// Runs a given function inside OnInitDialog, which is how a test acts while DoModal has not yet
// returned.
class ScriptedDialog : public CDialog {
public:
    ScriptedDialog(UINT id, CWnd* parent, std::function<void(ScriptedDialog&)> onInit)
        : CDialog(id, parent), m_onInit(std::move(onInit)) {}

    bool m_ownerDisabledWhileOpen = false;
    int m_cancelCalls = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Read here because the owner is enabled again once DoModal is back. Without a parent it
        // stays false.
        m_ownerDisabledWhileOpen = m_pParentWnd && !::IsWindowEnabled(*m_pParentWnd);
        if (m_onInit) m_onInit(*this);
        return TRUE;
    }
    void OnCancel() override {
        ++m_cancelCalls;
        CDialog::OnCancel();
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP) {
            // Lets a posted message end the dialog with a code of the test's choice, from within
            // the running modal loop.
            EndDialog(static_cast<INT_PTR>(wParam));
            return 0;
        }
        return CDialog::WindowProc(msg, wParam, lParam);
    }

private:
    std::function<void(ScriptedDialog&)> m_onInit;
};

}  // namespace

TEST_F(MessageLoopTest, ModalDialogKeepsTheMainWindowsKeyRules) {
    RecordingWnd tabContent(L"content", m_events);
    ASSERT_TRUE(tabContent.Create(m_main, WS_CHILD | WS_VISIBLE));
    // The keys are only queued here; the dialog's modal loop handles them after OnInitDialog has
    // returned.
    ScriptedDialog dialog(IDD_TEST_EDIT, &m_main, [&](ScriptedDialog& dlg) {
        HWND edit = ::GetDlgItem(dlg, IDC_TEST_EDIT);
        // A key for a window of the main window's family while the dialog runs.
        ::PostMessageW(tabContent, WM_KEYDOWN, VK_F11, 0);
        // Keys inside the dialog belong to the dialog first.
        ::PostMessageW(edit, WM_KEYDOWN, VK_F10, 0);
        ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    INT_PTR result = dialog.DoModal();

    // Escape in the edit field ended the dialog through OnCancel, exactly once.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_cancelCalls, 1);
    EXPECT_TRUE(dialog.m_ownerDisabledWhileOpen);
    EXPECT_TRUE(::IsWindowEnabled(m_main));
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    // Only F11 (122) is listed. F10 (121) and Escape went to the dialog's edit field and never
    // passed the main window.
    EXPECT_EQ(m_events, (Events{L"content:pre:122", L"main:pre:122", L"content:key:122"}));
}

TEST_F(MessageLoopTest, EndDialogReturnsItsCode) {
    ScriptedDialog dialog(IDD_TEST_EMPTY, &m_main,
                          [](ScriptedDialog& dlg) { ::PostMessageW(dlg, WM_APP, 42, 0); });
    // The message is posted, so it is handled by the modal loop after the dialog has been set up.
    EXPECT_EQ(dialog.DoModal(), 42);

    // Ending in OnInitDialog itself never shows the dialog.
    ScriptedDialog early(IDD_TEST_EMPTY, &m_main, [](ScriptedDialog& dlg) { dlg.EndDialog(7); });
    EXPECT_EQ(early.DoModal(), 7);
    EXPECT_TRUE(::IsWindowEnabled(m_main));
}

TEST_F(MessageLoopTest, QuitDuringModalLoopReachesTheOuterLoop) {
    ScriptedDialog dialog(IDD_TEST_EMPTY, &m_main, [](ScriptedDialog&) { ::PostQuitMessage(5); });
    // The quit code 5 is not the dialog's result: the caller sees -1, and the code stays with the
    // quit message.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(::IsWindowEnabled(m_main));
    // The quit message is still there for the application's loop.
    EXPECT_FALSE(m_app.PumpMessage());
    // The pump took the quit message, returned false and kept its code, so nothing of it is left
    // for the next test.
    EXPECT_EQ(m_app.m_nExitCode, 5);
}

TEST_F(MessageLoopTest, MissingTemplateFailsCleanly) {
    CDialog dialog(9999, &m_main);
    EXPECT_EQ(dialog.DoModal(), -1);
    // A dialog that could not be created must not leave its owner disabled.
    EXPECT_TRUE(::IsWindowEnabled(m_main));
}

TEST_F(MessageLoopTest, ModelessDialogGetsDialogKeys) {
    // An empty function is allowed: OnInitDialog checks it before the call.
    ScriptedDialog dialog(IDD_TEST_EDIT, &m_main, nullptr);
    ASSERT_TRUE(dialog.Create());
    ::ShowWindow(dialog, SW_SHOW);
    EXPECT_TRUE(::IsWindowEnabled(m_main));
    ::PostMessageW(::GetDlgItem(dialog, IDC_TEST_EDIT), WM_KEYDOWN, VK_ESCAPE, 0);
    // There is no modal loop here, so Escape can reach the dialog's key handling only through the
    // application's pre-translate chain.
    PumpPending(m_app);
    EXPECT_EQ(dialog.m_cancelCalls, 1);
    // Cancelling takes the dialog off the screen; the test destroys the window itself afterwards
    // and only then expects the handle to be null.
    EXPECT_FALSE(::IsWindowVisible(dialog));
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}
