/*
 * Puts up a small skinned box that offers to clear the cache and repair Flash, runs the chosen
 * work on a worker thread and shows how it ended. A click on the repair button turns the two check
 * states into a job for the thread; from then on a timer polls the done flag in m_shared and moves
 * the progress bar along. Painting follows the same course through three views: idle, running and
 * done. In the last one the repair button has moved to the middle and closes the box. Pictures and
 * font are loaded in OnInitDialog and freed in OnClose or at WM_DESTROY, whichever comes first.
 */
#include "shell/repair/GameRepair.h"

#include "framework/Guard.h"
#include "framework/skin/SkinFrame.h"
#include "shell/common/InputRules.h"
#include "shell/common/Settings.h"
#include "shell/host/ClientHost.h"
#include "shell/host/MainWndLayout.h"

namespace {

using Gdiplus::Color;

constexpr Gdiplus::ARGB kTextColor = 0xFF3A3F36;
constexpr Gdiplus::ARGB kLinkColor = 0xFF229FE9;
constexpr Gdiplus::ARGB kWarningColor = 0xFFFF0000;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;

constexpr int kBoxWidth = 340;
constexpr int kBoxHeight = 200;
// The height of one state row in a button's picture. It has to agree with the rectangles set in
// OnInitDialog: 30 for the close button (1 to 31), 26 for the later button (157 to 183).
constexpr int kCloseRowHeight = 30;
constexpr int kLaterRowHeight = 26;
constexpr int kCheckFrameWidth = 14;
constexpr int kProgressHeight = 14;
constexpr int kTimerMs = 500;

// The repair label of titlebar.png.
constexpr int kTitleLabelWidth = 90;
constexpr int kTitleLabelHeight = 18;
constexpr int kRepairLabelY = 54;

// 89 x 25 pixels, centred across the box: 125 pixels are free on the left and 340 - 214 = 126 on
// the right.
constexpr RECT kDoneButtonRect = {125, 95, 214, 120};
// What changes while the work runs. The title row and the close button lie above y = 40 and are
// left out of these repaints.
constexpr RECT kPaintedArea = {0, 40, 340, 200};

const wchar_t kTextHeading[] =
    L"\u7f51\u9875\u6e38\u620f\u9047\u5230\u95ee\u9898\u65f6\uff0c\u53ef\u4ee5\u5c1d\u8bd5\u5982\u4e0b\u65b9"
    L"\u6cd5"
    L"\uff1a";  // "网页游戏遇到问题时，可以尝试如下方法："
const wchar_t kTextCache[] =
    L"\u6e05\u7406\u7f13\u5b58(\u53ef\u89e3\u51b3\u52a0\u8f7d\u7f13\u6162\u95ee\u9898)";  // "清理缓存(可解决加载缓慢问题)"
const wchar_t kTextFlash[] =
    L"\u4fee\u590dflash(\u53ef\u89e3\u51b3\u767d\u5c4f\u9ed1\u5c4f\u5f02\u5e38)";  // "修复flash(可解决白屏黑屏异常)"
const wchar_t kTextRestart[] = L"\u53ef\u80fd\u9700\u8981\u91cd\u542f\u6e38\u620f";  // "可能需要重启游戏"
const wchar_t kTextLink[] = L"\u83b7\u53d6\u6700\u65b0flash";                        // "获取最新flash"
const wchar_t kTextWarning[] =
    L"\u53ef\u80fd\u88ab\u5b89\u5168\u536b\u58eb\u63d0\u793a\u963b\u6b62\uff0c\u8bf7\u70b9\u51fb\u5141\u8bb8";
// "可能被安全卫士提示阻止，请点击允许"
const wchar_t kTextRepair[] = L"\u4e00\u952e\u4fee\u590d";                    // "一键修复"
const wchar_t kTextLater[] = L"\u7a0d\u540e\u4fee\u590d";                     // "稍后修复"
const wchar_t kTextDone[] = L"\u6e05\u7406\u5b8c\u6210";                      // "清理完成"
const wchar_t kTextPartlyFailed[] = L"\u90e8\u5206\u4fee\u590d\u5931\u8d25";  // "部分修复失败"

const wchar_t kFlashPagePath[] = L"/cn/flashplayer/?fpchrome";

}  // namespace

CString FlashDownloadPage() {
    return GetHostUrl(HostRole::kFlashDownload, kFlashPagePath);
}

CGameRepair::CGameRepair(IClientHost& host, CWnd* parent)
    : CSkinPopup(IDD_GAME_REPAIR, parent), m_host(host) {}

CGameRepair::~CGameRepair() = default;

BOOL CGameRepair::OnInitDialog() {
    CSkinPopup::OnInitDialog();
    const CString& skinDir = m_host.SkinFolder();
    m_imgClose = LoadImageFile(skinDir + L"closem.png");
    m_imgCheck = LoadImageFile(skinDir + L"checkm.png");
    m_imgRepair = LoadImageFile(skinDir + L"btnyes.png");
    m_imgLater = LoadImageFile(skinDir + L"btnno.png");
    m_imgProgress = LoadImageFile(skinDir + L"progress.png");
    m_imgFrame = LoadImageFile(skinDir + L"message.png");

    // The buttons take the size of btnyes.png (a missing picture counts as 0 x 0).
    const int w = m_imgRepair ? static_cast<int>(m_imgRepair->GetWidth()) : 0;
    const int h = m_imgRepair ? static_cast<int>(m_imgRepair->GetHeight()) : 0;
    // The picture holds three button states one above the other, so one row is a third of its
    // height. With a picture of 89 x 75 the row is 25, the repair button becomes {68, 157, 157,
    // 182} and the later button, 20 pixels further right, {177, 157, 266, 183}.
    m_nRepairRowHeight = h / 3;
    m_buttons = CSkinButtonSet(kButtons);
    m_buttons.SetRect(kCloseButton, {309, 1, 339, 31});
    m_buttons.SetRect(kRepairButton, {68, 157, 68 + w, 157 + m_nRepairRowHeight});
    m_buttons.SetRect(kLaterButton, {68 + w + 20, 157, 68 + 2 * w + 20, 183});
    // The whole free surface drags the box.
    SetDragArea({0, 0, kBoxWidth, kBoxHeight});

    // The region's helper adds the pixel that its right and bottom edges leave out.
    SetShape(kBoxWidth, kBoxHeight, 4);
    // Over the main window, at its new size.
    CentreOverOwner();

    m_font = CreateDialogFont();
    return TRUE;
}

LRESULT CGameRepair::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // TRUE ends the cursor handling, so the hand stays; off the link the default handling
        // picks the cursor.
        case WM_SETCURSOR:
            if (OnSetCursor()) return TRUE;
            return Default();
        case WM_TIMER:
            if (wParam != m_nTimerId) return Default();
            OnTimer(wParam);
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        // Also reached when the box closes through OnOK, which does not pass through OnClose.
        // After OnClose the pictures are already freed, and resetting them a second time does
        // nothing.
        case WM_DESTROY:
            KillTimer(m_nTimerId);
            FreeImages();
            return Default();
        default:
            return CSkinPopup::WindowProc(msg, wParam, lParam);
    }
}

void CGameRepair::PaintPopup(Gdiplus::Graphics& g) {
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    DrawSkinFrame(g, m_imgFrame.get(), Width(), Height());
    m_buttons.Draw(g, kCloseButton, m_imgClose.get(), kCloseRowHeight);
    switch (View()) {
        case RepairView::kIdle:
            PaintIdle(g);
            break;
        case RepairView::kRunning:
            PaintRunning(g);
            break;
        case RepairView::kDone:
            // A paint can come after the work has ended but before the next timer tick, so the
            // layout is brought up to date here too, before the button is drawn.
            ApplyDoneLayout();
            PaintDone(g);
            break;
    }
    DrawImagePart(g, m_host.DialogTitleLabels(), 5, 7, kTitleLabelWidth, kTitleLabelHeight, 0, kRepairLabelY,
                  kTitleLabelWidth, kTitleLabelHeight);
}

void CGameRepair::PaintIdle(Gdiplus::Graphics& g) {
    // The check state doubles as the index of the frame to draw, each frame being 14 pixels wide.
    DrawSpriteFrame(g, m_imgCheck.get(), m_nCacheState, kCheckFrameWidth, m_rcCacheBox);
    DrawSpriteFrame(g, m_imgCheck.get(), m_nFlashState, kCheckFrameWidth, m_rcFlashBox);
    // The fallback face sits higher in its box: the choices move down to
    // stay level with their check boxes.
    const int shift = m_font.fallback ? 2 : 0;
    const struct {
        const wchar_t* text;
        Gdiplus::ARGB color;
        int x, y, width;
    } texts[] = {
        {kTextHeading, kTextColor, 40, 44, 300},       {kTextCache, kTextColor, 65, 64 + shift, 200},
        {kTextFlash, kTextColor, 65, 90 + shift, 300}, {kTextRestart, kTextColor, 60, 115, 170},
        {kTextLink, kLinkColor, 180, 115, 170},        {kTextWarning, kWarningColor, 60, 135, 240},
    };
    Gdiplus::StringFormat format;
    for (const auto& item : texts) {
        Gdiplus::SolidBrush brush{Color(item.color)};
        g.DrawString(item.text, -1, m_font.font.get(), BoxF(item.x, item.y, item.width, 20), &format, &brush);
    }
    m_buttons.Draw(g, kRepairButton, m_imgRepair.get(), m_nRepairRowHeight);
    const RECT& repair = m_buttons.Rect(kRepairButton);
    Gdiplus::SolidBrush white{Color(kWhite)};
    g.DrawString(kTextRepair, -1, m_font.font.get(), PointAt(repair.left + 18, repair.top + 4), &format,
                 &white);
    m_buttons.Draw(g, kLaterButton, m_imgLater.get(), kLaterRowHeight);
    const RECT& later = m_buttons.Rect(kLaterButton);
    Gdiplus::SolidBrush dark{Color(kTextColor)};
    g.DrawString(kTextLater, -1, m_font.font.get(), PointAt(later.left + 20, later.top + 4), &format, &dark);
}

// Draws the bar in two layers, the empty track first and the filled part over it. Each layer has a
// 5-pixel cap at either end and a middle stretched from a 10-pixel piece of the picture.
void CGameRepair::PaintRunning(Gdiplus::Graphics& g) {
    const int x0 = m_ptProgress.x, y0 = m_ptProgress.y;
    Gdiplus::Image* bar = m_imgProgress.get();
    const int track = kProgressHeight;  // the track is the picture's lower row
    DrawImagePart(g, bar, x0, y0, 5, kProgressHeight, 0, track, 5, kProgressHeight);
    DrawImagePart(g, bar, x0 + 5, y0, kRepairTrackMiddle, kProgressHeight, 10, track, 10, kProgressHeight);
    DrawImagePart(g, bar, x0 + 5 + kRepairTrackMiddle, y0, 5, kProgressHeight, 26, track, 5, kProgressHeight);
    // The right cap follows the fill. With a fill of 100 the middle covers x0 + 5 to x0 + 105 and
    // the cap starts at x0 + 105; with 0 the middle is skipped and the two caps touch.
    const int fill = RepairFillWidth(m_nProgress);
    DrawImagePart(g, bar, x0, y0, 5, kProgressHeight, 0, 0, 5, kProgressHeight);
    if (fill > 0) DrawImagePart(g, bar, x0 + 5, y0, fill, kProgressHeight, 10, 0, 10, kProgressHeight);
    DrawImagePart(g, bar, x0 + 5 + fill, y0, 5, kProgressHeight, 26, 0, 5, kProgressHeight);
}

void CGameRepair::PaintDone(Gdiplus::Graphics& g) {
    m_buttons.Draw(g, kRepairButton, m_imgRepair.get(), m_nRepairRowHeight);
    const RECT& done = m_buttons.Rect(kRepairButton);
    Gdiplus::StringFormat format;
    Gdiplus::SolidBrush white{Color(kWhite)};
    // The longer failure text starts further left to stay on the button.
    const bool failed = FlashFailed();
    g.DrawString(failed ? kTextPartlyFailed : kTextDone, -1, m_font.font.get(),
                 PointAt(done.left + (failed ? 8 : 20), done.top + 4), &format, &white);
}

// Called from every paint of the done view and from each tick after the work has ended, so it must
// bear repetition: the button's rectangle is set only when it differs.
void CGameRepair::ApplyDoneLayout() {
    if (!EqualRect(&m_buttons.Rect(kRepairButton), &kDoneButtonRect)) {
        m_buttons.SetRect(kRepairButton, kDoneButtonRect);
    }
    m_rcLink = HiddenRect();
}

void CGameRepair::OnButtonAction(int id) {
    switch (id) {
        case kCloseButton:
        // The later button closes even while it is not drawn (the work runs).
        case kLaterButton:
            OnClose();
            break;
        case kRepairButton:
            // Done is tested first, since the same button then closes the box. Otherwise a click
            // starts the work only once: the progress stays idle until the first tick, up to half
            // a second after the start, and in that gap the started flag alone turns a second
            // click away.
            if (m_shared->done) {
                OnOK();
            } else if (m_nProgress == kRepairProgressIdle && !m_shared->started) {
                StartRepair();
            }
            break;
    }
}

bool CGameRepair::OnSpotMouseMove(POINT point) {
    // The entries refer to the members themselves, so a new state written through box.state lands
    // in the dialog.
    const struct {
        const RECT& rect;
        int& state;
    } boxes[] = {{m_rcCacheBox, m_nCacheState}, {m_rcFlashBox, m_nFlashState}};
    for (const auto& box : boxes) {
        if (PointInRect(box.rect, point)) {
            box.state = RepairCheckHover(box.state);
            Repaint(box.rect);
            return true;
        }
    }
    if (PointInRect(m_rcLink, point)) return true;  // the cursor turns in WM_SETCURSOR
    // Off everything: the boxes lose their hover, as the buttons do.
    for (const auto& box : boxes) {
        box.state = RepairCheckLeave(box.state);
        Repaint(box.rect);
    }
    return false;
}

// WM_SETCURSOR carries no position, so the pointer is fetched from the system and converted to the
// client coordinates of m_rcLink.
bool CGameRepair::OnSetCursor() {
    POINT point = {};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    if (!PointInRect(m_rcLink, point)) return false;
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return true;
}

// Tests the same three rectangles that OnSpotMouseMove and OnSpotButtonUp act on; a new clickable
// spot has to be added in all three methods.
bool CGameRepair::HoldsSpot(POINT point) const {
    for (const RECT* rect : {&m_rcCacheBox, &m_rcFlashBox, &m_rcLink}) {
        if (PointInRect(*rect, point)) return true;
    }
    return false;
}

void CGameRepair::OnSpotButtonUp(POINT point) {
    const struct {
        const RECT& rect;
        int& state;
    } boxes[] = {{m_rcCacheBox, m_nCacheState}, {m_rcFlashBox, m_nFlashState}};
    for (const auto& box : boxes) {
        if (PointInRect(box.rect, point)) {
            box.state = RepairCheckClick(box.state);
            Repaint(box.rect);
            return;
        }
    }
    if (PointInRect(m_rcLink, point)) {
        const CString page = FlashDownloadPage();
        // An address that IsWebUrl turns down never reaches shellOpen; the click then has no
        // effect.
        if (IsWebUrl(page)) {
            m_host.Seams().shellOpen(page, CString(), CString(), SW_SHOW);
        }
    }
}

// Fills the job before the thread exists, so the worker finds the plan, the shared state and the
// message box function ready. The plan reflects the check boxes as they stand at the click.
void CGameRepair::StartRepair() {
    auto job = std::make_unique<RepairJob>();
    job->plan = PlanRepair(m_nCacheState, m_nFlashState);
    job->shared = m_shared;
    job->messageBox = m_host.Seams().messageBox;
    // Set before the work begins, so that a further click is refused on both paths below, with a
    // thread or without one.
    m_shared->started = true;
    HANDLE thread = ::CreateThread(nullptr, 0, &CGameRepair::RepairThreadProc, job.get(), 0, nullptr);
    if (!thread) {
        // Without a thread the work runs here: the box still reaches done.
        RunRepair(*job);
    } else {
        // Given up only once the thread exists; on failure the unique_ptr still frees the job at
        // the end of this method. The worker may already be running or finished here, which does
        // no harm, as release only forgets the pointer. Closing the handle does not stop the
        // thread.
        job.release();  // the thread owns it now
        ::CloseHandle(thread);
    }
    // Takes the link out of the hit tests for moves, clicks and the cursor while its text is no
    // longer drawn.
    m_rcLink = HiddenRect();
    // Needed on the threadless path as well: the progress moves only in OnTimer, even when the
    // work is already over.
    SetTimer(m_nTimerId, kTimerMs);
    Repaint(kPaintedArea);
}

void CGameRepair::OnTimer(UINT_PTR) {
    // Read once, so that the progress and the layout of this tick rest on the same answer even if
    // the worker finishes in between.
    const bool done = m_shared->done;
    m_nProgress = NextRepairProgress(m_nProgress, done);
    if (done) {
        ApplyDoneLayout();
        // The end of the work does not stop the timer by itself; it runs on until the progress has
        // reached its final value.
        if (m_nProgress == kRepairProgressDone) KillTimer(m_nTimerId);
    }
    Repaint(kPaintedArea);
}

// Shared by WM_CLOSE, the close button and the later button. It ends the dialog but does not stop
// a worker that is still running.
void CGameRepair::OnClose() {
    FreeImages();
    OnCancel();
}

void CGameRepair::FreeImages() {
    m_imgClose.reset();
    m_imgCheck.reset();
    m_imgRepair.reset();
    m_imgLater.reset();
    m_imgProgress.reset();
    m_imgFrame.reset();
    // The font goes before the family it was made from.
    m_font.font.reset();
    m_font.family.reset();
}
