/*
 * Binds CWnd objects to native windows through a window property and routes messages to them.
 * CreateEx passes the object as the create parameter; StaticWindowProc attaches it at WM_NCCREATE
 * and finds it again by the property for later messages. DispatchToObject then runs the virtual
 * WindowProc, with the message kept in m_current for Default(). A chain of stack frames per object
 * tells outer dispatches when a nested one has destroyed the window. At WM_NCDESTROY the object is
 * detached first and PostNcDestroy, which may delete it, comes last.
 */
#include "framework/Wnd.h"

#include <map>
#include <mutex>
#include <tuple>

#include "framework/Guard.h"
#include "framework/WinApp.h"

namespace {

// Window property that holds the bound object.
const wchar_t kObjectProperty[] = L"VelFrameworkWnd";

}  // namespace

CWnd::~CWnd() {
    // An object destroyed while its window lives must not stay reachable
    // from the window procedure.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::RemovePropW(m_hWnd, kObjectProperty);
        // The handle is copied because m_hWnd is cleared first. With the property gone too, the
        // messages that DestroyWindow sends get default processing in StaticWindowProc, so neither
        // WindowProc nor PostNcDestroy is called on an object already being destroyed.
        HWND hwnd = m_hWnd;
        m_hWnd = nullptr;
        ::DestroyWindow(hwnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    // The property holds a raw pointer, which means something only in the process that stored it,
    // so windows of other processes are refused before it is read. Starting at 0 makes a dead
    // handle fail the comparison.
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != ::GetCurrentProcessId()) return nullptr;
    return static_cast<CWnd*>(::GetPropW(hwnd, kObjectProperty));
}

void CWnd::Attach(HWND hwnd) {
    m_hWnd = hwnd;
    ::SetPropW(hwnd, kObjectProperty, this);
}

void CWnd::Detach() {
    if (m_hWnd) ::RemovePropW(m_hWnd, kObjectProperty);
    m_hWnd = nullptr;
}

CString CWnd::RegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex lock;
    static std::map<std::tuple<UINT, HCURSOR, HBRUSH, HICON>, CString> registered;
    // Held over both lookup and registration, so two threads asking for the same values cannot
    // both find the entry missing.
    std::lock_guard<std::mutex> hold(lock);
    auto key = std::make_tuple(classStyle, cursor, background, icon);
    auto found = registered.find(key);
    if (found != registered.end()) return found->second;

    CString name;
    // The name is made from the same four values as the key: class style 3 gives a name starting
    // "VelWnd:3:". Different keys thus get different names, and an "already exists" error below
    // means that this very class is registered.
    name.Format(L"VelWnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor), static_cast<void*>(background),
                static_cast<void*>(icon));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &CWnd::StaticWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    // A failure returns an empty name and is not remembered, so a later call with the same values
    // tries again.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return CString();
    registered[key] = name;
    return name;
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId) {
    // An object serves one window at a time; a second create would lose the handle of the first.
    if (m_hWnd) return FALSE;
    HWND hwnd = ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent,
                                  menuOrId, ::GetModuleHandleW(nullptr), this);
    // A window whose WM_CREATE failed is already destroyed and unbound here.
    return hwnd != nullptr && m_hWnd == hwnd;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

CString CWnd::GetWindowText() const {
    CString text;
    int length = ::GetWindowTextLengthW(m_hWnd);
    if (length > 0) {
        ::GetWindowTextW(m_hWnd, text.GetBuffer(length + 1), length + 1);
        text.ReleaseBuffer();
    }
    return text;
}

void CWnd::CenterWindow(HWND alternateOwner) const {
    RECT self = {};
    ::GetWindowRect(m_hWnd, &self);
    // The alternate owner wins, then the real owner; the parent is used only for a child window.
    HWND owner = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner && (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(m_hWnd);
    RECT area = {};
    // A hidden or minimised owner gives no useful place to centre on, so the work area replaces
    // it.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    int width = self.right - self.left;
    int height = self.bottom - self.top;
    // With an owner from 100 to 900 and a window 300 wide, x is 100 + (800 - 300) / 2 = 350. A
    // window 1000 wide gets 100 - 100 = 0 and sticks out equally on both sides.
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    // SetWindowPos expects a child's position in its parent's client coordinates, while the
    // figures so far are screen coordinates.
    if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) {
        POINT origin = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &origin);
        x = origin.x;
        y = origin.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) {
    return Default();
}

// Reads the message from m_current, so it is meaningful only while DispatchToObject is running a
// handler.
LRESULT CWnd::Default() {
    return DefWindowProc(m_current.msg, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::DispatchToObject(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                               const char* where, bool* objectGone) {
    CurrentMessage saved = wnd->m_current;
    wnd->m_current = {msg, wParam, lParam};
    // The frame lives on this function's stack, not in the object, so its flag can still be read
    // after the handler has deleted the object.
    DispatchFrame frame;
    frame.outer = wnd->m_dispatchFrames;
    wnd->m_dispatchFrames = &frame;
    LRESULT result = GuardedCall<LRESULT>(where, 0, [&] { return wnd->WindowProc(msg, wParam, lParam); });
    if (frame.objectGone) {
        // Destroyed inside the handler (a close that destroys itself): the
        // object may be deleted already.
        if (objectGone) *objectGone = true;
        return result;
    }
    // The frame is unlinked only after the flag was checked, because this writes to the object.
    wnd->m_dispatchFrames = frame.outer;
    if (msg == WM_NCDESTROY) {
        // The window is gone: unbind, then let the object decide its own fate.
        for (DispatchFrame* outer = frame.outer; outer; outer = outer->outer) outer->objectGone = true;
        // For example, a WM_CLOSE handler calls DestroyWindow: the nested WM_NCDESTROY marks the
        // WM_CLOSE frame, and that outer call then returns without touching m_dispatchFrames or
        // m_current.
        wnd->m_dispatchFrames = nullptr;
        if (objectGone) *objectGone = true;
        // Must come before PostNcDestroy: with m_hWnd null, the destructor run by a `delete this`
        // there does not try to destroy the window again.
        if (wnd->m_hWnd == hwnd) wnd->Detach();
        // Destroying the main window ends the message loop.
        if (AfxGetMainWnd() == wnd) ::PostQuitMessage(0);
        GuardedCall("PostNcDestroy", [&] { wnd->PostNcDestroy(); });
        return result;
    }
    // A handler that sends another message to its own window needs its own values back, or a later
    // Default() would process the inner message.
    wnd->m_current = saved;
    return result;
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* wnd = create ? static_cast<CWnd*>(create->lpCreateParams) : nullptr;
        // Binding happens before the lookup below, so the object already receives WM_NCCREATE
        // itself. An object that has a window is not rebound.
        if (wnd && !wnd->m_hWnd) wnd->Attach(hwnd);
    }
    CWnd* wnd = static_cast<CWnd*>(::GetPropW(hwnd, kObjectProperty));
    if (!wnd) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    return DispatchToObject(wnd, hwnd, msg, wParam, lParam);
}
