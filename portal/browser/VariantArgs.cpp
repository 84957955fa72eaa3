/*
 * Turns the VARIANTs of a dispatch call into plain values. The text, integer and object readers
 * first follow one level of VARIANT reference, then check the type tag and copy the value out; no
 * type is coerced into another, and a false return leaves the output argument untouched. The two
 * reference getters at the end skip the first step and return the caller's own slot, so that a
 * handler can write its answer there.
 */
#include "portal/browser/VariantArgs.h"

namespace browser_args {

const VARIANT* InCallOrder(const DISPPARAMS& params, UINT index) {
    if (!params.rgvarg || index >= params.cArgs) return nullptr;
    // With cArgs = 3, index 0 gives rgvarg[2] and index 2 gives rgvarg[0]. The range check above
    // keeps this unsigned subtraction from wrapping.
    return &params.rgvarg[params.cArgs - 1 - index];
}

namespace {

// A VARIANT by reference stands for the VARIANT it points at (one level:
// a reference to a reference is not something a caller passes).
const VARIANT* Dereferenced(const VARIANT& arg) {
    if (arg.vt != (VT_BYREF | VT_VARIANT)) return &arg;
    if (!arg.pvarVal || arg.pvarVal->vt == (VT_BYREF | VT_VARIANT)) return nullptr;
    return arg.pvarVal;
}

}  // namespace

bool ReadText(const VARIANT& arg, CString& text) {
    const VARIANT* value = Dereferenced(arg);
    if (!value) return false;
    if (value->vt == VT_BSTR) {
        // The length is the one the BSTR carries, not a search for a terminator; SysStringLen
        // gives 0 for a null BSTR.
        text =
            CString(value->bstrVal ? value->bstrVal : L"", static_cast<int>(::SysStringLen(value->bstrVal)));
        return true;
    }
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal) {
        BSTR bstr = *value->pbstrVal;
        text = CString(bstr ? bstr : L"", static_cast<int>(::SysStringLen(bstr)));
        return true;
    }
    return false;
}

bool ReadLong(const VARIANT& arg, long& result) {
    const VARIANT* value = Dereferenced(arg);
    if (!value) return false;
    const bool byReference = (value->vt & VT_BYREF) != 0;
    // One check serves all the typed pointers read below, since they share storage with byref in
    // the VARIANT union.
    if (byReference && !value->byref) return false;
    switch (value->vt & ~VT_BYREF) {
        case VT_I4:
            result = byReference ? *value->plVal : value->lVal;
            return true;
        case VT_UI4:
            // Same 32 bits, read as signed: 0xFFFFFFFF comes out as -1.
            result = static_cast<long>(byReference ? *value->pulVal : value->ulVal);
            return true;
        case VT_INT:
            result = byReference ? *value->pintVal : value->intVal;
            return true;
        case VT_UINT:
            result = static_cast<long>(byReference ? *value->puintVal : value->uintVal);
            return true;
        case VT_I2:
            result = byReference ? *value->piVal : value->iVal;
            return true;
        default:
            return false;
    }
}

bool ReadDispatch(const VARIANT& arg, IDispatch*& object) {
    const VARIANT* value = Dereferenced(arg);
    if (!value || value->vt != VT_DISPATCH) return false;
    // The pointer is borrowed: no reference is added, so a caller that keeps it beyond the
    // VARIANT's life must AddRef it.
    object = value->pdispVal;
    return true;
}

VARIANT_BOOL* BoolReference(const VARIANT& arg) {
    return arg.vt == (VT_BYREF | VT_BOOL) ? arg.pboolVal : nullptr;
}

IDispatch** DispatchReference(const VARIANT& arg) {
    return arg.vt == (VT_BYREF | VT_DISPATCH) ? arg.ppdispVal : nullptr;
}

}  // namespace browser_args
