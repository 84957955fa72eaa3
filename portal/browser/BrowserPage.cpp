/*
 * Wraps the calls a browser's owner makes on a page: load, reload, find its document, script or
 * address, and run one of its functions. GetPageScript builds on GetBrowserDocument, and its
 * result is what CallPageFunction takes. Each step that is missing ends in a null, an empty text
 * or an error code.
 */
#include "portal/browser/BrowserPage.h"

#include <mshtml.h>

#include "framework/Guard.h"

HRESULT NavigateBrowser(CWebBrowser& browser, const CString& url, long flags) {
    return GuardedCall<HRESULT>("NavigateBrowser", E_UNEXPECTED,
                                [&] { return browser.Navigate(url, flags); });
}

void RefreshBrowser(CWebBrowser& browser) {
    if (!browser.HasControl()) return;
    GuardedCall("RefreshBrowser", [&] { browser.Refresh(); });
}

ComPtr<IDispatch> GetBrowserDocument(IWebBrowser2* browser) {
    ComPtr<IDispatch> document;
    if (!browser || FAILED(browser->get_Document(document.Put()))) return ComPtr<IDispatch>();
    return document;
}

ComPtr<IDispatch> GetPageScript(IWebBrowser2* browser) {
    ComPtr<IDispatch> document = GetBrowserDocument(browser);
    ComPtr<IHTMLDocument2> html;
    ComPtr<IDispatch> script;
    // Only an HTML document has a script object; for another kind the query fails and the result
    // is null.
    if (!document || FAILED(document.As(html)) || !html || FAILED(html->get_Script(script.Put()))) {
        return ComPtr<IDispatch>();
    }
    return script;
}

CString GetPageLocation(IWebBrowser2* browser) {
    BSTR location = nullptr;
    if (!browser || FAILED(browser->get_LocationURL(&location)) || !location) return CString();
    // The length is the BSTR's own, not found by looking for a zero.
    CString text(location, static_cast<int>(::SysStringLen(location)));
    ::SysFreeString(location);
    return text;
}

// Looks the name up at run time, then invokes the id found.
HRESULT CallPageFunction(IDispatch* script, const wchar_t* name) {
    if (!script) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // The function's return value and exception details are not asked for; only the HRESULT comes
    // back.
    return script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
                          nullptr);
}
