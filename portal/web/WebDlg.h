#pragma once
// The content window of one web tab: a caption-less child dialog (template
// IDD_WEB_PAGE) filled by the WebBrowser control. While the network is down
// it hides the browser and paints the offline picture ("net.png"); a click
// on the picture's retry corner checks again and, once the network is back,
// reloads. Pages' requests for new windows follow the new-window rules.
//
// The dialog belongs to its window: made by Open, it deletes itself when its
// window is destroyed (WM_CLOSE from the tab strip, or its parent going).
// A dialog whose control cannot be made is never handed out.

#include <windows.h>

#include "framework/CString.h"
#include "framework/Dialog.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/WebBrowser.h"
#include "shell/host/ClientHost.h"

class ClientState;

class CWebDlg : public CDialog, public IBrowserHostEvents {
public:
    // The browser's control id inside the dialog.
    static constexpr UINT kBrowserId = 100;

    // Makes a web tab as a hidden child of the host's window at request.rect,
    // its browser silent when asked and sent to request.url. The window owns
    // the object from then on. Null when the dialog or its control could not
    // be made: then nothing of it is left.
    static HWND Open(IClientHost& host, const WebTabRequest& request);
    // The web tab a window is, or null for any other window.
    static CWebDlg* FromWindow(HWND window);
    // Web tab objects alive in this process.
    static int LiveCount();

    ~CWebDlg() override;

    // Loads url when the network is up; shows the offline page otherwise.
    void NavigateIfOnline(const CString& url);
    // Reloads the page (the toolbar's refresh).
    void Refresh();

    const CString& PageTitle() const { return m_strPageTitle; }
    // The page the tab shows or will load; the tab's key stays the URL it was opened with.
    const CString& CurrentUrl() const { return m_strCurrentUrl; }
    // The offline picture's clickable corner, client coordinates; empty until painted.
    const RECT& RetryRect() const { return m_rcRetry; }
    CWebBrowser& Browser() { return m_browser; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // IBrowserHostEvents.
    void OnTitleChange(const CString& title) override;
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override;
    void OnNavigateComplete2(IDispatch* frame, const CString& url) override;
    void OnDocumentComplete(IDispatch* frame, const CString& url) override;
    void OnBeforeNavigate2(IDispatch* frame, const CString& url, bool& cancel) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    explicit CWebDlg(IClientHost& host);

    void OnSize(int cx, int cy);
    void OnPaint();
    void PaintOfflinePage(HDC dc);
    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void OnClose();

    IClientHost& m_host;
    ClientState& m_state;
    CWebBrowser m_browser;
    CString m_strPageTitle;
    RECT m_rcRetry = {};
    CString m_strCurrentUrl;
    // The paint handler has loaded the current URL after an offline period.
    bool m_bNavigated = false;
    // OnInitDialog could not make the control.
    bool m_bControlFailed = false;
    // Set once Open hands the object to its window.
    bool m_bOwnedByWindow = false;
};
