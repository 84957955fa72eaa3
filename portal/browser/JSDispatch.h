#pragma once
// A page's `window.external`: three names page script may call, answered by
// the dialog that shows the page (its IJSDispatch part).
//
// The object is reference counted like any COM object: page script may keep
// `window.external` after the dialog is gone, so the dialog never owns it
// alone. The dialog's pointer is cleared (ClearOwner) before the dialog goes;
// from then on every call succeeds and does nothing.

#include <oaidl.h>
#include <windows.h>

#include "framework/CString.h"
#include "framework/ComObject.h"

// The dialog side of `window.external`. Each operation does nothing unless a
// dialog overrides it.
class IJSDispatch {
public:
    // Script: external.DetectInfoURL(text) returns text. Called only for a
    // non-empty argument; what is left in `result` goes back to the page.
    virtual void DetectInfoURL(CString parameter, CString& result) {}
    // Script: external.GetInfoSign(text).
    virtual void GetInfoSign(const CString& parameter) {}
    // Script: external.qiandaoSuccURL().
    virtual void qiandaoSuccURL() {}

protected:
    ~IJSDispatch() = default;
};

class CJSDispatch : public ComObject<IDispatch> {
public:
    enum : DISPID { kDetectInfoUrl = 1000, kGetInfoSign = 1001, kQiandaoSuccUrl = 1002 };

    explicit CJSDispatch(IJSDispatch* owner) : m_owner(owner) {}

    // The owner is going: later calls reach nobody.
    void ClearOwner() { m_owner = nullptr; }
    IJSDispatch* Owner() const { return m_owner; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

private:
    ~CJSDispatch() override = default;
    HRESULT OnInvoke(DISPID id, const DISPPARAMS* params, VARIANT* result);

    IJSDispatch* m_owner;
};
