/*
 * Lets a test choose the answers beforehand, make its calls, and then read what happened from
 * public fields. FakeDefaultSite fixes at construction which interfaces QueryInterface admits to;
 * its interface methods log their name and, apart from GetDropTarget, return one marker code
 * through Called. RecordingOwner turns each callback into one string in `calls` and keeps frame,
 * slot, flags and status in fields that the next such event overwrites. Neither clears its log, so
 * a test that compares the whole of it clears it before the step it watches.
 */
#pragma once
// What the browser host's objects talk to, made to be watched: a default
// site that records every call and answers with a code of its own, and an
// owner of the script bridge and the browser's events that records what
// reached it. Neither deletes itself, so a test can read them after every
// reference is gone.

#include <mshtmhst.h>
#include <ole2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "portal/browser/BrowserHostEvents.h"

// No standard code means this: a result that only forwarding can produce.
const HRESULT kFakeSiteAnswer = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x0417);

// Each of the three bases brings its own IUnknown part, but the single overrides of AddRef and
// Release serve them all, so `references` is the total over every interface handed out.
class FakeDefaultSite : public IOleClientSite, public IDocHostUIHandler, public IOleInPlaceSite {
public:
    FakeDefaultSite(bool offersHostHandler, bool offersInPlaceSite)
        : m_offersHostHandler(offersHostHandler), m_offersInPlaceSite(offersInPlaceSite) {}

    // Starts at 1 for the test that owns the object. A host site that takes the site and its host
    // handler brings it to 3, and once it lets go the count has to be back at 1.
    ULONG references = 1;
    std::vector<std::string> calls;
    // Settable apart from the marker because the host site treats one answer, S_FALSE, differently
    // from the others.
    HRESULT dropTargetAnswer = kFakeSiteAnswer;
    // Only a value to recognise in GetWindow's result; no window is created for it.
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4242));

    std::string LastCall() const { return calls.empty() ? std::string() : calls.back(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The casts are needed, not decoration: each base lies at its own address in the object,
        // and IUnknown alone would be ambiguous among three. IOleWindow is the base of
        // IOleInPlaceSite, so one pointer answers for both. A refused interface leaves the caller
        // with null and the count unchanged.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *out = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IDocHostUIHandler && m_offersHostHandler) {
            *out = static_cast<IDocHostUIHandler*>(this);
        } else if ((iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) && m_offersInPlaceSite) {
            *out = static_cast<IOleInPlaceSite*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Reaching 0 has no effect beyond the number, as the object lives in the test's own scope.
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    // Methods that go straight to Called leave their out parameters as they were, although the
    // marker is a success code. A test can check the result and the log after a forwarded call,
    // but not an out pointer.
    STDMETHODIMP SaveObject() override { return Called("SaveObject"); }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return Called("GetMoniker"); }
    STDMETHODIMP GetContainer(IOleContainer**) override { return Called("GetContainer"); }
    STDMETHODIMP ShowObject() override { return Called("ShowObject"); }
    STDMETHODIMP OnShowWindow(BOOL) override { return Called("OnShowWindow"); }
    STDMETHODIMP RequestNewObjectLayout() override { return Called("RequestNewObjectLayout"); }

    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        return Called("ShowContextMenu");
    }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO*) override { return Called("GetHostInfo"); }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        return Called("ShowUI");
    }
    STDMETHODIMP HideUI() override { return Called("HideUI"); }
    STDMETHODIMP UpdateUI() override { return Called("UpdateUI"); }
    STDMETHODIMP EnableModeless(BOOL) override { return Called("EnableModeless"); }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return Called("OnDocWindowActivate"); }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return Called("OnFrameWindowActivate"); }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return Called("ResizeBorder"); }
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
        return Called("TranslateAccelerator");
    }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return Called("GetOptionKeyPath"); }
    // Logs by hand instead of through Called, because its answer is the settable one.
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override {
        calls.push_back("GetDropTarget");
        return dropTargetAnswer;
    }
    STDMETHODIMP GetExternal(IDispatch**) override { return Called("GetExternal"); }
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return Called("TranslateUrl"); }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject**) override { return Called("FilterDataObject"); }

    // Writes its out parameter, unlike the other forwarded methods, so a test can see that a
    // result travels back as well. `out` must not be null.
    STDMETHODIMP GetWindow(HWND* out) override {
        *out = window;
        return Called("GetWindow");
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return Called("ContextSensitiveHelp"); }
    STDMETHODIMP CanInPlaceActivate() override { return Called("CanInPlaceActivate"); }
    STDMETHODIMP OnInPlaceActivate() override { return Called("OnInPlaceActivate"); }
    STDMETHODIMP OnUIActivate() override { return Called("OnUIActivate"); }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, LPRECT, LPRECT,
                                  LPOLEINPLACEFRAMEINFO) override {
        return Called("GetWindowContext");
    }
    STDMETHODIMP Scroll(SIZE) override { return Called("Scroll"); }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return Called("OnUIDeactivate"); }
    STDMETHODIMP OnInPlaceDeactivate() override { return Called("OnInPlaceDeactivate"); }
    STDMETHODIMP DiscardUndoState() override { return Called("DiscardUndoState"); }
    STDMETHODIMP DeactivateAndUndo() override { return Called("DeactivateAndUndo"); }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return Called("OnPosRectChange"); }

private:
    HRESULT Called(const char* name) {
        calls.push_back(name);
        return kFakeSiteAnswer;
    }

    bool m_offersHostHandler;
    bool m_offersInPlaceSite;
};

// An owner as a web tab or dialog is one: records what reached it.
class RecordingOwner : public IBrowserHostEvents {
public:
    std::vector<std::wstring> calls;  // "DetectInfoURL(abc)", "BeforeNavigate2(url)", ...
    std::wstring detectAnswer = L"answer";
    bool cancelNavigation = false;
    bool cancelNewWindow = false;
    // Plain pointers with no reference taken: good for comparing with what the test passed in, not
    // for calling through once the event is over.
    IDispatch* lastFrame = nullptr;
    IDispatch** lastNewWindowSlot = nullptr;
    DWORD lastNewWindowFlags = 0;
    long lastStatus = 0;

    void DetectInfoURL(CString parameter, CString& result) override {
        calls.push_back(L"DetectInfoURL(" + parameter.str() + L")");
        result = detectAnswer.c_str();
    }
    void GetInfoSign(const CString& parameter) override {
        calls.push_back(L"GetInfoSign(" + parameter.str() + L")");
    }
    void qiandaoSuccURL() override { calls.push_back(L"qiandaoSuccURL()"); }

    void OnBeforeNavigate2(IDispatch* frame, const CString& url, bool& cancel) override {
        calls.push_back(L"BeforeNavigate2(" + url.str() + L")");
        lastFrame = frame;
        // The flag is only ever raised, not written as false, so with `cancelNavigation` off the
        // value the caller passed in stays visible to the test.
        if (cancelNavigation) cancel = true;
    }
    void OnNavigateComplete2(IDispatch* frame, const CString& url) override {
        calls.push_back(L"NavigateComplete2(" + url.str() + L")");
        lastFrame = frame;
    }
    void OnDocumentComplete(IDispatch* frame, const CString& url) override {
        calls.push_back(L"DocumentComplete(" + url.str() + L")");
        lastFrame = frame;
    }
    void OnNewWindow3(IDispatch** newWindow, bool& cancel, DWORD flags, const CString& contextUrl,
                      const CString& url) override {
        // Logs the context URL first and the target second, the order of the parameters. The slot
        // itself is not written, so the caller's browser pointer keeps its value.
        calls.push_back(L"NewWindow3(" + contextUrl.str() + L"," + url.str() + L")");
        lastNewWindowSlot = newWindow;
        lastNewWindowFlags = flags;
        if (cancelNewWindow) cancel = true;
    }
    void OnTitleChange(const CString& title) override {
        calls.push_back(L"TitleChange(" + title.str() + L")");
    }
    void OnProgressChange(long progress, long maximum) override {
        calls.push_back(L"ProgressChange(" + std::to_wstring(progress) + L"," + std::to_wstring(maximum) +
                        L")");
    }
    void OnNavigateError(IDispatch* frame, const CString& url, long statusCode, bool& cancel) override {
        calls.push_back(L"NavigateError(" + url.str() + L")");
        lastFrame = frame;
        lastStatus = statusCode;
    }
};
