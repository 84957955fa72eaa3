#pragma once
// Settings that every program reads the same way from the program folder's
// bin\Config.ini: the base URL of each portal host role (section "hosts") and
// the keys the system signs or checks with (section "keys"). Each has a
// built-in default, so a missing file or key changes nothing.

#include "framework/CString.h"

// Host roles of the portal.
namespace HostRole {
constexpr const wchar_t kPortal[] = L"portal";
constexpr const wchar_t kClient[] = L"client";
constexpr const wchar_t kPay[] = L"pay";
constexpr const wchar_t kStats[] = L"stats";
constexpr const wchar_t kUpdate[] = L"update";
constexpr const wchar_t kAds[] = L"ads";
constexpr const wchar_t kForum[] = L"forum";
// The Flash Player maker's download site, which the repair box links to.
constexpr const wchar_t kFlashDownload[] = L"flashdownload";
}  // namespace HostRole

// The program folder's settings file: GetModuleDir() + "bin\Config.ini".
CString GetConfigIniPath();

// Base URL of a host role (scheme, host, optional port, no trailing "/"),
// from the given settings file; the built-in default when the key is missing
// or not a usable http(s) base URL.
CString ReadHostBase(const CString& iniPath, const wchar_t* role);
// The same from the program folder's settings file.
CString GetHostBase(const wchar_t* role);
// Base URL + path (path begins with "/").
CString GetHostUrl(const wchar_t* role, const wchar_t* path);
// The built-in default base URL of a role (empty for an unknown role).
CString DefaultHostBase(const wchar_t* role);
// True when text is an http(s) base URL as the hosts section holds them.
bool IsValidHostBase(const CString& text);
// A base URL without its scheme: the host and its port, if any, as pages
// write it ("pay.example.cn:8080"); empty for text that is no base URL.
CString HostNameOfBase(const CString& base);
// The same for a role, from the program folder's settings file.
CString GetHostName(const wchar_t* role);

// A key from section "keys"; defaultValue when missing.
CString ReadKeySetting(const CString& iniPath, const wchar_t* name, const wchar_t* defaultValue);
CString GetKeySetting(const wchar_t* name, const wchar_t* defaultValue);
