/*
 * Binds system control windows to C++ objects by swapping their window procedure. SubclassWindow
 * stores the control's own procedure as a window property, attaches the object and installs
 * SubclassProc, which dispatches messages to the object. What WindowProc leaves to Default() can
 * then return through DefWindowProc to the stored procedure. The Reflect functions run on the
 * parent's side and send a control's notifications back to it as WM_REFLECTED_ messages, which
 * WindowProc turns into virtual calls.
 */
#include "framework/ControlWnd.h"

namespace {

// The control's own procedure, kept on the window rather than in the object:
// a window whose object went first still reaches it.
const wchar_t kSuperProcProperty[] = L"VelFrameworkSuperProc";

WNDPROC SuperProc(HWND hwnd) {
    return reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kSuperProcProperty));
}

}  // namespace

BOOL CControlWnd::CreateControl(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& rect,
                                HWND parent, UINT id) {
    if (m_hWnd) return FALSE;
    HWND hwnd = ::CreateWindowExW(
        exStyle, className, L"", style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return FALSE;
    // A control that cannot be bound is destroyed here, so a FALSE return leaves no unowned child
    // window behind.
    if (!SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    // The control's WM_CREATE came before the binding: what the object sets
    // up for its window follows CreateControl in the caller.
    return TRUE;
}

BOOL CControlWnd::SubclassWindow(HWND hwnd) {
    // A stored procedure also counts as bound: subclassing again would save SubclassProc as the
    // control's own procedure, and forwarding to it would recurse.
    if (m_hWnd || !::IsWindow(hwnd) || CWnd::FromHandlePermanent(hwnd) || SuperProc(hwnd)) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    // The property must be in place before the swap, since SubclassProc and DefWindowProc look it
    // up to reach the control.
    if (!previous || !::SetPropW(hwnd, kSuperProcProperty, reinterpret_cast<HANDLE>(previous))) return FALSE;
    Attach(hwnd);
    PreSubclassWindow();
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CControlWnd::SubclassProc));
    return TRUE;
}

BOOL CControlWnd::SubclassDlgItem(UINT id, HWND parent) {
    // A missing id gives a null handle, which SubclassWindow rejects through IsWindow.
    return SubclassWindow(::GetDlgItem(parent, static_cast<int>(id)));
}

LRESULT CControlWnd::OnReflectedNotify(NMHDR*) {
    return 0;
}

LRESULT CControlWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_REFLECTED_NOTIFY:
            return OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_REFLECTED_COMMAND:
            // The notification code is the high word: a wParam of 0x030003E9 passes 0x0300, sent
            // by control id 0x03E9.
            return OnReflectedCommand(HIWORD(wParam)) ? 1 : 0;
        case WM_REFLECTED_DRAWITEM:
            return OnReflectedDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)) ? 1 : 0;
        case WM_REFLECTED_MEASUREITEM:
            return OnReflectedMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) ? 1 : 0;
        default:
            break;
    }
    return Default();
}

LRESULT CControlWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC super = SuperProc(m_hWnd);
    if (!super) return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
    return ::CallWindowProcW(super, m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CControlWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC super = SuperProc(hwnd);
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    LRESULT result = 0;
    if (wnd) {
        result = DispatchToObject(wnd, hwnd, msg, wParam, lParam, "control procedure");
    } else if (super) {
        result = ::CallWindowProcW(super, hwnd, msg, wParam, lParam);
    } else {
        result = ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // Removed only after dispatch, because handling WM_NCDESTROY may still need the property to
    // reach the control's procedure. It works from hwnd and not from the object, which may be gone
    // by now.
    if (msg == WM_NCDESTROY) ::RemovePropW(hwnd, kSuperProcProperty);
    return result;
}

bool ReflectNotifyToControl(LPARAM lParam, LRESULT& result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || !header->hwndFrom) return false;
    // Any bound control counts as having answered, even when its handler returns the default 0;
    // the command, draw and measure versions report true only for a nonzero result.
    if (!dynamic_cast<CControlWnd*>(CWnd::FromHandlePermanent(header->hwndFrom))) return false;
    result = ::SendMessageW(header->hwndFrom, WM_REFLECTED_NOTIFY, 0, lParam);
    return true;
}

namespace {

bool IsBoundControl(HWND hwnd) {
    return hwnd && dynamic_cast<CControlWnd*>(CWnd::FromHandlePermanent(hwnd)) != nullptr;
}

}  // namespace

bool ReflectCommandToControl(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    // Menu and accelerator commands carry a zero lParam, so they stop here and stay with the
    // parent.
    if (!IsBoundControl(control)) return false;
    return ::SendMessageW(control, WM_REFLECTED_COMMAND, wParam, lParam) != 0;
}

bool ReflectDrawItemToControl(LPARAM lParam) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Menus draw through their owner; only controls are reflected.
    if (!item || item->CtlType == ODT_MENU || !IsBoundControl(item->hwndItem)) return false;
    return ::SendMessageW(item->hwndItem, WM_REFLECTED_DRAWITEM, 0, lParam) != 0;
}

bool ReflectMeasureItemToControl(HWND parent, LPARAM lParam) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!item || item->CtlType == ODT_MENU) return false;
    // MEASUREITEMSTRUCT has no window handle, so the control is found by its id among the parent's
    // children.
    HWND control = ::GetDlgItem(parent, static_cast<int>(item->CtlID));
    if (!IsBoundControl(control)) return false;
    return ::SendMessageW(control, WM_REFLECTED_MEASUREITEM, 0, lParam) != 0;
}
