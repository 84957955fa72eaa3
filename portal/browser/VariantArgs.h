#pragma once
// Reading the arguments a dispatch call carries. DISPPARAMS holds them last
// first; these helpers take the index in call order (0 = first declared) and
// read a value given directly or through a reference, the way callers pass
// them (script by value, the browser's events mostly by reference).

#include <oaidl.h>
#include <windows.h>

#include "framework/CString.h"

namespace browser_args {

// The argument at its place in the call, or null when there are fewer.
const VARIANT* InCallOrder(const DISPPARAMS& params, UINT index);

// Text: VT_BSTR (a null BSTR is empty text), a BSTR by reference, or a
// VARIANT by reference that holds one of those. False for anything else and
// for a null reference.
bool ReadText(const VARIANT& arg, CString& text);
// A 32-bit integer: VT_I4/VT_UI4/VT_INT/VT_UINT/VT_I2, directly or by reference.
bool ReadLong(const VARIANT& arg, long& value);
// An object: VT_DISPATCH (its pointer may be null), directly or through a VARIANT by reference.
bool ReadDispatch(const VARIANT& arg, IDispatch*& object);
// The caller's flag: VT_BOOL by reference, the reference not null.
VARIANT_BOOL* BoolReference(const VARIANT& arg);
// The caller's object slot: VT_DISPATCH by reference, the reference not null.
IDispatch** DispatchReference(const VARIANT& arg);

}  // namespace browser_args
