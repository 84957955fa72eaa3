#include "portal/browser/JSDispatch.h"

#include "framework/ComGuard.h"
#include "portal/browser/VariantArgs.h"

namespace {

struct ScriptName {
    const wchar_t* name;
    DISPID id;
};

// Page script spells the names in any case.
const ScriptName kScriptNames[] = {
    {L"DetectInfoURL", CJSDispatch::kDetectInfoUrl},
    {L"GetInfoSign", CJSDispatch::kGetInfoSign},
    {L"qiandaoSuccURL", CJSDispatch::kQiandaoSuccUrl},
};

// The script's last argument (the first of DISPPARAMS) as text. No argument,
// or one that is not text, reads as empty text.
CString LastArgumentText(const DISPPARAMS* params) {
    CString text;
    if (params && params->cArgs > 0 && params->rgvarg && browser_args::ReadText(params->rgvarg[0], text)) {
        return text;
    }
    return CString();
}

}  // namespace

STDMETHODIMP CJSDispatch::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    return ComObject<IDispatch>::QueryInterface(iid, out);
}

STDMETHODIMP CJSDispatch::GetTypeInfoCount(UINT*) {
    return E_NOTIMPL;
}

STDMETHODIMP CJSDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

STDMETHODIMP CJSDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return GuardedComMethod("CJSDispatch::GetIDsOfNames", [&]() -> HRESULT {
        // Only the method's name is looked at; arguments are not named.
        if (!names || count == 0 || !names[0] || !ids) return E_NOTIMPL;
        for (const ScriptName& entry : kScriptNames) {
            if (::lstrcmpiW(names[0], entry.name) == 0) {
                ids[0] = entry.id;
                return S_OK;
            }
        }
        return E_NOTIMPL;
    });
}

STDMETHODIMP CJSDispatch::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO*, UINT*) {
    return GuardedComMethod("CJSDispatch::Invoke", [&] { return OnInvoke(id, params, result); });
}

HRESULT CJSDispatch::OnInvoke(DISPID id, const DISPPARAMS* params, VARIANT* result) {
    switch (id) {
        case kDetectInfoUrl: {
            if (!result) return S_OK;
            CString parameter = LastArgumentText(params);
            // An empty question gets no answer at all, not an empty one.
            if (parameter.IsEmpty()) return S_OK;
            CString answer;
            if (m_owner) m_owner->DetectInfoURL(parameter, answer);
            BSTR copy = ::SysAllocStringLen(answer.GetString(), static_cast<UINT>(answer.GetLength()));
            if (!copy) return E_OUTOFMEMORY;
            ::VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = copy;
            return S_OK;
        }
        case kGetInfoSign:
            if (m_owner) m_owner->GetInfoSign(LastArgumentText(params));
            return S_OK;
        case kQiandaoSuccUrl:
            if (m_owner) m_owner->qiandaoSuccURL();
            return S_OK;
        default:
            return E_NOTIMPL;
    }
}
