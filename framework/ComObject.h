#pragma once
// Reference counting and QueryInterface for the COM objects we implement
// ourselves (event sinks, site objects, script bridges):
//
//   class EventSink : public ComObject<DWebBrowserEvents2> { ... Invoke ... };
//   ComPtr<EventSink> sink = MakeComObject<EventSink>(owner);
//
// The object is born with one reference, which MakeComObject adopts, and
// deletes itself when the last one goes. QueryInterface answers IUnknown
// (always the same pointer, as COM's identity rule requires) and each listed
// interface; a base of a listed interface (IDispatch under a dispinterface,
// IOleWindow under IOleInPlaceSite) is answered by QueryOtherInterface.
// Every method the derived class implements still runs through the COM
// method guard (ComGuard.h).

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <tuple>
#include <utility>

#include "framework/ComPtr.h"

template <typename... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0, "a COM object implements at least one interface");

public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        void* found = nullptr;
        if (iid == IID_IUnknown) {
            found = Identity();
        } else if (!((iid == __uuidof(Interfaces) ? (found = static_cast<Interfaces*>(this), true) : false) ||
                     ...)) {
            found = QueryOtherInterface(iid);
        }
        if (!found) return E_NOINTERFACE;
        AddRef();
        *out = found;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

    // An interface the list does not name, as a pointer of that interface
    // type (static_cast<IDispatch*>(static_cast<DWebBrowserEvents2*>(this)))
    // without a reference taken (QueryInterface takes it); nullptr when not
    // supported.
    virtual void* QueryOtherInterface(REFIID) { return nullptr; }

    // The IUnknown that identifies this object: the first listed interface's.
    IUnknown* Identity() { return static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this); }

private:
    std::atomic<ULONG> m_references{1};
};

// Makes a COM object and adopts the reference it is born with.
template <typename T, typename... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}
