#pragma once
// The login and activation dialog: a modal, caption-less, skinned dialog
// showing one portal page (registration, login or the account activation)
// and watching its navigations for the portal's result markers. It reports
// only through the client state: the account bound, and the user name an
// activation result gives. The caller decides what follows.
//
// The page can switch the dialog between registration, login and the
// larger QQ login; the dialog resizes itself for each. Links that open new
// windows go to the user's browser, except the activation result.

#include <windows.h>

#include "framework/CString.h"
#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/WebBrowser.h"
#include "shell/host/ClientHost.h"
#include "portal/servers/PortalHosts.h"
#include "portal/signin/SignInDialogFrame.h"

class CLoginDlg : public CSignInDialogFrame, public IBrowserHostEvents {
public:
    static constexpr UINT kBrowserId = 218;

    explicit CLoginDlg(IClientHost& host);
    ~CLoginDlg() override;

    // The page and the mode (LoginMode), before DoModal.
    void SetUrl(const CString& url, int mode);
    // Moves and sizes the dialog to w x h over its owner.
    void ResizeCentered(int w, int h);

    int Mode() const { return m_nMode; }
    bool QqLogin() const { return m_bQq; }
    bool ActivationDone() const { return m_bActivationDone; }
    const CString& CurrentUrl() const { return m_strCurrentUrl; }
    CWebBrowser& Browser() { return m_browser; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // IBrowserHostEvents.
    void OnBeforeNavigate2(IDispatch* frame, const CString& url, bool& cancel) override;
    void OnDocumentComplete(IDispatch* frame, const CString& url) override;
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PaintPopup(Gdiplus::Graphics& graphics) override;

private:
    void OnSize(int cx, int cy);
    // Ends the dialog once the browser's event has returned.
    void CloseLater();

    IClientHost& m_host;
    PortalHosts m_hosts;
    int m_nMode = 0;
    ImagePtr m_imgFrame;
    ImagePtr m_imgClose;
    ImagePtr m_imgHeader;
    SkinFont m_font;
    RECT m_rcBrowser = {};
    CWebBrowser m_browser;
    CString m_strCurrentUrl;
    CString m_strStartUrl;
    bool m_bQq = false;
    bool m_bReshow = false;
    bool m_bActivationDone = false;
    bool m_bClosing = false;
};
