#pragma once
// The host site: installed as the browser control's client site in place of
// the site the control was made with (the "default site"), which it keeps and
// forwards to. What it decides itself: no context menu ever, no 3-D border
// (and no scroll bars where asked) unless the default site's own handler
// answers, and the page's `window.external` (a CJSDispatch) when it has one.
//
// One object, one reference count, for IOleClientSite and IDocHostUIHandler.
// When the default site is in-place capable the host site also answers
// IOleInPlaceSite, forwarding every call to the default site's: the control
// must get the in-place site from the object that is its client site (handing
// out the default site's own object would give one COM object two
// identities).

#include <mshtmhst.h>
#include <ole2.h>
#include <windows.h>

#include "framework/ComObject.h"
#include "framework/ComPtr.h"
#include "portal/browser/JSDispatch.h"

class CWebCtrlInterFace : public ComObject<IOleClientSite, IDocHostUIHandler, IOleInPlaceSite> {
public:
    // external: the page's `window.external` (one reference taken), or null.
    explicit CWebCtrlInterFace(bool noScrollBars = false, CJSDispatch* external = nullptr);

    // Keeps `site` (one reference) and its IDocHostUIHandler and
    // IOleInPlaceSite, when it offers them; null lets go of all three.
    void SetDefaultSite(IOleClientSite* site);

    // The page's owner is going: `window.external` answers nobody from now on.
    void ClearExternalOwner();

    IOleClientSite* DefaultSite() const { return m_defaultSite.Get(); }
    IDocHostUIHandler* DefaultHostHandler() const { return m_defaultHandler.Get(); }
    CJSDispatch* External() const { return m_external.Get(); }
    // Whether the browser has asked for a context menu (it was refused).
    bool ContextMenuAsked() const { return m_contextMenuAsked; }
    bool NoScrollBars() const { return m_noScrollBars; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override;
    STDMETHODIMP OnShowWindow(BOOL show) override;
    STDMETHODIMP RequestNewObjectLayout() override;

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
    STDMETHODIMP HideUI() override;
    STDMETHODIMP UpdateUI() override;
    STDMETHODIMP EnableModeless(BOOL enable) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* commandGroup, DWORD commandId) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    STDMETHODIMP GetDropTarget(IDropTarget* dropTarget, IDropTarget** result) override;
    STDMETHODIMP GetExternal(IDispatch** dispatch) override;
    STDMETHODIMP TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) override;
    STDMETHODIMP FilterDataObject(IDataObject* object, IDataObject** result) override;

    // IOleWindow and IOleInPlaceSite: only asked for while the default site
    // has an in-place site, and forwarded to it.
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
    STDMETHODIMP CanInPlaceActivate() override;
    STDMETHODIMP OnInPlaceActivate() override;
    STDMETHODIMP OnUIActivate() override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) override;
    STDMETHODIMP Scroll(SIZE extent) override;
    STDMETHODIMP OnUIDeactivate(BOOL undoable) override;
    STDMETHODIMP OnInPlaceDeactivate() override;
    STDMETHODIMP DiscardUndoState() override;
    STDMETHODIMP DeactivateAndUndo() override;
    STDMETHODIMP OnPosRectChange(LPCRECT position) override;

private:
    ~CWebCtrlInterFace() override;

    ComPtr<CJSDispatch> m_external;
    bool m_contextMenuAsked = false;
    ComPtr<IOleClientSite> m_defaultSite;
    ComPtr<IDocHostUIHandler> m_defaultHandler;
    ComPtr<IOleInPlaceSite> m_defaultInPlaceSite;
    bool m_noScrollBars;
};
