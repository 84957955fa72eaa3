/*
 * Turns the addresses and texts of the sign-in pages into decisions, and builds the signed
 * check-in record, keeping no state between calls. The host checks rest on UrlOrigin, which
 * reduces an address to a normalised scheme, host and port, or to an empty text when it refuses
 * it. The time and user hashed by MakeCheckInSign have to be the ones handed to
 * FormatIdentityRecord, or the record does not match its own signature.
 */
#include "portal/signin/SignInRules.h"

#include <windows.h>

#include "shell/common/InputRules.h"
#include "shell/common/Md5.h"

const wchar_t kActivationPath[] = L"/index.php?m=game&c=pagenuskbox&a=jihuo2";
const wchar_t kActivationCloseSuffix[] = L"&action=close";
const wchar_t kActivationFinishSuffix[] = L"&action=fin";
const wchar_t kCheckInKeyName[] = L"qiandao";
const wchar_t kCheckInKeyDefault[] = L"n65pq7ufux8hx4y4jw33qjkrmlff7g";

namespace {

const wchar_t kLoginedMarker[] = L"logined=1";
const wchar_t kRegisteredMarker[] = L"registered=1";
const wchar_t kShowRegister[] = L"javascript:ShowRegister();";
const wchar_t kShowLogin[] = L"javascript:ShowLogin();";
const wchar_t kQqLogin[] = L"javascript:qqlogin();";
const wchar_t kActivationResultMarker[] = L"&a=jihuo&action=fin";
const wchar_t kNameMarker[] = L"&name=";

// The first occurrence is past the start: text beginning with part does not count.
bool ContainsAfterStart(const CString& text, const wchar_t* part) {
    return text.Find(part) >= 1;
}

bool OnPortalOrClientHost(const CString& url, const PortalHosts& hosts) {
    return IsOnHost(url, hosts.portalBase) || IsOnHost(url, hosts.clientBase);
}

bool IsSchemeChar(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') ||
           ch == L'+' || ch == L'-' || ch == L'.';
}

}  // namespace

CString ActivationAddress(const PortalHosts& hosts) {
    return hosts.portalBase + kActivationPath;
}

LoginNavigation RouteLoginNavigation(const CString& url, const PortalHosts& hosts, bool activationDone) {
    LoginNavigation result;
    auto match = [&](int rule, LoginNavigationAction action) {
        result.rule = rule;
        result.action = action;
        return result;
    };
    // A page elsewhere claiming a login proves nothing: the marker counts
    // only on the portal's own hosts, and then ends the dialog.
    if (ContainsAfterStart(url, kLoginedMarker) && OnPortalOrClientHost(url, hosts)) {
        return match(1, LoginNavigationAction::kBoundAndClose);
    }
    // A login marker on another host falls through to the later rules, so an address holding both
    // markers still closes the dialog there, but without counting as bound.
    if (ContainsAfterStart(url, kRegisteredMarker)) return match(2, LoginNavigationAction::kClose);
    if (url == kShowRegister) return match(3, LoginNavigationAction::kShowRegister);
    if (url == kShowLogin) return match(4, LoginNavigationAction::kShowLogin);
    if (url == kQqLogin) return match(5, LoginNavigationAction::kShowQq);
    const CString activation = ActivationAddress(hosts);
    if (url == activation + kActivationCloseSuffix) return match(6, LoginNavigationAction::kClose);
    // The action for this rule loads the same address again. With activationDone set, that second
    // navigation matches no rule and goes ahead; without the flag it would be caught here over and
    // over.
    if (url == activation + kActivationFinishSuffix && !activationDone) {
        return match(7, LoginNavigationAction::kActivationFinish);
    }
    return result;
}

LoginNewWindow ChooseLoginNewWindow(const CString& url, int mode, const PortalHosts& hosts) {
    LoginNewWindow choice;
    // Any mode other than activation takes this branch, and an address that is refused leaves the
    // default kDrop.
    if (mode != kLoginModeActivate) {
        // The user's browser gets web pages only, never a file, share or script.
        if (IsWebUrl(url)) {
            choice.action = LoginNewWindowAction::kShellOpen;
            choice.url = url;
        }
        return choice;
    }
    if (url.Find(kActivationResultMarker) < 0 || !OnPortalOrClientHost(url, hosts)) return choice;
    choice.action = LoginNewWindowAction::kActivationResult;
    choice.url = url;
    const int name = url.Find(kNameMarker);
    // The name runs to the end of the address, so a parameter placed after it would become part of
    // it. A name that is missing, empty or refused leaves hasName false, but the activation result
    // itself stands.
    if (name >= 0) {
        CString decoded;
        if (DecodeUserName(url.Mid(name + lstrlenW(kNameMarker)), decoded) && !decoded.IsEmpty()) {
            choice.hasName = true;
            choice.userName = decoded;
        }
    }
    return choice;
}

bool DecodeUserName(const CString& encoded, CString& name) {
    // By code point: a character beyond the first plane, raw or escaped, is
    // one character; half of one, or bytes that are no UTF-8, refuse the
    // name instead of turning into replacement characters.
    CString decoded;
    if (!PercentDecodeUtf8(encoded, decoded) || !IsAcceptableUserName(decoded)) return false;
    // Written only on success: after a false return the caller's name is unchanged.
    name = decoded;
    return true;
}

CString UrlOrigin(const CString& url) {
    const int schemeEnd = url.Find(L"://");
    if (schemeEnd <= 0) return CString();
    for (int i = 0; i < schemeEnd; ++i) {
        if (!IsSchemeChar(url[i])) return CString();
    }
    const int hostStart = schemeEnd + 3;
    int end = hostStart;
    const int length = url.GetLength();
    while (end < length) {
        const wchar_t ch = url[end];
        if (ch == L'/' || ch == L'?' || ch == L'#') break;
        // A user part or a backslash lets a text look like one host and be another.
        if (ch == L'@' || ch == L'\\' || ch == L'%' || ch < 0x21) return CString();
        ++end;
    }
    if (end == hostStart) return CString();
    CString scheme = url.Left(schemeEnd);
    scheme.MakeLower();
    CString authority = url.Mid(hostStart, end - hostStart);
    authority.MakeLower();
    // The port follows the host: after an IPv6 literal's "]", else after the first ":".
    int hostEnd = authority.Find(L':');
    if (authority[0] == L'[') {
        // The colon found above lies inside the brackets, so the index is taken afresh: "[::1]:80"
        // gives 5, where the port's colon stands.
        hostEnd = authority.Find(L']') + 1;
        // No "]", or "[]": no host.
        if (hostEnd < 3) return CString();
    }
    if (hostEnd < 0) hostEnd = authority.GetLength();
    if (hostEnd == 0) return CString();
    if (hostEnd < authority.GetLength()) {
        // Matters for a bracketed host followed by other text, as in "[::1]x"; without brackets
        // hostEnd already points at a colon.
        if (authority[hostEnd] != L':') return CString();
        const CString port = authority.Mid(hostEnd + 1);
        if (port.IsEmpty()) return CString();
        for (int i = 0; i < port.GetLength(); ++i) {
            if (port[i] < L'0' || port[i] > L'9') return CString();
        }
        // Ports are compared as text and not as numbers, so "080" is kept and makes a different
        // origin from "80".
        if ((scheme == L"http" && port == L"80") || (scheme == L"https" && port == L"443")) {
            authority = authority.Left(hostEnd);
        }
    }
    return scheme + L"://" + authority;
}

bool IsOnHost(const CString& url, const CString& hostBase) {
    const CString origin = UrlOrigin(url);
    // Without the test for empty, two refused texts would compare equal and count as the same
    // host.
    return !origin.IsEmpty() && origin == UrlOrigin(hostBase);
}

bool IsCheckInBridgeOrigin(const CString& location, const PortalHosts& hosts) {
    return IsOnHost(location, hosts.clientBase);
}

CString FormatSignTime(int64_t seconds) {
    // The detour through 32 bits makes the value fit "%d", which reads an int: 2147483648 comes
    // out as -2147483648.
    return FormatString(L"%d", static_cast<int32_t>(static_cast<uint32_t>(seconds & 0xFFFFFFFF)));
}

CString GetMd5Text(const CString& text) {
    CMd5A md5;
    return md5.GetMD5(text);
}

CString MakeCheckInSign(const CString& time, const CString& user, const CString& key,
                        const CString& parameter) {
    // Each pair is hashed on its own, then the 64 joined digits are hashed again. The order of the
    // pieces is part of the result, so whoever checks the signature has to join them the same way.
    const CString a = GetMd5Text(time + user);
    const CString b = GetMd5Text(key + parameter);
    return GetMd5Text(a + b);
}

CString FormatIdentityRecord(const CString& sign, const CString& user, const CString& time, bool macChanged) {
    return sign + L"#" + user + L"#" + time + L"#" + (macChanged ? L"1" : L"0");
}
