/*
 * Runs a modal form whose values enter and leave through the global g_curClockItem. SetClockItem
 * has to come before the modal run, because OnInitDialog takes its position from m_rcParent and
 * its texts from g_curClockItem. From then on WindowProc feeds the mouse to m_buttons, has Apply
 * repaint what the button set reports, and acts on the button named at release. A release on the
 * OK button and Enter both go through ReadInput, and the dialog ends with OK only when that
 * returns true.
 */
#include "alarm/AddClock.h"

#include <memory>

#include "alarm/ClockInput.h"
#include "alarm/VelalarmDlg.h"
#include "alarm/resource.h"
#include "framework/ControlWnd.h"
#include "framework/skin/BufferedPaint.h"
#include "framework/skin/SkinFrame.h"
#include "framework/skin/SkinWindow.h"

const wchar_t kAddClockTitle[] = L"添加闹钟";
const wchar_t kAddNowLabel[] = L"立即添加";
const wchar_t kChangeNowLabel[] = L"立即修改";

namespace {

const wchar_t kTaskLabel[] = L"任  务：";
const wchar_t kTimeLabel[] = L"时  间：";
constexpr Gdiplus::ARGB kLightText = 0xFFE0FFFF;
constexpr Gdiplus::ARGB kDarkText = 0xFF303030;

}  // namespace

// The button rectangles are set here already, so OkRect and CloseRect answer before the window
// exists; InitLayout sets the same ones again. With the width of 320 the close button spans x 296
// to 312.
CAddClock::CAddClock(CWnd* owner) : CDialog(IDD_ADD_CLOCK, owner) {
    m_buttons = CSkinButtonSet(kButtons);
    m_buttons.SetRect(kCloseButton, RECT{m_nWidth - 24, 10, m_nWidth - 8, 26});
    m_buttons.SetRect(kOkButton, RECT{114, 157, 203, 183});
}

CAddClock::~CAddClock() {
    // The windows (and the combo boxes' list wrappers) go before the skin
    // they draw with.
    if (IsWindow()) ::DestroyWindow(m_hWnd);
}

// Stores a copy and touches no window, so it can run before the dialog is created. AlarmSeams
// passes g_curClockItem itself as the item, which makes the assignment one onto itself.
void CAddClock::SetClockItem(const stTimeItem& item, const RECT& rcParent, bool addMode) {
    m_rcParent = rcParent;
    g_curClockItem = item;
    m_bAddMode = addMode;
}

// Binds the wrappers to the template's combo boxes. It has to run before PlaceComboBoxes and
// FillBox, since both skip a box that has no window yet.
void CAddClock::DoDataExchange() {
    m_comboRepeat.SubclassDlgItem(IDC_COMBO_REPEAT, m_hWnd);
    m_comboHour.SubclassDlgItem(IDC_COMBO_HOUR, m_hWnd);
    m_comboMinute.SubclassDlgItem(IDC_COMBO_MINUTE, m_hWnd);
}

void CAddClock::PlaceComboBoxes() {
    // The template's dialog units were laid out for a dialog font of 6 x 13
    // base units (320 x 210 pixels for the 222 x 133 template). Where "MS
    // Shell Dlg" is wider (Wine's Tahoma), the template's own conversion
    // would push the minute box past the window's right edge: the boxes
    // take the pixels of the layout as drawn, whatever the font.
    struct {
        CComboBoxXP* box;
        int x, y, width, droppedHeight;
    } places[] = {{&m_comboRepeat, 53, 66, 52, 128},
                  {&m_comboHour, 116, 66, 36, 135},
                  {&m_comboMinute, 158, 66, 36, 147}};
    for (const auto& place : places) {
        if (!place.box->IsWindow()) continue;
        // Dialog units become pixels as 6/4 across and 13/8 down, in whole numbers. The minute box
        // starts at 158 * 6 / 4 = 237 and is 36 * 6 / 4 = 54 wide, so it ends at 291, inside the
        // 320 pixels of the window.
        int x = place.x * 6 / 4, y = place.y * 13 / 8, width = place.width * 6 / 4;
        int dropped = place.droppedHeight * 13 / 8;
        place.box->MoveWindow(x, y, width, dropped, FALSE);
        // Windows counts the face into the dropped-down rectangle, Wine
        // does not: the rectangle gets the height it was drawn with.
        RECT rect;
        place.box->SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&rect));
        int shortBy = dropped - (rect.bottom - rect.top);
        if (shortBy > 0) place.box->MoveWindow(x, y, width, dropped + shortBy, FALSE);
    }
}

void CAddClock::InitLayout() {
    m_buttons.SetRect(kCloseButton, RECT{m_nWidth - 24, 10, m_nWidth - 8, 26});
    m_buttons.SetRect(kOkButton, RECT{114, 157, 203, 183});
    m_rcEdit = RECT{85, 65, 280, 83};
    PlaceComboBoxes();
}

// The order matters: the boxes are bound before they are placed, the edit field is created from
// the rectangle InitLayout sets, and the scroll-bar bitmap is loaded before FillBox hands it to
// the boxes.
BOOL CAddClock::OnInitDialog() {
    DoDataExchange();
    LoadPngResource(IDB_EDIT_FRAME, m_pImgEditFrame);
    InitLayout();
    // The region's right and bottom edges are exclusive, hence the + 1. After a successful
    // SetWindowRgn the system owns the region, so it is deleted here only when the call fails.
    HRGN region = ::CreateRoundRectRgn(0, 0, m_nWidth + 1, m_nHeight + 1, 4, 4);
    if (!::SetWindowRgn(m_hWnd, region, FALSE)) ::DeleteObject(region);
    int parentWidth = m_rcParent.right - m_rcParent.left, parentHeight = m_rcParent.bottom - m_rcParent.top;
    // Centres a 320 x 320 square and moves it down by 50, while the region lets only the top 210
    // pixel rows show. Over a 600 x 400 parent at 0,0 this gives x = 140 and y = 40 + 50 = 90, so
    // the visible part runs from 90 to 300.
    int x = m_rcParent.left + (parentWidth - 320) / 2;
    int y = m_rcParent.top + (parentHeight - 320) / 2 + 50;
    SetWindowPos(HWND_TOPMOST, x, y, 320, 320, 0);
    SetWindowText(kAddClockTitle);

    m_font.family = std::make_unique<Gdiplus::FontFamily>(kFaceSimSun);
    m_font.font = std::make_unique<Gdiplus::Font>(m_font.family.get(), 11.0f, Gdiplus::FontStyleRegular,
                                                  Gdiplus::UnitPoint);
    m_editFont.Reset(CreatePointFont(105, kFaceSimSun));

    m_edit = ::CreateWindowExW(
        0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, m_rcEdit.left, m_rcEdit.top,
        m_rcEdit.right - m_rcEdit.left, m_rcEdit.bottom - m_rcEdit.top, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_TASK_EDIT)), ::GetModuleHandleW(nullptr), nullptr);
    if (m_edit) {
        ::SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_editFont.Get()), FALSE);
        ::SetWindowTextW(m_edit, g_curClockItem.strContent);
    }

    // The three boxes share this one bitmap. m_comboBitmap owns it, and m_hComboBitmap is the
    // plain handle passed on.
    m_comboBitmap.Reset(static_cast<HBITMAP>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SCROLLBAR_SKIN), IMAGE_BITMAP, 0, 0, 0)));
    m_hComboBitmap = m_comboBitmap.Get();
    FillBox(m_comboRepeat, kComboRepeat, g_curClockItem.strRepeat, ClockRepeatItems());
    FillBox(m_comboHour, kComboHour, g_curClockItem.strHour, ClockHourItems());
    FillBox(m_comboMinute, kComboMinute, g_curClockItem.strMinute, ClockMinuteItems());
    return TRUE;
}

// The box gets its skin, kind and starting value before its items. The value is passed on
// unchecked, even when it is none of the items; ReadInput is where such a text is refused.
void CAddClock::FillBox(CComboBoxXP& box, int kind, const CString& value, const std::vector<CString>& items) {
    if (!box.IsWindow()) return;
    box.SetComboInfo(m_hComboBitmap, kind, value);
    for (const CString& item : items)
        box.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.GetString()));
}

LRESULT CAddClock::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // OnPaint brings the whole picture from a buffer, so erasing first would only make the
        // window flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_MEASUREITEM:
            // The combo boxes measure during the dialog's creation, before
            // they are bound: the dialog answers for them.
            if (!ReflectMeasureItemToControl(m_hWnd, lParam)) {
                reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kComboItemHeight;
            }
            return TRUE;
        case WM_MOUSEMOVE:
            Apply(m_buttons.MouseMove(PointFromLParam(lParam)));
            return Default();
        case WM_LBUTTONDOWN: {
            POINT point = PointFromLParam(lParam);
            // A press beside the buttons moves the window, which has no system caption to drag.
            if (m_buttons.HitTest(point)) {
                Apply(m_buttons.ButtonDown(point));
            } else {
                StartCaptionDrag(m_hWnd);
            }
            return Default();
        }
        case WM_LBUTTONUP: {
            SkinButtonOutcome outcome = m_buttons.ButtonUp(PointFromLParam(lParam));
            // The repaint is requested before the action, because OnCancel or OnOK may end the
            // dialog.
            Apply(outcome);
            if (outcome.action == kCloseButton) OnCancel();
            if (outcome.action == kOkButton) {
                // Calls the base class directly and so passes by the open-list check in this
                // class's OnOK, which is meant for Enter.
                if (ReadInput()) CDialog::OnOK();
            }
            return Default();
        }
        case WM_CLOSE:
            // The dialog manager turns it into the cancel command.
            return Default();
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

// Only marks the rectangles for painting; OnPaint draws them later in the buttons' new state.
void CAddClock::Apply(const SkinButtonOutcome& outcome) {
    for (const RECT& rect : outcome.repaint) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

bool CAddClock::AnyListDropped() const {
    for (const CComboBoxXP* box : {&m_comboRepeat, &m_comboHour, &m_comboMinute}) {
        if (box->IsWindow() && box->SendMessage(CB_GETDROPPEDSTATE)) return true;
    }
    return false;
}

void CAddClock::OnOK() {
    // Enter: an open list keeps it to take its choice; otherwise it acts as
    // the OK button, entries read first.
    if (AnyListDropped()) return;
    if (ReadInput()) CDialog::OnOK();
}

// Everything is read into local strings first, so a refused entry leaves g_curClockItem as it was.
// A missing edit field or an empty one gives an empty task, which is accepted.
bool CAddClock::ReadInput() {
    CString task;
    if (m_edit) {
        int length = ::GetWindowTextLengthW(m_edit);
        // The length leaves out the terminating null, so the buffer and the call both take length
        // + 1.
        if (length > 0) {
            ::GetWindowTextW(m_edit, task.GetBuffer(length + 1), length + 1);
            task.ReleaseBuffer();
        }
    }
    CString hour = m_comboHour.GetTextOrDefault();
    CString repeat = m_comboRepeat.GetTextOrDefault();
    CString minute = m_comboMinute.GetTextOrDefault();
    switch (FindInvalidClockField(repeat, hour, minute)) {
        case ClockField::kRepeat:
            ::SetFocus(m_comboRepeat);
            return false;
        case ClockField::kHour:
            ::SetFocus(m_comboHour);
            return false;
        case ClockField::kMinute:
            ::SetFocus(m_comboMinute);
            return false;
        case ClockField::kNone:
            break;
    }
    // Only these four values change; the key and the id in g_curClockItem stay as SetClockItem put
    // them there.
    g_curClockItem.strHour = hour;
    g_curClockItem.strRepeat = repeat;
    g_curClockItem.strMinute = minute;
    g_curClockItem.strContent = NormalizeClockTask(task);
    return true;
}

void CAddClock::OnPaint() {
    BufferedPaint paint(m_hWnd, m_nWidth, m_nHeight);
    if (!paint.IsValid()) return;
    Gdiplus::Graphics& graphics = paint.Graphics();
    // The images are borrowed from the main dialog. Without one, the frame is drawn from a null
    // image and the close button, icon and OK picture are left out, but the texts still appear.
    const AlarmSkinImages* skin = g_pMainDlg ? &g_pMainDlg->Skin() : nullptr;
    DrawSkinFrame(graphics, skin ? skin->frame.get() : nullptr, m_nWidth, m_nHeight);
    Gdiplus::SolidBrush body{Gdiplus::Color(0xFFFAFAFA)};
    // Leaves a border of 2 pixels at the sides and bottom and 32 at the top: in a 320 x 210 window
    // the body covers x 2 to 318 and y 32 to 208.
    graphics.FillRectangle(&body, 2, 32, m_nWidth - 4, m_nHeight - 34);
    if (skin) {
        m_buttons.Draw(graphics, kCloseButton, skin->close.get(), 16);
        DrawImageScaled(graphics, skin->icon.get(), 14, 10, 16, 16);
    }
    DrawSkinText(graphics, kAddClockTitle, m_font, 30, 10, kLightText);
    DrawSkinText(graphics, kTaskLabel, m_font, 20, 64, kDarkText);
    DrawSkinText(graphics, kTimeLabel, m_font, 20, 114, kDarkText);
    Gdiplus::Image* frame = m_pImgEditFrame.get();
    if (frame) {
        // The picture holds three pieces of equal height, one below the other: left end, middle,
        // right end.
        int pieceWidth = ImageWidth(frame), pieceHeight = ImageHeight(frame) / 3;
        DrawImagePart(graphics, frame, 80, 63, 5, 21, 0, 0, pieceWidth, pieceHeight);
        // The middle piece repeats every 5 pixels from 85 to 280, 39 times, and the right end
        // joins on at 280. The frame thus surrounds the edit field, which lies at x 85 to 280.
        for (int x = 85; x < 280; x += 5)
            DrawImagePart(graphics, frame, x, 63, 5, 21, 0, pieceHeight, pieceWidth, pieceHeight);
        DrawImagePart(graphics, frame, 280, 63, 5, 21, 0, 2 * pieceHeight, pieceWidth, pieceHeight);
    }
    const RECT& ok = m_buttons.Rect(kOkButton);
    if (skin) m_buttons.Draw(graphics, kOkButton, skin->button.get(), 26);
    DrawSkinText(graphics, m_bAddMode ? kAddNowLabel : kChangeNowLabel, m_font,
                 static_cast<float>(ok.left + 13), static_cast<float>(ok.top + 6), kLightText);
}
