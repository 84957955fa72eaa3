/*
 * Shows reminders in a list view that paints its own rows and scroll bar. Each row carries only
 * its reminder's key, and m_rows maps that key to a copy of the reminder; painting and clicks go
 * from row to key to copy. The control still keeps the scroll range and does the scrolling, while
 * this class hides the system bar, reserves a strip at the right edge and turns mouse actions
 * there into WM_VSCROLL. Clicks on a row's icons go to the owner with the key alone.
 */
#include "alarm/ClockList.h"

#include <windowsx.h>

#include "alarm/resource.h"
#include "framework/skin/GdiPlusFont.h"

namespace {

const int kColumnWidths[] = {80, 150, 70};
const wchar_t* const kColumnNames[] = {L"类型", L"内容", L"编辑"};

// Cells of the scroll-bar skin (13-pixel squares): the empty vertical track,
// and the plain middle of the vertical thumb, stretched over the thumb.
const RECT kTrackCell = {39, 0, 52, 13};
const RECT kThumbMiddle = {28, 3, 33, 8};

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    UniqueBrush brush(::CreateSolidBrush(colour));
    ::FillRect(dc, &rect, brush.Get());
}

// The rectangle is taken by value because DrawTextW wants one it may change. DT_NOPREFIX keeps an
// ampersand in a task visible, and DT_VCENTER works only together with DT_SINGLELINE.
void DrawTextIn(HDC dc, const CString& text, RECT rect, UINT alignment) {
    ::DrawTextW(dc, text, -1, &rect, alignment | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

}  // namespace

CClockList::~CClockList() {
    if (m_rowHeightImages) ::ImageList_Destroy(m_rowHeightImages);
}

// The owner and the clock picture are used later, by clicks and painting, so both must outlive the
// control. They are stored before the window is created, so that messages during creation find
// them.
BOOL CClockList::Create(const RECT& rect, HWND parent, UINT id, IClockListOwner* owner,
                        Gdiplus::Image* clockPicture) {
    m_owner = owner;
    m_pImgClock = clockPicture;
    DWORD style =
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | LVS_NOCOLUMNHEADER | LVS_REPORT | LVS_SHOWSELALWAYS;
    if (!CreateControl(WC_LISTVIEWW, style, 0, rect, parent, id)) return FALSE;
    LoadPngResource(IDB_EDIT_ICON, m_pImgEdit);
    LoadPngResource(IDB_DELETE_ICON, m_pImgDelete);
    m_barSkin.Reset(static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SCROLLBAR_SKIN), IMAGE_BITMAP, 0, 0, 0)));
    // A mask of 0 makes the call set the whole extended style, not just the two bits named.
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // The rows are as high as the small images: one blank 1 x 52 picture.
    m_rowHeightImages = ::ImageList_Create(1, kClockRowHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_rowHeightImages));
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kColumnWidths[i];
        column.pszText = const_cast<wchar_t*>(kColumnNames[i]);
        column.iSubItem = i;
        SendMessage(LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    return TRUE;
}

// Inserts at the top, so reminders passed oldest first end up newest first: after A and then B, B
// is row 0 and A is row 1. Row numbers therefore shift with each insertion, and callers should
// hold on to the key. When the control refuses the row, m_rows stays unchanged and the result is
// -1.
int CClockList::InsertClockRow(const stTimeItem& item) {
    LVITEMW row = {};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = 0;
    row.pszText = const_cast<wchar_t*>(item.strContent.GetString());
    row.lParam = static_cast<LPARAM>(item.key);
    int index = static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
    if (index < 0) return -1;
    m_rows[item.key] = item;
    RecalcBar();
    return index;
}

void CClockList::DeleteAllClockRows() {
    SendMessage(LVM_DELETEALLITEMS);
    m_rows.clear();
    // Both are row numbers and mean nothing once the rows are gone.
    m_nHotItem = m_nLastHotItem = -1;
    RecalcBar();
}

// Every insertion recalculates the bar while drawing is switched off, so this is done once more
// after it is back on, and the whole control is then repainted.
void CClockList::SetClockRows(const std::vector<stTimeItem>& items) {
    ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    DeleteAllClockRows();
    for (const stTimeItem& item : items) InsertClockRow(item);
    ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
    RecalcBar();
    Invalidate(TRUE);
}

// The row keeps its place. Its new texts show because DrawSubItem reads them from m_rows.
bool CClockList::UpdateClockRow(const stTimeItem& item) {
    int row = FindRow(item.key);
    if (row < 0) return false;
    m_rows[item.key] = item;
    RedrawRow(row);
    return true;
}

int CClockList::GetRowCount() const {
    return static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
}

// Gives 0 when there is no such row.
unsigned CClockList::RowKey(int row) const {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return static_cast<unsigned>(item.lParam);
}

int CClockList::FindRow(unsigned key) const {
    // RowKey answers 0 for a row it cannot read, so a search for 0 must not be allowed to match.
    if (key == 0) return -1;
    for (int row = 0, count = GetRowCount(); row < count; ++row) {
        if (RowKey(row) == key) return row;
    }
    return -1;
}

// The pointer leads into m_rows and is lost when the rows are rebuilt, so take the key from it
// before calling anything that may do that.
const stTimeItem* CClockList::RowItem(int row) const {
    if (row < 0 || row >= GetRowCount()) return nullptr;
    auto found = m_rows.find(RowKey(row));
    return found == m_rows.end() ? nullptr : &found->second;
}

RECT CClockList::RowRect(int row) const {
    RECT rect = {};
    // The message reads this field as the choice of rectangle before it overwrites it; LVIR_BOUNDS
    // asks for the whole row.
    rect.left = LVIR_BOUNDS;
    SendMessage(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// Measured from row 0, as all rows start at the same x. With that at 0, column 2 begins at 80 +
// 150 = 230.
int CClockList::CellLeft(int column) const {
    int left = RowRect(0).left;
    for (int i = 0; i < column; ++i) left += kColumnWidths[i];
    return left;
}

// Uses the same GetClockRowIcons as DrawSubItem, so the areas that react are the areas drawn.
ClockRowIcons CClockList::RowIcons(int row) const {
    return GetClockRowIcons(CellLeft(2), RowRect(row).top);
}

// In window coordinates, with the window's top left corner as origin, because the strip lies
// outside the client area.
RECT CClockList::BarRect() const {
    RECT window = {};
    GetWindowRect(&window);
    int width = window.right - window.left;
    return RECT{width - kClockBarWidth, 0, width, window.bottom - window.top};
}

// Worked out anew from the control's scroll state on each call, so no stored thumb position can
// grow stale.
ClockBarThumb CClockList::Thumb() const {
    SCROLLINFO info = {sizeof info, SIF_ALL};
    if (!::GetScrollInfo(m_hWnd, SB_VERT, &info)) return {};
    RECT bar = BarRect();
    return GetClockBarThumb(bar.bottom, info.nMax, info.nPage, info.nPos, m_bBarShown);
}

// A negative row is ignored, so callers can pass a hot row that may be -1. The row is only marked
// here and painted later.
void CClockList::RedrawRow(int row) {
    if (row >= 0) SendMessage(LVM_REDRAWITEMS, row, row);
}

// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although the size is the same. That leads
// to OnNcCalcSize, which decides whether the strip is there, and the bar is drawn after that
// decision.
void CClockList::RecalcBar() {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DrawScrollBar();
}

// Puts track and thumb together in memory and copies the finished strip once, so no half-drawn bar
// shows. The window DC is needed because a client DC would clip the strip away.
void CClockList::DrawScrollBar() {
    ClockBarThumb thumb = Thumb();
    if (!thumb.usable || !m_barSkin) return;
    RECT bar = BarRect();
    HDC window = ::GetWindowDC(m_hWnd);
    if (!window) return;
    {
        // As wide as the whole window, so the same bar coordinates serve in memory and on screen.
        MemoryDC memory(window, bar.right, bar.bottom);
        HDC skin = ::CreateCompatibleDC(window);
        if (memory.IsValid() && skin) {
            // Ends with this block and so puts the old bitmap back before the DC is deleted below.
            SelectObjectGuard selected(skin, m_barSkin.Get());
            ::SetStretchBltMode(memory.Get(), COLORONCOLOR);
            ::StretchBlt(memory.Get(), bar.left, 0, kClockBarWidth, bar.bottom, skin, kTrackCell.left,
                         kTrackCell.top, kTrackCell.right - kTrackCell.left,
                         kTrackCell.bottom - kTrackCell.top, SRCCOPY);
            ::StretchBlt(memory.Get(), bar.left, thumb.top, kClockBarWidth, thumb.length, skin,
                         kThumbMiddle.left, kThumbMiddle.top, kThumbMiddle.right - kThumbMiddle.left,
                         kThumbMiddle.bottom - kThumbMiddle.top, SRCCOPY);
            ::BitBlt(window, bar.left, 0, kClockBarWidth, bar.bottom, memory.Get(), bar.left, 0, SRCCOPY);
        }
        if (skin) ::DeleteDC(skin);
    }
    ::ReleaseDC(m_hWnd, window);
}

LRESULT CClockList::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY:
            m_rows.clear();
            return Default();
        case WM_MOUSEMOVE:
            // During a press on the strip the moves belong to the bar, and the rows get no hover
            // look.
            if (m_bThumbDrag) {
                OnBarDrag(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return 0;
            }
            // True means the pointer is over no row, and the control's own handling is then
            // skipped.
            return OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? 0 : Default();
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return Default();
        case WM_LBUTTONUP:
            if (m_bThumbDrag) {
                OnBarRelease(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return 0;
            }
            return Default();
        case WM_CAPTURECHANGED:
            // Another window took the mouse, so no release will arrive here and the drag ends
            // without scrolling.
            if (m_bThumbDrag && reinterpret_cast<HWND>(lParam) != m_hWnd) {
                m_bThumbDrag = m_bThumbGrabbed = false;
                DrawScrollBar();
            }
            return Default();
        case WM_NCCALCSIZE: {
            // Decided before the default sizes the client: the strip is ours.
            if (wParam) OnNcCalcSize(reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
            return Default();
        }
        case WM_NCHITTEST: {
            POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT window;
            GetWindowRect(&window);
            POINT inWindow = {point.x - window.left, point.y - window.top};
            RECT bar = BarRect();
            // HTBORDER makes a press arrive as WM_NCLBUTTONDOWN, handled below, and keeps the
            // default from tracking a system scroll bar. The message gives screen coordinates, so
            // the window's corner is subtracted first.
            if (m_bBarShown && ::PtInRect(&bar, inWindow)) return HTBORDER;
            return Default();
        }
        case WM_NCLBUTTONDOWN:
        // The second of two quick presses comes as a double-click and has to count as a press too.
        case WM_NCLBUTTONDBLCLK: {
            RECT window;
            GetWindowRect(&window);
            POINT inWindow = {GET_X_LPARAM(lParam) - window.left, GET_Y_LPARAM(lParam) - window.top};
            if (OnBarPress(inWindow)) return 0;
            return Default();
        }
        case WM_NCPAINT: {
            // The default goes first; drawn before it, the bar could be painted over.
            LRESULT result = Default();
            DrawScrollBar();
            return result;
        }
        case WM_ERASEBKGND:
            // The custom draw's pre-paint fills the rows' background.
            DrawScrollBar();
            return TRUE;
        case WM_VSCROLL: {
            // The control scrolls first, so the thumb is drawn at the new position.
            LRESULT result = Default();
            DrawScrollBar();
            return result;
        }
        case WM_MOUSEWHEEL: {
            // A notch turns a page and then the control's own rows on top;
            // the bar follows each step.
            if (m_bBarShown) {
                short delta = GET_WHEEL_DELTA_WPARAM(wParam);
                // Sent through this same procedure, so the WM_VSCROLL case redraws the bar after
                // the page. Only the sign of the delta counts here.
                SendMessage(WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
            }
            LRESULT result = Default();
            DrawScrollBar();
            return result;
        }
        default:
            return CControlWnd::WindowProc(msg, wParam, lParam);
    }
}

LRESULT CClockList::OnReflectedNotify(NMHDR* header) {
    switch (header->code) {
        case NM_CUSTOMDRAW:
            return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        case NM_CLICK:
            OnClick(reinterpret_cast<NMITEMACTIVATE*>(header)->ptAction);
            return 0;
        default:
            // Double-clicks, column clicks and focus loss do nothing here.
            return 0;
    }
}

// Each answer asks for the next, finer stage: whole control, row, then cell. The cell stage skips
// the default drawing, so the texts and icons come from DrawSubItem alone.
LRESULT CClockList::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
    HDC dc = draw->nmcd.hdc;
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            FillSolid(dc, draw->nmcd.rc, kClockRowColour);
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            RECT bounds = RowRect(static_cast<int>(draw->nmcd.dwItemSpec));
            FillSolid(dc, RECT{bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom},
                      kClockSeparatorColour);
            return CDRF_NOTIFYSUBITEMDRAW;
        }
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            DrawSubItem(dc, static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem, draw->nmcd.rc);
            return CDRF_SKIPDEFAULT;
        default:
            return CDRF_DODEFAULT;
    }
}

// The rectangle handed in is ignored; the cell is derived from CellLeft and the row's bounds, as
// it is for the clicks.
void CClockList::DrawSubItem(HDC dc, int row, int column, const RECT&) {
    const stTimeItem* item = RowItem(row);
    if (!item || column < 0 || column > 2) return;
    RECT bounds = RowRect(row);
    int left = CellLeft(column);
    // The cell leaves the row's last pixel line to the separator.
    RECT cell = {left, bounds.top, column == 2 ? bounds.right : left + kColumnWidths[column],
                 bounds.bottom - 1};
    bool selected = (SendMessage(LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    bool hot = row == m_nHotItem;
    FillSolid(dc, cell, GetClockRowColour(selected, hot));
    // Remembers which row was last painted with the hover look, so that OnMouseMove knows which
    // one to clean up.
    if (!selected && hot) m_nLastHotItem = row;

    Gdiplus::Graphics graphics(dc);
    if (column == 2) {
        POINT pointer;
        ::GetCursorPos(&pointer);
        ::ScreenToClient(m_hWnd, &pointer);
        // The hover look depends on where the pointer is at the moment of painting: row 1 of an
        // icon's picture when it is over the icon, row 0 otherwise.
        ClockRowIcons icons = GetClockRowIcons(cell.left, cell.top);
        int editRow = ::PtInRect(&icons.edit, pointer) ? 1 : 0;
        int deleteRow = ::PtInRect(&icons.remove, pointer) ? 1 : 0;
        DrawSpriteRow(graphics, m_pImgEdit.get(), editRow, 17, icons.edit);
        DrawSpriteRow(graphics, m_pImgDelete.get(), deleteRow, 17, icons.remove);
    }
    if (column == 0) DrawImagePart(graphics, m_pImgClock, cell.left + 30, cell.top + 5, 40, 40, 0, 0, 40, 40);
    // Only the middle column has text; the clock and the icons are already drawn.
    if (column != 1) return;

    ::SetTextColor(dc, kClockTextColour);
    ::SetBkMode(dc, TRANSPARENT);
    UniqueFont font(::CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                                  kFaceSimSun));
    SelectObjectGuard selectFont(dc, font.Get());
    // With the row at x 0 the column starts at 80 and l is 84, so the task and the repeat rule
    // begin at 89 and the time at 154.
    int l = cell.left + 4, t = cell.top;
    DrawTextIn(dc, item->strContent, RECT{l + 5, t + 13, cell.right, t + 26}, DT_LEFT);
    DrawTextIn(dc, item->strRepeat, RECT{l + 5, t + 30, l + 60, t + 50}, DT_LEFT);
    CString time;
    time.Format(L"%ls:%ls", item->strHour.GetString(), item->strMinute.GetString());
    DrawTextIn(dc, time, RECT{l + 70, t + 30, l + 150, t + 50}, DT_LEFT);
}

void CClockList::OnClick(POINT point) {
    LVHITTESTINFO hit = {};
    hit.pt = point;
    int row = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const stTimeItem* item = RowItem(row);
    // A click below the last row hits row -1, for which RowItem gives null.
    if (!item || !m_owner) return;
    unsigned key = item->key;
    ClockRowIcons icons = RowIcons(row);
    // The owner's dialogs run modal loops that may rebuild every row: only
    // the key is carried across.
    if (::PtInRect(&icons.edit, point)) {
        stTimeItem out;
        m_owner->EditClock(key, out);
    } else if (::PtInRect(&icons.remove, point)) {
        m_owner->ConfirmDeleteClock(key, true);
    }
}

// Moves the hover look between rows. Going from row 2 to row 3, row 2 is redrawn plain because
// m_nLastHotItem still names it, then row 3 is redrawn hot, and its painting sets m_nLastHotItem
// to 3. The result is true when the pointer is over no row.
bool CClockList::OnMouseMove(POINT point) {
    LVHITTESTINFO hit = {};
    hit.pt = point;
    int row = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0) {
        if (m_nLastHotItem != -1 || m_nHotItem != -1) {
            // Prefers the row really painted hot; m_nHotItem stands in when its painting has not
            // happened yet.
            int last = m_nLastHotItem != -1 ? m_nLastHotItem : m_nHotItem;
            m_nHotItem = -1;
            RedrawRow(last);
            m_nLastHotItem = -1;
        }
        return true;
    }
    if (m_nLastHotItem != -1 && m_nLastHotItem != row) {
        m_nHotItem = -1;
        RedrawRow(m_nLastHotItem);
    }
    m_nHotItem = row;
    // Every move: the icons' hover look follows the pointer.
    RedrawRow(row);
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
        // One request yields one WM_MOUSELEAVE, so it is made again only after that message has
        // cleared the flag. If the request fails, the flag stays false and the next move tries
        // again.
        m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    return false;
}

void CClockList::OnMouseLeave() {
    if (!m_bTrackingLeave) return;
    m_bTrackingLeave = false;
    int last = m_nLastHotItem != -1 ? m_nLastHotItem : m_nHotItem;
    m_nHotItem = -1;
    RedrawRow(last);
}

// Decides whether the rows overflow. With range 0 to 9 and a page of 4, 9 - 3 = 6 is above 0 and
// the strip is shown; with range 0 to 3, 3 - 3 = 0 and it is not. BarRect gives a strip either
// way, so mouse code must check m_bBarShown.
void CClockList::OnNcCalcSize(NCCALCSIZE_PARAMS* params) {
    SCROLLINFO info = {sizeof info, SIF_ALL};
    bool hasRange = ::GetScrollInfo(m_hWnd, SB_VERT, &info) && info.nPage > 0 &&
                    info.nMax - static_cast<int>(info.nPage - 1) > info.nMin;
    m_bBarShown = hasRange;
    if (hasRange) {
        // The first rectangle is still the proposed window here; narrowing it makes the default
        // lay out the client area without the strip.
        params->rgrc[0].right -= kClockBarWidth;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    // With these style bits gone, the default handling that follows reserves no room for system
    // bars.
    if (style & (WS_VSCROLL | WS_HSCROLL))
        ::SetWindowLongW(m_hWnd, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL));
}

// Any press on the strip captures the mouse, so moves and the release arrive even outside the
// window. m_bThumbDrag marks such a press, while m_bThumbGrabbed is set only when it hit a thumb
// that has room to move.
bool CClockList::OnBarPress(POINT windowPoint) {
    RECT bar = BarRect();
    if (!m_bBarShown || !::PtInRect(&bar, windowPoint)) return false;
    ::SetCapture(m_hWnd);
    m_bThumbDrag = true;
    ClockBarThumb thumb = Thumb();
    m_bThumbGrabbed = thumb.usable && thumb.length < bar.bottom - 2 && windowPoint.y >= thumb.top &&
                      windowPoint.y < thumb.Bottom();
    // Keeps the thumb under the pointer while dragging: a press at y 50 on a thumb starting at 40
    // gives 10.
    m_nGrabOffset = m_bThumbGrabbed ? windowPoint.y - thumb.top : 0;
    DrawScrollBar();
    return true;
}

void CClockList::OnBarRelease(POINT point) {
    // Client and window coordinates share their origin (no border); only the
    // strip lies outside the client.
    bool grabbed = m_bThumbGrabbed;
    // The state is cleared before the capture is released, because ReleaseCapture sends
    // WM_CAPTURECHANGED at once and that handler would otherwise treat the drag as interrupted.
    m_bThumbDrag = false;
    m_bThumbGrabbed = false;
    m_nGrabOffset = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    RECT bar = BarRect();
    // A release away from the strip scrolls nothing. On it, GetClockBarRelease chooses a line up,
    // a line down or neither from the thumb, the pointer and whether the thumb was held.
    if (::PtInRect(&bar, point)) {
        ClockBarRelease release = GetClockBarRelease(Thumb(), bar.bottom, point.y, grabbed);
        if (release == ClockBarRelease::kLineDown) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        if (release == ClockBarRelease::kLineUp) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    }
    DrawScrollBar();
}

// Does nothing for a press that missed the thumb, or while the control reports no range or page.
void CClockList::OnBarDrag(POINT point) {
    if (!m_bThumbGrabbed) return;
    SCROLLINFO info = {sizeof info, SIF_ALL};
    if (!::GetScrollInfo(m_hWnd, SB_VERT, &info) || info.nMax == 0 || info.nPage == 0) return;
    RECT bar = BarRect();
    ClockBarThumb thumb = Thumb();
    if (thumb.usable && thumb.length < bar.bottom - 2) {
        int target = GetClockBarDragTarget(point.y, m_nGrabOffset, bar.bottom, thumb.length, info.nMax);
        // One row per move at most, as the control scrolls by rows.
        if (target > info.nPos) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        // Compares with the position read before any scrolling, so one of the two steps runs at
        // most. With position 4 and target 7 this move reaches 5, and later moves bring the rest.
        if (target < info.nPos) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    }
    DrawScrollBar();
}
