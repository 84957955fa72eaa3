#pragma once
// The exception guard for the methods of the COM objects we implement: an
// exception must not reach the caller (the browser, OLE), which knows only
// HRESULTs. The body returns its HRESULT; an exception becomes E_UNEXPECTED
// and goes to the guard's reporter with the method's label:
//
//   STDMETHODIMP Sink::Invoke(...) {
//       return GuardedComMethod("EventSink::Invoke", [&] { return OnEvent(id, params); });
//   }

#include <windows.h>

#include <utility>

#include "framework/Guard.h"

template <typename Body>
HRESULT GuardedComMethod(const char* where, Body&& body) noexcept {
    return GuardedCall<HRESULT>(where, E_UNEXPECTED, std::forward<Body>(body));
}

