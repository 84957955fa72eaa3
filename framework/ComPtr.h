#pragma once
// Owning COM interface pointer. It never takes a raw pointer implicitly:
// an API that hands out a pointer may or may not have taken a reference for
// the caller, and the two cases need opposite handling. Say which one:
//   ComPtr<T>::Adopt(p)     takes over the reference p already carries;
//   ComPtr<T>::CopyFrom(p)  takes a reference of its own (AddRef);
//   Put() / PutVoid()       for out parameters, which carry a reference.
// Copying adds a reference, moving hands it over, Reset releases it.

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <type_traits>
#include <utility>

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    ~ComPtr() { Reset(); }

    static ComPtr Adopt(T* p) noexcept {
        ComPtr result;
        result.m_ptr = p;
        return result;
    }
    static ComPtr CopyFrom(T* p) noexcept {
        if (p) p->AddRef();
        return Adopt(p);
    }

    ComPtr(const ComPtr& other) noexcept : m_ptr(other.m_ptr) {
        if (m_ptr) m_ptr->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_ptr(other.Detach()) {}
    // From a pointer to a derived interface (IWebBrowser2 to IDispatch).
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    ComPtr(const ComPtr<U>& other) noexcept : m_ptr(other.Get()) {
        if (m_ptr) m_ptr->AddRef();
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    ComPtr(ComPtr<U>&& other) noexcept : m_ptr(other.Detach()) {}

    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    // Releases the reference held, if any. The member is cleared before the
    // release, so an object that calls back into its holder while it dies
    // finds it empty.
    void Reset() noexcept {
        if (T* p = Detach()) p->Release();
    }
    // Takes over p's reference, releasing the one held before.
    void Attach(T* p) noexcept {
        T* previous = m_ptr;
        m_ptr = p;
        if (previous) previous->Release();
    }
    // Gives up the reference to the caller, who must release it.
    T* Detach() noexcept {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }
    // For APIs that return an interface through an out parameter (with a
    // reference taken for the caller). Releases what was held first.
    T** Put() noexcept {
        Reset();
        return &m_ptr;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Fills a COM method's out parameter with a reference of its own.
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = m_ptr;
        if (m_ptr) m_ptr->AddRef();
        return S_OK;
    }
    // QueryInterface; `out` is emptied on failure.
    template <typename U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        if (!m_ptr) {
            out.Reset();
            return E_POINTER;
        }
        return m_ptr->QueryInterface(__uuidof(U), out.PutVoid());
    }

    void Swap(ComPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.m_ptr == b.m_ptr; }
    friend bool operator!=(const ComPtr& a, const ComPtr& b) noexcept { return a.m_ptr != b.m_ptr; }

private:
    T* m_ptr = nullptr;
};
