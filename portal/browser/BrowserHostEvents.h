#pragma once
// The one interface through which a browser host's owner (a web tab, the
// games panel, a login or check-in dialog, the player's page) hears from its
// page. The browser host knows nothing of tabs, routing or titles: it reads
// the control's events and script calls and hands them over here; every
// decision is the owner's.
//
// Everything arrives on the UI thread, from inside the browser's own calls:
// an owner may navigate or stop the browser from a handler, but must not
// destroy the CWebBrowser there (post itself a message instead). Every
// operation has an empty default, so an owner overrides only what it needs.
// The owner must outlive its CWebBrowser (or destroy it first): the browser
// stops calling it when its window is destroyed.
//
//   event                  the browser says                     the owner may
//   OnBeforeNavigate2      a frame is about to load `url`        set cancel
//   OnNavigateComplete2    a frame has started showing `url`
//   OnDocumentComplete     a frame's document has loaded
//   OnNewWindow3           the page wants a new window for url   set cancel (and
//                                                                *newWindow to a
//                                                                browser of ours)
//   OnTitleChange          the page's title                      (tab texts)
//   OnProgressChange       download progress, progress of maximum
//   OnNavigateError        loading `url` failed with statusCode  set cancel
//
// `frame` is the browser object of the frame concerned: compare it with the
// host's own browser (CWebBrowser::Dispatch) to tell the page from its
// frames. Script calls on `window.external` (only in hosts made with a script
// bridge) reach the IJSDispatch operations this interface inherits.

#include <oaidl.h>
#include <windows.h>

#include "framework/CString.h"
#include "portal/browser/JSDispatch.h"

class IBrowserHostEvents : public IJSDispatch {
public:
    virtual void OnBeforeNavigate2(IDispatch* frame, const CString& url, bool& cancel) {}
    virtual void OnNavigateComplete2(IDispatch* frame, const CString& url) {}
    virtual void OnDocumentComplete(IDispatch* frame, const CString& url) {}
    // flags: the NWMF_ values; contextUrl: the page that asked.
    virtual void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                              const CString& url) {}
    virtual void OnTitleChange(const CString& title) {}
    virtual void OnProgressChange(long progress, long maximum) {}
    virtual void OnNavigateError(IDispatch* frame, const CString& url, long statusCode, bool& cancel) {}

protected:
    ~IBrowserHostEvents() = default;
};
