// The host site by direct calls, the way the browser control calls it: what
// it answers itself and what it hands to the site the control had before.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/ComPtr.h"
#include "portal/browser/WebCtrlInterFace.h"
#include "tests/portal/browser/FakeSites.h"

namespace {

// An out parameter's value before the call: a result left alone stays this.
void* const kUntouched = reinterpret_cast<void*>(static_cast<INT_PTR>(0x5a5a));

enum class Handler { kClientSite, kHostHandler, kNever };

// One row for a method of the host site: where it has to go when the default site can take it, and
// what has to come back when it cannot.
struct SiteMethod {
    const char* name;
    Handler forwardedTo;  // which of the default site's interfaces answers
    HRESULT alone;        // the answer without that interface
    bool clearsResult;    // alone, the out parameter becomes null
    // Calls the method; `out` is its out parameter where it has one.
    std::function<HRESULT(CWebCtrlInterFace&, void** out)> call;
};

// Lends the table's one untyped out slot to a method with a typed out parameter; T is the type
// pointed to, so As<OLECHAR> gives the LPOLESTR* that GetOptionKeyPath wants. A null `out` stays
// null, which the calls without an out parameter rely on.
template <typename T>
T** As(void** out) {
    return reinterpret_cast<T**>(out);
}

// `name` is compared with what FakeDefaultSite logs, so both have to be spelled alike. GetHostInfo
// fills a struct instead of an out pointer and has a test of its own below.
const SiteMethod kSiteMethods[] = {
    {"SaveObject", Handler::kClientSite, E_FAIL, false, [](auto& s, void**) { return s.SaveObject(); }},
    {"GetMoniker", Handler::kClientSite, E_NOTIMPL, true,
     [](auto& s, void** out) {
         return s.GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, As<IMoniker>(out));
     }},
    {"GetContainer", Handler::kClientSite, E_NOINTERFACE, true,
     [](auto& s, void** out) { return s.GetContainer(As<IOleContainer>(out)); }},
    {"ShowObject", Handler::kClientSite, S_OK, false, [](auto& s, void**) { return s.ShowObject(); }},
    {"OnShowWindow", Handler::kClientSite, S_OK, false, [](auto& s, void**) { return s.OnShowWindow(TRUE); }},
    {"RequestNewObjectLayout", Handler::kClientSite, E_NOTIMPL, false,
     [](auto& s, void**) { return s.RequestNewObjectLayout(); }},
    {"ShowContextMenu", Handler::kNever, S_OK, false,
     [](auto& s, void**) {
         POINT at = {10, 10};
         return s.ShowContextMenu(0, &at, nullptr, nullptr);
     }},
    {"ShowUI", Handler::kHostHandler, S_FALSE, false,
     [](auto& s, void**) { return s.ShowUI(0, nullptr, nullptr, nullptr, nullptr); }},
    {"HideUI", Handler::kHostHandler, E_NOTIMPL, false, [](auto& s, void**) { return s.HideUI(); }},
    {"UpdateUI", Handler::kHostHandler, E_NOTIMPL, false, [](auto& s, void**) { return s.UpdateUI(); }},
    {"EnableModeless", Handler::kHostHandler, E_NOTIMPL, false,
     [](auto& s, void**) { return s.EnableModeless(TRUE); }},
    {"OnDocWindowActivate", Handler::kHostHandler, E_NOTIMPL, false,
     [](auto& s, void**) { return s.OnDocWindowActivate(TRUE); }},
    {"OnFrameWindowActivate", Handler::kHostHandler, E_NOTIMPL, false,
     [](auto& s, void**) { return s.OnFrameWindowActivate(TRUE); }},
    {"ResizeBorder", Handler::kHostHandler, E_NOTIMPL, false,
     [](auto& s, void**) {
         RECT border = {0, 0, 10, 10};
         return s.ResizeBorder(&border, nullptr, TRUE);
     }},
    {"TranslateAccelerator", Handler::kHostHandler, E_NOTIMPL, false,
     [](auto& s, void**) {
         MSG msg = {};
         msg.message = WM_KEYDOWN;
         return s.TranslateAccelerator(&msg, nullptr, 0);
     }},
    {"GetOptionKeyPath", Handler::kHostHandler, E_NOTIMPL, true,
     [](auto& s, void** out) { return s.GetOptionKeyPath(As<OLECHAR>(out), 0); }},
    {"GetDropTarget", Handler::kHostHandler, E_NOTIMPL, true,
     [](auto& s, void** out) { return s.GetDropTarget(nullptr, As<IDropTarget>(out)); }},
    {"GetExternal", Handler::kHostHandler, E_NOTIMPL, true,
     [](auto& s, void** out) { return s.GetExternal(As<IDispatch>(out)); }},
    {"TranslateUrl", Handler::kHostHandler, S_FALSE, true,
     [](auto& s, void** out) {
         // TranslateUrl takes a writable LPWSTR, so the text has to be in an array and not a
         // literal.
         wchar_t url[] = L"http://127.0.0.1/";
         return s.TranslateUrl(0, url, As<OLECHAR>(out));
     }},
    {"FilterDataObject", Handler::kHostHandler, S_FALSE, true,
     [](auto& s, void** out) { return s.FilterDataObject(nullptr, As<IDataObject>(out)); }},
};

struct SiteSetup {
    const char* name;
    bool hasDefaultSite;
    bool siteOffersHostHandler;
};

// The host handler is found by asking the default site for it, so the fourth combination, a
// handler without a site, cannot occur.
const SiteSetup kSetups[] = {
    {"no default site", false, false},
    {"default site without a host handler", true, false},
    {"default site with a host handler", true, true},
};

}  // namespace

// Runs 20 methods over 3 setups, 60 combinations, each with a fresh fake and a fresh site so that
// no log or reference carries over.
TEST(HostSite, EachMethodIsForwardedOrAnsweredAloneOverEveryKindOfDefaultSite) {
    for (const SiteSetup& setup : kSetups) {
        for (const SiteMethod& method : kSiteMethods) {
            SCOPED_TRACE(std::string(setup.name) + ": " + method.name);
            // Declared before `site` because the site holds references to it and gives them back
            // when it dies; the fake has to be destroyed after that.
            FakeDefaultSite fake(setup.siteOffersHostHandler, false);
            auto site = MakeComObject<CWebCtrlInterFace>();
            if (setup.hasDefaultSite) site->SetDefaultSite(&fake);
            fake.calls.clear();

            // With a default site that has no host handler, SaveObject is forwarded and gives the
            // marker, while HideUI is answered alone with E_NOTIMPL. ShowContextMenu, marked
            // kNever, makes both halves false in every setup.
            const bool forwarded =
                (method.forwardedTo == Handler::kClientSite && setup.hasDefaultSite) ||
                (method.forwardedTo == Handler::kHostHandler && setup.siteOffersHostHandler);
            void* out = kUntouched;
            HRESULT hr = method.call(*site.Get(), &out);
            if (forwarded) {
                EXPECT_EQ(hr, kFakeSiteAnswer);
                EXPECT_EQ(fake.calls, std::vector<std::string>{method.name});
            } else {
                EXPECT_EQ(hr, method.alone);
                EXPECT_TRUE(fake.calls.empty()) << fake.LastCall();
                // Starting from a value that is neither null nor a real object tells the two
                // outcomes apart: a cleared result has become null, and one the method has no
                // business with still holds the start value.
                EXPECT_EQ(out, method.clearsResult ? nullptr : kUntouched);
                // A caller without an out parameter gets the same answer and no write through null.
                if (method.clearsResult) {
                    EXPECT_EQ(method.call(*site.Get(), nullptr), method.alone);
                }
            }
        }
    }
}

// To the browser control S_OK from ShowContextMenu means that the host has dealt with the menu, so
// it shows none of its own. The call has to stop here even though the default site has a handler
// that would take it, and leave a trace that ContextMenuAsked reports.
TEST(HostSite, ContextMenuIsRefusedEvenWithAHostHandlerAndRemembered) {
    FakeDefaultSite fake(true, false);
    auto site = MakeComObject<CWebCtrlInterFace>();
    site->SetDefaultSite(&fake);
    EXPECT_FALSE(site->ContextMenuAsked());
    POINT at = {5, 5};
    EXPECT_EQ(site->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr), S_OK);
    EXPECT_TRUE(site->ContextMenuAsked());
    EXPECT_TRUE(fake.calls.empty());
}

TEST(HostSite, HostInfoAloneAsksForNoBorderAndScrollBarsOnlyWhereWanted) {
    for (bool noScroll : {false, true}) {
        auto site = MakeComObject<CWebCtrlInterFace>(noScroll);
        DOCHOSTUIINFO info = {};
        // Set to something other than 0 so that the check below proves the field is written, not
        // merely left at its start value.
        info.dwDoubleClick = 7;
        ASSERT_EQ(site->GetHostInfo(&info), S_OK);
        EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
        // The plain number and the named flags check each other: no border is 4, no scroll bars
        // adds 8, so 4 | 8 = 12 with `noScroll` and 4 without.
        EXPECT_EQ(info.dwFlags, noScroll ? 12u : 4u);
        EXPECT_EQ(info.dwFlags,
                  DOCHOSTUIFLAG_NO3DBORDER | (noScroll ? static_cast<DWORD>(DOCHOSTUIFLAG_SCROLL_NO) : 0u));
        EXPECT_EQ(info.dwDoubleClick, 0u);
    }
}

TEST(HostSite, DropTargetRefusalFromTheHostHandlerBecomesAFailure) {
    FakeDefaultSite fake(true, false);
    auto site = MakeComObject<CWebCtrlInterFace>();
    site->SetDefaultSite(&fake);
    IDropTarget* target = nullptr;
    // S_FALSE is a success code, so a caller that tests only for failure would go on to use a
    // target it never got. The host site turns just this answer into E_FAIL; S_OK and a real
    // failure such as E_NOTIMPL pass through unchanged.
    fake.dropTargetAnswer = S_FALSE;
    EXPECT_EQ(site->GetDropTarget(nullptr, &target), E_FAIL);
    fake.dropTargetAnswer = S_OK;
    EXPECT_EQ(site->GetDropTarget(nullptr, &target), S_OK);
    fake.dropTargetAnswer = E_NOTIMPL;
    EXPECT_EQ(site->GetDropTarget(nullptr, &target), E_NOTIMPL);
}

TEST(HostSite, ExternalObjectIsHandedOutItselfNotForwarded) {
    FakeDefaultSite fake(true, false);
    RecordingOwner owner;
    auto external = MakeComObject<CJSDispatch>(&owner);
    auto site = MakeComObject<CWebCtrlInterFace>(false, external.Get());
    site->SetDefaultSite(&fake);
    fake.calls.clear();

    IDispatch* handedOut = nullptr;
    ASSERT_EQ(site->GetExternal(&handedOut), S_OK);
    EXPECT_EQ(handedOut, static_cast<IDispatch*>(external.Get()));
    EXPECT_TRUE(fake.calls.empty());
    // Ours, the site's and the caller's.
    EXPECT_EQ(handedOut->AddRef(), 4u);
    // The first Release undoes the AddRef made to read the count, the second gives back the
    // reference GetExternal handed out.
    handedOut->Release();
    handedOut->Release();
}

TEST(HostSite, QueryInterfaceGivesOneIdentityForBothInterfaces) {
    auto site = MakeComObject<CWebCtrlInterFace>();
    EXPECT_EQ(site->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);

    ComPtr<IUnknown> unknown;
    ComPtr<IOleClientSite> clientSite;
    ComPtr<IDocHostUIHandler> handler;
    ASSERT_EQ(site->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IOleClientSite, clientSite.PutVoid()), S_OK);
    ASSERT_EQ(site->QueryInterface(IID_IDocHostUIHandler, handler.PutVoid()), S_OK);
    // Pointers of different interfaces are compared only after a cast to a common type, because
    // each base has its own address within the object. IUnknown has to be the one reached through
    // IOleClientSite.
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(clientSite.Get()));
    EXPECT_EQ(static_cast<IUnknown*>(clientSite.Get()), static_cast<IOleClientSite*>(site.Get()));
    EXPECT_EQ(handler.Get(), static_cast<IDocHostUIHandler*>(site.Get()));

    // From the second interface back to the first: the same IUnknown.
    ComPtr<IUnknown> again;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, again.PutVoid()), S_OK);
    EXPECT_EQ(again, unknown);

    // With no default site there is no in-place site to offer, so IOleInPlaceSite and its base
    // IOleWindow are refused like the rest. The out pointer has to be cleared even on refusal.
    for (REFIID other : {IID_IDispatch, IID_IOleInPlaceSite, IID_IOleWindow, IID_IOleInPlaceFrame}) {
        void* out = kUntouched;
        EXPECT_EQ(site->QueryInterface(other, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(HostSite, OneCountForBothInterfacesAndTheLastReleaseLetsGoOfTheDefaultSite) {
    FakeDefaultSite fake(true, false);
    RecordingOwner owner;
    auto external = MakeComObject<CJSDispatch>(&owner);
    // A plain pointer on purpose: it carries a reference past the inner scope, as the control
    // would, so the site has to live on after its first owner has gone and die by the explicit
    // Release further down.
    IOleClientSite* clientSite = nullptr;
    {
        auto site = MakeComObject<CWebCtrlInterFace>(false, external.Get());
        site->SetDefaultSite(&fake);
        EXPECT_EQ(fake.references, 3u);  // ours, the site and its host handler

        clientSite = site.Get();
        IDocHostUIHandler* handler = site.Get();
        // AddRef and Release alternate between the two interfaces and still count 2, 3, 2, 1,
        // which shows one shared count; with one count for each interface, the handler's AddRef
        // would not give 3.
        EXPECT_EQ(clientSite->AddRef(), 2u);
        EXPECT_EQ(handler->AddRef(), 3u);
        EXPECT_EQ(handler->Release(), 2u);
        EXPECT_EQ(clientSite->Release(), 1u);
        clientSite->AddRef();  // the control's reference, kept past the owner's
    }
    EXPECT_EQ(fake.references, 3u);
    EXPECT_EQ(external->Owner(), &owner);
    // The last reference destroys the site. That gives back its two references to the fake, 3 - 2
    // = 1, and clears the owner in the external object, which itself lives on through the test's
    // reference.
    EXPECT_EQ(clientSite->Release(), 0u);
    EXPECT_EQ(fake.references, 1u);
    // Whoever held `window.external` past the site reaches no owner.
    EXPECT_EQ(external->Owner(), nullptr);
}

TEST(HostSite, SettingTheDefaultSiteAgainOrToNullLetsGoOfTheOldOne) {
    FakeDefaultSite first(true, true);
    FakeDefaultSite second(false, false);
    auto site = MakeComObject<CWebCtrlInterFace>();
    site->SetDefaultSite(&first);
    // The test's own reference and three of the site's: 1 + 3 = 4. Replacing the site has to
    // release all three, or the count below would not return to 1, and the second site, which
    // offers neither extra interface, gets just one, making 2.
    EXPECT_EQ(first.references, 4u);  // site, host handler, in-place site
    EXPECT_EQ(site->DefaultHostHandler(), static_cast<IDocHostUIHandler*>(&first));
    site->SetDefaultSite(&second);
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 2u);
    EXPECT_EQ(site->DefaultHostHandler(), nullptr);
    site->SetDefaultSite(nullptr);
    EXPECT_EQ(second.references, 1u);
    EXPECT_EQ(site->DefaultSite(), nullptr);
    EXPECT_EQ(site->ShowObject(), S_OK);  // alone again
}

// The host site offers IOleInPlaceSite only while the default site does, and then through an
// object that passes each call on and returns the default site's answer.
TEST(HostSite, InPlaceSiteIsOursAndForwardedWhenTheDefaultSiteHasOne) {
    FakeDefaultSite fake(false, true);
    auto site = MakeComObject<CWebCtrlInterFace>();
    site->SetDefaultSite(&fake);
    fake.calls.clear();

    ComPtr<IOleInPlaceSite> inPlace;
    ASSERT_EQ(site->QueryInterface(IID_IOleInPlaceSite, inPlace.PutVoid()), S_OK);
    // Our own object, so the control's site keeps one identity.
    EXPECT_NE(static_cast<void*>(inPlace.Get()), static_cast<void*>(static_cast<IOleInPlaceSite*>(&fake)));
    ComPtr<IUnknown> identity;
    // The in-place object is a separate one, yet asked for IUnknown it has to answer with the host
    // site's, or a client would take the two for different objects.
    ASSERT_EQ(inPlace->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(static_cast<IOleClientSite*>(site.Get())));
    ComPtr<IOleWindow> window;
    EXPECT_EQ(site->QueryInterface(IID_IOleWindow, window.PutVoid()), S_OK);

    HWND hwnd = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&hwnd), kFakeSiteAnswer);
    EXPECT_EQ(hwnd, fake.window);
    RECT position = {};
    RECT clip = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    SIZE extent = {1, 1};
    EXPECT_EQ(inPlace->ContextSensitiveHelp(FALSE), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->CanInPlaceActivate(), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->OnInPlaceActivate(), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->OnUIActivate(), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->GetWindowContext(&frame, &document, &position, &clip, &frameInfo), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->Scroll(extent), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->OnUIDeactivate(FALSE), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->OnInPlaceDeactivate(), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->DiscardUndoState(), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->DeactivateAndUndo(), kFakeSiteAnswer);
    EXPECT_EQ(inPlace->OnPosRectChange(&position), kFakeSiteAnswer);
    // Comparing the whole log shows that each method reached its namesake exactly once and in
    // order; the marker alone would not reveal a call passed to the wrong method, as nearly all of
    // them return it.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"GetWindow", "ContextSensitiveHelp", "CanInPlaceActivate",
                                        "OnInPlaceActivate", "OnUIActivate", "GetWindowContext", "Scroll",
                                        "OnUIDeactivate", "OnInPlaceDeactivate", "DiscardUndoState",
                                        "DeactivateAndUndo", "OnPosRectChange"}));

    // Without one, the host site is no in-place site.
    FakeDefaultSite plain(true, false);
    // Swapping the default site withdraws the interface too: the answer depends on the current
    // default site, not on what an earlier one offered.
    site->SetDefaultSite(&plain);
    EXPECT_EQ(site->QueryInterface(IID_IOleInPlaceSite, inPlace.PutVoid()), E_NOINTERFACE);
    site->SetDefaultSite(nullptr);  // `plain` goes before the site
}
