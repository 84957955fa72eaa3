// The COM pieces by direct calls: who takes a reference and who gives it
// back, counted on fake objects.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <type_traits>

#include "framework/ComGuard.h"
#include "framework/ComObject.h"
#include "framework/ComPtr.h"
#include "framework/ComValues.h"

// Drives the smart pointer, the object base, the method guard and the string and variant holders
// with small probe interfaces, and compares exact counts after each step. Wrappers that hold
// references are tried on a stack object with a public counter; the object base is tried on heap
// objects from MakeComObject, whose count CountOf reads. Each expected number builds on the steps
// before it, so a line added in the middle that takes or drops a reference shifts the later
// numbers of that test. Inner blocks end the owners' lives, so that what is left over can be read
// after them.
MIDL_INTERFACE("6f1c2a10-3b4d-4e5f-8a9b-0c1d2e3f4a01")
IProbeA : public IUnknown {
    virtual int STDMETHODCALLTYPE Which() = 0;
};
// The id stands twice, as the string above and in parts here. MinGW's headers take __uuidof from
// these parts, so both spellings must stay equal. The three probe ids differ only in their last
// byte.
__CRT_UUID_DECL(IProbeA, 0x6f1c2a10, 0x3b4d, 0x4e5f, 0x8a, 0x9b, 0x0c, 0x1d, 0x2e, 0x3f, 0x4a, 0x01)

MIDL_INTERFACE("6f1c2a10-3b4d-4e5f-8a9b-0c1d2e3f4a02")
IProbeB : public IUnknown {
    virtual int STDMETHODCALLTYPE Other() = 0;
};
__CRT_UUID_DECL(IProbeB, 0x6f1c2a10, 0x3b4d, 0x4e5f, 0x8a, 0x9b, 0x0c, 0x1d, 0x2e, 0x3f, 0x4a, 0x02)

// Derives from IProbeA the way a dispinterface derives from IDispatch.
MIDL_INTERFACE("6f1c2a10-3b4d-4e5f-8a9b-0c1d2e3f4a03")
IProbeChild : public IProbeA {
    virtual int STDMETHODCALLTYPE Child() = 0;
};
__CRT_UUID_DECL(IProbeChild, 0x6f1c2a10, 0x3b4d, 0x4e5f, 0x8a, 0x9b, 0x0c, 0x1d, 0x2e, 0x3f, 0x4a, 0x03)

namespace {

// An object on the stack that only counts: it starts with the one reference
// its maker holds and is never deleted, so a test can read the count after
// every owner is gone.
class CountedObject : public IProbeA {
public:
    // A plain counter, not an atomic one: objects of this class are used from one thread only. The
    // thread test uses a ComObject instead.
    ULONG references = 1;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // The null check comes before the slot is cleared, and the slot is cleared before the id
        // is looked at, so a refused caller finds null and not a stale pointer.
        if (!out) return E_POINTER;
        *out = nullptr;
        // IProbeB is refused here, which the As test needs for its E_NOINTERFACE case.
        if (iid != IID_IUnknown && iid != __uuidof(IProbeA)) return E_NOINTERFACE;
        *out = static_cast<IProbeA*>(this);
        // The reference belongs to the caller who receives the pointer; without it the caller's
        // Release would take the maker's.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    int STDMETHODCALLTYPE Which() override { return 1; }
};

}  // namespace

// A raw pointer may carry a reference or not; ComPtr must be told which.
static_assert(!std::is_convertible<IProbeA*, ComPtr<IProbeA>>::value, "no implicit adoption");
// is_convertible sees only implicit conversions; an explicit constructor would pass the check
// above, so it is ruled out separately.
static_assert(!std::is_constructible<ComPtr<IProbeA>, IProbeA*>::value, "no constructor from a raw pointer");
// Only a typed raw pointer is refused: assigning nullptr stays possible and empties the pointer,
// as a later test does.
static_assert(!std::is_assignable<ComPtr<IProbeA>&, IProbeA*>::value, "no assignment from a raw pointer");

TEST(ComPtr, AdoptTakesOverTheReferenceAndCopyFromAddsOne) {
    CountedObject object;
    {
        object.AddRef();  // what an API does before it hands the pointer out
        auto adopted = ComPtr<IProbeA>::Adopt(&object);
        // The count goes from 1 to 2 by the AddRef above and stays there: Adopt adds nothing.
        // CopyFrom then makes it 3, and the end of the block drops both.
        EXPECT_EQ(object.references, 2u);
        auto copied = ComPtr<IProbeA>::CopyFrom(&object);
        EXPECT_EQ(object.references, 3u);
        EXPECT_EQ(adopted.Get(), &object);
        EXPECT_EQ(copied->Which(), 1);
    }
    EXPECT_EQ(object.references, 1u);
    // Copying from null gives an empty pointer, with no AddRef tried on it.
    EXPECT_FALSE(ComPtr<IProbeA>::CopyFrom(nullptr));
}

TEST(ComPtr, CopyAddsMoveTransfersAssignmentReleasesTheOld) {
    CountedObject first;
    CountedObject second;
    {
        auto a = ComPtr<IProbeA>::CopyFrom(&first);
        ComPtr<IProbeA> b = a;
        // One for the maker, one each for a and b.
        EXPECT_EQ(first.references, 3u);
        ComPtr<IProbeA> c = std::move(b);
        EXPECT_EQ(first.references, 3u);
        // The move must leave b empty; if it still held the address, its destructor would release
        // a reference that c now owns.
        EXPECT_FALSE(b);
        ComPtr<IUnknown> base = c;  // to a base interface: a copy like any other
        EXPECT_EQ(first.references, 4u);

        auto d = ComPtr<IProbeA>::CopyFrom(&second);
        d = a;
        // Back to the maker's reference alone: the assignment released what d held, while the
        // first object gained one.
        EXPECT_EQ(second.references, 1u);
        EXPECT_EQ(first.references, 5u);
        d = d;  // self-assignment keeps the reference
        EXPECT_EQ(first.references, 5u);
        d = std::move(c);
        // d gives up the reference it copied from a and takes over the one of c, so 5 becomes 4.
        // The owners left are the maker, a, base and d.
        EXPECT_EQ(first.references, 4u);
        d = nullptr;
        EXPECT_EQ(first.references, 3u);
    }
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 1u);
}

TEST(ComPtr, AttachDetachPutAndReset) {
    CountedObject first;
    CountedObject second;
    ComPtr<IProbeA> pointer;
    first.AddRef();
    pointer.Attach(&first);
    // Attach adds nothing: the 2 are the maker's reference and the one taken just before.
    EXPECT_EQ(first.references, 2u);
    second.AddRef();
    pointer.Attach(&second);  // the reference to the first goes
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 2u);

    // Detach empties the pointer without releasing, so the count stays at 2 until the explicit
    // Release below.
    IProbeA* detached = pointer.Detach();
    EXPECT_EQ(detached, &second);
    EXPECT_FALSE(pointer);
    EXPECT_EQ(second.references, 2u);  // now the caller's to release
    detached->Release();

    // An out parameter: what was held goes, the filled slot is adopted.
    pointer = ComPtr<IProbeA>::CopyFrom(&first);
    // PutVoid runs while the arguments are prepared, so the held reference goes first (2 to 1) and
    // the query then adds its own (1 to 2). Without that release the count would end at 3.
    EXPECT_EQ(first.QueryInterface(__uuidof(IProbeA), pointer.PutVoid()), S_OK);
    EXPECT_EQ(first.references, 2u);
    pointer.Reset();
    pointer.Reset();
    // The second Reset finds the pointer empty and does nothing; a second release would show as 0.
    EXPECT_EQ(first.references, 1u);
}

TEST(ComPtr, AsQueriesAndCopyToFillsAnOutParameter) {
    CountedObject object;
    auto unknown = ComPtr<IUnknown>::CopyFrom(&object);
    ComPtr<IProbeA> probe;
    EXPECT_EQ(unknown.As(probe), S_OK);
    EXPECT_EQ(probe.Get(), &object);
    // The maker, unknown and probe hold one each.
    EXPECT_EQ(object.references, 3u);

    auto unsupported = ComPtr<IProbeB>::CopyFrom(nullptr);
    EXPECT_EQ(unknown.As(unsupported), E_NOINTERFACE);
    EXPECT_FALSE(unsupported);
    ComPtr<IUnknown> empty;
    // Asking through an empty pointer fails, but still clears the target: probe loses the
    // reference it had, and 3 becomes 2.
    EXPECT_EQ(empty.As(probe), E_POINTER);
    EXPECT_FALSE(probe);
    EXPECT_EQ(object.references, 2u);

    IUnknown* out = nullptr;
    // CopyTo takes a reference for the receiver, and unknown keeps its own; hence the Release by
    // hand below.
    EXPECT_EQ(unknown.CopyTo(&out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&object));
    EXPECT_EQ(object.references, 3u);
    out->Release();
    EXPECT_EQ(unknown.CopyTo(nullptr), E_POINTER);
    EXPECT_EQ(object.references, 2u);
}

namespace {

// Both bases derive from IUnknown, so an object of this class has two IUnknown parts and a direct
// conversion to IUnknown* is ambiguous. The tests go through IProbeA first.
class TwoFaced : public ComObject<IProbeA, IProbeB> {
public:
    explicit TwoFaced(bool* deleted) : m_deleted(deleted) {}
    // The flag lives outside the object, because nothing inside can be read after deletion. It
    // must outlive the object, so the tests declare it before the ComPtr.
    ~TwoFaced() override { *m_deleted = true; }
    int STDMETHODCALLTYPE Which() override { return 1; }
    int STDMETHODCALLTYPE Other() override { return 2; }

private:
    bool* m_deleted;
};

class ChildOnly : public ComObject<IProbeChild> {
public:
    int STDMETHODCALLTYPE Which() override { return 1; }
    int STDMETHODCALLTYPE Child() override { return 3; }

protected:
    // Asked for ids outside the template's list. It returns the bare pointer without AddRef; the
    // count of 4 in the hook's test shows that the caller of the hook adds the reference.
    void* QueryOtherInterface(REFIID iid) override {
        // The result travels as void*, after which no cast can adjust it, so it must already point
        // to the IProbeA part.
        if (iid == __uuidof(IProbeA)) return static_cast<IProbeA*>(static_cast<IProbeChild*>(this));
        return nullptr;
    }
};

// Release returns what is left after the pair, which is the count before the call. The caller must
// hold a reference, otherwise the pair itself would reach zero and delete the object. The number
// is exact only while no other thread touches the count.
ULONG CountOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace

TEST(ComObject, BornWithTheMakersReferenceAndDeletedAtZero) {
    bool deleted = false;
    {
        ComPtr<TwoFaced> object = MakeComObject<TwoFaced>(&deleted);
        EXPECT_EQ(CountOf(static_cast<IProbeA*>(object.Get())), 1u);
        ComPtr<TwoFaced> second = object;
        EXPECT_EQ(CountOf(static_cast<IProbeA*>(object.Get())), 2u);
        second.Reset();
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(ComObject, QueryInterfaceAnswersTheListAndIUnknownWithOneIdentity) {
    bool deleted = false;
    ComPtr<TwoFaced> object = MakeComObject<TwoFaced>(&deleted);
    IProbeA* asA = object.Get();
    IProbeB* asB = object.Get();

    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(asB->QueryInterface(__uuidof(IProbeA), &a), S_OK);
    ASSERT_EQ(asA->QueryInterface(__uuidof(IProbeB), &b), S_OK);
    // Compared as void*, so the query must have handed out the adjusted address of that very
    // interface and not just the start of the object.
    EXPECT_EQ(a, static_cast<void*>(asA));
    EXPECT_EQ(b, static_cast<void*>(asB));
    EXPECT_EQ(static_cast<IProbeB*>(b)->Other(), 2);
    // The owner's reference and one for each of the two successful queries; the two IUnknown
    // queries below bring it to 5.
    EXPECT_EQ(CountOf(asA), 3u);

    // Identity: IUnknown is the same pointer whichever interface is asked.
    void* identityFromA = nullptr;
    void* identityFromB = nullptr;
    ASSERT_EQ(asA->QueryInterface(IID_IUnknown, &identityFromA), S_OK);
    ASSERT_EQ(asB->QueryInterface(IID_IUnknown, &identityFromB), S_OK);
    EXPECT_EQ(identityFromA, identityFromB);
    EXPECT_EQ(CountOf(asA), 5u);
    // The cast from void* to IUnknown* works for all four, since each address is that of an
    // interface whose single base is IUnknown. Four releases take 5 back to 1.
    for (void* taken : {a, b, identityFromA, identityFromB}) static_cast<IUnknown*>(taken)->Release();
    EXPECT_EQ(CountOf(asA), 1u);
}

TEST(ComObject, QueryInterfaceRefusesUnlistedInterfacesAndNullOut) {
    bool deleted = false;
    ComPtr<TwoFaced> object = MakeComObject<TwoFaced>(&deleted);
    IUnknown* unknown = static_cast<IProbeA*>(object.Get());
    void* out = &deleted;  // a stale value the call must clear
    // Listing IProbeA does not make the object answer for an interface derived from it.
    EXPECT_EQ(unknown->QueryInterface(__uuidof(IProbeChild), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(unknown->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(unknown->QueryInterface(__uuidof(IProbeA), nullptr), E_POINTER);
    // None of the three refusals may leave a reference behind.
    EXPECT_EQ(CountOf(unknown), 1u);
}

TEST(ComObject, BaseOfAListedInterfaceIsAnsweredThroughTheHook) {
    ComPtr<ChildOnly> object = MakeComObject<ChildOnly>();
    ComPtr<IUnknown> unknown = object;
    ComPtr<IProbeA> base;
    // IProbeA is not in the list of ChildOnly, so this answer comes from QueryOtherInterface.
    ASSERT_EQ(unknown.As(base), S_OK);
    EXPECT_EQ(base->Which(), 1);
    ComPtr<IProbeChild> child;
    ASSERT_EQ(base.As(child), S_OK);
    EXPECT_EQ(child->Child(), 3);
    ComPtr<IProbeB> other;
    EXPECT_EQ(unknown.As(other), E_NOINTERFACE);
    // object, unknown, base and child hold one each; the refused query added nothing.
    EXPECT_EQ(CountOf(unknown.Get()), 4u);
}

TEST(ComObject, CountStaysExactUnderThreads) {
    bool deleted = false;
    ComPtr<TwoFaced> object = MakeComObject<TwoFaced>(&deleted);
    IProbeA* shared = object.Get();
    // The count never falls to zero here, because object keeps its own reference throughout. With
    // a counter that is not atomic, two threads could overwrite each other's steps and the end
    // value would drift from 1.
    auto churn = [shared] {
        for (int i = 0; i < 20000; ++i) {
            shared->AddRef();
            shared->Release();
        }
    };
    std::thread first(churn);
    std::thread second(churn);
    first.join();
    second.join();
    EXPECT_EQ(CountOf(shared), 1u);
    EXPECT_FALSE(deleted);
}

TEST(ComGuard, ExceptionBecomesUnexpectedAndResultsPassThrough) {
    // S_FALSE is a success code other than S_OK, so it shows that the result is handed on
    // unchanged and not reduced to success or failure.
    EXPECT_EQ(GuardedComMethod("test", [] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(GuardedComMethod("test", [] { return E_NOTIMPL; }), E_NOTIMPL);
    // The return type is written out because a lambda that only throws would be deduced as
    // returning void.
    EXPECT_EQ(GuardedComMethod("test", []() -> HRESULT { throw std::runtime_error("bad"); }), E_UNEXPECTED);
    EXPECT_EQ(GuardedComMethod("test", []() -> HRESULT { throw 7; }), E_UNEXPECTED);
}

TEST(ComBstr, CopiesKeepTheStoredLengthAndEmbeddedNulls) {
    const wchar_t text[] = L"ab\0cd";
    // Five characters: a, b, the null, c, d. A copy that searched for the terminator would stop at
    // 2.
    ComBstr original(text, 5);
    ComBstr copy = original;
    ASSERT_EQ(copy.Length(), 5u);
    EXPECT_NE(copy.Get(), original.Get());
    // A string comparison would stop at the embedded null and never see the last two characters.
    EXPECT_EQ(std::memcmp(copy.Get(), text, 5 * sizeof(wchar_t)), 0);

    ComBstr assigned(L"old");
    assigned = original;
    EXPECT_EQ(assigned.Length(), 5u);
    // Freeing the old string before copying would destroy the source here.
    assigned = assigned;
    EXPECT_EQ(assigned.Length(), 5u);

    BSTR out = nullptr;
    ASSERT_EQ(original.CopyTo(&out), S_OK);
    EXPECT_NE(out, original.Get());
    EXPECT_EQ(::SysStringLen(out), 5u);
    ::SysFreeString(out);
    EXPECT_EQ(original.CopyTo(nullptr), E_POINTER);
    // out still holds the address freed above. CopyTo overwrites it, and an empty holder yields
    // success with a null string.
    EXPECT_EQ(ComBstr().CopyTo(&out), S_OK);
    EXPECT_EQ(out, nullptr);
}

TEST(ComBstr, AdoptAttachDetachPutAndMove) {
    BSTR raw = ::SysAllocString(L"taken");
    ComBstr owner = ComBstr::Adopt(raw);
    EXPECT_EQ(owner.Get(), raw);

    ComBstr moved = std::move(owner);
    EXPECT_EQ(moved.Get(), raw);
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_TRUE(owner.IsEmpty());

    BSTR detached = moved.Detach();
    EXPECT_EQ(detached, raw);
    EXPECT_EQ(moved.Get(), nullptr);
    moved.Attach(detached);
    EXPECT_EQ(moved.Get(), raw);
    moved.Attach(detached);  // the same string again is not freed under itself
    EXPECT_EQ(moved.Length(), 5u);

    // Put gives up the held string first and hands out an empty slot; whatever the callee stores
    // there is owned by moved.
    BSTR* slot = moved.Put();
    EXPECT_EQ(*slot, nullptr);
    *slot = ::SysAllocString(L"filled");
    EXPECT_EQ(moved.Length(), 6u);
    EXPECT_EQ(ComBstr(nullptr).Get(), nullptr);
    EXPECT_EQ(ComBstr(L"").Length(), 0u);
}

TEST(ComVariant, HoldsAnInterfaceWithExactlyOneReference) {
    CountedObject object;
    {
        ComVariant held(static_cast<IUnknown*>(&object));
        EXPECT_EQ(held.Type(), VT_UNKNOWN);
        // The maker's reference and the one the variant took; a copy adds another, a move does
        // not.
        EXPECT_EQ(object.references, 2u);
        ComVariant copy = held;
        EXPECT_EQ(object.references, 3u);
        ComVariant moved = std::move(copy);
        EXPECT_EQ(copy.Type(), VT_EMPTY);
        EXPECT_EQ(object.references, 3u);
        ComVariant assigned(42);
        assigned = held;
        EXPECT_EQ(object.references, 4u);
        // Replacing an interface by a plain value must release it, so 4 becomes 3. The type check
        // also shows that true is stored as VT_BOOL and not as a number.
        assigned = ComVariant(true);
        EXPECT_EQ(object.references, 3u);
        EXPECT_EQ(assigned.Type(), VT_BOOL);
        moved.Put()->vt = VT_I4;  // Put clears what was held first
        EXPECT_EQ(object.references, 2u);
    }
    EXPECT_EQ(object.references, 1u);
}

TEST(ComVariant, AttachDetachAndCopyToMoveTheReferenceOnlyWhenAsked) {
    CountedObject object;
    VARIANT raw;
    ::VariantInit(&raw);
    raw.vt = VT_UNKNOWN;
    raw.punkVal = &object;
    // This reference belongs to raw. Attach takes it over and empties raw, so only one of the two
    // can release it.
    object.AddRef();

    ComVariant owner;
    owner.Attach(raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(object.references, 2u);

    // Left uninitialised on purpose of the case: CopyTo gets a slot whose old content means
    // nothing.
    VARIANT out;
    ASSERT_EQ(owner.CopyTo(&out), S_OK);
    EXPECT_EQ(object.references, 3u);
    ::VariantClear(&out);
    EXPECT_EQ(owner.CopyTo(nullptr), E_POINTER);

    owner.Detach(&out);
    EXPECT_EQ(owner.Type(), VT_EMPTY);
    // Detach moves the reference into out without a change in the count; the VariantClear that
    // follows is what drops it to 1.
    EXPECT_EQ(object.references, 2u);
    ::VariantClear(&out);
    EXPECT_EQ(object.references, 1u);
}

TEST(ComVariant, StringsAreCopiedDeep) {
    ComVariant text(L"page");
    ASSERT_EQ(text.Type(), VT_BSTR);
    ComVariant copy = text;
    ComVariant fromRaw(text.Get());
    for (const ComVariant* each : {&copy, &fromRaw}) {
        ASSERT_EQ(each->Type(), VT_BSTR);
        // Each variant needs a BSTR of its own, since each frees its string when it goes.
        EXPECT_NE(each->Get().bstrVal, text.Get().bstrVal);
        EXPECT_STREQ(each->Get().bstrVal, L"page");
    }
    EXPECT_EQ(ComVariant(7).Get().lVal, 7);
    EXPECT_EQ(ComVariant(false).Get().boolVal, VARIANT_FALSE);
}
