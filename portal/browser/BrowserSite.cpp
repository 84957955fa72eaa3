/*
 * Answers the control's questions about where it lives, all from one window handle. After
 * ClearWindow that handle is null, and GetWindow and GetWindowContext fail instead of giving out a
 * dead window.
 */
#include "portal/browser/BrowserSite.h"

#include "framework/ComGuard.h"

void* BrowserSite::QueryOtherInterface(REFIID iid) {
    // Site and frame both derive from IOleWindow, so a direct cast would be ambiguous; the site's
    // branch is chosen.
    if (iid == IID_IOleWindow) return static_cast<IOleWindow*>(static_cast<IOleInPlaceSite*>(this));
    if (iid == IID_IOleInPlaceUIWindow) return static_cast<IOleInPlaceUIWindow*>(this);
    return nullptr;
}

STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP BrowserSite::GetContainer(IOleContainer** container) {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_container;
    return m_container ? S_OK : E_FAIL;
}

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
    return GuardedComMethod("BrowserSite::GetWindowContext", [&]() -> HRESULT {
        if (!frame || !document || !position || !clip || !frameInfo) return E_POINTER;
        *frame = nullptr;
        *document = nullptr;
        // Both out pointers are already null here, so a failed call leaves nothing to release.
        if (!m_container) return E_UNEXPECTED;
        *frame = this;
        // The frame pointer handed out carries a reference, which the control releases.
        AddRef();
        ::GetClientRect(m_container, position);
        *clip = *position;
        frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        frameInfo->fMDIApp = FALSE;
        // The null document above tells the control that frame and document window are the same.
        frameInfo->hwndFrame = m_container;
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
        return S_OK;
    });
}
