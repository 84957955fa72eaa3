/*
 * Paints a drop-down list's face and items itself and puts its list box inside skinned scroll
 * bars. SetComboInfo stores the skin, then opens and closes the list once; the WM_CTLCOLORLISTBOX
 * this provokes leads to OnCtlColorListBox, which wraps the list box one time and records its
 * handle. From then on OnDropDown and OnCloseUp size, show and hide the wrapper's frame, which
 * ListFrame finds from that handle. Painting the face also redraws the list's items, and drawing
 * an item in full invalidates the face.
 */
#include "alarm/ComboBoxXP.h"

#include "alarm/SkinScrollWnd.h"
#include "alarm/resource.h"
#include "framework/skin/GdiPlusFont.h"

const wchar_t kSuffixHour[] = L"时";
const wchar_t kSuffixMinute[] = L"分";
WNDPROC g_pfnComboListProc = nullptr;

namespace {

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    COLORREF old = ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
}

}  // namespace

// The wrapped list boxes share the one saved procedure in g_pfnComboListProc, which
// OnCtlColorListBox sets just before it installs this function. While it is null, messages get the
// system's default handling.
LRESULT CALLBACK ComboListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!g_pfnComboListProc) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    return ::CallWindowProcW(g_pfnComboListProc, hwnd, msg, wParam, lParam);
}

CComboBoxXP::~CComboBoxXP() = default;

void CComboBoxXP::PreSubclassWindow() {
    // CBS_HASSTRINGS matters to the drawing code: without it an owner-drawn combo box answers
    // CB_GETLBTEXT with item data instead of text.
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    CreateFontIfNone();
}

// Called from both PreSubclassWindow and WM_CREATE; the check keeps the first font, so a second
// call changes nothing.
void CComboBoxXP::CreateFontIfNone() {
    if (!m_font) m_font.Reset(CreatePointFont(100, kFaceSimSun));
}

void CComboBoxXP::SetComboInfo(HBITMAP skin, int kind, const CString& defaultText) {
    // The skin has to be stored before the list drops, because the wrapping reads m_hSkinBitmap.
    // The list is wrapped only once, so a later call with another skin changes the field but does
    // not attach new bars.
    m_hSkinBitmap = skin;
    m_nKind = kind;
    m_strDefault = defaultText;
    SendMessage(CB_SHOWDROPDOWN, TRUE);
    SendMessage(CB_SHOWDROPDOWN, FALSE);
}

CString CComboBoxXP::GetTextOrDefault() const {
    CString text = GetWindowText();
    return text.IsEmpty() ? m_strDefault : text;
}

// The suffix is added after the default is chosen, so a default gets it too: with nothing selected
// and the default "07", an hour combo shows "07时", while kComboRepeat adds nothing.
CString CComboBoxXP::GetFaceText() const {
    CString text = GetTextOrDefault();
    if (m_nKind == kComboHour) text += kSuffixHour;
    if (m_nKind == kComboMinute) text += kSuffixMinute;
    return text;
}

// The list box sits two levels below the frame, so the frame is its parent's parent. The result is
// null until the wrapping has succeeded, and again once the list box is destroyed; callers must
// test for it.
HWND CComboBoxXP::ListFrame() const {
    if (!m_hListBox || !::IsWindow(m_hListBox)) return nullptr;
    HWND limit = ::GetParent(m_hListBox);
    return limit ? ::GetParent(limit) : nullptr;
}

LRESULT CComboBoxXP::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_CTLCOLORLISTBOX:
            // The list keeps the default colours; it only gets the skinned bars.
            OnCtlColorListBox(reinterpret_cast<HWND>(lParam));
            return Default();
        case WM_CREATE:
            if (Default() == -1) return -1;
            CreateFontIfNone();
            return 0;
        default:
            return CControlWnd::WindowProc(msg, wParam, lParam);
    }
}

bool CComboBoxXP::OnReflectedCommand(UINT code) {
    if (code == CBN_DROPDOWN) {
        OnDropDown();
        return true;
    }
    if (code == CBN_CLOSEUP) {
        OnCloseUp();
        return true;
    }
    return false;
}

bool CComboBoxXP::OnReflectedMeasureItem(MEASUREITEMSTRUCT* item) {
    item->itemHeight = kComboItemHeight;
    return true;
}

void CComboBoxXP::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc) DrawComboFace(dc);
    ::EndPaint(m_hWnd, &paint);
}

void CComboBoxXP::DrawComboFace(HDC dc) {
    RECT rc;
    GetClientRect(&rc);
    FillSolid(dc, rc, ::GetSysColor(COLOR_WINDOW));
    int arrowWidth = 0;
    HBITMAP arrow = static_cast<HBITMAP>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_COMBO_ARROW), IMAGE_BITMAP, 0, 0, 0));
    if (arrow) {
        BITMAP info = {};
        ::GetObjectW(arrow, sizeof info, &info);
        arrowWidth = info.bmWidth;
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, arrow);
        ::BitBlt(dc, rc.right - arrowWidth, rc.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        ::DeleteObject(arrow);
    }
    CString text = GetFaceText();
    ::SetBkMode(dc, TRANSPARENT);
    // Without the arrow bitmap arrowWidth stays 0 and the text area runs to the right edge. With a
    // 100-pixel face and a 20-pixel arrow, the inner field spans 2 to 79 and the text 6 to 78.
    RECT inner = {rc.left + 2, rc.top + 2, rc.right - arrowWidth - 1, rc.bottom - 2};
    bool focused = ::GetFocus() == m_hWnd;
    FillSolid(dc, inner, focused ? m_clrFocusBk : m_clrBk);
    ::SetTextColor(dc, focused ? m_clrHiText : m_clrText);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font.Get());
    RECT textRect = {rc.left + 6, rc.top + 4, rc.right - arrowWidth - 2, rc.bottom - 4};
    ::DrawTextW(dc, text, text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER);
    ::SelectObject(dc, oldFont);
    if (m_listBox) DrawListItems();
    HBRUSH border = ::CreateSolidBrush(kComboBorder);
    ::FrameRect(dc, &rc, border);
    ::DeleteObject(border);
}

void CComboBoxXP::DrawListItems() {
    if (!::IsWindow(m_listBox)) return;
    HDC dc = ::GetDC(m_listBox);
    if (!dc) return;
    RECT client;
    ::GetClientRect(m_listBox, &client);
    FillSolid(dc, client, m_clrBk);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_clrText);
    HGDIOBJ oldFont = ::SelectObject(dc, m_font.Get());
    int count = static_cast<int>(::SendMessageW(m_listBox, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT item;
        if (::SendMessageW(m_listBox, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item)) == LB_ERR) continue;
        int length = static_cast<int>(::SendMessageW(m_listBox, LB_GETTEXTLEN, i, 0));
        if (length <= 0) continue;
        CString text;
        ::SendMessageW(m_listBox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
        text.ReleaseBuffer();
        item.left += 5;
        ::DrawTextW(dc, text, text.GetLength(), &item, DT_SINGLELINE | DT_VCENTER);
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_listBox, dc);
}

bool CComboBoxXP::OnReflectedDrawItem(DRAWITEMSTRUCT* item) {
    if (static_cast<int>(item->itemID) == -1) return true;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    // Wine's drop-down list never has the focus and marks the item under
    // the pointer selected only: either state is the highlight.
    bool focus = (item->itemState & (ODS_FOCUS | ODS_SELECTED)) != 0;
    FillSolid(dc, rect, focus ? m_clrHiBk : m_clrBk);
    ::SetTextColor(dc, focus ? m_clrHiText : m_clrText);
    if (m_listBox) {
        int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, item->itemID));
        CString text;
        if (length > 0) {
            SendMessage(CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
            text.ReleaseBuffer();
        }
        ::SetBkMode(dc, TRANSPARENT);
        rect.left = 4;
        HGDIOBJ oldFont = ::SelectObject(dc, m_font.Get());
        ::DrawTextW(dc, text, text.GetLength(), &rect, DT_SINGLELINE | DT_VCENTER);
        ::SelectObject(dc, oldFont);
    }
    if (item->itemAction & ODA_DRAWENTIRE) Invalidate(TRUE);
    return true;
}

void CComboBoxXP::OnCtlColorListBox(HWND listBox) {
    // m_listBox is set before the wrapping is tried, so it is tried only once, even when it fails.
    // m_hListBox is set only on success, and without it OnDropDown and OnCloseUp do nothing.
    if (!m_listBox && listBox && listBox != m_hWnd) {
        m_listBox = listBox;
        ::ShowWindow(listBox, SW_HIDE);
        if (AttachSkinScrollBars(listBox, m_hSkinBitmap)) {
            m_hListBox = listBox;
            // Read after AttachSkinScrollBars, so whatever procedure the list box has by then
            // stays in the chain behind ComboListBoxProc.
            g_pfnComboListProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(listBox, GWLP_WNDPROC));
            ::SetWindowLongPtrW(listBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboListBoxProc));
        }
    }
}

void CComboBoxXP::OnDropDown() {
    HWND frame = ListFrame();
    if (!frame) return;
    RECT r, d;
    GetWindowRect(&r);
    SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&d));
    int itemHeight = static_cast<int>(SendMessage(CB_GETITEMHEIGHT, 0));
    int count = static_cast<int>(SendMessage(CB_GETCOUNT));
    int h = d.bottom - d.top;
    // Shrinks the frame to its items plus 2 pixels: with a dropped height of 100, two 21-pixel
    // items give 42 < 98 and a height of 44, while ten items give 210 and the height stays 100.
    if (itemHeight * count < h - 2) h = itemHeight * count + 2;
    ::SetWindowPos(frame, HWND_TOPMOST, r.left, r.bottom, d.right - d.left, h, 0);
    ::ShowWindow(frame, SW_SHOWNOACTIVATE);
}

void CComboBoxXP::OnCloseUp() {
    HWND frame = ListFrame();
    if (frame) ::ShowWindow(frame, SW_HIDE);
}
