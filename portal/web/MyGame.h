#pragma once
// The games panel: a 230-pixel strip left of the tab area showing the client
// host's user-bar page, beside the tabs that want it. One per client run,
// made by the session start; its page's links that open new windows follow
// the new-window rules, and the client asks the page to reload its data
// through the page's "API_refresh".
//
// The panel belongs to its window: made by Open, it deletes itself when its
// window is destroyed (OnCancel, or the main window going). A panel whose
// control cannot be made is never handed out.

#include <windows.h>

#include "framework/CString.h"
#include "framework/Dialog.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/WebBrowser.h"
#include "shell/host/ClientHost.h"

class CMyGame : public CDialog, public IBrowserHostEvents {
public:
    static constexpr UINT kBrowserId = 219;

    // Makes the panel as a hidden child of the host's window at rect, its
    // browser silent. Null when the dialog or its control could not be made
    // (nothing is left then).
    static CMyGame* Open(IClientHost& host, const RECT& rect);
    static int LiveCount();

    ~CMyGame() override;

    // Loads url in the panel.
    void Navigate(const CString& url);
    // Reloads the panel's page.
    void Refresh();
    // Calls "API_refresh" on the page the panel shows now; nothing (S_FALSE)
    // before a page has completed.
    HRESULT CallPageRefresh();
    CWebBrowser& Browser() { return m_browser; }

    BOOL PreTranslateMessage(MSG* msg) override;
    // Closes the panel: browser, window, object.
    void OnCancel() override;

    // IBrowserHostEvents.
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override;
    void OnDocumentComplete(IDispatch* frame, const CString& url) override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    explicit CMyGame(IClientHost& host);

    void OnPaint();

    IClientHost& m_host;
    CWebBrowser m_browser;
    // A page has completed: from then on the page's script can be reached.
    bool m_bDocumentComplete = false;
    bool m_bControlFailed = false;
    bool m_bOwnedByWindow = false;
};
