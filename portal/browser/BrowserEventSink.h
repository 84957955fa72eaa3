#pragma once
// Receives the browser control's DWebBrowserEvents2 and hands the ones a host
// acts on to its IBrowserHostEvents. The control calls Invoke with the
// arguments in DISPPARAMS (last first); a call whose arguments are not what
// the event declares (too few or too many, a wrong type, a null reference or
// no DISPPARAMS at all) is refused with an error and reaches nobody.

#include <exdisp.h>
#include <windows.h>

#include "framework/ComObject.h"
#include "portal/browser/BrowserHostEvents.h"

class BrowserEventSink : public ComObject<DWebBrowserEvents2> {
public:
    explicit BrowserEventSink(IBrowserHostEvents* owner) : m_owner(owner) {}

    // The owner is going: later events reach nobody.
    void ClearOwner() { m_owner = nullptr; }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) override;

protected:
    void* QueryOtherInterface(REFIID iid) override;

private:
    ~BrowserEventSink() override = default;
    HRESULT OnEvent(DISPID id, const DISPPARAMS& params, UINT* argError);

    IBrowserHostEvents* m_owner;
};
