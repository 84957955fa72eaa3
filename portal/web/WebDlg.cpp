#include "portal/web/WebDlg.h"

#include <atomic>
#include <memory>

#include "framework/skin/GdiPlus.h"
#include "framework/skin/SkinWindow.h"
#include "portal/browser/BrowserPage.h"
#include "shell/host/ClientState.h"
#include "portal/routing/NewWindowAction.h"
#include "portal/servers/PortalHosts.h"
#include "portal/web/WebTabLayout.h"
#include "shell/common/PortalUrl.h"
#include "shell/host/resource.h"

namespace {

std::atomic<int> g_liveWebTabs{0};

// Where the retry corner begins inside the offline picture.
constexpr int kRetryLeft = 185;
constexpr int kRetryTop = 130;

bool IsUntaggedPayPage(const CString& url) {
    return IsPayHostGameUrl(url, PortalHosts::FromSettings().payHostName);
}

}  // namespace

CWebDlg::CWebDlg(IClientHost& host) : CDialog(IDD_WEB_PAGE), m_host(host), m_state(host.State()) {
    ++g_liveWebTabs;
}

CWebDlg::~CWebDlg() {
    --g_liveWebTabs;
}

int CWebDlg::LiveCount() {
    return g_liveWebTabs.load();
}

HWND CWebDlg::Open(IClientHost& host, const WebTabRequest& request) {
    // Until the window owns it, the object is this function's: a dialog
    // whose control failed is destroyed here and freed with the pointer.
    std::unique_ptr<CWebDlg> dialog(new CWebDlg(host));
    const BOOL created = dialog->Create(IDD_WEB_PAGE, CWnd::FromHandlePermanent(host.HostWindow()));
    if (!created || dialog->m_bControlFailed || !dialog->IsWindow()) {
        if (dialog->IsWindow()) dialog->DestroyWindow();
        return nullptr;
    }
    CWebDlg* tab = dialog.release();
    tab->m_bOwnedByWindow = true;
    if (request.silent) tab->m_browser.SetSilent(true);
    const RECT& rect = request.rect;
    tab->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    tab->NavigateIfOnline(request.url);
    return tab->GetSafeHwnd();
}

CWebDlg* CWebDlg::FromWindow(HWND window) {
    return dynamic_cast<CWebDlg*>(CWnd::FromHandlePermanent(window));
}

BOOL CWebDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Empty at first: WM_SIZE gives the control its size.
    const RECT start = {0, 0, 0, 0};
    if (!m_browser.Create(m_hWnd, start, kBrowserId, this)) {
        // Open destroys the dialog; destroying it inside its own creation
        // would free the object under the dialog manager's feet.
        m_bControlFailed = true;
        return FALSE;
    }
    return TRUE;
}

void CWebDlg::NavigateIfOnline(const CString& url) {
    m_strCurrentUrl = url;
    if (m_state.CheckNetwork()) {
        NavigateBrowser(m_browser, m_strCurrentUrl);
        return;
    }
    m_bNavigated = false;
    Invalidate(TRUE);
}

void CWebDlg::Refresh() {
    RefreshBrowser(m_browser);
}

LRESULT CWebDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return TRUE;
        case WM_SIZE:
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return CDialog::WindowProc(msg, wParam, lParam);
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointFromLParam(lParam));
            return CDialog::WindowProc(msg, wParam, lParam);
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam));
            return CDialog::WindowProc(msg, wParam, lParam);
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CWebDlg::OnSize(int cx, int cy) {
    if (m_browser.IsWindow()) m_browser.MoveWindow(0, 0, cx, cy, FALSE);
}

void CWebDlg::OnPaint() {
    PAINTSTRUCT paint = {};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_state.IsOnline()) {
        // A tab out of sight (its dialog hidden) loads nothing here.
        if (!m_browser.IsWindowVisible()) {
            if (m_bNavigated) {
                RefreshBrowser(m_browser);
            } else {
                m_bNavigated = true;
                NavigateIfOnline(m_strCurrentUrl);
            }
            m_browser.ShowWindow(SW_SHOW);
        }
    } else {
        PaintOfflinePage(dc);
    }
    ::EndPaint(m_hWnd, &paint);
}

void CWebDlg::PaintOfflinePage(HDC dc) {
    m_browser.ShowWindow(SW_HIDE);
    RECT client = {};
    GetClientRect(&client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    Gdiplus::Image* picture = m_host.OfflinePicture();
    const int width = picture ? static_cast<int>(picture->GetWidth()) : 0;
    const int height = picture ? static_cast<int>(picture->GetHeight()) : 0;
    const RECT place =
        GetOfflineImageRect(width, height, client.left, client.top, client.right, client.bottom);
    if (picture && width > 0 && height > 0) {
        Gdiplus::Graphics graphics(dc);
        graphics.DrawImage(picture, static_cast<INT>(place.left), static_cast<INT>(place.top), width, height);
    }
    // Without a picture this is empty (left past right): nothing to click.
    m_rcRetry = place;
    m_rcRetry.left += kRetryLeft;
    m_rcRetry.top += kRetryTop;
}

void CWebDlg::OnLButtonDown(POINT point) {
    if (!::PtInRect(&m_rcRetry, point)) return;
    // Back online: the repaint reloads.
    if (m_state.CheckNetwork()) Invalidate(TRUE);
}

void CWebDlg::OnMouseMove(POINT point) {
    if (::PtInRect(&m_rcRetry, point)) ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
}

void CWebDlg::OnClose() {
    if (m_browser.IsWindow()) {
        m_browser.Stop();
        m_browser.DestroyWindow();
    }
    ::CoFreeUnusedLibraries();
    OnCancel();
}

void CWebDlg::OnCancel() {
    // The window's end deletes the object: touch nothing afterwards.
    DestroyWindow();
}

void CWebDlg::PostNcDestroy() {
    if (m_bOwnedByWindow) delete this;
}

BOOL CWebDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(msg);
    if (msg->wParam == VK_F11 || msg->wParam == VK_ESCAPE) {
        m_host.LeaveFullScreen();
        return TRUE;
    }
    // The page's own keys (Tab between fields, editing keys), and then the
    // ordinary dispatch as well.
    ForwardKeyToBrowser(m_browser, msg);
    return FALSE;
}

void CWebDlg::OnTitleChange(const CString& title) {
    m_strPageTitle = title;
}

void CWebDlg::OnNewWindow3(IDispatch**, bool& cancel, DWORD, const CString&, const CString& url) {
    // The browser opens no window of its own, whatever the rules decide.
    cancel = true;
    RouteAndActOnNewWindow(m_host, url, NewWindowAsker::kWebTab,
                           [this](const CString& target) { NavigateIfOnline(target); });
}

void CWebDlg::OnNavigateComplete2(IDispatch* frame, const CString& url) {
    // A frame inside the page is not the tab's page.
    if (!m_browser.IsTopFrame(frame)) return;
    m_strCurrentUrl = url;
    if (!IsUntaggedPayPage(url)) return;
    // The tagged address no longer holds the marker: it completes without another round.
    CString tagged = url;
    AddPayTag(tagged);
    NavigateIfOnline(tagged);
}

void CWebDlg::OnDocumentComplete(IDispatch* frame, const CString& url) {
    if (m_browser.IsTopFrame(frame)) m_strCurrentUrl = url;
}

void CWebDlg::OnBeforeNavigate2(IDispatch* frame, const CString& url, bool&) {
    if (!m_state.CheckNetwork()) {
        // The link is not kept: a retry reloads the page the tab had.
        Invalidate(TRUE);
        return;
    }
    if (m_browser.IsTopFrame(frame)) m_strCurrentUrl = url;
}
