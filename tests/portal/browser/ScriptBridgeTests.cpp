// `window.external` by direct calls, as page script makes them: names in any
// case, the three calls with every shape of argument, and a reference that
// outlives the dialog it belonged to.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/ComPtr.h"
#include "portal/browser/JSDispatch.h"
#include "portal/browser/WebCtrlInterFace.h"
#include "tests/portal/browser/FakeSites.h"
#include "tests/support/ComCall.h"
#include "tests/support/Utf8.h"

// Name lookup needs no owner, so the bridge is made with nullptr. The whole name has to match:
// DetectInfo, cut short, and DetectInfoURLs, one letter longer, are both refused.
TEST(ScriptBridge, NamesAreFoundInAnyCaseAndOthersAreNotImplemented) {
    auto bridge = MakeComObject<CJSDispatch>(nullptr);
    struct Case {
        const wchar_t* name;
        HRESULT hr;
        DISPID id;
    };
    const Case cases[] = {
        {L"DetectInfoURL", S_OK, 1000},     {L"detectinfourl", S_OK, 1000},
        {L"DETECTINFOURL", S_OK, 1000},     {L"GetInfoSign", S_OK, 1001},
        {L"getInfoSign", S_OK, 1001},       {L"qiandaoSuccURL", S_OK, 1002},
        {L"QIANDAOsuccurl", S_OK, 1002},    {L"DetectInfo", E_NOTIMPL, 77},
        {L"DetectInfoURLs", E_NOTIMPL, 77}, {L"", E_NOTIMPL, 77},
        {L"close", E_NOTIMPL, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        // Both slots start with values that no method has, so a slot the bridge did not write can
        // be told apart. A refused name such as close must leave 77 in ids[0].
        DISPID ids[2] = {77, 88};
        LPOLESTR names[2] = {const_cast<LPOLESTR>(c.name), const_cast<LPOLESTR>(L"argument")};
        EXPECT_EQ(bridge->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids), c.hr);
        EXPECT_EQ(ids[0], c.id);
        EXPECT_EQ(ids[1], 88);  // only the method's name is looked at
    }
}

// The owner is asked only when there is non-empty text and somewhere to put the answer. In the
// other rows neither the owner nor the caller's VARIANT is touched, yet the call still returns
// S_OK.
TEST(ScriptBridge, DetectInfoUrlAnswersTextQuestionsOnlyAndReadsTheLastArgument) {
    struct Case {
        const char* name;
        void (*build)(ComArgs&);
        bool withResult;
        std::vector<std::wstring> ownerCalls;
        VARTYPE resultType;
        const wchar_t* resultText;
    };
    // COM passes arguments in reverse order, so the last one written in script is rgvarg[0]. That
    // is why a call with first and second reaches the owner as DetectInfoURL(second).
    const Case cases[] = {
        {"text", [](ComArgs& a) { a.Text(L"abc"); }, true, {L"DetectInfoURL(abc)"}, VT_BSTR, L"answer"},
        {"last of two",
         [](ComArgs& a) { a.Text(L"first").Text(L"second"); },
         true,
         {L"DetectInfoURL(second)"},
         VT_BSTR,
         L"answer"},
        {"a null reference", [](ComArgs& a) { a.VariantRef(nullptr); }, true, {}, VT_I4, nullptr},
        {"empty text", [](ComArgs& a) { a.Text(L""); }, true, {}, VT_I4, nullptr},
        {"no argument", [](ComArgs&) {}, true, {}, VT_I4, nullptr},
        {"a number", [](ComArgs& a) { a.Int(5); }, true, {}, VT_I4, nullptr},
        {"a flag", [](ComArgs& a) { a.Bool(true); }, true, {}, VT_I4, nullptr},
        {"no result wanted", [](ComArgs& a) { a.Text(L"abc"); }, false, {}, VT_I4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        auto bridge = MakeComObject<CJSDispatch>(&owner);
        ComArgs args;
        c.build(args);
        OwnedVariant result;
        VARIANT* out = result.Out();
        out->vt = VT_I4;  // what the caller had there: left alone unless answered
        out->lVal = 42;
        EXPECT_EQ(InvokeDispId(bridge.Get(), 1000, args, c.withResult ? out : nullptr).hr, S_OK);
        EXPECT_EQ(owner.calls, c.ownerCalls);
        ASSERT_EQ(result.Type(), c.resultType);
        if (c.resultText) {
            EXPECT_EQ(std::wstring(result.Get().bstrVal), c.resultText);
        } else {
            EXPECT_EQ(result.Get().lVal, 42);
        }
    }
}

// Once text is given and a result is wanted, a missing owner and an owner with nothing to say look
// the same to script: a VT_BSTR of length zero, not an untouched result.
TEST(ScriptBridge, DetectInfoUrlWithoutAnOwnerOrAnAnswerReturnsEmptyText) {
    RecordingOwner silent;
    silent.detectAnswer = L"";
    for (IJSDispatch* owner : {static_cast<IJSDispatch*>(nullptr), static_cast<IJSDispatch*>(&silent)}) {
        auto bridge = MakeComObject<CJSDispatch>(owner);
        ComArgs args;
        args.Text(L"abc");
        OwnedVariant result;
        EXPECT_EQ(InvokeDispId(bridge.Get(), 1000, args, result.Out()).hr, S_OK);
        ASSERT_EQ(result.Type(), VT_BSTR);
        // SysStringLen gives 0 for a null BSTR as well, so either form of empty text passes.
        EXPECT_EQ(::SysStringLen(result.Get().bstrVal), 0u);
    }
}

// PlainDialog compiles only because IJSDispatch has no pure virtual operations; adding one would
// break dialogs that override nothing, and this test with them.
TEST(ScriptBridge, DefaultOwnerOperationsDoNothing) {
    // A dialog that overrides nothing (the login dialog) answers empty text.
    struct PlainDialog : IJSDispatch {
    } dialog;
    auto bridge = MakeComObject<CJSDispatch>(&dialog);
    ComArgs args;
    args.Text(L"abc");
    OwnedVariant result;
    EXPECT_EQ(InvokeDispId(bridge.Get(), 1000, args, result.Out()).hr, S_OK);
    ASSERT_EQ(result.Type(), VT_BSTR);
    EXPECT_EQ(::SysStringLen(result.Get().bstrVal), 0u);
    EXPECT_EQ(InvokeDispId(bridge.Get(), 1001, args).hr, S_OK);
    EXPECT_EQ(InvokeDispId(bridge.Get(), 1002, args).hr, S_OK);
}

// Unlike 1000, id 1001 reaches the owner even when its argument is no text: the number 3 arrives
// as empty text, recorded as GetInfoSign(), instead of being dropped.
TEST(ScriptBridge, SignAndCheckInCallsReachTheOwnerAndLeaveTheResultAlone) {
    RecordingOwner owner;
    auto bridge = MakeComObject<CJSDispatch>(&owner);
    OwnedVariant result;
    ComArgs sign;
    sign.Text(L"s1");
    EXPECT_EQ(InvokeDispId(bridge.Get(), 1001, sign, result.Out()).hr, S_OK);
    ComArgs number;
    number.Int(3);
    EXPECT_EQ(InvokeDispId(bridge.Get(), 1001, number, result.Out()).hr, S_OK);
    ComArgs none;
    EXPECT_EQ(InvokeDispId(bridge.Get(), 1002, none, result.Out()).hr, S_OK);
    EXPECT_EQ(result.Type(), VT_EMPTY);
    EXPECT_EQ(owner.calls,
              (std::vector<std::wstring>{L"GetInfoSign(s1)", L"GetInfoSign()", L"qiandaoSuccURL()"}));

    EXPECT_EQ(InvokeDispId(bridge.Get(), 1003, none, result.Out()).hr, E_NOTIMPL);
    EXPECT_EQ(InvokeDispId(bridge.Get(), 0, none, result.Out()).hr, E_NOTIMPL);
    EXPECT_EQ(owner.calls.size(), 3u);
}

TEST(ScriptBridge, NullParametersCountAsACallWithoutArguments) {
    RecordingOwner owner;
    auto bridge = MakeComObject<CJSDispatch>(&owner);
    OwnedVariant result;
    // With no DISPPARAMS there is no text, so 1000 returns S_OK without asking the owner, while
    // 1001 and 1002 still go through. The five calls in this test therefore leave two entries in
    // the owner's list.
    for (DISPID id : {1000, 1001, 1002}) {
        EXPECT_EQ(bridge->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, nullptr, result.Out(), nullptr, nullptr),
                  S_OK);
    }
    EXPECT_EQ(bridge->Invoke(1000, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
    // DISPPARAMS that claim an argument but carry no array.
    DISPPARAMS hollow = {nullptr, nullptr, 1, 0};
    // The count of 1 alone must not lead to a read of rgvarg[0], which would go through a null
    // pointer.
    EXPECT_EQ(bridge->Invoke(1000, IID_NULL, 0, DISPATCH_METHOD, &hollow, result.Out(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.Type(), VT_EMPTY);
    EXPECT_EQ(owner.calls, (std::vector<std::wstring>{L"GetInfoSign()", L"qiandaoSuccURL()"}));
}

TEST(ScriptBridge, QueryInterfaceAndTypeInformation) {
    auto bridge = MakeComObject<CJSDispatch>(nullptr);
    EXPECT_EQ(bridge->QueryInterface(IID_IDispatch, nullptr), E_INVALIDARG);
    ComPtr<IDispatch> dispatch;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(bridge->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    ASSERT_EQ(bridge->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(dispatch.Get()), unknown.Get());
    // Starts non-null so that the check below proves the refused call cleared it.
    void* other = &other;
    EXPECT_EQ(bridge->QueryInterface(IID_IOleClientSite, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    UINT count = 9;
    EXPECT_EQ(bridge->GetTypeInfoCount(&count), E_NOTIMPL);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(bridge->GetTypeInfo(0, 0, &info), E_NOTIMPL);
}

// A dialog whose memory is wiped when it goes, so that a call through a
// pointer left behind would jump through a null table and crash.
struct WipedDialog {
    // Raw bytes instead of a RecordingOwner member, so the memory outlives the dialog and can
    // still be written after its destructor has run. The alignas makes the array fit for placement
    // new.
    alignas(RecordingOwner) unsigned char storage[sizeof(RecordingOwner)];
    RecordingOwner* Open() { return new (storage) RecordingOwner; }
    void Close(RecordingOwner* dialog) {
        // Destroy first, wipe second: the destructor still needs the members, such as the calls
        // list, that memset overwrites.
        dialog->~RecordingOwner();
        std::memset(storage, 0, sizeof(storage));
    }
};

TEST(ScriptBridge, AReferenceKeptPastItsDialogIsCalledAndReleasedSafely) {
    WipedDialog memory;
    RecordingOwner* dialog = memory.Open();
    auto external = MakeComObject<CJSDispatch>(dialog);
    auto site = MakeComObject<CWebCtrlInterFace>(true, external.Get());
    external.Reset();  // the site owns it now

    // The page's script takes `window.external`.
    IDispatch* kept = nullptr;
    // GetExternal hands out a reference of its own, which the raw pointer must release by hand. It
    // keeps the bridge alive once the site is gone.
    ASSERT_EQ(site->GetExternal(&kept), S_OK);
    ComArgs args;
    args.Text(L"before");
    OwnedVariant result;
    EXPECT_EQ(InvokeDispId(kept, 1000, args, result.Out()).hr, S_OK);
    EXPECT_EQ(dialog->calls, std::vector<std::wstring>{L"DetectInfoURL(before)"});

    // The dialog closes: the owner is cleared, the site released, the dialog gone.
    site->ClearExternalOwner();
    site.Reset();
    memory.Close(dialog);

    ComArgs late;
    late.Text(L"after");
    EXPECT_EQ(InvokeDispId(kept, 1000, late, result.Out()).hr, S_OK);
    ASSERT_EQ(result.Type(), VT_BSTR);
    EXPECT_EQ(::SysStringLen(result.Get().bstrVal), 0u);
    EXPECT_EQ(InvokeDispId(kept, 1001, late).hr, S_OK);
    EXPECT_EQ(InvokeDispId(kept, 1002, late).hr, S_OK);
    // The page's reference is the last one: it frees the object.
    EXPECT_EQ(kept->AddRef(), 2u);
    // AddRef gave 2, so kept was the one reference left. These releases take the count to 1 and
    // then 0, after which kept must not be used.
    EXPECT_EQ(kept->Release(), 1u);
    EXPECT_EQ(kept->Release(), 0u);
}

// ClearExternalOwner is not called here, so dropping the site's last reference has to clear the
// owner itself. The test keeps its own reference to the bridge, which therefore survives the site
// and can still be called.
TEST(ScriptBridge, TheSiteGoingClearsTheOwnerEvenWhenTheDialogForgot) {
    WipedDialog memory;
    RecordingOwner* dialog = memory.Open();
    auto external = MakeComObject<CJSDispatch>(dialog);
    auto site = MakeComObject<CWebCtrlInterFace>(false, external.Get());
    site.Reset();
    memory.Close(dialog);
    ComArgs args;
    args.Text(L"x");
    EXPECT_EQ(InvokeDispId(external.Get(), 1001, args).hr, S_OK);
    EXPECT_EQ(external->Owner(), nullptr);
}
