#pragma once
// Tests on the addresses that pages hand to the programs, and the pay tag
// that marks a pay page as opened from the client. Everything here reads the
// text exactly as given: no decoding, no normalising.

#include "framework/CString.h"
// The gate for addresses that may become tabs, players or shell calls
// (IsWebUrl) is the shared input rule.
#include "shell/common/InputRules.h"

// A web address written without its scheme, as pages sometimes do:
// "host[:port]" followed by "/", "?", "#" or nothing. The host is letters,
// digits, "." and "-"; anything else (a drive, a share, "javascript:",
// "file:") is not one.
bool IsSchemelessWebUrl(const CString& url);

// Inserts "ml_pay=nuskbox&" after every "/?", left to right, never inside
// text it inserted; returns how many it inserted (0 leaves url unchanged).
int AddPayTag(CString& url);
