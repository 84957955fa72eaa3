#pragma once
// What the login, activation and check-in dialogs decide from the texts
// their pages hand them: the markers in the login dialog's navigations,
// where its pages' new windows go, whether a page may use the check-in's
// `window.external`, and the signed identity record the check-in page asks
// for. Free functions over plain texts, so that every rule is tested
// without a window. Markers are tested case-sensitively on the text as the
// browser gave it.

#include <cstdint>

#include "framework/CString.h"
#include "portal/servers/PortalHosts.h"

// Modes of the login dialog.
enum LoginMode {
    kLoginModeRegister = 0,
    kLoginModeLogin = 1,
    kLoginModeActivate = 2,
};

// The activation page: portal host + this path.
extern const wchar_t kActivationPath[];
// The page's own close and finish addresses: the activation page + these.
extern const wchar_t kActivationCloseSuffix[];
extern const wchar_t kActivationFinishSuffix[];

// portal host + kActivationPath.
CString ActivationAddress(const PortalHosts& hosts);

enum class LoginNavigationAction {
    kNone,
    kBoundAndClose,     // the account is bound; stop and close
    kClose,             // stop and close
    kShowRegister,      // registration form, 602 x 320
    kShowLogin,         // login form, 602 x 300
    kShowQq,            // QQ login, 798 x 506, browser hidden until its page completes
    kActivationFinish,  // the account is bound; load the address again
};

struct LoginNavigation {
    LoginNavigationAction action = LoginNavigationAction::kNone;
    int rule = 0;  // 1..7 for the rule that matched, 0 for none
};

// The first rule that matches a navigation of the login dialog:
//   1 "logined=1" after index 0, on the portal or client host  bound, close
//   2 "registered=1" after index 0                             close
//   3 "javascript:ShowRegister();"                             registration form
//   4 "javascript:ShowLogin();"                                login form
//   5 "javascript:qqlogin();"                                  QQ form
//   6 the activation page + "&action=close"                    close
//   7 the activation page + "&action=fin", once                bound, load again
LoginNavigation RouteLoginNavigation(const CString& url, const PortalHosts& hosts, bool activationDone);

enum class LoginNewWindowAction {
    kDrop,              // nothing happens
    kShellOpen,         // the user's browser opens url
    kActivationResult,  // bound; the dialog's browser loads url
};

struct LoginNewWindow {
    LoginNewWindowAction action = LoginNewWindowAction::kDrop;
    CString url;
    // An activation result that names the user: the decoded name.
    bool hasName = false;
    CString userName;
};

// Where a new window the login dialog's page asks for goes. Registration and
// login (modes 0, 1): absolute http(s) addresses to the user's browser.
// Activation (mode 2): an address on the portal or client host holding
// "&a=jihuo&action=fin" is the result; the user name is the text after
// "&name=" to the end, percent-decoded as UTF-8, and only when it decodes to
// a name (DecodeUserName) that is not empty.
LoginNewWindow ChooseLoginNewWindow(const CString& url, int mode, const PortalHosts& hosts);

// Percent-decoding as UTF-8 of a name handed over in an address, by code
// point (PercentDecodeUtf8); false for a broken escape, bytes that are no
// UTF-8, or a name the user-name rule refuses (IsAcceptableUserName: the
// same rule the portal's reply passes).
bool DecodeUserName(const CString& encoded, CString& name);

// "scheme://host[:port]" of an absolute address in lower case, the default
// port left out; the host is a bracketed IPv6 literal or the authority up to
// its first ":", and the port, when a ":" follows the host, is all the rest
// in digits. Empty when the text has no such origin, an empty host
// ("http://:80", "http://::80"), an empty or other port ("http://a:b:80") or a
// user part ("user@host"), so that no text can pass as a host it only starts
// with.
CString UrlOrigin(const CString& url);
// Whether url's origin is that of a host base ("http://host[:port]").
bool IsOnHost(const CString& url, const CString& hostBase);
// Whether the top-level document at location may use the check-in's
// `window.external`: it comes from the client host.
bool IsCheckInBridgeOrigin(const CString& location, const PortalHosts& hosts);

// The low 32 bits of seconds since 1970 as "%d" (negative after 2038).
CString FormatSignTime(int64_t seconds);
// 32 lower-case hexadecimal digits: MD5 of the text's ANSI code-page bytes.
CString GetMd5Text(const CString& text);
// md5(md5(time + user) + md5(key + parameter)).
CString MakeCheckInSign(const CString& time, const CString& user, const CString& key,
                        const CString& parameter);
// "sign#user#time#flag", flag "1" when the machine's MAC address changed.
CString FormatIdentityRecord(const CString& sign, const CString& user, const CString& time, bool macChanged);

// The main window's toolbar band, where the check-in and activation buttons
// stand: repainted when either goes.
constexpr int kSignInBandTop = 40;
constexpr int kSignInBandBottom = 90;

// The check-in signing key: section "keys", this name.
extern const wchar_t kCheckInKeyName[];
// Its built-in value: 30 decimal digits and lower-case letters.
extern const wchar_t kCheckInKeyDefault[];
