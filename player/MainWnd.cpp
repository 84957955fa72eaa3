/*
 * Runs the child window that shows a game inside the client's window. A hidden browser loads the
 * game while a second one shows a local loading page, and the game's completed top document swaps
 * them. The text of that document also fills m_info, which feeds the tab title and the pay page.
 * The client's commands arrive in OnCopyData, and reports go back through SendCopyData. OnCreate
 * makes the browsers, and OnClose takes them down before the window itself goes.
 */
#include "player/MainWnd.h"

#include "player/AudioSession.h"
#include "shell/common/CopyData.h"
#include "shell/common/FileUtils.h"
#include "shell/common/PortalUrl.h"
#include "shell/common/Settings.h"

namespace {

const wchar_t kWindowName[] = L"Child";
const wchar_t kLoadingPage[] = L"bin\\Cache\\loading.html";
const wchar_t kStartFailedText[] = L"\u542f\u52a8\u5931\u8d25";  // "启动失败"

}  // namespace

CString LoadingPagePath() {
    CString dir;
    GetModuleDir(dir);
    // Joined without a separator, so the folder must end in a backslash.
    return dir + kLoadingPage;
}

CMainWnd::CMainWnd(HWND clientWnd, const CString& url, const CString& flag, PlayerSeams seams)
    : m_clientWnd(clientWnd), m_strGameUrl(url), m_bAutoShortcut(flag == L"1"), m_seams(std::move(seams)) {
    // OnDocumentComplete calls readSpans without testing it, so an empty one is replaced here.
    if (!m_seams.readSpans) m_seams.readSpans = PlayerSeams::Real().readSpans;
}

CMainWnd::~CMainWnd() {
    // A WM_CLOSE may have destroyed the window already.
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

bool CMainWnd::Create() {
    // Without the client's window there is nowhere to stand.
    if (!m_clientWnd || !::IsWindow(m_clientWnd)) return false;
    CString cls = RegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
    // Created with no size: OnCreate measures the client's window and places this one. When
    // OnCreate returns -1, the creation fails and so does Create.
    return CreateEx(0, cls, kWindowName, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                    m_clientWnd) != FALSE &&
           IsWindow();
}

LRESULT CMainWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            if (Default() == -1) return -1;
            return OnCreate();
        case WM_PAINT: {
            // The browsers cover the window.
            PAINTSTRUCT paint;
            ::BeginPaint(m_hWnd, &paint);
            ::EndPaint(m_hWnd, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // Reports the background as erased, so nothing is painted where the browsers will
            // draw.
            return TRUE;
        case WM_SIZE:
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return Default();
        case WM_CLOSE:
            // The default handling of WM_CLOSE destroys the window, so the browsers inside it must
            // be shut down first.
            OnClose();
            return Default();
        case WM_TIMER:
            OnTimer(wParam);
            return Default();
        case WM_COPYDATA:
            OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return Default();
        default:
            return Default();
    }
}

int CMainWnd::OnCreate() {
    RECT parent = {};
    ::GetWindowRect(m_clientWnd, &parent);
    const int width = parent.right - parent.left;
    const int height = parent.bottom - parent.top;
    ::SetWindowPos(m_hWnd, HWND_TOP, kPlayerLeft, kPlayerTop, width - kPlayerWidthMargin,
                   height - kPlayerHeightMargin, 0);
    const RECT browserRect = {0, 0, width - 1, height - kPlayerHeightMargin};

    // The game page gets the shared host site without a script bridge: no
    // window.external for a game.
    if (!m_gameBrowser.Create(m_hWnd, browserRect, IDC_GAME_BROWSER, this, WebBrowserOptions{})) {
        ::MessageBoxW(m_hWnd, kStartFailedText, nullptr, MB_OK);
        return -1;
    }
    m_gameBrowser.Navigate(m_strGameUrl);
    // Stays hidden until OnDocumentComplete shows it, so the loading page is what the player sees
    // meanwhile.
    m_gameBrowser.ShowWindow(SW_HIDE);
    m_gameBrowser.SetSilent(true);

    // No loading page is no fault: the game shows when it completes.
    if (m_loadingBrowser.Create(m_hWnd, browserRect, IDC_LOADING_BROWSER, nullptr, WebBrowserOptions{})) {
        m_loadingBrowser.Navigate(LoadingPagePath());
        m_loadingBrowser.ShowWindow(SW_SHOW);
    }

    // Names this window in the created and title messages. The title message needs it later, so it
    // is kept.
    m_strOwnHwndText = FormatHandleText(m_hWnd);
    // Kept for OnClose, which releases the audio session only on that system.
    m_bWindows7 = IsWindows7() != 0;
    // Sent also with an empty URL: the client must hear of every window.
    SendCopyData(m_clientWnd, CD_PLAYER_CREATED, m_strOwnHwndText + L"," + m_strGameUrl, nullptr);
    // Started last, so a failed creation leaves no timer behind.
    SetTimer(IDT_PLAYER_MINUTE, kPlayerMinuteMs);
    return 0;
}

void CMainWnd::OnSize(int cx, int cy) {
    // Placing the window in OnCreate can already bring a WM_SIZE, before the game browser exists.
    if (!m_gameBrowser.IsWindow()) return;
    ::SetWindowPos(m_gameBrowser.GetSafeHwnd(), nullptr, 0, 0, cx, cy,
                   SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CMainWnd::OnClose() {
    if (m_loadingBrowser.IsWindow()) m_loadingBrowser.DestroyWindow();
    EndPopup(m_pTipWnd);
    EndPopup(m_pCardWnd);
    if (m_gameBrowser.IsWindow()) {
        // A browser that gives no interface is simply destroyed. The pointer's scope ends before
        // DestroyWindow, so this reference does not outlive the browser's window.
        if (ComPtr<IWebBrowser2> browser = m_gameBrowser.GetWebBrowser2()) {
            browser->Stop();
            browser->Quit();
        }
        m_gameBrowser.DestroyWindow();
    }
    ::CoFreeUnusedLibraries();
    if (m_bWindows7) CloseAudioSession();
}

// An empty text sends nothing, so a missing title or address is dropped here and callers need not
// test for it. Prefix "1234" and text "Game" go out as "1234,Game"; without a prefix the text goes
// alone.
void CMainWnd::SendToClient(ULONG_PTR code, const CString& prefix, const CString& text) {
    if (text.IsEmpty()) return;
    const CString message = prefix.IsEmpty() ? text : prefix + L"," + text;
    SendCopyData(m_clientWnd, code, message, nullptr);
}

void CMainWnd::OpenUrlInClient(const CString& url) {
    SendToClient(CD_OPEN_WEB_TAB, CString(), url);
}

void CMainWnd::OnDocumentComplete(IDispatch* frame, const CString&) {
    // An inner frame's document is not the game page.
    if (!m_gameBrowser.IsTopFrame(frame)) return;
    m_gameBrowser.ShowWindow(SW_SHOW);
    // The loading page goes with the first completed game page; after a refresh there is none left
    // to hide.
    if (m_loadingBrowser.IsWindow()) {
        m_loadingBrowser.ShowWindow(SW_HIDE);
        m_loadingBrowser.DestroyWindow();
    }
    std::vector<PageSpan> spans;
    // When the spans cannot be read, or none holds the player's fields, m_info keeps what an
    // earlier page gave and no title is sent.
    if (!m_seams.readSpans(m_gameBrowser.GetWebBrowser2().Get(), spans)) return;
    const int span = FindPlayerInfoSpan(spans);
    if (span < 0) return;
    // Filled before the two steps below, since the title is made from it.
    m_info = ParsePlayerPageInfo(spans[span].innerText);
    if (m_bAutoShortcut) StartShortcut();
    SendToClient(CD_PLAYER_TITLE, m_strOwnHwndText, PlayerTabTitle(m_info));
}

void CMainWnd::OnNewWindow3(IDispatch**, bool& cancel, DWORD, const CString&, const CString& url) {
    // No browser window of its own ever opens from a game.
    cancel = true;
    CString target = url;
    // The tag goes only on a game address of the pay host; other addresses reach the client
    // unchanged.
    if (IsPayHostGameUrl(target, GetHostName(HostRole::kPay))) AddPayTag(target);
    OpenUrlInClient(target);
}

void CMainWnd::OnCopyData(const COPYDATASTRUCT* data) {
    // The client's commands act on the code alone.
    if (!data) return;
    switch (data->dwData) {
        case CD_PLAYER_SHORTCUT:
            StartShortcut();
            break;
        case CD_PLAYER_NEWBIE_CARD:
            ShowNewbieCard();
            break;
        case CD_PLAYER_PAY:
            // Built from the fields of the last page read, which are still at their defaults
            // before the first.
            OpenUrlInClient(PayPageUrl(GetHostBase(HostRole::kPay), m_info));
            break;
        case CD_PLAYER_MUTE:
            ToggleMute();
            break;
        case CD_PLAYER_REFRESH:
            // A browser whose load produced no document (a failed load) has
            // nothing to reload and refuses: the game is loaded again instead.
            if (FAILED(m_gameBrowser.Refresh())) m_gameBrowser.Navigate(m_strGameUrl);
            break;
        default:
            break;
    }
}

void CMainWnd::OnTimer(UINT_PTR id) {
    if (id == IDT_PLAYER_TIP) OnTipTimer();
    if (id == IDT_PLAYER_MINUTE) m_nMinutesPlayed = NextMinutesPlayed(m_nMinutesPlayed);
    if (id == IDT_PLAYER_CARD) OnCardTimer();
}

BOOL CMainWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE || msg->wParam == VK_F11) {
            // The text "1" is there because SendToClient drops an empty one. TRUE ends the key's
            // handling, so the game page does not get Escape or F11.
            SendToClient(CD_LEAVE_FULLSCREEN, CString(), L"1");
            return TRUE;
        }
        if (msg->wParam == VK_RETURN) {
            // Enter is handed to the browser here, and FALSE lets the message go on to its normal
            // dispatch as well. Tab, below, is handed over too but then takes the base class's
            // way.
            ForwardKeyToBrowser(m_gameBrowser, msg);
            return FALSE;
        }
        if (msg->wParam == VK_TAB) ForwardKeyToBrowser(m_gameBrowser, msg);
    } else if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F10) {
        // Windows reports F10 as a system key even without Alt, hence the separate message test.
        SendToClient(CD_TOGGLE_MAIN, CString(), L"1");
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}
