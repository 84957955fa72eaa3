#pragma once
// CWebBrowser: a child window of ours holding the WebBrowser control,
// activated in place, sized with the window, its events going to the owner's
// IBrowserHostEvents and its client site replaced by a host site
// (CWebCtrlInterFace) that wraps the site it was made with.
//
//   CWebBrowser m_browser;                               // a member of the owner
//   if (!m_browser.Create(m_hWnd, rect, IDC_BROWSER, this, {/*noScrollBars*/ true}))
//       ...;                                             // no control, no window
//   m_browser.Navigate(L"http://...");
//
// Destroying the window (or the object) takes the control down in order:
// events disconnected, script bridge's owner cleared, control deactivated,
// closed and its site taken away, every reference released. From then on
// the owner hears nothing.

#include <exdisp.h>
#include <ole2.h>
#include <windows.h>

#include "framework/ComPtr.h"
#include "framework/Wnd.h"
#include "portal/browser/BrowserEventSink.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/BrowserSite.h"
#include "portal/browser/WebCtrlInterFace.h"

struct WebBrowserOptions {
    // The page without scroll bars (games panel, login and check-in dialogs,
    // adverts); web tabs scroll.
    bool noScrollBars = false;
    // `window.external` answered by the owner's IJSDispatch operations;
    // without it the page has no `window.external`.
    bool scriptBridge = false;
};

class CWebBrowser : public CWnd {
public:
    CWebBrowser() = default;
    ~CWebBrowser() override;

    // Makes the window (child `id` of parent at rect) and the control in it.
    // events may be null. False when the control could not be made or
    // activated; no window is left then.
    bool Create(HWND parent, const RECT& rect, UINT id, IBrowserHostEvents* events,
                const WebBrowserOptions& options = {}, DWORD style = WS_CHILD | WS_VISIBLE);

    bool HasControl() const { return static_cast<bool>(m_control); }
    // The control itself (no reference added), null without one.
    IUnknown* GetControlUnknown() const { return m_control.Get(); }
    ComPtr<IWebBrowser2> GetWebBrowser2() const { return m_browser; }
    // Whether an event's frame is this browser's top frame (the page, not one of its frames).
    bool IsTopFrame(IDispatch* frame) const;

    CWebCtrlInterFace* HostSite() const { return m_hostSite.Get(); }
    BrowserSite* DefaultSite() const { return m_site.Get(); }
    // The DWebBrowserEvents2 sink the control calls; null without a control.
    IDispatch* EventSink() const { return m_sink.Get(); }

    // The last navigation asked of the control. Read by tests: the control
    // here may not act on its flags.
    struct NavigationRequest {
        CString url;
        long flags = 0;
    };
    const NavigationRequest& LastNavigation() const { return m_lastNavigation; }

    // Through the control's IDispatch, as a script host would call it.
    // flags: the nav... values of BrowserNavConstants (0: none given).
    HRESULT Navigate(const wchar_t* url, long flags = 0);
    HRESULT Stop();
    HRESULT SetSilent(bool silent = true);
    HRESULT Refresh();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool CreateControl(IBrowserHostEvents* events, const WebBrowserOptions& options);
    void ConnectEvents(IBrowserHostEvents* events);
    void FitControl(int width, int height);
    void Teardown();

    ComPtr<BrowserSite> m_site;
    ComPtr<IOleObject> m_control;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<CWebCtrlInterFace> m_hostSite;
    ComPtr<CJSDispatch> m_external;
    ComPtr<BrowserEventSink> m_sink;
    ComPtr<IConnectionPoint> m_connection;
    DWORD m_cookie = 0;
    NavigationRequest m_lastNavigation;
};

// Makes hostSite the control's client site, wrapping the site it had. False
// when control is not a browser or there is no host site (nothing changes).
bool HookClientSite(IUnknown* control, CWebCtrlInterFace* hostSite);

// Hands a key message to the page (its accelerators, Tab between links, the
// browser's own keys). Nothing happens without a control.
void ForwardKeyToBrowser(IUnknown* control, MSG* msg);
inline void ForwardKeyToBrowser(const CWebBrowser& browser, MSG* msg) {
    ForwardKeyToBrowser(browser.GetControlUnknown(), msg);
}
