/*
 * Draws a scroll bar from a bitmap and handles the mouse in place of the system control. The
 * parent sets range, page and position with SBM_SETSCROLLINFO; the bar answers presses with
 * WM_VSCROLL or WM_HSCROLL and does not change nPos itself, so a line or page step shows only once
 * the parent sends the new position back. A press begins in OnLButtonDown, goes on through
 * OnMouseMove or the timers and Act, and ends in EndPress, whether by release or by loss of the
 * capture. Part rectangles and hit tests are computed afresh from State().
 */
#include "alarm/SkinScrollBar.h"

#include <algorithm>

#include "framework/skin/SkinWindow.h"

namespace {

// The skin selected into a memory DC for the life of the object.
class SkinDC {
public:
    explicit SkinDC(HBITMAP bitmap) : m_dc(::CreateCompatibleDC(nullptr)) {
        // A bitmap can be selected into only one memory DC at a time, so two SkinDC objects for
        // the same skin must not overlap. Callers let theirs go before they send a request to the
        // parent.
        if (m_dc) m_previous = ::SelectObject(m_dc, bitmap);
    }
    ~SkinDC() {
        if (!m_dc) return;
        if (m_previous) ::SelectObject(m_dc, m_previous);
        ::DeleteDC(m_dc);
    }
    SkinDC(const SkinDC&) = delete;
    SkinDC& operator=(const SkinDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_previous = nullptr;
};

class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : m_hwnd(hwnd), m_dc(::GetDC(hwnd)) {}
    ~WindowDC() {
        if (m_dc) ::ReleaseDC(m_hwnd, m_dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_hwnd;
    HDC m_dc;
};

int Width(const RECT& rect) {
    return rect.right - rect.left;
}
int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

bool IsArrow(int part) {
    return part == kPartLineUp || part == kPartLineDown;
}

}  // namespace

// Repeats the cell from the top left and cuts the last row and column to fit: a target 40 pixels
// high with a 16-pixel cell gets rows of 16, 16 and 8.
void TileBlt(HDC target, const RECT& rect, HDC skin, const RECT& cell) {
    int cellWidth = Width(cell), cellHeight = Height(cell);
    // A zero-sized cell would leave the loops below stepping by 0 without end.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    for (int y = rect.top; y < rect.bottom; y += cellHeight) {
        for (int x = rect.left; x < rect.right; x += cellWidth) {
            int w = std::min(cellWidth, static_cast<int>(rect.right) - x);
            int h = std::min(cellHeight, static_cast<int>(rect.bottom) - y);
            ::BitBlt(target, x, y, w, h, skin, cell.left, cell.top, SRCCOPY);
        }
    }
}

BOOL CSkinScrollBar::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    if (!CreateControl(L"SCROLLBAR", style, 0, rect, parent, id)) return FALSE;
    RECT client;
    GetClientRect(&client);
    m_nLength = IsVertical() ? client.bottom : client.right;
    return TRUE;
}

// The skin is nine cells wide, so a 144-pixel bitmap gives a bar 16 pixels thick. The bitmap is
// only referenced, not copied, and must stay alive while it is set here. A null bitmap gives
// thickness 0, and an existing window is resized to that.
void CSkinScrollBar::ApplySkinBitmap(HBITMAP bitmap) {
    m_hBmp = bitmap;
    BITMAP info = {};
    m_nThickness = bitmap && ::GetObjectW(bitmap, sizeof info, &info) ? info.bmWidth / 9 : 0;
    if (!IsWindow()) return;
    RECT rect;
    GetWindowRect(&rect);
    HWND parent = ::GetParent(m_hWnd);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    if (IsVertical()) {
        MoveWindow(rect.left, rect.top, m_nThickness, Height(rect), TRUE);
    } else {
        MoveWindow(rect.left, rect.top, Width(rect), m_nThickness, TRUE);
    }
}

bool CSkinScrollBar::IsVertical() const {
    return (::GetWindowLongW(m_hWnd, GWL_STYLE) & SBS_VERT) != 0;
}

SkinScrollState CSkinScrollBar::State() const {
    SkinScrollState state;
    state.thickness = m_nThickness;
    state.length = m_nLength;
    state.nMin = m_si.nMin;
    state.nMax = m_si.nMax;
    state.nPage = m_si.nPage;
    state.nPos = m_si.nPos;
    state.nTrackPos = m_si.nTrackPos;
    return state;
}

RECT CSkinScrollBar::GetPartRect(int part) const {
    return GetSkinScrollPartRect(State(), part, IsVertical());
}

int CSkinScrollBar::HitTestPart(POINT point) const {
    return HitTestSkinScrollPart(State(), IsVertical() ? point.y : point.x);
}

LRESULT CSkinScrollBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDBLCLK:
            return 1;
        case SBM_SETSCROLLINFO:
            return OnSetScrollInfo(static_cast<BOOL>(wParam), reinterpret_cast<const SCROLLINFO*>(lParam));
        case SBM_GETSCROLLINFO:
            return OnGetScrollInfo(reinterpret_cast<SCROLLINFO*>(lParam));
        case WM_SIZE:
            Default();
            OnSize();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointFromLParam(lParam));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam), false);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(PointFromLParam(lParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse (or the dialog closes): the
            // press ends here, or the bar would scroll on by itself.
            if (reinterpret_cast<HWND>(lParam) != m_hWnd) EndPress(POINT{-1, -1});
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_CANCELMODE:
            // Releasing the capture sends WM_CAPTURECHANGED, and that ends the press.
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
            return 0;
        default:
            return CControlWnd::WindowProc(msg, wParam, lParam);
    }
}

// Only the fields named in fMask change, and values are stored without clamping to the range. The
// redraw leaves out the arrows, whose place does not depend on the position.
LRESULT CSkinScrollBar::OnSetScrollInfo(BOOL redraw, const SCROLLINFO* info) {
    if (!info) return 0;
    if (info->fMask & SIF_PAGE) m_si.nPage = info->nPage;
    if (info->fMask & SIF_POS) m_si.nPos = info->nPos;
    if (info->fMask & SIF_RANGE) {
        m_si.nMin = info->nMin;
        m_si.nMax = info->nMax;
    }
    if (redraw && m_hBmp && IsWindow()) {
        WindowDC dc(m_hWnd);
        SkinDC skin(m_hBmp);
        DrawTrackParts(dc.Get(), skin.Get());
        DrawThumb(dc.Get(), skin.Get(), 0);
    }
    return 1;
}

LRESULT CSkinScrollBar::OnGetScrollInfo(SCROLLINFO* info) const {
    if (!info) return 0;
    if (info->fMask & SIF_PAGE) info->nPage = m_si.nPage;
    if (info->fMask & SIF_POS) info->nPos = m_si.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = m_si.nTrackPos;
    if (info->fMask & SIF_RANGE) {
        info->nMin = m_si.nMin;
        info->nMax = m_si.nMax;
    }
    return 1;
}

void CSkinScrollBar::OnSize() {
    RECT client;
    GetClientRect(&client);
    m_nLength = IsVertical() ? client.bottom : client.right;
}

void CSkinScrollBar::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc && m_hBmp) {
        SkinDC skin(m_hBmp);
        bool vertical = IsVertical();
        for (int part : {kPartLineUp, kPartLineDown}) {
            RECT rect = GetPartRect(part);
            RECT cell = GetSkinScrollCellRect(m_nThickness, part, 0, vertical);
            ::StretchBlt(dc, rect.left, rect.top, Width(rect), Height(rect), skin.Get(), cell.left, cell.top,
                         Width(cell), Height(cell), SRCCOPY);
        }
        DrawThumb(dc, skin.Get(), 0);
        DrawTrackParts(dc, skin.Get());
    }
    ::EndPaint(m_hWnd, &paint);
}

// The looks are 0 normal, 1 under the pointer and 2 pressed. It opens its own SkinDC, so no caller
// may hold one for the same skin.
void CSkinScrollBar::DrawPart(int part, int look) const {
    if (!m_hBmp || !IsArrow(part)) return;
    WindowDC dc(m_hWnd);
    SkinDC skin(m_hBmp);
    RECT rect = GetPartRect(part);
    RECT cell = GetSkinScrollCellRect(m_nThickness, part, look, IsVertical());
    if (Width(rect) == Width(cell) && Height(rect) == Height(cell)) {
        ::BitBlt(dc.Get(), rect.left, rect.top, Width(rect), Height(rect), skin.Get(), cell.left, cell.top,
                 SRCCOPY);
    } else {
        ::StretchBlt(dc.Get(), rect.left, rect.top, Width(rect), Height(rect), skin.Get(), cell.left,
                     cell.top, Width(cell), Height(cell), SRCCOPY);
    }
}

void CSkinScrollBar::DrawTrackParts(HDC target, HDC skin) const {
    Tile(target, GetPartRect(kPartPageUp), skin, kPartPageUp);
    Tile(target, GetPartRect(kPartPageDown), skin, kPartPageDown);
}

void CSkinScrollBar::Tile(HDC target, const RECT& rect, HDC skin, int part) const {
    TileBlt(target, rect, skin, GetSkinScrollCellRect(m_nThickness, part, 0, IsVertical()));
}

// The thumb's two ends keep their size and only the middle is tiled: a 20-pixel thumb gets ends of
// 3 and a middle of 14. A 4-pixel thumb gets ends of 2 and no middle, so the ends never overlap.
void CSkinScrollBar::DrawThumb(HDC target, HDC skin, int look) const {
    RECT rect = GetPartRect(kPartThumb);
    if (::IsRectEmpty(&rect)) return;
    bool vertical = IsVertical();
    RECT cell = GetSkinScrollCellRect(m_nThickness, kPartThumb, look, vertical);
    const int edge = 3;
    if (vertical) {
        int ends = std::min(edge, Height(rect) / 2);
        ::BitBlt(target, rect.left, rect.top, Width(rect), ends, skin, cell.left, cell.top, SRCCOPY);
        ::BitBlt(target, rect.left, rect.bottom - ends, Width(rect), ends, skin, cell.left,
                 cell.bottom - ends, SRCCOPY);
        RECT middle = {rect.left, rect.top + ends, rect.right, rect.bottom - ends};
        RECT middleCell = {cell.left, cell.top + edge, cell.right, cell.bottom - edge};
        TileBlt(target, middle, skin, middleCell);
    } else {
        int ends = std::min(edge, Width(rect) / 2);
        ::BitBlt(target, rect.left, rect.top, ends, Height(rect), skin, cell.left, cell.top, SRCCOPY);
        ::BitBlt(target, rect.right - ends, rect.top, ends, Height(rect), skin, cell.right - ends, cell.top,
                 SRCCOPY);
        RECT middle = {rect.left + ends, rect.top, rect.right - ends, rect.bottom};
        RECT middleCell = {cell.left + edge, cell.top, cell.right - edge, cell.bottom};
        TileBlt(target, middle, skin, middleCell);
    }
}

void CSkinScrollBar::SendRequest(int code) const {
    WPARAM wParam = MAKEWPARAM(code, 0);
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        // The message has room for only 16 bits of the position: 70000 arrives as 4464. The full
        // value can be read with SBM_GETSCROLLINFO and SIF_TRACKPOS while the request is handled.
        wParam = MAKEWPARAM(code, static_cast<WORD>(m_si.nTrackPos));
    }
    ::SendMessageW(::GetParent(m_hWnd), IsVertical() ? WM_VSCROLL : WM_HSCROLL, wParam,
                   reinterpret_cast<LPARAM>(m_hWnd));
}

// Starts either a drag or a repeating step. The capture keeps moves and the release coming here
// even when the pointer leaves the bar. A step is sent at once; the next follows after
// kScrollDelayMs, and further ones every kScrollRepeatMs.
void CSkinScrollBar::OnLButtonDown(POINT point) {
    ::SetCapture(m_hWnd);
    int part = HitTestPart(point);
    if (part == kPartThumb) {
        m_bDrag = true;
        m_ptDrag = point;
        // The start position and the press point stay fixed during the drag, so each move is
        // computed from the start and rounding does not add up.
        m_si.nTrackPos = m_nDragPos = m_si.nPos;
        return;
    }
    if (part == kPartNone) return;
    // Set before the request, so that an EndPress during it can clear it; the check afterwards
    // then keeps the timer from starting. The part number is itself the scroll code that is sent.
    m_nClickPart = part;
    SendRequest(part);
    // The request may have ended the press (the parent took the capture).
    if (m_nClickPart != part) return;
    SetTimer(IDT_SCROLL_DELAY, kScrollDelayMs);
    m_bPaused = false;
    if (IsArrow(part)) DrawPart(part, 2);
}

void CSkinScrollBar::OnMouseMove(POINT point, bool fromLeave) {
    if (!m_bTrackLeave && !fromLeave) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
        // The system reports a leave once per TrackMouseEvent call, so tracking is started again
        // on the first move after OnMouseLeave has cleared the flag.
        m_bTrackLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    bool vertical = IsVertical();
    if (m_bDrag) {
        int delta = vertical ? point.y - m_ptDrag.y : point.x - m_ptDrag.x;
        int target = GetSkinScrollDragPosition(State(), m_nDragPos, delta);
        if (target == m_si.nTrackPos) return;
        if (m_hBmp) {
            WindowDC dc(m_hWnd);
            SkinDC skin(m_hBmp);
            RECT before = GetPartRect(kPartThumb);
            m_si.nTrackPos = target;
            RECT after = GetPartRect(kPartThumb);
            // The strip the thumb has left is filled with track: a move from 40..60 to 50..70
            // uncovers 40..50, and one to 30..50 uncovers 50..60. After a jump clear of the old
            // place, min and max leave the whole old rectangle.
            RECT uncovered = before;
            if (vertical) {
                if (after.top > before.top) {
                    uncovered.bottom = std::min(after.top, before.bottom);
                } else {
                    uncovered.top = std::max(after.bottom, before.top);
                }
            } else {
                if (after.left > before.left) {
                    uncovered.right = std::min(after.left, before.right);
                } else {
                    uncovered.left = std::max(after.right, before.left);
                }
            }
            Tile(dc.Get(), uncovered, skin.Get(), kPartPageUp);
            DrawThumb(dc.Get(), skin.Get(), 2);
        } else {
            m_si.nTrackPos = target;
        }
        // Sent after the drawing block has closed, because the parent may answer with
        // SBM_SETSCROLLINFO, which redraws and selects the same skin.
        SendRequest(SB_THUMBTRACK);
        return;
    }
    if (m_nClickPart == kPartNone) {
        int part = fromLeave ? kPartNone : HitTestPart(point);
        if (part == m_nHoverPart) return;
        if (m_hBmp) {
            if (IsArrow(m_nHoverPart)) DrawPart(m_nHoverPart, 0);
            if (IsArrow(part)) DrawPart(part, 1);
            if (m_nHoverPart == kPartThumb || part == kPartThumb) {
                WindowDC dc(m_hWnd);
                SkinDC skin(m_hBmp);
                DrawThumb(dc.Get(), skin.Get(), part == kPartThumb ? 1 : 0);
            }
        }
        m_nHoverPart = part;
        return;
    }
    RECT rect = GetPartRect(m_nClickPart);
    bool inside = ::PtInRect(&rect, point) != FALSE;
    // Off the pressed part the timers keep running but Act does nothing, so the steps resume when
    // the pointer returns.
    m_bPaused = !inside;
    if (IsArrow(m_nClickPart)) DrawPart(m_nClickPart, inside ? 2 : 0);
}

// The press is ended first; the WM_CAPTURECHANGED that ReleaseCapture sends then finds nothing
// left to end. In the other order the release point would be lost and the thumb drawn as if the
// pointer were elsewhere.
void CSkinScrollBar::OnLButtonUp(POINT point) {
    EndPress(point);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CSkinScrollBar::StopTimers() {
    KillTimer(IDT_SCROLL_REPEAT);
    KillTimer(IDT_SCROLL_DELAY);
    m_bRepeating = false;
}

// Ends a drag or a held part, and changes nothing when neither is active. The point only decides
// whether the thumb is left highlighted after a drag.
void CSkinScrollBar::EndPress(POINT point) {
    // Sending the final request may move the capture: no second ending.
    if (m_bEnding) return;
    m_bEnding = true;
    if (!m_bDrag) {
        if (m_nClickPart != kPartNone) {
            StopTimers();
            int part = m_nClickPart;
            m_nClickPart = kPartNone;
            m_bPaused = false;
            if (IsArrow(part)) DrawPart(part, 0);
        }
        m_bEnding = false;
        return;
    }
    m_bDrag = false;
    // nTrackPos must still hold the drag position here, as SendRequest puts it in the message.
    SendRequest(SB_THUMBPOSITION);
    if (IsWindow() && m_hBmp) {
        WindowDC dc(m_hWnd);
        SkinDC skin(m_hBmp);
        // Wipes the thumb at its dragged place before nTrackPos is reset. Afterwards the thumb is
        // placed by nPos, so it falls back if the parent did not take over the position.
        if (m_si.nTrackPos != m_si.nPos) Tile(dc.Get(), GetPartRect(kPartThumb), skin.Get(), kPartPageUp);
        m_si.nTrackPos = -1;
        RECT thumb = GetPartRect(kPartThumb);
        DrawThumb(dc.Get(), skin.Get(), ::PtInRect(&thumb, point) ? 1 : 0);
    }
    m_si.nTrackPos = -1;
    m_bEnding = false;
}

void CSkinScrollBar::OnTimer(UINT_PTR id) {
    if (id == IDT_SCROLL_DELAY) {
        m_bRepeating = true;
        KillTimer(IDT_SCROLL_DELAY);
        SetTimer(IDT_SCROLL_REPEAT, kScrollRepeatMs);
        Act();
    } else if (id == IDT_SCROLL_REPEAT) {
        Act();
    }
}

void CSkinScrollBar::Act() {
    if (m_bPaused || m_nClickPart < kPartLineUp || m_nClickPart > kPartPageDown) return;
    switch (m_nClickPart) {
        case kPartLineUp:
            if (m_si.nPos == m_si.nMin) {
                KillTimer(IDT_SCROLL_REPEAT);
                return;
            }
            break;
        case kPartLineDown:
            if (m_si.nPos == m_si.nMax) {
                KillTimer(IDT_SCROLL_REPEAT);
                return;
            }
            break;
        default: {
            POINT cursor;
            ::GetCursorPos(&cursor);
            ::ScreenToClient(m_hWnd, &cursor);
            // Paging stops once the thumb has reached the pointer; without this it would run on
            // past it while the button is held.
            RECT thumb = GetPartRect(kPartThumb);
            if (::PtInRect(&thumb, cursor)) {
                KillTimer(IDT_SCROLL_REPEAT);
                return;
            }
            break;
        }
    }
    SendRequest(m_nClickPart);
}

void CSkinScrollBar::OnMouseLeave() {
    m_bTrackLeave = false;
    // The point (-1, -1) lies outside the bar, so a held part pauses, and without a press the
    // hover look is removed.
    OnMouseMove(POINT{-1, -1}, true);
}
