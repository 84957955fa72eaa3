/*
 * Hosts the WebBrowser control in a child window and drives it through IDispatch. Create makes the
 * window, then the control: it is activated against a plain site first, its events are connected,
 * and only then does HookClientSite put the host site in front of that plain site. Teardown undoes
 * this and is reached from WM_DESTROY, from a failed activation or from the destructor, so each of
 * its steps copes with members that are already empty. The two free functions at the end work on
 * any control that answers for IWebBrowser2.
 */
#include "portal/browser/WebBrowser.h"

#include <exdispid.h>

#include "framework/ComValues.h"

namespace {

// Dispatch ids of the browser's own methods and properties.
const DISPID kNavigateId = 104;
const DISPID kStopId = 106;
const DISPID kSilentId = 551;
const DISPID kRefreshId = -550;

// For methods whose result nobody reads: the return value, exception details and bad argument
// index are all declined with nulls. A null target gives E_POINTER, which is what Navigate, Stop
// and Refresh return before Create and after Teardown.
HRESULT InvokeMethod(IDispatch* target, DISPID id, DISPPARAMS& params) {
    if (!target) return E_POINTER;
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                          nullptr);
}

// COM promises a stable pointer only for IID_IUnknown, so two interface pointers of one object may
// differ while these match. A null on either side counts as different, even null against null.
bool SameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return false;
    ComPtr<IUnknown> first;
    ComPtr<IUnknown> second;
    if (FAILED(a->QueryInterface(IID_IUnknown, first.PutVoid()))) return false;
    if (FAILED(b->QueryInterface(IID_IUnknown, second.PutVoid()))) return false;
    return first == second;
}

}  // namespace

CWebBrowser::~CWebBrowser() {
    if (IsWindow()) {
        // DestroyWindow sends WM_DESTROY, which runs Teardown through WindowProc. This must happen
        // in this destructor: once the base class destructor runs, virtual calls no longer reach
        // this class and its members are gone.
        DestroyWindow();
    } else {
        Teardown();
    }
}

bool CWebBrowser::Create(HWND parent, const RECT& rect, UINT id, IBrowserHostEvents* events,
                         const WebBrowserOptions& options, DWORD style) {
    static const CString className = RegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    if (!CreateEx(0, className, L"", style | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
        return false;
    }
    if (!CreateControl(events, options)) {
        // WM_DESTROY may run Teardown a second time here, after CreateControl has already done so;
        // the second pass finds the members empty.
        DestroyWindow();
        return false;
    }
    return true;
}

bool CWebBrowser::CreateControl(IBrowserHostEvents* events, const WebBrowserOptions& options) {
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  m_control.PutVoid())) ||
        !m_control) {
        m_control.Reset();
        return false;
    }
    // The site has to exist before activation, because the control asks its site for the window
    // and the area to occupy.
    m_site = MakeComObject<BrowserSite>(m_hWnd);
    RECT client = {};
    GetClientRect(&client);
    if (FAILED(m_control->SetClientSite(m_site.Get())) || FAILED(m_control.As(m_browser)) ||
        FAILED(m_control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site.Get(), 0, m_hWnd, &client))) {
        Teardown();
        return false;
    }
    // A failed connection does not fail Create: the control still shows pages, but the owner gets
    // no events.
    ConnectEvents(events);

    // Made before the host site, which takes it in its constructor. A null events is fine here, as
    // CJSDispatch checks its owner before each call.
    if (options.scriptBridge) m_external = MakeComObject<CJSDispatch>(events);
    m_hostSite = MakeComObject<CWebCtrlInterFace>(options.noScrollBars, m_external.Get());
    // Must follow SetClientSite(m_site) above: the hook reads the site the control has now and
    // makes it the host site's default.
    HookClientSite(m_control.Get(), m_hostSite.Get());
    return true;
}

void CWebBrowser::ConnectEvents(IBrowserHostEvents* events) {
    ComPtr<IConnectionPointContainer> points;
    if (FAILED(m_control.As(points)) ||
        FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, m_connection.Put())) || !m_connection) {
        m_connection.Reset();
        return;
    }
    m_sink = MakeComObject<BrowserEventSink>(events);
    if (FAILED(m_connection->Advise(static_cast<IDispatch*>(m_sink.Get()), &m_cookie))) {
        // Zero marks "not advised", so Teardown will not call Unadvise with a cookie that was
        // never issued.
        m_cookie = 0;
        m_connection.Reset();
    }
}

bool CWebBrowser::IsTopFrame(IDispatch* frame) const {
    return SameObject(frame, m_browser.Get());
}

void CWebBrowser::FitControl(int width, int height) {
    ComPtr<IOleInPlaceObject> inPlace;
    if (FAILED(m_control.As(inPlace))) return;
    RECT area = {0, 0, width, height};
    // Position and clip are the same rectangle, in our window's client coordinates, so the control
    // fills the window and nothing of it is cut off.
    inPlace->SetObjectRects(&area, &area);
}

void CWebBrowser::Teardown() {
    // Events first, so that nothing the control does while it goes reaches an
    // owner that may be half gone.
    if (m_sink) m_sink->ClearOwner();
    if (m_connection) {
        if (m_cookie) m_connection->Unadvise(m_cookie);
        m_cookie = 0;
        m_connection.Reset();
    }
    m_sink.Reset();
    // Script may keep `window.external` beyond this point.
    if (m_hostSite) m_hostSite->ClearExternalOwner();
    if (m_external) m_external->ClearOwner();
    if (m_control) {
        ComPtr<IOleInPlaceObject> inPlace;
        // Deactivate, close, then take the site away: the first two steps may still call back into
        // the site, so it stays set until they are done.
        if (SUCCEEDED(m_control.As(inPlace))) inPlace->InPlaceDeactivate();
        m_control->Close(OLECLOSE_NOSAVE);
        m_control->SetClientSite(nullptr);
    }
    m_browser.Reset();
    m_control.Reset();
    // The host site is reference counted and may outlive our pointer. Dropping its default site
    // here releases m_site and leaves it with its own fallback answers.
    if (m_hostSite) m_hostSite->SetDefaultSite(nullptr);
    m_hostSite.Reset();
    m_external.Reset();
    if (m_site) m_site->ClearWindow();
    m_site.Reset();
}

LRESULT CWebBrowser::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            FitControl(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_DESTROY:
            Teardown();
            return Default();
        default:
            return Default();
    }
}

HRESULT CWebBrowser::Navigate(const wchar_t* url, long flags) {
    // (URL, flags, target frame, post data, headers), last first: the options
    // absent but for the flags when there are any.
    VARIANT absent[4];
    VARIANT args[5];
    for (int i = 0; i < 4; ++i) {
        ::VariantInit(&absent[i]);
        ::VariantInit(&args[i]);
        // Optional arguments go as references to VARIANTs. Last first, args[0] is the headers,
        // args[1] the post data, args[2] the target frame, args[3] the flags and args[4] the URL;
        // that is why the flags land in absent[3]. Both arrays must live until Invoke returns.
        args[i].vt = VT_BYREF | VT_VARIANT;
        args[i].pvarVal = &absent[i];
    }
    if (flags != 0) {
        absent[3].vt = VT_I4;
        absent[3].lVal = flags;
    }
    // Recorded before the call, so it holds the request even when there is no control or the call
    // fails.
    m_lastNavigation = {url ? url : L"", flags};
    ComBstr urlText(url ? url : L"");
    ::VariantInit(&args[4]);
    args[4].vt = VT_BSTR;
    // Borrowed from urlText, which stays in scope across the call; args[4] must not be cleared
    // with VariantClear.
    args[4].bstrVal = urlText.Get();
    DISPPARAMS params = {args, nullptr, 5, 0};
    return InvokeMethod(m_browser.Get(), kNavigateId, params);
}

HRESULT CWebBrowser::Stop() {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return InvokeMethod(m_browser.Get(), kStopId, none);
}

HRESULT CWebBrowser::Refresh() {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return InvokeMethod(m_browser.Get(), kRefreshId, none);
}

HRESULT CWebBrowser::SetSilent(bool silent) {
    if (!m_browser) return E_POINTER;
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = silent ? VARIANT_TRUE : VARIANT_FALSE;
    // A property put must pass its new value as a named argument with this id, hence one argument
    // and one name in params.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&value, &named, 1, 1};
    return m_browser->Invoke(kSilentId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                             nullptr, nullptr);
}

bool HookClientSite(IUnknown* control, CWebCtrlInterFace* hostSite) {
    if (!control) return false;
    ComPtr<IWebBrowser2> browser;
    if (FAILED(control->QueryInterface(IID_IWebBrowser2, browser.PutVoid())) || !browser) return false;
    if (!hostSite) return false;
    ComPtr<IOleObject> object;
    if (FAILED(browser.As(object)) || !object) return false;
    ComPtr<IOleClientSite> previous;
    if (SUCCEEDED(object->GetClientSite(previous.Put())) && previous) {
        // Hooking twice must not make the host site its own default.
        if (!SameObject(previous.Get(), static_cast<IOleClientSite*>(hostSite))) {
            // Done before SetClientSite below, so that the host site already has its in-place site
            // when the control queries for it, and holds the previous site when the control lets
            // go of it.
            hostSite->SetDefaultSite(previous.Get());
        }
    }
    return SUCCEEDED(object->SetClientSite(static_cast<IOleClientSite*>(hostSite)));
}

void ForwardKeyToBrowser(IUnknown* control, MSG* msg) {
    if (!control || !msg) return;
    ComPtr<IWebBrowser2> browser;
    if (FAILED(control->QueryInterface(IID_IWebBrowser2, browser.PutVoid())) || !browser) return;
    ComPtr<IOleInPlaceActiveObject> active;
    if (FAILED(browser.As(active)) || !active) return;
    // The result is dropped, so the caller can't tell from this function whether the page used the
    // key.
    active->TranslateAccelerator(msg);
}
