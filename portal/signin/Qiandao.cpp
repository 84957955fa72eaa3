#include "portal/signin/Qiandao.h"

#include <wininet.h>

#include "framework/skin/SkinFrame.h"
#include "portal/browser/BrowserPage.h"
#include "shell/host/ClientState.h"
#include "portal/signin/SignInRules.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Log.h"
#include "shell/common/Settings.h"
#include "shell/host/resource.h"

namespace {

using Gdiplus::Color;

constexpr Gdiplus::ARGB kLoadingColor = 0xFF3A3F36;
// The check-in label in titlebar.png.
constexpr int kCheckInLabelY = 18;
// One fixed line: the record itself (token, time, sign) never reaches the log.
const wchar_t kRecordLogLine[] = L"check-in: identity record handed to the page";

}  // namespace

CQiandao::CQiandao(IClientHost& host)
    : CSignInDialogFrame(IDD_QIANDAO, SignInDialogOwner(host.HostWindow())), m_host(host) {}

CQiandao::~CQiandao() = default;

void CQiandao::SetParams(const CString& url, const CString& user) {
    m_strStartUrl = url;
    m_strUser = user;
}

BOOL CQiandao::OnInitDialog() {
    CSignInDialogFrame::OnInitDialog();
    m_hosts = PortalHosts::FromSettings();
    m_strKey = GetKeySetting(kCheckInKeyName, kCheckInKeyDefault);
    const CString& skinDir = m_host.SkinFolder();
    m_imgClose = LoadImageFile(skinDir + L"closem.png");
    m_imgFrame = LoadImageFile(skinDir + L"message.png");
    m_font = CreateSkinFont(kFaceSimSun, 14.0f, kFaceSimSun, 14.0f);
    Layout(kWidth, kHeight);
    CentreOverOwner();

    // Always fetched fresh: the page's state is the day's check-in.
    const CString cached = GetUrlCacheFile(m_strStartUrl);
    if (!cached.IsEmpty()) {
        ::DeleteUrlCacheEntryW(m_strStartUrl);
        ::DeleteFileW(cached);
    }

    WebBrowserOptions options;
    options.noScrollBars = true;
    options.scriptBridge = true;
    const RECT place = {2, 32, kWidth - 5, kHeight - 2};
    if (m_browser.Create(m_hWnd, place, kBrowserId, this, options)) {
        NavigateBrowser(m_browser, m_strStartUrl);
        m_browser.SetSilent(true);
        m_browser.ShowWindow(SW_SHOWNORMAL);
    }
    return TRUE;
}

void CQiandao::PaintPopup(Gdiplus::Graphics& g) {
    DrawSkinFrame(g, m_imgFrame.get(), kWidth, kHeight);
    if (m_font.font) {
        Gdiplus::SolidBrush loading{Color(kLoadingColor)};
        Gdiplus::StringFormat format;
        g.DrawString(kSignInLoadingText, -1, m_font.font.get(), Gdiplus::RectF(330, 240, 200, 20), &format,
                     &loading);
    }
    DrawImagePart(g, m_host.DialogTitleLabels(), 5, 7, 90, 18, 0, kCheckInLabelY, 90, 18);
    PaintClose(g, m_imgClose.get());
}

CString CQiandao::MakeSign(const CString& parameter) {
    m_strTime = FormatSignTime(m_host.Seams().unixTime());
    return MakeCheckInSign(m_strTime, m_strUser, m_strKey, parameter);
}

bool CQiandao::PageMayUseBridge() {
    if (!m_browser.HasControl()) return false;
    // The top-level document's own address: frames move the current URL,
    // and a frame of another host must not sign in the user's name.
    const CString location = m_host.Seams().pageLocation(m_browser.GetWebBrowser2().Get());
    return IsCheckInBridgeOrigin(location, m_hosts);
}

void CQiandao::DetectInfoURL(CString parameter, CString& result) {
    if (!PageMayUseBridge()) return;
    // Script text ends at its first NUL, as the portal reads it.
    const int nul = parameter.Find(L'\0');
    if (nul >= 0) parameter = parameter.Left(nul);
    if (parameter.IsEmpty()) return;
    m_strSign = MakeSign(parameter);
    result = FormatIdentityRecord(m_strSign, m_strUser, m_strTime, m_host.State().MacChanged());
    WriteLog(kRecordLogLine);
}

void CQiandao::qiandaoSuccURL() {
    if (!PageMayUseBridge()) return;
    m_host.State().SetSignInDone(true);
    // The check-in button goes at once, while this dialog is still open.
    HWND main = m_host.HostWindow();
    RECT client = {};
    ::GetClientRect(main, &client);
    const RECT band = {0, kSignInBandTop, client.right, kSignInBandBottom};
    ::InvalidateRect(main, &band, FALSE);
    ::UpdateWindow(main);
}

void CQiandao::OnBeforeNavigate2(IDispatch*, const CString& url, bool&) {
    m_strCurrentUrl = url;
}

void CQiandao::OnNavigateComplete2(IDispatch*, const CString& url) {
    m_strCurrentUrl = url;
}

void CQiandao::OnDocumentComplete(IDispatch*, const CString& url) {
    m_strCurrentUrl = url;
}

void CQiandao::OnNewWindow3(IDispatch**, bool& cancel, DWORD, const CString&, const CString& url) {
    cancel = true;
    m_strCurrentUrl = url;
    if (url != ActivationAddress(m_hosts)) return;
    m_host.ShowActivationDialog();
    // The check-in page again, fetched anew and not from the cache: what it
    // offers depends on the binding.
    NavigateBrowser(m_browser, m_strStartUrl, navNoReadFromCache);
}

void CQiandao::Close(INT_PTR result) {
    m_imgClose.reset();
    m_imgFrame.reset();
    // The browser's end clears the page's `window.external`: a page that
    // kept it reaches nobody.
    if (m_browser.IsWindow()) m_browser.DestroyWindow();
    EndDialog(result);
}

void CQiandao::OnOK() {
    Close(IDOK);
}

void CQiandao::OnCancel() {
    Close(IDCANCEL);
}
