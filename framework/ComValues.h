#pragma once
// Owners for the two value types COM calls pass around: BSTR (a counted
// string that may hold embedded nulls) and VARIANT (which may hold a BSTR, an
// interface with its reference, or an array). Each frees what it holds exactly
// once; copies are deep (BSTR) or through VariantCopy (VARIANT), moves hand
// over.

#include <windows.h>
#include <oleauto.h>

class ComBstr {
public:
    ComBstr() noexcept = default;
    // Copies `text` (nullptr gives an empty owner).
    explicit ComBstr(const wchar_t* text);
    // Copies `length` characters, embedded nulls included.
    ComBstr(const wchar_t* text, UINT length);
    ~ComBstr() { Reset(); }
    ComBstr(const ComBstr& other);
    ComBstr(ComBstr&& other) noexcept : m_bstr(other.Detach()) {}
    ComBstr& operator=(const ComBstr& other);
    ComBstr& operator=(ComBstr&& other) noexcept;

    // Takes over a BSTR the caller owns (one a COM call returned).
    static ComBstr Adopt(BSTR bstr) noexcept;

    BSTR Get() const noexcept { return m_bstr; }
    // The stored length, not the distance to the first null.
    UINT Length() const noexcept { return ::SysStringLen(m_bstr); }
    bool IsEmpty() const noexcept { return Length() == 0; }

    void Reset() noexcept;
    // Takes over `bstr`, freeing the string held before.
    void Attach(BSTR bstr) noexcept;
    // Gives up the string to the caller, who must free it.
    BSTR Detach() noexcept;
    // For an out parameter: frees what was held and returns the slot.
    BSTR* Put() noexcept;
    // Fills a COM method's out parameter with a copy: E_POINTER for a null
    // out parameter, E_OUTOFMEMORY when the copy fails.
    HRESULT CopyTo(BSTR* out) const noexcept;

private:
    BSTR m_bstr = nullptr;
};

class ComVariant {
public:
    ComVariant() noexcept { ::VariantInit(&m_value); }
    explicit ComVariant(int value) noexcept;
    explicit ComVariant(bool value) noexcept;
    explicit ComVariant(const wchar_t* text);
    // A narrow string would silently become VT_BOOL.
    ComVariant(const char*) = delete;
    // Holds a reference of its own (AddRef); nullptr gives VT_UNKNOWN/VT_DISPATCH with no object.
    explicit ComVariant(IUnknown* object) noexcept;
    explicit ComVariant(IDispatch* object) noexcept;
    // A deep copy through VariantCopy; VT_EMPTY if it fails.
    explicit ComVariant(const VARIANT& value);
    ~ComVariant() { Reset(); }
    ComVariant(const ComVariant& other) : ComVariant(other.m_value) {}
    ComVariant(ComVariant&& other) noexcept;
    ComVariant& operator=(const ComVariant& other);
    ComVariant& operator=(ComVariant&& other) noexcept;

    const VARIANT& Get() const noexcept { return m_value; }
    // For DISPPARAMS and the like, which take non-const pointers.
    VARIANT* GetAddress() noexcept { return &m_value; }
    VARTYPE Type() const noexcept { return m_value.vt; }

    // Clears to VT_EMPTY, releasing whatever was held.
    void Reset() noexcept;
    // Takes over `value` (which is left VT_EMPTY), clearing what was held.
    void Attach(VARIANT& value) noexcept;
    // Moves the value into `out` (which must hold nothing the caller owns).
    void Detach(VARIANT* out) noexcept;
    // For an out parameter: clears what was held and returns the slot.
    VARIANT* Put() noexcept;
    // Fills a COM method's out parameter with a copy (VariantCopy).
    HRESULT CopyTo(VARIANT* out) const noexcept;

private:
    VARIANT m_value;
};
