// The COM call helpers against a small IDispatch that records what reaches
// it: argument order, types and values, by-reference writes back to the
// caller, names resolved to DISPIDs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ComCall.h"

namespace {

constexpr DISPID kNavigate = 7;

// Records every Invoke; "Navigate" answers the call with the count of its
// arguments, sets a by-reference flag and rewrites a by-reference VARIANT.
class RecordingDispatch : public IDispatch {
public:
    // One argument as it arrived: type keeps the VT_BYREF bit, text is filled for VT_BSTR only,
    // and number for VT_BOOL and VT_I4 only.
    struct Seen {
        VARTYPE type;
        std::wstring text;
        LONG number;
    };
    std::vector<Seen> seen;  // in rgvarg order
    DISPID dispid = DISPID_UNKNOWN;
    WORD flags = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Reaching zero deletes nothing, because the tests keep this object on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count == 1 && std::wstring(names[0]) == L"Navigate") {
            ids[0] = kNavigate;
            return S_OK;
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD how, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT* argError) override {
        dispid = id;
        flags = how;
        // Only the latest call is kept, so a test must check seen before it invokes again.
        seen.clear();
        for (UINT i = 0; i < params->cArgs; ++i) {
            const VARIANT& arg = params->rgvarg[i];
            Seen one{arg.vt, L"", 0};
            if (arg.vt == VT_BSTR) one.text.assign(arg.bstrVal, ::SysStringLen(arg.bstrVal));
            // VARIANT_TRUE is -1, so a true argument is recorded as -1, not 1.
            if (arg.vt == VT_BOOL) one.number = arg.boolVal;
            if (arg.vt == VT_I4) one.number = arg.lVal;
            if (arg.vt == (VT_BYREF | VT_BOOL)) *arg.pboolVal = VARIANT_TRUE;
            // The caller's old value is cleared before it is overwritten, or a string in it would
            // leak. The new BSTR then belongs to the caller, whose VariantClear frees it.
            if (arg.vt == (VT_BYREF | VT_VARIANT)) {
                ::VariantClear(arg.pvarVal);
                arg.pvarVal->vt = VT_BSTR;
                arg.pvarVal->bstrVal = ::SysAllocString(L"rewritten");
            }
            seen.push_back(one);
        }
        // This check follows the loop, so a call with an unknown DISPID is still recorded and its
        // by-reference arguments are still written.
        if (id != kNavigate) {
            if (argError) *argError = 0;
            return DISP_E_MEMBERNOTFOUND;
        }
        // VariantInit overwrites without freeing, so the caller must pass an empty VARIANT;
        // OwnedVariant::Out clears its value first.
        if (result) {
            ::VariantInit(result);
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(params->cArgs);
        }
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

}  // namespace

TEST(ComCall, ArgumentsReachTheCalleeLastFirst) {
    RecordingDispatch target;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    OwnedVariant url;
    ComArgs args;
    // Five arguments of different types make any swap visible: Text is given first and ends at
    // rgvarg[4], BoolRef is given last and stands at rgvarg[0].
    args.Text(L"http://127.0.0.1/游戏").Int(-5).Bool(true).VariantRef(url.Out()).BoolRef(&cancel);
    OwnedVariant result;
    ComCallResult call = InvokeDispId(&target, kNavigate, args, result.Out());

    ASSERT_EQ(call.hr, S_OK);
    EXPECT_EQ(target.dispid, kNavigate);
    EXPECT_EQ(target.flags, DISPATCH_METHOD);
    // An ASSERT, because the lines below index seen up to 4.
    ASSERT_EQ(target.seen.size(), 5u);
    // rgvarg[0] is the last argument of the call.
    EXPECT_EQ(target.seen[0].type, VT_BYREF | VT_BOOL);
    EXPECT_EQ(target.seen[1].type, VT_BYREF | VT_VARIANT);
    EXPECT_EQ(target.seen[2].type, VT_BOOL);
    EXPECT_EQ(target.seen[2].number, VARIANT_TRUE);
    EXPECT_EQ(target.seen[3].type, VT_I4);
    EXPECT_EQ(target.seen[3].number, -5);
    EXPECT_EQ(target.seen[4].type, VT_BSTR);
    EXPECT_EQ(target.seen[4].text, L"http://127.0.0.1/游戏");
    // Index 0 maps to 5 - 1 - 0 = 4 in the reversed storage, which is the Text argument.
    EXPECT_EQ(args.InCallOrder(0).vt, VT_BSTR);

    // What the callee wrote through the references is the caller's.
    EXPECT_EQ(cancel, VARIANT_TRUE);
    ASSERT_EQ(url.Type(), VT_BSTR);
    EXPECT_STREQ(url.Get().bstrVal, L"rewritten");
    ASSERT_EQ(result.Type(), VT_I4);
    // The callee answers with cArgs, here 5.
    EXPECT_EQ(result.Get().lVal, 5);
}

TEST(ComCall, ByNameAndFailures) {
    RecordingDispatch target;
    ComArgs none;
    OwnedVariant result;
    // With no arguments Params gives a null rgvarg and a cArgs of 0, so the callee's loop must not
    // touch the array.
    EXPECT_EQ(InvokeByName(&target, L"Navigate", none, result.Out()).hr, S_OK);
    EXPECT_EQ(result.Get().lVal, 0);
    EXPECT_TRUE(target.seen.empty());

    EXPECT_EQ(DispIdOf(&target, L"Missing"), DISPID_UNKNOWN);
    // The lookup fails first, so Invoke is not reached; the next line passes a DISPID directly and
    // gets the callee's own error.
    EXPECT_EQ(InvokeByName(&target, L"Missing", none).hr, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(InvokeDispId(&target, 99, none).hr, DISP_E_MEMBERNOTFOUND);
    // A null target returns before any call, leaving the E_FAIL that ComCallResult starts with.
    EXPECT_EQ(InvokeDispId(nullptr, kNavigate, none).hr, E_FAIL);

    ComArgs flags;
    flags.Bool(false).Int(0);
    // Covers a call without a result slot and with flags other than the default DISPATCH_METHOD.
    InvokeDispId(&target, kNavigate, flags, nullptr, DISPATCH_PROPERTYGET);
    EXPECT_EQ(target.flags, DISPATCH_PROPERTYGET);
    ASSERT_EQ(target.seen.size(), 2u);
    // Bool was given first of two, so it stands at index 1.
    EXPECT_EQ(target.seen[1].number, VARIANT_FALSE);
}
