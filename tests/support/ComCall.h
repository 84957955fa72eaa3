#pragma once
// Calling COM objects the way their callers do, for tests that drive a
// browser host's objects directly: arguments built in call order and stored
// in reverse (DISPPARAMS wants the last argument first), the BSTRs they hold
// freed with them, and Invoke by DISPID or by name.

#include <windows.h>
// After windows.h, which they need.
#include <oaidl.h>
#include <oleauto.h>

#include <vector>

// A VARIANT that clears itself.
class OwnedVariant {
public:
    OwnedVariant() { ::VariantInit(&m_value); }
    ~OwnedVariant() { ::VariantClear(&m_value); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;

    VARIANT* Out() {
        ::VariantClear(&m_value);
        return &m_value;
    }
    const VARIANT& Get() const { return m_value; }
    VARTYPE Type() const { return m_value.vt; }

private:
    VARIANT m_value;
};

// The arguments of one call, given in the order the method declares them.
class ComArgs {
public:
    ComArgs() = default;
    ~ComArgs() {
        for (VARIANT& arg : m_reversed) ::VariantClear(&arg);  // by-reference ones own nothing
    }
    ComArgs(const ComArgs&) = delete;
    ComArgs& operator=(const ComArgs&) = delete;

    ComArgs& Text(const wchar_t* text) {
        Add(VT_BSTR).bstrVal = ::SysAllocString(text ? text : L"");
        return *this;
    }
    ComArgs& Bool(bool value) {
        Add(VT_BOOL).boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return *this;
    }
    ComArgs& Int(LONG value) {
        Add(VT_I4).lVal = value;
        return *this;
    }
    // The callee reads and writes the caller's VARIANT (an event's URL, headers...).
    ComArgs& VariantRef(VARIANT* target) {
        Add(VT_BYREF | VT_VARIANT).pvarVal = target;
        return *this;
    }
    // The callee writes the caller's flag (an event's Cancel).
    ComArgs& BoolRef(VARIANT_BOOL* target) {
        Add(VT_BYREF | VT_BOOL).pboolVal = target;
        return *this;
    }

    // An object argument (a frame, a window): the VARIANT holds a reference of its own.
    ComArgs& Dispatch(IDispatch* object) {
        if (object) object->AddRef();
        Add(VT_DISPATCH).pdispVal = object;
        return *this;
    }
    // The callee may store an object in the caller's slot (NewWindow3's new window).
    ComArgs& DispatchRef(IDispatch** target) {
        Add(VT_BYREF | VT_DISPATCH).ppdispVal = target;
        return *this;
    }

    size_t Count() const { return m_reversed.size(); }
    // The argument at its place in the call (0 = first declared).
    const VARIANT& InCallOrder(size_t index) const { return m_reversed[m_reversed.size() - 1 - index]; }

    // Valid while this object lives and gets no more arguments.
    DISPPARAMS* Params() {
        m_params.rgvarg = m_reversed.empty() ? nullptr : m_reversed.data();
        m_params.cArgs = static_cast<UINT>(m_reversed.size());
        m_params.rgdispidNamedArgs = nullptr;
        m_params.cNamedArgs = 0;
        return &m_params;
    }

private:
    // A new first element: the argument given last stands first.
    VARIANT& Add(VARTYPE type) {
        VARIANT arg;
        ::VariantInit(&arg);
        arg.vt = type;
        return *m_reversed.insert(m_reversed.begin(), arg);
    }

    std::vector<VARIANT> m_reversed;
    DISPPARAMS m_params = {};
};

struct ComCallResult {
    HRESULT hr = E_FAIL;
    UINT argError = 0;  // the argument Invoke complained about, as DISPPARAMS counts
};

// Invokes dispid with the arguments (DISPATCH_METHOD unless told otherwise).
inline ComCallResult InvokeDispId(IDispatch* target, DISPID dispid, ComArgs& args, VARIANT* result = nullptr,
                                  WORD flags = DISPATCH_METHOD) {
    ComCallResult call;
    if (!target) return call;
    EXCEPINFO exception = {};
    call.hr = target->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, args.Params(), result, &exception,
                             &call.argError);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return call;
}

// The DISPID of a name, or DISPID_UNKNOWN.
inline DISPID DispIdOf(IDispatch* target, const wchar_t* name) {
    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!target || FAILED(target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid))) {
        return DISPID_UNKNOWN;
    }
    return dispid;
}

// Invokes a method by name, as script does.
inline ComCallResult InvokeByName(IDispatch* target, const wchar_t* name, ComArgs& args,
                                  VARIANT* result = nullptr) {
    DISPID dispid = DispIdOf(target, name);
    if (dispid == DISPID_UNKNOWN) return ComCallResult{DISP_E_UNKNOWNNAME, 0};
    return InvokeDispId(target, dispid, args, result);
}
