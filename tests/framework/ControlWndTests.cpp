// System controls bound to our objects: their own procedure stays the
// default, our handler comes first, notifications come back to them, and
// neither the object nor the window outliving the other breaks anything.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "framework/ControlWnd.h"
#include "tests/support/WindowTestEnvironment.h"

namespace {

// Puts a recording class on real EDIT controls and checks which side handles a message, where
// notifications go and what happens when object or window ends first. Messages are sent, not
// posted, so no message loop is needed and each check can follow its call. ProbeEdit records first
// and then lets its two flags decide whether to swallow a character, throw, or pass the message to
// CControlWnd. The fixture gives each test its own parent window.
class ProbeEdit : public CControlWnd {
public:
    std::vector<UINT> seen;
    std::vector<UINT> notified;
    bool swallowChars = false;
    bool throwOnApp = false;

    BOOL Create(HWND parent) {
        return CreateControl(L"EDIT", WS_CHILD | WS_VISIBLE, 0, RECT{0, 0, 120, 24}, parent, 7);
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Recorded before the flags are looked at, so swallowed and throwing messages appear in
        // the list too.
        seen.push_back(msg);
        if (msg == WM_CHAR && swallowChars) return 0;
        if (msg == WM_APP && throwOnApp) throw std::runtime_error("handler failed");
        return CControlWnd::WindowProc(msg, wParam, lParam);
    }
    LRESULT OnReflectedNotify(NMHDR* header) override {
        notified.push_back(header->code);
        // Two different results, so a test can see that the handler's own value comes back to the
        // sender.
        return header->code == NM_CUSTOMDRAW ? CDRF_SKIPDEFAULT : 0;
    }
};

class ControlWnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A system class needs no registration, and without WS_VISIBLE the window is not shown.
        parent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        // One test destroys the parent itself, so the handle may be gone already.
        if (::IsWindow(parent)) ::DestroyWindow(parent);
    }
    HWND parent = nullptr;
};

// Reads at most 63 characters plus the terminator; the texts used here are far shorter.
CString TextOf(HWND hwnd) {
    wchar_t buffer[64] = {};
    ::GetWindowTextW(hwnd, buffer, 64);
    return buffer;
}

}  // namespace

TEST_F(ControlWnd, HandlerComesFirstAndTheControlsOwnProcedureIsTheDefault) {
    ProbeEdit edit;
    ASSERT_TRUE(edit.Create(parent));
    HWND hwnd = edit;
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &edit);
    EXPECT_EQ(::GetDlgCtrlID(hwnd), 7);

    // The edit control's own behaviour, reached through Default().
    ::SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
    EXPECT_STREQ(TextOf(hwnd).GetString(), L"abc");
    ::SendMessageW(hwnd, EM_SETSEL, 3, 3);
    ::SendMessageW(hwnd, WM_CHAR, L'd', 0);
    // EM_SETSEL put the caret after the third character, so the d lands at the end.
    EXPECT_STREQ(TextOf(hwnd).GetString(), L"abcd");
    // Our handler decides first.
    edit.swallowChars = true;
    ::SendMessageW(hwnd, WM_CHAR, L'e', 0);
    EXPECT_STREQ(TextOf(hwnd).GetString(), L"abcd");
    EXPECT_NE(std::find(edit.seen.begin(), edit.seen.end(), static_cast<UINT>(WM_SETTEXT)), edit.seen.end());

    // No exception leaves the procedure.
    edit.throwOnApp = true;
    // The exception is stopped before it can pass into the system code that called the procedure;
    // the sender gets 0 and the window lives on.
    EXPECT_EQ(::SendMessageW(hwnd, WM_APP, 0, 0), 0);
    EXPECT_TRUE(::IsWindow(hwnd));
}

TEST_F(ControlWnd, NotificationsAreReflectedOnlyToBoundControls) {
    ProbeEdit edit;
    ASSERT_TRUE(edit.Create(parent));
    NMHDR header = {edit.GetSafeHwnd(), 7, static_cast<UINT>(NM_CUSTOMDRAW)};
    // A start value that neither reply uses, so a result that was not written would show.
    LRESULT result = -1;
    EXPECT_TRUE(ReflectNotifyToControl(reinterpret_cast<LPARAM>(&header), result));
    EXPECT_EQ(result, CDRF_SKIPDEFAULT);
    // result still holds CDRF_SKIPDEFAULT from the first call, so the 0 below proves that it is
    // written again.
    header.code = static_cast<UINT>(NM_CLICK);
    EXPECT_TRUE(ReflectNotifyToControl(reinterpret_cast<LPARAM>(&header), result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(edit.notified,
              (std::vector<UINT>{static_cast<UINT>(NM_CUSTOMDRAW), static_cast<UINT>(NM_CLICK)}));

    // A control nobody bound, and no sender at all, are left to the parent.
    HWND plain = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 30, 50, 20, parent, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    NMHDR unbound = {plain, 8, static_cast<UINT>(NM_CLICK)};
    EXPECT_FALSE(ReflectNotifyToControl(reinterpret_cast<LPARAM>(&unbound), result));
    // A zero lParam means there is no header to read, so it must be turned away before it is used
    // as a pointer.
    EXPECT_FALSE(ReflectNotifyToControl(0, result));
}

TEST_F(ControlWnd, ObjectAndWindowMayEachGoFirst) {
    HWND survivor = nullptr;
    {
        ProbeEdit edit;
        ASSERT_TRUE(edit.Create(parent));
        survivor = edit;
        // A window bound once is not bound twice.
        ProbeEdit other;
        EXPECT_FALSE(other.SubclassWindow(survivor));
    }
    // The object's end destroys its window.
    EXPECT_FALSE(::IsWindow(survivor));

    // Now the other order: destroying the parent destroys its child windows while the object is
    // still alive.
    ProbeEdit edit;
    ASSERT_TRUE(edit.Create(parent));
    HWND hwnd = edit;
    ::DestroyWindow(parent);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(edit.GetSafeHwnd(), nullptr) << "unbound at WM_NCDESTROY";
    // WM_NCDESTROY is the last message a window receives. The object still sees it, and only then
    // loses its handle.
    EXPECT_EQ(edit.seen.back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST_F(ControlWnd, BindsAControlMadeElsewhere) {
    HWND hwnd = ::CreateWindowExW(0, L"EDIT", L"before", WS_CHILD, 0, 0, 80, 20, parent, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ProbeEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(hwnd));
    // Binding changes the procedure, not the control: the text it had before is kept.
    EXPECT_STREQ(TextOf(hwnd).GetString(), L"before");
    edit.swallowChars = true;
    ::SendMessageW(hwnd, WM_CHAR, L'x', 0);
    EXPECT_STREQ(TextOf(hwnd).GetString(), L"before");
    // Binding the same object to the same window again is refused as well.
    EXPECT_FALSE(edit.SubclassWindow(hwnd));
}
