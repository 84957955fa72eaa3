/*
 * Owns a BSTR (ComBstr) or a VARIANT (ComVariant), copying deeply or with a reference of its own,
 * and moving by handing the content over. Attach and Detach pass ownership in and out, and the
 * assignments are built on them. Put empties the holder first, because the callee overwrites the
 * slot without freeing it.
 */
#include "framework/ComValues.h"

#include <utility>

ComBstr::ComBstr(const wchar_t* text) : m_bstr(text ? ::SysAllocString(text) : nullptr) {}

ComBstr::ComBstr(const wchar_t* text, UINT length) : m_bstr(::SysAllocStringLen(text, length)) {}

// Copies by stored length, so embedded NULs survive; null stays null.
ComBstr::ComBstr(const ComBstr& other)
    : m_bstr(other.m_bstr ? ::SysAllocStringLen(other.m_bstr, other.Length()) : nullptr) {}

ComBstr& ComBstr::operator=(const ComBstr& other) {
    if (this != &other) Attach(ComBstr(other).Detach());
    return *this;
}

ComBstr& ComBstr::operator=(ComBstr&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
}

ComBstr ComBstr::Adopt(BSTR bstr) noexcept {
    ComBstr result;
    result.m_bstr = bstr;
    return result;
}

void ComBstr::Reset() noexcept { Attach(nullptr); }

// Takes ownership of `bstr`. Attaching the string already held must not free it.
void ComBstr::Attach(BSTR bstr) noexcept {
    BSTR previous = m_bstr;
    m_bstr = bstr;
    if (previous && previous != bstr) ::SysFreeString(previous);
}

BSTR ComBstr::Detach() noexcept { return std::exchange(m_bstr, nullptr); }

BSTR* ComBstr::Put() noexcept {
    Reset();
    return &m_bstr;
}

// The caller owns the copy. A null string counts as success, so a null result means failure only
// together with E_OUTOFMEMORY.
HRESULT ComBstr::CopyTo(BSTR* out) const noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_bstr) return S_OK;
    *out = ::SysAllocStringLen(m_bstr, Length());
    return *out ? S_OK : E_OUTOFMEMORY;
}

ComVariant::ComVariant(int value) noexcept : ComVariant() {
    m_value.vt = VT_I4;
    m_value.lVal = value;
}

ComVariant::ComVariant(bool value) noexcept : ComVariant() {
    m_value.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool cannot be stored as it is.
    m_value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Null becomes an empty string here, whereas ComBstr keeps it null.
ComVariant::ComVariant(const wchar_t* text) : ComVariant() {
    m_value.vt = VT_BSTR;
    m_value.bstrVal = ::SysAllocString(text ? text : L"");
    // A failed allocation leaves an empty variant, as a null VT_BSTR would read as an empty
    // string.
    if (!m_value.bstrVal) m_value.vt = VT_EMPTY;
}

ComVariant::ComVariant(IUnknown* object) noexcept : ComVariant() {
    m_value.vt = VT_UNKNOWN;
    m_value.punkVal = object;
    // Balances the Release that VariantClear makes in Reset.
    if (object) object->AddRef();
}

ComVariant::ComVariant(IDispatch* object) noexcept : ComVariant() {
    m_value.vt = VT_DISPATCH;
    m_value.pdispVal = object;
    if (object) object->AddRef();
}

ComVariant::ComVariant(const VARIANT& value) : ComVariant() {
    // The source is only read; the cast is there because some headers declare it non-const.
    if (FAILED(::VariantCopy(&m_value, const_cast<VARIANT*>(&value)))) ::VariantInit(&m_value);
}

// Takes the bits without AddRef, then empties the source so that only one of the two releases the
// content.
ComVariant::ComVariant(ComVariant&& other) noexcept : m_value(other.m_value) {
    ::VariantInit(&other.m_value);
}

ComVariant& ComVariant::operator=(const ComVariant& other) {
    if (this != &other) {
        ComVariant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ComVariant& ComVariant::operator=(ComVariant&& other) noexcept {
    if (this != &other) Attach(other.m_value);
    return *this;
}

void ComVariant::Reset() noexcept {
    ::VariantClear(&m_value);
    ::VariantInit(&m_value);
}

void ComVariant::Attach(VARIANT& value) noexcept {
    // Taken before the clear: `value` may be owned by something the old
    // value keeps alive.
    VARIANT taken = value;
    ::VariantInit(&value);
    Reset();
    m_value = taken;
}

// Overwrites `out` without clearing it, so it must not own anything. With a null `out` the value
// stays here.
void ComVariant::Detach(VARIANT* out) noexcept {
    if (!out) return;
    *out = m_value;
    ::VariantInit(&m_value);
}

VARIANT* ComVariant::Put() noexcept {
    Reset();
    return &m_value;
}

// VariantCopy clears its destination first, so `out`, which may be uninitialized, is made a valid
// empty variant beforehand.
HRESULT ComVariant::CopyTo(VARIANT* out) const noexcept {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    return ::VariantCopy(out, const_cast<VARIANT*>(&m_value));
}
