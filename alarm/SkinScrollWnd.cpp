/*
 * Puts a frame around an existing window and keeps two skinned bars in step with it. The hooked
 * procedure lets the window handle each message first, then copies its scroll state at an erase
 * and places the bars at WM_NCCALCSIZE. A posted WM_SKINSCROLL_LAYOUT finishes the layout by
 * sizing the clipping child. Requests from the bars travel the other way, through OnScroll. While
 * the frame itself moves or scrolls the window, m_bBusy keeps the hook from answering.
 */
#include "alarm/SkinScrollWnd.h"

#include "framework/Guard.h"

const wchar_t kSkinScrollFrameName[] = L"SkinScrollBarFrame";
const wchar_t kSkinScrollLimitName[] = L"LIMIT";

namespace {

LONG_PTR Style(HWND hwnd) {
    return ::GetWindowLongPtrW(hwnd, GWL_STYLE);
}

// Beside the user-data slot, so that a slot some other code filled is never
// taken for a frame.
const wchar_t kFrameProperty[] = L"VelSkinScrollFrame";

}  // namespace

// The slot's value is only compared with the property here, so a foreign value is rejected before
// anything uses it as a frame.
CSkinScrollWnd* GetSkinScrollFrame(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto* frame = reinterpret_cast<CSkinScrollWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!frame || ::GetPropW(hwnd, kFrameProperty) != frame) return nullptr;
    return frame;
}

CSkinScrollWnd* AttachSkinScrollBars(HWND hwnd, HBITMAP bitmap) {
    // A window that already has a frame gets null, so wrappers never nest.
    if (!::IsWindow(hwnd) || GetSkinScrollFrame(hwnd)) return nullptr;
    auto* frame = new CSkinScrollWnd;
    if (!frame->AttachToWindow(bitmap, hwnd)) {
        // A frame window that was made frees its object when destroyed.
        if (frame->IsWindow()) {
            frame->DestroyWindow();
        } else {
            delete frame;
        }
        return nullptr;
    }
    return frame;
}

// All windows are made before the target is linked. Until then m_hTarget is null, so Unhook does
// nothing for a frame that failed halfway.
BOOL CSkinScrollWnd::AttachToWindow(HBITMAP bitmap, HWND hwnd) {
    m_hBmp = bitmap;
    BITMAP info = {};
    // The skin is nine cells wide: a bitmap 144 pixels wide gives 16. Without a readable bitmap
    // the default thickness stays.
    if (bitmap && ::GetObjectW(bitmap, sizeof info, &info)) m_nThickness = info.bmWidth / 9;

    HWND parent = ::GetParent(hwnd);
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The frame takes the window's control id as well, so a lookup by id among the parent's
    // children finds the frame.
    UINT id = static_cast<UINT>(::GetWindowLongPtrW(hwnd, GWLP_ID));
    LONG_PTR style = Style(hwnd);
    LONG_PTR exStyle = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);

    DWORD frameStyle = WS_CHILD;
    if (style & WS_VISIBLE) frameStyle |= WS_VISIBLE;
    DWORD frameExStyle = 0;
    if (exStyle & WS_EX_TOOLWINDOW) frameExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    // The border moves from the window to the frame. The frame keeps the outer size, so the window
    // shrinks to fit inside: 200 wide with 1-pixel borders becomes 198. SWP_FRAMECHANGED makes the
    // window recalculate its non-client area, which a style change alone does not do.
    if (style & WS_BORDER) {
        frameStyle |= WS_BORDER;
        ::SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~WS_BORDER);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        w -= 2 * ::GetSystemMetrics(SM_CXBORDER);
        h -= 2 * ::GetSystemMetrics(SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        frameExStyle |= WS_EX_CLIENTEDGE;
        ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        w -= 2 * ::GetSystemMetrics(SM_CXEDGE);
        h -= 2 * ::GetSystemMetrics(SM_CXEDGE);
    }

    CString className = RegisterWndClass(0);
    if (!CreateEx(frameExStyle, className, kSkinScrollFrameName, frameStyle, rc.left, rc.top,
                  rc.right - rc.left, rc.bottom - rc.top, parent,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
        return FALSE;
    }
    // Made with no size; OnSkinLayout gives it its place. Child windows are clipped to their
    // parent, which is what hides the target's own bars.
    if (!m_wndLimit.CreateEx(0, className, kSkinScrollLimitName, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_SKIN_LIMIT)))) {
        return FALSE;
    }
    RECT empty = {0, 0, 0, 0};
    // Both bars start hidden and empty, and LayoutAfterNcCalcSize places and shows those the
    // window's style asks for.
    if (!m_sbHorz.Create(WS_CHILD | SBS_HORZ, empty, m_hWnd, IDC_SKIN_HSCROLL) ||
        !m_sbVert.Create(WS_CHILD | SBS_VERT, empty, m_hWnd, IDC_SKIN_VSCROLL)) {
        return FALSE;
    }
    m_sbHorz.ApplySkinBitmap(bitmap);
    m_sbVert.ApplySkinBitmap(bitmap);

    m_hTarget = hwnd;
    ::SetParent(hwnd, m_wndLimit);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetPropW(hwnd, kFrameProperty, this);
    // The user data and the property must be set before this: without them SkinTargetWndProc finds
    // no frame and sends everything to DefWindowProcW. The move comes after it, so that a
    // WM_NCCALCSIZE it causes already lays out the bars.
    m_pfnOldProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinTargetWndProc)));
    ::MoveWindow(hwnd, 0, 0, w, h, TRUE);
    return TRUE;
}

void CSkinScrollWnd::Unhook() {
    // A detach unhooks first and PostNcDestroy calls this again; the cleared m_hTarget makes the
    // second call do nothing.
    if (!m_hTarget) return;
    if (::IsWindow(m_hTarget) && m_pfnOldProc) {
        ::SetWindowLongPtrW(m_hTarget, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOldProc));
        ::SetWindowLongPtrW(m_hTarget, GWLP_USERDATA, 0);
        ::RemovePropW(m_hTarget, kFrameProperty);
    }
    m_hTarget = nullptr;
}

BOOL DetachSkinScrollBars(HWND hwnd) {
    CSkinScrollWnd* frame = GetSkinScrollFrame(hwnd);
    if (!frame) return FALSE;
    if (frame->m_bDestroying) {
        // The frame goes with its parent and takes the window along: only
        // the hook comes off.
        frame->Unhook();
        return TRUE;
    }
    // The frame's present rectangle is used, not the one at attach time, so the window returns to
    // wherever the frame has been moved since.
    HWND parent = ::GetParent(frame->m_hWnd);
    RECT rect;
    frame->GetWindowRect(&rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    // The order matters. With the hook off, the moves below no longer reach the frame, and the
    // window must leave LIMIT before the frame is destroyed, because destroying a window destroys
    // its children.
    frame->Unhook();
    ::SetParent(hwnd, parent);
    ::MoveWindow(hwnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    // Frees the object too (PostNcDestroy).
    frame->DestroyWindow();
    return TRUE;
}

LRESULT CALLBACK SkinTargetWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CSkinScrollWnd* frame = GetSkinScrollFrame(hwnd);
    if (!frame) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    // Kept in a local because the detach at WM_DESTROY can free the frame before the old procedure
    // is called.
    WNDPROC previous = frame->m_pfnOldProc;
    if (msg == WM_DESTROY) {
        GuardedCall("skin scroll detach", [&] { DetachSkinScrollBars(hwnd); });
        return ::CallWindowProcW(previous, hwnd, msg, wParam, lParam);
    }
    LRESULT result = ::CallWindowProcW(previous, hwnd, msg, wParam, lParam);
    // The window's own processing may have removed the wrapper.
    frame = GetSkinScrollFrame(hwnd);
    if (!frame || frame->m_bBusy || frame->m_bDestroying) return result;
    if (msg == WM_ERASEBKGND) {
        GuardedCall("skin scroll sync", [&] { frame->SyncBars(); });
    } else if (msg == WM_NCCALCSIZE && wParam) {
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, and rgrc[0] holds the client
        // rectangle the window has just worked out. It is adjusted in place, hence after the
        // window's own processing.
        GuardedCall("skin scroll layout",
                    [&] { frame->LayoutAfterNcCalcSize(reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)); });
    }
    return result;
}

void CSkinScrollWnd::SyncBars() {
    LONG_PTR style = Style(m_hTarget);
    struct {
        LONG_PTR flag;
        int bar;
        CSkinScrollBar* skinned;
    } bars[] = {{WS_VSCROLL, SB_VERT, &m_sbVert}, {WS_HSCROLL, SB_HORZ, &m_sbHorz}};
    for (const auto& b : bars) {
        if (!(style & b.flag)) continue;
        SCROLLINFO own = {sizeof own, SIF_ALL};
        if (!::GetScrollInfo(m_hTarget, b.bar, &own)) continue;
        const SCROLLINFO& shown = b.skinned->Info();
        // Unchanged bars are left alone, so an erase does not redraw them each time. Otherwise the
        // state is copied and the bar enabled by need: 0..99 with a page of 10 is enabled, with a
        // page of 100 disabled.
        if (own.nMax == shown.nMax && own.nMin == shown.nMin && own.nPos == shown.nPos &&
            own.nPage == shown.nPage) {
            continue;
        }
        ::SetScrollInfo(*b.skinned, SB_CTL, &own, TRUE);
        ::EnableWindow(*b.skinned, static_cast<UINT>(own.nMax) >= own.nPage);
    }
}

void CSkinScrollWnd::LayoutAfterNcCalcSize(NCCALCSIZE_PARAMS* params) {
    if (!params) return;
    const int t = m_nThickness;
    const int d = ::GetSystemMetrics(SM_CXVSCROLL);
    LONG_PTR style = Style(m_hTarget);
    bool left = (::GetWindowLongPtrW(m_hTarget, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    bool hasVert = (style & WS_VSCROLL) != 0, hasHorz = (style & WS_HSCROLL) != 0;
    RECT& r = params->rgrc[0];
    // The window reserved the system's bar width d, but the skinned bar needs t. With d 17, t 16
    // and a window 200 wide, the client's right edge goes from 183 to 184 and the bar fills
    // 184..200.
    if (hasVert) {
        if (left) {
            r.left += t - d;
        } else {
            r.right += d - t;
        }
    }
    if (hasHorz) r.bottom += d - t;
    // The bars stand in the frame, where the window's origin is after the
    // layout: take the client rectangle relative to the window, whatever
    // place its owner just gave it.
    RECT c = r;
    if (params->lppos) ::OffsetRect(&c, -params->lppos->x, -params->lppos->y);
    if (hasVert) {
        RECT bar = left ? RECT{c.left - t, 0, c.left, c.bottom} : RECT{c.right, 0, c.right + t, c.bottom};
        m_sbVert.MoveWindow(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);
        m_sbVert.ShowWindow(SW_SHOWNOACTIVATE);
    } else {
        m_sbVert.ShowWindow(SW_HIDE);
    }
    if (hasHorz) {
        RECT bar =
            left ? RECT{c.left, c.bottom, c.right, c.bottom + t} : RECT{0, c.bottom, c.right, c.bottom + t};
        m_sbHorz.MoveWindow(bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);
        m_sbHorz.ShowWindow(SW_SHOWNOACTIVATE);
    } else {
        m_sbHorz.ShowWindow(SW_HIDE);
    }
    // Tells OnPaint where the two bars leave a square free: 1 bottom left, 2 bottom right, 0 none.
    m_nCorner = hasVert && hasHorz ? (left ? 1 : 2) : 0;
    // Posted because the window is still in the middle of its own sizing; OnSkinLayout moves it
    // once that is over.
    PostMessage(WM_SKINSCROLL_LAYOUT, hasVert ? 1 : 0, left ? 1 : 0);
}

LRESULT CSkinScrollWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            Default();
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            // The position is sign-extended from 16 bits, so 0xFFFB arrives as -5.
            OnScroll(msg, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_SKINSCROLL_LAYOUT:
            return OnSkinLayout(wParam != 0, lParam != 0);
        case WM_DESTROY:
            // Set before the children go: destroying LIMIT destroys the target, whose WM_DESTROY
            // calls DetachSkinScrollBars, and with this flag that only takes off the hook.
            m_bDestroying = true;
            // The children go now, while their objects live: the frame's
            // object is freed at its WM_NCDESTROY, and a child window that
            // outlived it would reach freed objects.
            for (CWnd* child : {static_cast<CWnd*>(&m_sbHorz), static_cast<CWnd*>(&m_sbVert), &m_wndLimit}) {
                if (child->IsWindow()) child->DestroyWindow();
            }
            return Default();
        default:
            return Default();
    }
}

void CSkinScrollWnd::PostNcDestroy() {
    // Destroyed with its parent before the window's own WM_DESTROY could
    // take the hook off (a window moved out meanwhile): no dangling link.
    Unhook();
    // Needs a frame made with new, as AttachSkinScrollBars does. No member may be touched
    // afterwards.
    delete this;
}

LRESULT CSkinScrollWnd::OnSkinLayout(bool hasVertical, bool left) {
    // The message was posted, so the window may have been detached before it arrives.
    if (!m_hTarget || !m_wndLimit.IsWindow()) return 0;
    const int t = m_nThickness;
    // The moves below send the target sizing messages; the flag stops the hook from starting
    // another layout for them.
    m_bBusy = true;
    RECT rect;
    GetClientRect(&rect);
    if (m_sbHorz.IsWindowVisible()) rect.bottom -= t;
    if (hasVertical) {
        if (left) {
            rect.left += t;
        } else {
            rect.right -= t;
        }
    }
    // LIMIT covers the client area less the bars while the target keeps its full size. In a frame
    // 200 wide with a 16-pixel bar on the right, LIMIT is 184 wide and cuts off the target's last
    // 16 pixels. With the bar on the left, LIMIT starts at 16 and the target at -16.
    m_wndLimit.MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    ::SetWindowPos(m_hTarget, nullptr, left && hasVertical ? -t : 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_bBusy = false;
    return 0;
}

void CSkinScrollWnd::OnSize(int width, int height) {
    // Otherwise the target takes the frame's whole client size, and its own WM_NCCALCSIZE then
    // lays out the bars through the hook. An empty size is ignored.
    if (width == 0 || height == 0 || !m_wndLimit.IsWindow() || !m_hTarget) return;
    ::MoveWindow(m_hTarget, 0, 0, width, height, TRUE);
}

void CSkinScrollWnd::OnScroll(UINT msg, int code, int position, HWND bar) {
    if (!m_hTarget) return;
    const int which = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
    m_bBusy = true;
    ::SendMessageW(m_hTarget, msg, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
    if (code == SB_THUMBTRACK && m_hTarget) {
        // Some windows (Wine's list box) take a tracked position from their
        // own bar's drag, which never happens here: they follow the thumb
        // when told the position outright.
        SCROLLINFO info = {sizeof info, SIF_POS};
        if (::GetScrollInfo(m_hTarget, which, &info) && info.nPos != position) {
            ::SendMessageW(m_hTarget, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)), 0);
        }
    }
    m_bBusy = false;
    // A tracked thumb is not written back to. After other requests the bar takes the state the
    // window really reached, since the window may limit or ignore a request.
    if (code == SB_THUMBTRACK || !m_hTarget || !::IsWindow(bar)) return;
    SCROLLINFO info = {sizeof info, SIF_ALL};
    if (!::GetScrollInfo(m_hTarget, which, &info)) return;
    ::SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

void CSkinScrollWnd::OnPaint() {
    PAINTSTRUCT paint;
    // Called even with no corner to draw: without BeginPaint the area would stay invalid and
    // WM_PAINT would keep coming.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc && m_hBmp && m_nCorner != 0) {
        const int t = m_nThickness;
        RECT client;
        GetClientRect(&client);
        HDC skin = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(skin, m_hBmp);
        int x = m_nCorner == 1 ? 0 : client.right - t;
        // The corner boxes are in the ninth column, row 0 for the right and row 1 for the left:
        // with 16-pixel cells the source starts at x 128.
        int row = m_nCorner == 1 ? 1 : 0;
        ::BitBlt(dc, x, client.bottom - t, t, t, skin, 8 * t, row * t, SRCCOPY);
        ::SelectObject(skin, old);
        ::DeleteDC(skin);
    }
    ::EndPaint(m_hWnd, &paint);
}
