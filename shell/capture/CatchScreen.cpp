/*
 * Runs the capture window from the first screen grab to handing the chosen part to a file or the
 * clipboard. WindowProc turns mouse, key and toolbar messages into handler calls: a press fixes
 * m_nZone and m_ptStart, moves with the button down go to DrawDragPicture or DrawPenStroke, and
 * the release brings up the toolbar. Both drawing paths change m_working and then copy it to the
 * window, while CopyScreenRect reads m_output. GrabScreen has to run before painting or dragging,
 * because those handlers rely on its bitmaps and screen size.
 */
#include "shell/capture/CatchScreen.h"

#include "framework/WinApp.h"
#include "framework/skin/GdiPlus.h"
#include "framework/skin/SkinWindow.h"
#include "shell/capture/CaptureFile.h"
#include "shell/host/ClientHost.h"
#include "shell/capture/Elastica.h"
#include "shell/host/MainTimers.h"
#include "shell/host/resource.h"

namespace {

// Black at alpha 100: the screen at about 61 % of its brightness.
constexpr Gdiplus::ARGB kVeilColour = 0x64000000;
// Alpha 100 again, blended over the veiled picture: a white screen pixel, already down to 155,
// ends near 125 under the panel.
constexpr Gdiplus::ARGB kInfoPanelColour = 0x644E4E4E;
constexpr Gdiplus::ARGB kCrossColour = 0xFF000000;
constexpr Gdiplus::ARGB kInfoTextColour = 0xF0FFFFFF;
// Shared by the selection frame, its eight handles and the pen's strokes.
constexpr COLORREF kFrameColour = RGB(122, 122, 255);
// The magnifier shows 30 x 30 pixels around the cursor three times enlarged.
constexpr int kMagnifiedSpan = 30;

const wchar_t kInfoHeading[] = L"nusk\u6e38\u620f\u622a\u56fe";  // "nusk游戏截图"
// "保存失败，请换一个文件名或位置。"
const wchar_t kSaveFailedText[] =
    L"\u4fdd\u5b58\u5931\u8d25\uff0c\u8bf7\u6362\u4e00\u4e2a\u6587\u4ef6\u540d\u6216\u4f4d\u7f6e\u3002";
const wchar_t kSaveFailedCaption[] = L"\u622a\u56fe";  // "截图"

// Falls back to the system cross when the resource can't be loaded, so m_hCursor doesn't become
// null, which would hide the pointer. Cursors from LoadCursorW are shared, so the handles are not
// destroyed even though each mouse move loads one.
HCURSOR LoadCaptureCursor(int id) {
    HCURSOR cursor = ::LoadCursorW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(id));
    return cursor ? cursor : ::LoadCursorW(nullptr, IDC_CROSS);
}

// GDI+ blends by default, so an alpha below 255 tints what is there; plain GDI FillRect has no
// alpha.
void FillArgb(Gdiplus::Graphics& graphics, Gdiplus::ARGB colour, int x, int y, int width, int height) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    graphics.FillRectangle(&brush, x, y, width, height);
}

// A memory DC holding `bitmap` for its lifetime.
class BitmapDC {
public:
    // The initialisers run in the order the members are declared, so m_dc must stay declared
    // before m_previous, whose initialiser uses it.
    BitmapDC(HDC reference, HBITMAP bitmap)
        : m_dc(::CreateCompatibleDC(reference)), m_previous(::SelectObject(m_dc, bitmap)) {}
    // The bitmap is deselected first: while it is selected in a DC it can be neither deleted nor
    // selected into another one.
    ~BitmapDC() {
        ::SelectObject(m_dc, m_previous);
        ::DeleteDC(m_dc);
    }
    // A copy would restore and delete the same DC a second time.
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace

// Host and seams are kept as references, so both must outlive the dialog.
CCatchScreen::CCatchScreen(IClientHost& host, const CaptureSeams& seams, CWnd* parent)
    : CDialog(IDD_CATCH_SCREEN, parent), m_host(host), m_seams(seams) {}

CCatchScreen::~CCatchScreen() {
    // The toolbar's window is a child of ours: it goes first.
    m_pToolbar.reset();
}

BOOL CCatchScreen::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // The window reaches 20 pixels past the right and bottom screen edges, but painting covers
    // only m_nScreenWidth by m_nScreenHeight. Without SWP_SHOWWINDOW this call does not itself
    // make the window visible ahead of the grab.
    SetWindowPos(HWND_TOP, 0, 0, m_nScreenWidth + 20, m_nScreenHeight + 20, 0);
    m_infoFont = CreateSkinFont(kFaceYaHei, 12.0f, kFaceSimSun, 12.0f);
    GrabScreen();
    return TRUE;
}

void CCatchScreen::GrabScreen() {
    m_nCursorId = kCursorCapture;
    m_hCursor = LoadCaptureCursor(m_nCursorId);
    RECT desktop = {};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    // Replaces the system metrics with the size of the desktop rectangle, so that the bitmaps, the
    // veil and the later clamping all work with the same numbers.
    m_nScreenWidth = desktop.right - desktop.left;
    m_nScreenHeight = desktop.bottom - desktop.top;
    HDC screen = ::GetDC(nullptr);
    for (UniqueBitmap* image : {&m_clean, &m_output, &m_working}) {
        // Made compatible with the screen DC, not with a memory DC: a fresh memory DC holds a 1 x
        // 1 monochrome bitmap and would yield a monochrome picture.
        image->Reset(::CreateCompatibleBitmap(screen, m_nScreenWidth, m_nScreenHeight));
        BitmapDC copy(screen, image->Get());
        ::BitBlt(copy.Get(), 0, 0, m_nScreenWidth, m_nScreenHeight, screen, desktop.left, desktop.top,
                 SRCCOPY);
    }
    ::ReleaseDC(nullptr, screen);
}

// Takes Esc before the dialog manager can turn it into a cancel command, which would end in the
// empty OnCancel and leave the capture open.
BOOL CCatchScreen::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        EndCapture();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CCatchScreen::OnCancel() {
    // The capture ends only through the host's timer, which deletes it.
}

LRESULT CCatchScreen::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return 0;
        // Claims the background as erased. OnPaint covers the whole screen area anyway, and an
        // erase before it would flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointFromLParam(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(PointFromLParam(lParam));
            return 0;
        // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
        // it starts no new drag.
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(PointFromLParam(lParam));
            return 0;
        case WM_RBUTTONUP:
            EndCapture();
            return 0;
        case WM_KEYDOWN:
            // Reached when a message loop skips the pre-translate chain.
            if (wParam == VK_ESCAPE) {
                EndCapture();
                return 0;
            }
            return Default();
        case WM_SETCURSOR:
            return OnSetCursor(LOWORD(lParam)) ? TRUE : Default();
        case WM_CLOSE:
            OnClose();
            return Default();
        // The four WM_CAPTURE messages are posted by the toolbar's PostToCapture with both
        // parameters 0.
        case WM_CAPTURE_PEN:
            OnPenMessage();
            return 0;
        case WM_CAPTURE_SAVE:
            OnSaveMessage();
            return 0;
        case WM_CAPTURE_CANCEL:
            EndCapture();
            return 0;
        case WM_CAPTURE_FINISH:
            OnFinishMessage();
            return 0;
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CCatchScreen::OnPaint() {
    PAINTSTRUCT paint = {};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_bFirstPaint) {
        // This inner DC has to be gone before the one below selects m_working again, since a
        // bitmap fits into one DC at a time. The Graphics, declared later, is destroyed first,
        // while its DC still exists.
        BitmapDC working(dc, m_working.Get());
        Gdiplus::Graphics graphics(working.Get());
        FillArgb(graphics, kVeilColour, 0, 0, m_nScreenWidth, m_nScreenHeight);
        m_bFirstPaint = false;
    }
    // Every paint shows the working picture: a part uncovered later (by the
    // toolbar or a dialog) gets it back.
    {
        BitmapDC working(dc, m_working.Get());
        ::BitBlt(dc, 0, 0, m_nScreenWidth, m_nScreenHeight, working.Get(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &paint);
}

void CCatchScreen::OnLButtonDown(POINT point) {
    if (m_bButtonDown) return;
    // The toolbar is only hidden, not destroyed. ShowToolbar finds the same object at the release
    // and moves it to the new selection.
    if (m_pToolbar && m_pToolbar->IsWindow() && m_pToolbar->IsWindowVisible())
        m_pToolbar->ShowWindow(SW_HIDE);
    m_ptStart = m_ptEnd = point;
    m_bButtonDown = true;
    // The zone is decided once per press and holds for the whole drag, so crossing another edge on
    // the way does not change what is being dragged.
    m_nZone = HitTestSelection(m_rcSelection, point);
}

void CCatchScreen::OnMouseMove(POINT point) {
    if (m_bButtonDown) {
        if (m_bPen) {
            DrawPenStroke(point);
        } else {
            DrawDragPicture(point);
        }
    }
    // Comes after the drag step because DrawSelection may just have changed m_rcSelection.
    m_nCursorId = HoverCursorId(m_rcSelection, point, m_nZone, m_bPen);
    m_hCursor = LoadCaptureCursor(m_nCursorId);
    ::SetCursor(m_hCursor);
}

// Rebuilds the picture from scratch at each step, so nothing of the previous frame or magnifier
// has to be erased. The layers go on in a fixed order: clean copy, veil, magnifier, frame, bright
// selection, texts. The window gets the finished result in one copy, which avoids flicker.
void CCatchScreen::DrawDragPicture(POINT point) {
    HDC window = ::GetDC(m_hWnd);
    {
        BitmapDC working(window, m_working.Get());
        BitmapDC clean(window, m_clean.Get());
        if (m_bOutputHasStrokes) {
            // The picture is rebuilt from the clean copy: the strokes are gone from both.
            BitmapDC output(window, m_output.Get());
            ::BitBlt(output.Get(), 0, 0, m_nScreenWidth, m_nScreenHeight, clean.Get(), 0, 0, SRCCOPY);
            // Cleared so that the full-screen copy into m_output is made only for the first step
            // after pen strokes, not for each mouse move.
            m_bOutputHasStrokes = false;
        }
        ::BitBlt(working.Get(), 0, 0, m_nScreenWidth, m_nScreenHeight, clean.Get(), 0, 0, SRCCOPY);
        {
            Gdiplus::Graphics graphics(working.Get());
            FillArgb(graphics, kVeilColour, 0, 0, m_nScreenWidth, m_nScreenHeight);
        }
        // Placed by the selection of the previous step, as DrawSelection updates m_rcSelection
        // only further down.
        m_ptInfoBox = GetInfoBoxPos(m_rcSelection, m_nScreenWidth, m_nScreenHeight);
        DrawMagnifier(working.Get(), clean.Get(), point);
        DrawSelection(working.Get(), point);
        // Read after DrawSelection, so it is the new selection. Copying the clean pixels lifts the
        // veil there and also covers the inner part of the frame and handles. The texts follow
        // later so that they stay on top.
        const RECT& s = m_rcSelection;
        ::BitBlt(working.Get(), s.left, s.top, s.right - s.left, s.bottom - s.top, clean.Get(), s.left, s.top,
                 SRCCOPY);
        DrawInfoTexts(working.Get(), point);
        ::BitBlt(window, 0, 0, m_nScreenWidth, m_nScreenHeight, working.Get(), 0, 0, SRCCOPY);
    }
    ::ReleaseDC(m_hWnd, window);
    m_ptEnd = point;
}

void CCatchScreen::DrawMagnifier(HDC working, HDC clean, POINT point) {
    const int bx = m_ptInfoBox.x, by = m_ptInfoBox.y;
    {
        // The scope ends this Graphics, and with it any batched drawing, before plain GDI writes
        // to the same DC.
        Gdiplus::Graphics graphics(working);
        FillArgb(graphics, kInfoPanelColour, bx + kMagnifierSize, by, kInfoPanelWidth, kInfoBoxHeight);
        FillArgb(graphics, 0xFFFFFFFF, bx, by, kMagnifierSize, kMagnifierSize);
    }
    // Half is 15, so for a cursor at x 100 the source starts at 85. The pixel under the cursor is
    // then 15 columns in and fills columns 45 to 47 of the box, where the cross line at 45 meets
    // it.
    const int half = kMagnifiedSpan / 2;
    ::SetStretchBltMode(working, COLORONCOLOR);
    ::StretchBlt(working, bx, by, kMagnifierSize, kMagnifierSize, clean, point.x - half, point.y - half,
                 kMagnifiedSpan, kMagnifiedSpan, SRCCOPY);
    Gdiplus::Graphics graphics(working);
    Gdiplus::Pen cross(Gdiplus::Color(kCrossColour), 1.0f);
    const int middle = kMagnifierSize / 2;
    graphics.DrawLine(&cross, bx, by + middle, bx + kMagnifierSize, by + middle);
    graphics.DrawLine(&cross, bx + middle, by, bx + middle, by + kMagnifierSize);
}

// Does more than draw: it advances m_rcSelection and m_ptStart, so it must run exactly once per
// drag step. A second call would start from the already moved state.
void CCatchScreen::DrawSelection(HDC dc, POINT point) {
    const SelectionStep step = DragSelection(m_nZone, m_rcSelection, m_ptStart, point);
    m_rcSelection = step.selection;
    m_ptStart = step.start;
    const RECT& f = step.frame;
    UniquePen pen(::CreatePen(PS_DASH, 2, kFrameColour));
    UniqueBrush brush(::CreateSolidBrush(kFrameColour));
    {
        SelectObjectGuard selectPen(dc, pen.Get());
        // The first corner is repeated as the fifth point because Polyline does not close the
        // figure.
        const POINT corners[] = {
            {f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}, {f.left, f.top}};
        ::Polyline(dc, corners, 5);
    }
    const LONG midX = (f.left + f.right) / 2, midY = (f.top + f.bottom) / 2;
    const POINT handles[] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom},
                             {midX, f.top},   {f.right, midY},  {midX, f.bottom},    {f.left, midY}};
    for (const POINT& c : handles) {
        // FillRect leaves out the right and bottom edges, so each handle is 4 x 4 pixels: a centre
        // at 10 covers 8 to 11.
        const RECT handle = {c.x - 2, c.y - 2, c.x + 2, c.y + 2};
        ::FillRect(dc, &handle, brush.Get());
    }
}

void CCatchScreen::DrawInfoTexts(HDC dc, POINT point) {
    // The colour under the cursor as the screen was when the tool started.
    COLORREF colour = 0;
    {
        BitmapDC clean(dc, m_clean.Get());
        colour = ::GetPixel(clean.Get(), point.x, point.y);
    }
    const CaptureInfoLines lines = FormatInfo(m_nZone, m_rcSelection, point, colour);
    Gdiplus::Graphics graphics(dc);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::SolidBrush brush{Gdiplus::Color(kInfoTextColour)};
    Gdiplus::StringFormat format;
    // The panel begins at 90, right of the magnifier, so the text is indented by 10 pixels.
    const float x = static_cast<float>(m_ptInfoBox.x + 100);
    // The rows keep bare pointers into the strings of `lines`, which therefore has to live until
    // the last DrawString.
    const struct {
        const wchar_t* text;
        int dy;
    } rows[] = {{kInfoHeading, 5},
                {lines.positionLine.GetString(), 25},
                {lines.detailLine.GetString(), 45},
                {lines.sizeLine.GetString(), 65}};
    for (const auto& row : rows) {
        graphics.DrawString(row.text, -1, m_infoFont.font.get(),
                            Gdiplus::PointF(x, static_cast<float>(m_ptInfoBox.y + row.dy)), &format, &brush);
    }
}

void CCatchScreen::DrawPenStroke(POINT point) {
    HDC window = ::GetDC(m_hWnd);
    {
        UniquePen pen(::CreatePen(PS_DASH, 2, kFrameColour));
        // The stroke goes into what is shown and into what is output.
        for (HBITMAP image : {m_working.Get(), m_output.Get()}) {
            // Made anew for each image, so m_working is deselected again before it is selected
            // below for the copy to the window.
            BitmapDC target(window, image);
            SelectObjectGuard selectPen(target.Get(), pen.Get());
            ::MoveToEx(target.Get(), m_ptStart.x, m_ptStart.y, nullptr);
            ::LineTo(target.Get(), point.x, point.y);
        }
        m_bOutputHasStrokes = true;
        BitmapDC working(window, m_working.Get());
        ::BitBlt(window, 0, 0, m_nScreenWidth, m_nScreenHeight, working.Get(), 0, 0, SRCCOPY);
    }
    ::ReleaseDC(m_hWnd, window);
    // The next segment starts where this one ended, which joins the single mouse steps into a
    // continuous stroke.
    m_ptStart = m_ptEnd = point;
}

void CCatchScreen::OnLButtonUp(POINT point) {
    m_ptEnd = point;
    m_bButtonDown = false;
    // With a zone of at least 1, HoverCursorId can show the arrows from now on. The next press
    // works out the real zone again.
    m_nZone = kZoneInside;
    m_nCursorId = kCursorSizeNwse;
    m_hCursor = LoadCaptureCursor(m_nCursorId);
    ShowToolbar();
    RegrabWorkingImage();
}

void CCatchScreen::OnLButtonDblClk(POINT point) {
    const RECT& s = m_rcSelection;
    // Right and bottom are exclusive: a selection from 10 to 20 accepts 10 to 19, and an empty one
    // accepts no point.
    if (point.x >= s.left && point.x < s.right && point.y >= s.top && point.y < s.bottom) OnFinishMessage();
}

bool CCatchScreen::OnSetCursor(int hitCode) {
    // Outside the client area the false return lets default handling pick the cursor. True ends
    // the message, so the class cursor can't replace ours.
    if (hitCode != HTCLIENT) return false;
    ::SetCursor(m_hCursor);
    return true;
}

void CCatchScreen::OnClose() {
    if (m_pToolbar) {
        // Sent, not posted: the toolbar has handled its close before the next line destroys the
        // object.
        if (m_pToolbar->IsWindow()) m_pToolbar->SendMessage(WM_CLOSE);
        m_pToolbar.reset();
    }
}

void CCatchScreen::ShowToolbar() {
    if (m_pToolbar && m_pToolbar->IsWindow() && m_pToolbar->IsWindowVisible()) return;
    if (!m_pToolbar) {
        auto toolbar = std::make_unique<CElastica>(m_host, this);
        // The member is set only after Create succeeds. After a failure it stays null, and the
        // next button release tries again.
        if (!toolbar->Create()) return;
        m_pToolbar = std::move(toolbar);
    }
    // On the screen whatever the selection: a whole-screen capture keeps its toolbar.
    const POINT at = ToolbarPosition(m_rcSelection, m_nScreenWidth, m_nScreenHeight);
    m_pToolbar->SetWindowPos(HWND_TOP, at.x, at.y, kToolbarWidth, kToolbarHeight, SWP_SHOWWINDOW);
}

void CCatchScreen::RegrabWorkingImage() {
    // The working copy already holds the last drag picture, which is what the
    // window shows; copying it back from the screen would take in the
    // toolbar and any window over the capture, so it stays as it is.
}

// The caller owns the returned bitmap. The screen DC only supplies the pixel format; the picture
// itself comes from m_output.
HBITMAP CCatchScreen::CopyScreenRect(const RECT& selection) const {
    const RECT cut = ClampToScreen(selection, m_nScreenWidth, m_nScreenHeight);
    const int width = cut.right - cut.left, height = cut.bottom - cut.top;
    if (width <= 0 || height <= 0) return nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    if (bitmap) {
        // Both DCs end with this block, so the bitmap is returned deselected, as the clipboard and
        // the encoder need it.
        BitmapDC target(screen, bitmap);
        BitmapDC output(screen, m_output.Get());
        ::BitBlt(target.Get(), 0, 0, width, height, output.Get(), cut.left, cut.top, SRCCOPY);
    }
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

bool CCatchScreen::SaveBitmapFile(HBITMAP bitmap, const CaptureTarget& target) {
    return ReplaceFileWith(target.path, EncodeCapture(bitmap, target.type));
}

// Takes over the bitmap: each path either passes it to the clipboard or deletes it, so callers
// must not use the handle afterwards. With null the clipboard is emptied and nothing is put in.
void CCatchScreen::CopyToClipboard(HBITMAP bitmap) {
    if (!::OpenClipboard(m_hWnd)) {
        if (bitmap) ::DeleteObject(bitmap);
        return;
    }
    ::EmptyClipboard();
    // The clipboard owns the bitmap only once it took it.
    if (bitmap && !::SetClipboardData(CF_BITMAP, bitmap)) ::DeleteObject(bitmap);
    ::CloseClipboard();
}

void CCatchScreen::OnPenMessage() {
    // Takes effect at the next mouse move, which chooses between stroke and selection drag.
    m_bPen = !m_bPen;
}

void CCatchScreen::OnSaveMessage() {
    // Cut out before the prompt opens, so the file gets the selection as it stood when saving was
    // asked for. UniqueBitmap frees it on each return below.
    UniqueBitmap bitmap(CopyScreenRect(m_rcSelection));
    const CString proposed = DefaultCaptureFileName(m_seams.localTime());
    const CaptureSaveChoice choice = m_seams.savePrompt(m_hWnd, proposed);
    // Cancelled: the capture stays open.
    if (!choice.chosen) return;
    if (bitmap) {
        const CaptureTarget target = ResolveCaptureTarget(choice.path, choice.type);
        if (!SaveBitmapFile(bitmap.Get(), target)) {
            // The selection is kept: the user can try another name or place.
            m_seams.messageBox(m_hWnd, kSaveFailedText, kSaveFailedCaption, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    EndCapture();
}

void CCatchScreen::OnFinishMessage() {
    // CopyToClipboard reports no result, so the capture ends even if another program holds the
    // clipboard open.
    CopyToClipboard(CopyScreenRect(m_rcSelection));
    EndCapture();
}

void CCatchScreen::EndCapture() {
    // Callers are still inside this object's own message handling, so it must not be deleted here.
    // The timer lets them return first.
    m_host.ArmTimer(IDT_CAPTURE_END, kCaptureEndMs);
}
