#pragma once
// The daily check-in dialog: a modal, caption-less, skinned dialog showing
// the client host's check-in page, always fetched fresh. The page asks the
// client through `window.external` for a signed identity record
// (DetectInfoURL) and reports a successful check-in (qiandaoSuccURL), which
// hides the toolbar's check-in button at once. Both answer only a page of
// the client host itself. A link to the account activation opens the
// activation dialog, and the check-in page reloads afterwards.

#include <windows.h>

#include "framework/CString.h"
#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/WebBrowser.h"
#include "shell/host/ClientHost.h"
#include "portal/servers/PortalHosts.h"
#include "portal/signin/SignInDialogFrame.h"

class CQiandao : public CSignInDialogFrame, public IBrowserHostEvents {
public:
    static constexpr UINT kBrowserId = 218;
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 540;

    explicit CQiandao(IClientHost& host);
    ~CQiandao() override;

    // The check-in page and the user identity, before DoModal.
    void SetParams(const CString& url, const CString& user);
    // The signature for a parameter, with a new time.
    CString MakeSign(const CString& parameter);

    const CString& CurrentUrl() const { return m_strCurrentUrl; }
    const CString& Sign() const { return m_strSign; }
    const CString& Time() const { return m_strTime; }
    CWebBrowser& Browser() { return m_browser; }

    // IJSDispatch, reached through the page's `window.external`.
    void DetectInfoURL(CString parameter, CString& result) override;
    void qiandaoSuccURL() override;

    // IBrowserHostEvents.
    void OnBeforeNavigate2(IDispatch* frame, const CString& url, bool& cancel) override;
    void OnNavigateComplete2(IDispatch* frame, const CString& url) override;
    void OnDocumentComplete(IDispatch* frame, const CString& url) override;
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PaintPopup(Gdiplus::Graphics& graphics) override;

private:
    // Whether the page the browser shows now is the client host's.
    bool PageMayUseBridge();
    // Images and browser go; the modal loop ends with result.
    void Close(INT_PTR result);

    IClientHost& m_host;
    PortalHosts m_hosts;
    CString m_strKey;
    ImagePtr m_imgFrame;
    ImagePtr m_imgClose;
    SkinFont m_font;
    CWebBrowser m_browser;
    CString m_strCurrentUrl;
    CString m_strStartUrl;
    CString m_strSign;
    CString m_strUser;
    CString m_strTime;
};
