#pragma once
// Tests on the addresses that pages hand to the programs, and the pay tag
// that marks a pay page as opened from the client. Everything here reads the
// text exactly as given: no decoding, no normalising.

#include "framework/CString.h"
// The gate for addresses that may become tabs, players or shell calls
// (IsWebUrl) is the shared input rule.
#include "shell/common/InputRules.h"

// The game centre's page on the client host: the first tab, and the pages
// the games panel stands beside.
constexpr wchar_t kClientIndexPath[] = L"/client/index/";

// A web address written without its scheme, as pages sometimes do:
// "host[:port]" followed by "/", "?", "#" or nothing. The host is letters,
// digits, "." and "-"; anything else (a drive, a share, "javascript:",
// "file:") is not one.
bool IsSchemelessWebUrl(const CString& url);

// A pay page the portal sends without the client's tag: the pay host's name
// followed by "/?g" after the address's first character. False without a name.
bool IsPayHostGameUrl(const CString& url, const CString& payHostName);

// Inserts "ml_pay=nuskbox&" after every "/?", left to right, never inside
// text it inserted; returns how many it inserted (0 leaves url unchanged).
int AddPayTag(CString& url);
