/*
 * Stands between the browser control and the site it had before, as client site, document UI
 * handler and in-place site in one object. SetDefaultSite stores that earlier site with its two
 * optional interfaces, and most calls are passed to whichever of the three fits, with a fixed
 * answer when it is absent. Two calls are decided here first: the context menu is always
 * suppressed, and `window.external` comes from the script bridge when there is one. The default
 * site should be set before the control is given this object, since QueryInterface offers the
 * in-place interfaces only while the default site has them.
 */
#include "portal/browser/WebCtrlInterFace.h"

#include "framework/ComGuard.h"

namespace {

// COM callers expect an out pointer to be null after a failure, and may otherwise release garbage.
// A null out is tolerated, so the fallbacks below can call this unchecked.
template <typename T>
void ClearOut(T** out) {
    if (out) *out = nullptr;
}

}  // namespace

// A null external is allowed: GetExternal then turns to the default site's handler.
CWebCtrlInterFace::CWebCtrlInterFace(bool noScrollBars, CJSDispatch* external)
    : m_external(ComPtr<CJSDispatch>::CopyFrom(external)), m_noScrollBars(noScrollBars) {}

CWebCtrlInterFace::~CWebCtrlInterFace() {
    // Script may still hold `window.external`; whoever owned it cannot be
    // told any more when it goes, so it answers nobody from here on.
    ClearExternalOwner();
}

// Replaces all three default pointers together. The old interfaces are dropped first, so a new
// site that lacks one of them is never paired with the previous site's. Passing null unhooks the
// default site and puts every forwarded call on its fallback.
void CWebCtrlInterFace::SetDefaultSite(IOleClientSite* site) {
    m_defaultHandler.Reset();
    m_defaultInPlaceSite.Reset();
    m_defaultSite = ComPtr<IOleClientSite>::CopyFrom(site);
    if (!m_defaultSite) return;
    m_defaultSite.As(m_defaultHandler);
    m_defaultSite.As(m_defaultInPlaceSite);
}

// Only the bridge's link to its owner is cut. The bridge stays in m_external, so GetExternal keeps
// handing it out and script calls on it still succeed without effect.
void CWebCtrlInterFace::ClearExternalOwner() {
    if (m_external) m_external->ClearOwner();
}

// The in-place interfaces are refused while there is nothing to forward them to, so the control
// sees a site without in-place support instead of one whose calls fail. The answer for these two
// ids can therefore change when SetDefaultSite is called.
STDMETHODIMP CWebCtrlInterFace::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
        if (!m_defaultInPlaceSite) return E_NOINTERFACE;
        *out = static_cast<IOleInPlaceSite*>(this);
        // The pointer handed out carries its own reference, which the caller releases.
        AddRef();
        return S_OK;
    }
    // The remaining interfaces are answered by the base class, which knows nothing of the default
    // site.
    return ComObject::QueryInterface(iid, out);
}

// IOleClientSite: the default site's answer, or our own without one.

STDMETHODIMP CWebCtrlInterFace::SaveObject() {
    // Fails without a default site, so the control is not told that its data was saved when nobody
    // saved it.
    return GuardedComMethod("CWebCtrlInterFace::SaveObject",
                            [&] { return m_defaultSite ? m_defaultSite->SaveObject() : E_FAIL; });
}

// Without a default site there is no moniker to give: the out pointer is cleared and the call
// reports itself as not implemented.
STDMETHODIMP CWebCtrlInterFace::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) {
    return GuardedComMethod("CWebCtrlInterFace::GetMoniker", [&]() -> HRESULT {
        if (m_defaultSite) return m_defaultSite->GetMoniker(assign, which, moniker);
        ClearOut(moniker);
        return E_NOTIMPL;
    });
}

// E_NOINTERFACE is the usual way for a site to say that it has no container; the control then
// works as a lone object.
STDMETHODIMP CWebCtrlInterFace::GetContainer(IOleContainer** container) {
    return GuardedComMethod("CWebCtrlInterFace::GetContainer", [&]() -> HRESULT {
        if (m_defaultSite) return m_defaultSite->GetContainer(container);
        ClearOut(container);
        return E_NOINTERFACE;
    });
}

// Succeeds without a default site, as there is then no container that would have to bring the
// object into view.
STDMETHODIMP CWebCtrlInterFace::ShowObject() {
    return GuardedComMethod("CWebCtrlInterFace::ShowObject",
                            [&] { return m_defaultSite ? m_defaultSite->ShowObject() : S_OK; });
}

// A notification only, so without a default site it is accepted and ignored.
STDMETHODIMP CWebCtrlInterFace::OnShowWindow(BOOL show) {
    return GuardedComMethod("CWebCtrlInterFace::OnShowWindow",
                            [&] { return m_defaultSite ? m_defaultSite->OnShowWindow(show) : S_OK; });
}

// E_NOTIMPL is the customary answer of a site that does not negotiate layout; the control keeps
// the size it was given.
STDMETHODIMP CWebCtrlInterFace::RequestNewObjectLayout() {
    return GuardedComMethod("CWebCtrlInterFace::RequestNewObjectLayout", [&] {
        return m_defaultSite ? m_defaultSite->RequestNewObjectLayout() : E_NOTIMPL;
    });
}

// IDocHostUIHandler: the default site's handler's answer, or our own without one.

STDMETHODIMP CWebCtrlInterFace::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    // Never the browser's menu (view source, back, print...) in our pages.
    m_contextMenuAsked = true;
    // S_OK means that the host has shown a menu of its own, so the browser shows none. The default
    // handler is not consulted, and m_contextMenuAsked records that the request came.
    return S_OK;
}

STDMETHODIMP CWebCtrlInterFace::GetHostInfo(DOCHOSTUIINFO* info) {
    return GuardedComMethod("CWebCtrlInterFace::GetHostInfo", [&]() -> HRESULT {
        // The default handler's answer is taken whole: m_noScrollBars has an effect only when the
        // default site offers no handler.
        if (m_defaultHandler) return m_defaultHandler->GetHostInfo(info);
        if (!info) return E_POINTER;
        info->cbSize = sizeof(DOCHOSTUIINFO);
        // With m_noScrollBars set, both flags are given; without it, only the one that removes the
        // 3D border, and the page scrolls as usual.
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | (m_noScrollBars ? DOCHOSTUIFLAG_SCROLL_NO : 0);
        info->dwDoubleClick = 0;
        return S_OK;
    });
}

// S_FALSE says that the host put up no interface of its own, so the browser goes on with its own
// menus and toolbars.
STDMETHODIMP CWebCtrlInterFace::ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject,
                                       IOleCommandTarget* commandTarget, IOleInPlaceFrame* frame,
                                       IOleInPlaceUIWindow* document) {
    return GuardedComMethod("CWebCtrlInterFace::ShowUI", [&] {
        return m_defaultHandler ? m_defaultHandler->ShowUI(id, activeObject, commandTarget, frame, document)
                                : S_FALSE;
    });
}

// Pairs with ShowUI: without a handler no host interface was shown, so there is nothing to hide.
STDMETHODIMP CWebCtrlInterFace::HideUI() {
    return GuardedComMethod("CWebCtrlInterFace::HideUI",
                            [&] { return m_defaultHandler ? m_defaultHandler->HideUI() : E_NOTIMPL; });
}

STDMETHODIMP CWebCtrlInterFace::UpdateUI() {
    return GuardedComMethod("CWebCtrlInterFace::UpdateUI",
                            [&] { return m_defaultHandler ? m_defaultHandler->UpdateUI() : E_NOTIMPL; });
}

// Without a handler nothing is disabled on our side while the browser shows a modal dialog.
STDMETHODIMP CWebCtrlInterFace::EnableModeless(BOOL enable) {
    return GuardedComMethod("CWebCtrlInterFace::EnableModeless", [&] {
        return m_defaultHandler ? m_defaultHandler->EnableModeless(enable) : E_NOTIMPL;
    });
}

STDMETHODIMP CWebCtrlInterFace::OnDocWindowActivate(BOOL activate) {
    return GuardedComMethod("CWebCtrlInterFace::OnDocWindowActivate", [&] {
        return m_defaultHandler ? m_defaultHandler->OnDocWindowActivate(activate) : E_NOTIMPL;
    });
}

STDMETHODIMP CWebCtrlInterFace::OnFrameWindowActivate(BOOL activate) {
    return GuardedComMethod("CWebCtrlInterFace::OnFrameWindowActivate", [&] {
        return m_defaultHandler ? m_defaultHandler->OnFrameWindowActivate(activate) : E_NOTIMPL;
    });
}

// Without a handler no border space is negotiated; CWebBrowser sizes the control itself when its
// window changes size.
STDMETHODIMP CWebCtrlInterFace::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) {
    return GuardedComMethod("CWebCtrlInterFace::ResizeBorder", [&] {
        return m_defaultHandler ? m_defaultHandler->ResizeBorder(border, window, frameWindow) : E_NOTIMPL;
    });
}

// S_OK here would mean that the host has consumed the key. The fallback is therefore a failure
// code, which leaves the key to the browser.
STDMETHODIMP CWebCtrlInterFace::TranslateAccelerator(LPMSG msg, const GUID* commandGroup, DWORD commandId) {
    return GuardedComMethod("CWebCtrlInterFace::TranslateAccelerator", [&] {
        return m_defaultHandler ? m_defaultHandler->TranslateAccelerator(msg, commandGroup, commandId)
                                : E_NOTIMPL;
    });
}

// A null key with a failure code makes the browser use its standard registry settings instead of a
// host's own.
STDMETHODIMP CWebCtrlInterFace::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
    return GuardedComMethod("CWebCtrlInterFace::GetOptionKeyPath", [&]() -> HRESULT {
        if (m_defaultHandler) return m_defaultHandler->GetOptionKeyPath(key, reserved);
        ClearOut(key);
        return E_NOTIMPL;
    });
}

STDMETHODIMP CWebCtrlInterFace::GetDropTarget(IDropTarget* dropTarget, IDropTarget** result) {
    return GuardedComMethod("CWebCtrlInterFace::GetDropTarget", [&]() -> HRESULT {
        if (m_defaultHandler) {
            // S_OK and failure codes pass through unchanged; S_FALSE is the one result that is
            // replaced.
            HRESULT hr = m_defaultHandler->GetDropTarget(dropTarget, result);
            // S_FALSE would tell the browser to use a target it was never given.
            return hr == S_FALSE ? E_FAIL : hr;
        }
        ClearOut(result);
        return E_NOTIMPL;
    });
}

// Here the order is reversed: our own bridge comes before the default handler, which is asked only
// when no bridge was given. A bridge whose owner was cleared still counts as a bridge.
STDMETHODIMP CWebCtrlInterFace::GetExternal(IDispatch** dispatch) {
    return GuardedComMethod("CWebCtrlInterFace::GetExternal", [&]() -> HRESULT {
        if (m_external) {
            if (!dispatch) return E_POINTER;
            *dispatch = static_cast<IDispatch*>(m_external.Get());
            // This reference belongs to the caller, and it keeps the bridge alive for script after
            // this site has released its own.
            m_external->AddRef();
            return S_OK;
        }
        if (m_defaultHandler) return m_defaultHandler->GetExternal(dispatch);
        ClearOut(dispatch);
        return E_NOTIMPL;
    });
}

// S_FALSE means that the URL was not changed, so navigation goes on with urlIn; the cleared urlOut
// agrees with that.
STDMETHODIMP CWebCtrlInterFace::TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) {
    return GuardedComMethod("CWebCtrlInterFace::TranslateUrl", [&]() -> HRESULT {
        if (m_defaultHandler) return m_defaultHandler->TranslateUrl(translate, urlIn, urlOut);
        ClearOut(urlOut);
        return S_FALSE;
    });
}

// S_FALSE means that the data object was not replaced, so the browser uses the one it already has.
STDMETHODIMP CWebCtrlInterFace::FilterDataObject(IDataObject* object, IDataObject** result) {
    return GuardedComMethod("CWebCtrlInterFace::FilterDataObject", [&]() -> HRESULT {
        if (m_defaultHandler) return m_defaultHandler->FilterDataObject(object, result);
        ClearOut(result);
        return S_FALSE;
    });
}

// IOleWindow and IOleInPlaceSite: handed out only while the default site has
// an in-place site, so every call goes there.

STDMETHODIMP CWebCtrlInterFace::GetWindow(HWND* window) {
    // The control may still hold an in-place pointer after SetDefaultSite(nullptr), as
    // QueryInterface can't take back what it handed out. That is why this method and those below
    // have an answer for a missing in-place site.
    return GuardedComMethod("CWebCtrlInterFace::GetWindow", [&]() -> HRESULT {
        if (m_defaultInPlaceSite) return m_defaultInPlaceSite->GetWindow(window);
        ClearOut(window);
        return E_FAIL;
    });
}

STDMETHODIMP CWebCtrlInterFace::ContextSensitiveHelp(BOOL enterMode) {
    return GuardedComMethod("CWebCtrlInterFace::ContextSensitiveHelp", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->ContextSensitiveHelp(enterMode) : E_NOTIMPL;
    });
}

// S_FALSE refuses activation: without a real in-place site there is no window to activate in.
STDMETHODIMP CWebCtrlInterFace::CanInPlaceActivate() {
    return GuardedComMethod("CWebCtrlInterFace::CanInPlaceActivate", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->CanInPlaceActivate() : S_FALSE;
    });
}

// Activation can't be honoured once the in-place site is gone, so the control gets an error
// instead of believing that it is active.
STDMETHODIMP CWebCtrlInterFace::OnInPlaceActivate() {
    return GuardedComMethod("CWebCtrlInterFace::OnInPlaceActivate", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->OnInPlaceActivate() : E_UNEXPECTED;
    });
}

STDMETHODIMP CWebCtrlInterFace::OnUIActivate() {
    return GuardedComMethod("CWebCtrlInterFace::OnUIActivate", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->OnUIActivate() : E_UNEXPECTED;
    });
}

STDMETHODIMP CWebCtrlInterFace::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                 LPRECT position, LPRECT clip,
                                                 LPOLEINPLACEFRAMEINFO frameInfo) {
    return GuardedComMethod("CWebCtrlInterFace::GetWindowContext", [&]() -> HRESULT {
        if (m_defaultInPlaceSite) {
            return m_defaultInPlaceSite->GetWindowContext(frame, document, position, clip, frameInfo);
        }
        // Only the two interface pointers are cleared, as the caller might release them; the
        // rectangles and frameInfo are left as they came.
        ClearOut(frame);
        ClearOut(document);
        return E_UNEXPECTED;
    });
}

STDMETHODIMP CWebCtrlInterFace::Scroll(SIZE extent) {
    return GuardedComMethod("CWebCtrlInterFace::Scroll", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->Scroll(extent) : E_NOTIMPL;
    });
}

// Unlike activation, deactivation succeeds without an in-place site, so a control that is shutting
// down late isn't stopped by an error.
STDMETHODIMP CWebCtrlInterFace::OnUIDeactivate(BOOL undoable) {
    return GuardedComMethod("CWebCtrlInterFace::OnUIDeactivate", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->OnUIDeactivate(undoable) : S_OK;
    });
}

// Accepted without an in-place site for the same reason as OnUIDeactivate.
STDMETHODIMP CWebCtrlInterFace::OnInPlaceDeactivate() {
    return GuardedComMethod("CWebCtrlInterFace::OnInPlaceDeactivate", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->OnInPlaceDeactivate() : S_OK;
    });
}

// No undo state is kept here, so there is nothing to discard without an in-place site.
STDMETHODIMP CWebCtrlInterFace::DiscardUndoState() {
    return GuardedComMethod("CWebCtrlInterFace::DiscardUndoState", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->DiscardUndoState() : E_NOTIMPL;
    });
}

STDMETHODIMP CWebCtrlInterFace::DeactivateAndUndo() {
    return GuardedComMethod("CWebCtrlInterFace::DeactivateAndUndo", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->DeactivateAndUndo() : E_NOTIMPL;
    });
}

// Without an in-place site a rectangle the control asks for is not applied, and the error tells it
// so.
STDMETHODIMP CWebCtrlInterFace::OnPosRectChange(LPCRECT position) {
    return GuardedComMethod("CWebCtrlInterFace::OnPosRectChange", [&] {
        return m_defaultInPlaceSite ? m_defaultInPlaceSite->OnPosRectChange(position) : E_NOTIMPL;
    });
}
