/*
 * Hosts a browser control in a child dialog that frees itself. Open creates the dialog,
 * OnInitDialog makes the control inside it and reports failure through a flag, and after a
 * successful start the end of the window deletes the object. Browser events come back through
 * OnNewWindow3 and OnDocumentComplete, and the latter unlocks calls into the page's script.
 */
#include "portal/web/MyGame.h"

#include <atomic>
#include <memory>

#include "portal/browser/BrowserPage.h"
#include "portal/routing/NewWindowAction.h"
#include "shell/host/resource.h"

namespace {

std::atomic<int> g_livePanels{0};

const wchar_t kPageRefreshFunction[] = L"API_refresh";

}  // namespace

CMyGame::CMyGame(IClientHost& host) : CDialog(IDD_WEB_PAGE), m_host(host) {
    ++g_livePanels;
}

CMyGame::~CMyGame() {
    --g_livePanels;
}

int CMyGame::LiveCount() {
    return g_livePanels.load();
}

CMyGame* CMyGame::Open(IClientHost& host, const RECT& rect) {
    std::unique_ptr<CMyGame> panel(new CMyGame(host));
    const BOOL created = panel->Create(IDD_WEB_PAGE, CWnd::FromHandlePermanent(host.HostWindow()));
    // On failure the unique_ptr still owns the panel and m_bOwnedByWindow is false, so
    // DestroyWindow ends only the window and the object is freed once, on return.
    if (!created || panel->m_bControlFailed || !panel->IsWindow()) {
        if (panel->IsWindow()) panel->DestroyWindow();
        return nullptr;
    }
    CMyGame* opened = panel.release();
    opened->m_bOwnedByWindow = true;
    // The change of size arrives as WM_SIZE, where WindowProc stretches the browser from its 100 x
    // 100 start to the panel's client area.
    opened->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    opened->m_browser.SetSilent(true);
    return opened;
}

BOOL CMyGame::OnInitDialog() {
    CDialog::OnInitDialog();
    const RECT start = {0, 0, 100, 100};
    WebBrowserOptions options;
    options.noScrollBars = true;
    if (!m_browser.Create(m_hWnd, start, kBrowserId, this, options)) {
        // Open destroys the panel: not inside its own creation.
        m_bControlFailed = true;
        return FALSE;
    }
    return TRUE;
}

void CMyGame::Navigate(const CString& url) {
    NavigateBrowser(m_browser, url);
}

void CMyGame::Refresh() {
    RefreshBrowser(m_browser);
}

HRESULT CMyGame::CallPageRefresh() {
    // The flag stays set during later navigations, so S_FALSE here means that no document has
    // completed since the panel was made.
    if (!m_bDocumentComplete) return S_FALSE;
    // The page shown now, not the first one: a pay page the rules loaded
    // here has replaced the user bar's script engine.
    ComPtr<IDispatch> script = m_host.Seams().pageScript(m_browser.GetWebBrowser2().Get());
    return CallPageFunction(script.Get(), kPageRefreshFunction);
}

LRESULT CMyGame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return TRUE;
        case WM_SIZE:
            // Size messages can arrive while the dialog is being created, before the control
            // exists.
            if (m_browser.IsWindow()) m_browser.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return CDialog::WindowProc(msg, wParam, lParam);
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_LBUTTONDOWN:
            // Clicks on the panel's own surface do nothing at all.
            return 0;
        default:
            return CDialog::WindowProc(msg, wParam, lParam);
    }
}

void CMyGame::OnPaint() {
    // BeginPaint validates the dirty area; without the pair Windows would keep sending WM_PAINT.
    PAINTSTRUCT paint = {};
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
}

void CMyGame::OnCancel() {
    // The browser must go before the panel's window, because that window's end deletes this object
    // and m_browser with it.
    if (m_browser.IsWindow()) {
        m_browser.Stop();
        m_browser.DestroyWindow();
    }
    ::CoFreeUnusedLibraries();
    // The window's end deletes the object: touch nothing afterwards.
    DestroyWindow();
}

void CMyGame::PostNcDestroy() {
    if (m_bOwnedByWindow) delete this;
}

// TRUE swallows the key, FALSE lets the normal dispatch continue. F10 arrives as WM_SYSKEYDOWN, so
// it is tested before the WM_KEYDOWN filter.
BOOL CMyGame::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F10) {
        m_host.ToggleShow();
        return TRUE;
    }
    if (msg->message != WM_KEYDOWN) return CDialog::PreTranslateMessage(msg);
    switch (msg->wParam) {
        case VK_CONTROL:
            // Copy, paste and find stay out of the panel's page.
            return TRUE;
        case VK_RETURN:
            ForwardKeyToBrowser(m_browser, msg);
            return FALSE;
        case VK_F11:
        case VK_ESCAPE:
            m_host.LeaveFullScreen();
            return FALSE;
        default:
            return CDialog::PreTranslateMessage(msg);
    }
}

void CMyGame::OnNewWindow3(IDispatch**, bool& cancel, DWORD, const CString&, const CString& url) {
    cancel = true;
    RouteAndActOnNewWindow(m_host, url, NewWindowAsker::kGamesPanel,
                           [this](const CString& target) { Navigate(target); });
}

void CMyGame::OnDocumentComplete(IDispatch*, const CString&) {
    m_bDocumentComplete = true;
}
