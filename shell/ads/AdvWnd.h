#pragma once
// The advertisement in the screen corner: a small topmost tool window at
// the bottom-right of the screen showing one page of the ads host in a
// browser control, with a picture close button in its top-right corner.
// It stays hidden until its page has loaded, and ends only through a click:
// on its close button or on a link in the page (which opens a game as a
// player tab or goes to the system browser, done by the owner after the
// link's event). Ending only asks the owner to close it shortly (the main
// window's IDT_ADS at 100 ms); the owner destroys and deletes it outside
// the window's own handlers.
//
// A page that fails to load ends the advertisement unshown, so that a
// browser's error page never stands in the corner as an advertisement.

#include <windows.h>

#include <functional>

#include "framework/CString.h"
#include "framework/Wnd.h"
#include "framework/skin/GdiPlusImage.h"
#include "portal/browser/BrowserHostEvents.h"
#include "portal/browser/WebBrowser.h"
#include "shell/ads/AdvLogic.h"
#include "shell/ads/ButtonPic.h"
#include "shell/host/ClientHost.h"

// The close picture used when the advertisement brings none of its own.
extern const wchar_t kAdCloseSkinPicture[];

// What the advertisement asks of its owner.
struct AdvWndActions {
    // A link was clicked: follow it (a game as a player tab, the system
    // browser, or nothing) and then end the advertisement. Called inside the
    // link's event, it does the work only after the event: a game without
    // its player or the shell may open a box, and in the box's loop this
    // window may be closed and deleted.
    std::function<void(const AdLinkRoute& route, const CString& url)> followLink;
    // The advertisement is over: close it shortly.
    std::function<void()> end;
};

class CAdvWnd : public CWnd, public IBrowserHostEvents {
public:
    static constexpr UINT kCloseButtonId = 206;
    static constexpr UINT kBrowserId = 207;

    CAdvWnd(IClientHost& host, AdvWndActions actions, const CString& pageUrl, const CString& closeImageUrl,
            const CString& sizeText);
    ~CAdvWnd() override;

    // Makes the window, hidden, in its corner, and starts loading the page
    // while online. False when the window could not be made.
    bool Create();

    SIZE Size() const { return SIZE{m_nWidth, m_nHeight}; }
    const RECT& CloseRect() const { return m_rcClose; }
    const CString& PageUrl() const { return m_strPageUrl; }
    // The close picture came from the advertisement (not the skin's).
    bool HasOwnCloseImage() const { return m_bOwnCloseImage; }
    bool HasCloseImage() const { return static_cast<bool>(m_closeImage); }
    CButtonPic& CloseButton() { return m_closeButton; }
    CWebBrowser& Browser() { return m_browser; }
    // The page failed or a click asked for the end.
    bool IsEnded() const { return m_bEnded; }

    // IBrowserHostEvents.
    void OnDocumentComplete(IDispatch* frame, const CString& url) override;
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override;
    void OnNavigateError(IDispatch* frame, const CString& url, long statusCode, bool& cancel) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int OnCreate();
    void OnDestroy();
    void LoadCloseImage();
    void End();

    IClientHost& m_host;
    AdvWndActions m_actions;
    RECT m_rcClose = {};
    CString m_strPageUrl;
    CString m_strCloseImageUrl;
    CButtonPic m_closeButton;
    ImagePtr m_closeImage;
    bool m_bOwnCloseImage = false;
    int m_nWidth = kAdDefaultWidth;
    int m_nHeight = kAdDefaultHeight;
    CWebBrowser m_browser;
    bool m_bEnded = false;
    bool m_bShown = false;
};
