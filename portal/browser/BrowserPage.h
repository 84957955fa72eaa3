#pragma once
// What the web tab and the games panel do with their browsers alike:
// loading a page, reloading it, and reaching the script of the page it
// shows. Errors are the page's business: none of these ever throws.

#include <exdisp.h>
#include <oaidl.h>

#include "framework/CString.h"
#include "framework/ComPtr.h"
#include "portal/browser/WebBrowser.h"

// Loads url in the browser; the browser's HRESULT (E_POINTER without a control).
// flags: the nav... values of BrowserNavConstants.
HRESULT NavigateBrowser(CWebBrowser& browser, const CString& url, long flags = 0);
// Reloads the browser's page when it has a control.
void RefreshBrowser(CWebBrowser& browser);
// The browser's current document, null without a control or a document.
ComPtr<IDispatch> GetBrowserDocument(IWebBrowser2* browser);
// The script engine of the browser's current document (the real page-script
// seam), null while there is none.
ComPtr<IDispatch> GetPageScript(IWebBrowser2* browser);
// The address of the browser's top-level document (LocationURL, the real
// page-location seam); empty without a control or a document.
CString GetPageLocation(IWebBrowser2* browser);
// Calls the page function `name` without arguments; the script's HRESULT,
// E_POINTER without a script, the lookup's failure when the page has no such function.
HRESULT CallPageFunction(IDispatch* script, const wchar_t* name);
