#include "portal/signin/LoginDlg.h"

#include "framework/skin/SkinFrame.h"
#include "portal/browser/BrowserPage.h"
#include "shell/host/ClientState.h"
#include "portal/signin/SignInRules.h"
#include "shell/host/resource.h"

namespace {

using Gdiplus::Color;

const wchar_t kTitleText[] = L"nusk\u6e38\u620f\u5927\u5385";  // "nusk游戏大厅"
constexpr Gdiplus::ARGB kLoadingColor = 0xFF3A3F36;
constexpr Gdiplus::ARGB kTitleColor = 0xFFFFFFFF;

// Sizes of the forms.
constexpr int kLoginWidth = 446;
constexpr int kLoginHeight = 375;
constexpr int kActivationWidth = 640;
constexpr int kActivationHeight = 275;
constexpr int kSwitchedWidth = 0x25A;
constexpr int kRegisterHeight = 320;
constexpr int kLoginFormHeight = 300;
constexpr int kQqWidth = 798;
constexpr int kQqHeight = 506;
// The header picture of the registration and login forms.
constexpr int kHeaderHeight = 108;
// The activation label in titlebar.png.
constexpr int kActivationLabelY = 36;

}  // namespace

CLoginDlg::CLoginDlg(IClientHost& host)
    : CSignInDialogFrame(IDD_LOGIN, SignInDialogOwner(host.HostWindow())), m_host(host) {}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::SetUrl(const CString& url, int mode) {
    m_strStartUrl = url;
    m_nMode = mode;
}

BOOL CLoginDlg::OnInitDialog() {
    CSignInDialogFrame::OnInitDialog();
    m_hosts = PortalHosts::FromSettings();
    const CString& skinDir = m_host.SkinFolder();
    m_imgClose = LoadImageFile(skinDir + L"closem.png");
    m_imgFrame = LoadImageFile(skinDir + L"message.png");
    if (m_nMode == kLoginModeActivate) {
        Layout(kActivationWidth, kActivationHeight);
        m_rcBrowser = RECT{2, 32, 637, 273};
    } else {
        Layout(kLoginWidth, kLoginHeight);
        m_imgHeader = LoadImageFile(skinDir + L"loginbk.png");
        m_rcBrowser = RECT{2, kHeaderHeight, kLoginWidth - 1, kLoginHeight - 2};
    }
    m_font = CreateSkinFont(kFaceSimSun, 14.0f, kFaceSimSun, 14.0f);
    // Sized before the browser exists: the form's own rectangle stands
    // until the page switches it.
    CentreOverOwner();

    WebBrowserOptions options;
    options.noScrollBars = true;
    options.scriptBridge = true;
    // Without a control the dialog shows its frame and can only be closed.
    if (m_browser.Create(m_hWnd, m_rcBrowser, kBrowserId, this, options)) {
        NavigateBrowser(m_browser, m_strStartUrl);
        m_browser.SetSilent(true);
        m_browser.ShowWindow(SW_SHOWNORMAL);
    }
    return TRUE;
}

LRESULT CLoginDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return Default();
        default:
            return CSignInDialogFrame::WindowProc(msg, wParam, lParam);
    }
}

void CLoginDlg::OnSize(int cx, int cy) {
    // Past the right frame edge, where the region clips it.
    if (m_browser.IsWindow()) m_browser.MoveWindow(2, 32, cx - 1, cy - 34, FALSE);
    Layout(cx, cy);
}

void CLoginDlg::ResizeCentered(int w, int h) {
    Layout(w, h);
    CentreOverOwner();
    Invalidate(TRUE);
}

void CLoginDlg::PaintPopup(Gdiplus::Graphics& g) {
    const int width = Width();
    const int height = Height();
    const auto pieces = GetSkinFramePieces(width, height);
    const bool header = m_nMode != kLoginModeActivate && !m_bQq;
    // The three top pieces are the title strip, which the header picture replaces.
    for (size_t i = header ? 3 : 0; i < pieces.size(); ++i) {
        const SkinFramePiece& piece = pieces[i];
        DrawImagePart(g, m_imgFrame.get(), piece.dest.X, piece.dest.Y, piece.dest.Width, piece.dest.Height,
                      piece.source.X, piece.source.Y, piece.source.Width, piece.source.Height);
    }
    Gdiplus::SolidBrush body{Color(kSkinFrameBodyColor)};
    Gdiplus::SolidBrush loading{Color(kLoadingColor)};
    Gdiplus::StringFormat format;
    Gdiplus::Font* font = m_font.font.get();
    if (header) {
        DrawImagePart(g, m_imgHeader.get(), 0, 0, width, kHeaderHeight, 0, 0, width, kHeaderHeight);
        g.FillRectangle(&body, 2, kHeaderHeight, width - 3, height - kHeaderHeight - 2);
    } else {
        g.FillRectangle(&body, GetSkinFrameBody(width, height));
    }
    if (m_nMode == kLoginModeActivate) {
        if (font) g.DrawString(kSignInLoadingText, -1, font, BoxF(330, 240, 200, 20), &format, &loading);
        DrawImagePart(g, m_host.DialogTitleLabels(), 5, 7, 90, 18, 0, kActivationLabelY, 90, 18);
    } else {
        if (m_bQq && font) {
            Gdiplus::SolidBrush title{Color(kTitleColor)};
            g.DrawString(kTitleText, -1, font, BoxF(12, 8, 100, 80), &format, &title);
        }
        if (font) g.DrawString(kSignInLoadingText, -1, font, BoxF(200, 240, 200, 20), &format, &loading);
    }
    PaintClose(g, m_imgClose.get());
}

BOOL CLoginDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_TAB:
            case VK_RETURN:
                // The page's form fields take them.
                ForwardKeyToBrowser(m_browser, msg);
                return FALSE;
            case VK_ESCAPE:
                // Never past the dialog manager: Esc does not close the dialog.
                return FALSE;
            default:
                break;
        }
    }
    return CSignInDialogFrame::PreTranslateMessage(msg);
}

void CLoginDlg::CloseLater() {
    m_browser.Stop();
    // Closing from inside the browser's own event would take the control
    // down under its feet: the dialog ends once the event has returned.
    if (!m_bClosing) {
        m_bClosing = true;
        PostMessage(WM_CLOSE);
    }
}

void CLoginDlg::OnBeforeNavigate2(IDispatch*, const CString& url, bool&) {
    m_strCurrentUrl = url;
    const LoginNavigation navigation = RouteLoginNavigation(url, m_hosts, m_bActivationDone);
    switch (navigation.action) {
        case LoginNavigationAction::kNone:
            return;
        case LoginNavigationAction::kBoundAndClose:
            m_host.State().SetAccountBound(true);
            CloseLater();
            return;
        case LoginNavigationAction::kClose:
            CloseLater();
            return;
        case LoginNavigationAction::kShowRegister:
            m_nMode = kLoginModeRegister;
            ResizeCentered(kSwitchedWidth, kRegisterHeight);
            return;
        case LoginNavigationAction::kShowLogin:
            m_nMode = kLoginModeLogin;
            ResizeCentered(kSwitchedWidth, kLoginFormHeight);
            return;
        case LoginNavigationAction::kShowQq:
            m_bQq = true;
            // Shown again once the QQ page has completed.
            m_browser.ShowWindow(SW_HIDE);
            m_bReshow = true;
            ResizeCentered(kQqWidth, kQqHeight);
            return;
        case LoginNavigationAction::kActivationFinish:
            m_bActivationDone = true;
            m_host.State().SetAccountBound(true);
            NavigateBrowser(m_browser, m_strCurrentUrl);
            return;
    }
}

void CLoginDlg::OnDocumentComplete(IDispatch*, const CString& url) {
    m_strCurrentUrl = url;
    if (m_bReshow) {
        m_bReshow = false;
        m_browser.ShowWindow(SW_SHOW);
    }
}

void CLoginDlg::OnNewWindow3(IDispatch**, bool& cancel, DWORD, const CString&, const CString& url) {
    cancel = true;
    m_strCurrentUrl = url;
    const LoginNewWindow choice = ChooseLoginNewWindow(url, m_nMode, m_hosts);
    switch (choice.action) {
        case LoginNewWindowAction::kDrop:
            return;
        case LoginNewWindowAction::kShellOpen:
            m_host.Seams().shellOpen(choice.url, CString(), CString(), SW_SHOWNORMAL);
            return;
        case LoginNewWindowAction::kActivationResult:
            // Without a usable name the one the client had stays.
            if (choice.hasName) m_host.State().SetUserName(choice.userName);
            m_host.State().SetAccountBound(true);
            NavigateBrowser(m_browser, choice.url);
            return;
    }
}

void CLoginDlg::OnCancel() {
    m_imgClose.reset();
    m_imgFrame.reset();
    m_imgHeader.reset();
    // The browser's end clears the page's `window.external` and the event
    // sink's owner: a page that kept either reaches nobody.
    if (m_browser.IsWindow()) m_browser.DestroyWindow();
    CSignInDialogFrame::OnCancel();
}
