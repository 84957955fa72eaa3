#pragma once
// The rules for text that comes from outside (pages, portal replies,
// manifests, lists, copy-data from other processes) before it reaches the
// system shell, a tab, a file name or an address we build. Each rule is
// written once, here, and every program applies the same one; a caller may
// refuse more on top of it (a ".zip" ending, our own programs' names), never
// less.
//
// Pure functions over the text exactly as given: no decoding unless the name
// says so, no normalising, no system calls, no locale. What a rule refuses
// it refuses in any position; what passes a rule never holds what the rule
// forbids.

#include "framework/CString.h"

// --- Addresses that may reach the shell or open a tab ---------------------

// A character no such address may hold: whitespace of any kind
// (IsUnicodeWhiteSpace), a control character (IsControlCharacter), the
// invisible format and direction characters (U+200B-U+200F, U+202A-U+202E,
// U+2060-U+2064, U+2066-U+2069, U+FEFF: a right-to-left override shows the
// user another address than the one opened), '"', '`', '<', '>' and '\'.
// A double quote would split the browser's command line the shell builds.
// An apostrophe is allowed: pages use it, and command lines quote with '"'.
bool IsRefusedInWebUrl(wchar_t c);

// An absolute "http://" or "https://" address (the scheme in any letter
// case) that holds no refused character and no lone surrogate, whose
// authority (up to the first "/", "?" or "#") is a host and an optional
// port, and nothing else:
// - the host is a name, a dotted IPv4 address or a bracketed IPv6 address.
//   A name is labels separated by single dots, each of ASCII letters,
//   digits, '-', '_' and characters from U+0080 up, but none that browsers
//   turn into ASCII text before they judge a host (full-width letters,
//   digits and dots, the ideographic full stop, circled or superscript
//   digits, and every other character whose compatibility form holds ASCII):
//   the host is judged as written, never as what it would become. A name
//   whose last label is a number to a browser's IPv4 parser (decimal
//   digits, or "0x" and hex digits) is read by browsers as an IPv4 address
//   ("0x7f.0.0.1", "127.1", "2130706433"), so it must be one as written:
//   four decimal numbers 0-255, without leading zeros (which browsers read
//   as octal). An IPv6 address is the usual colon form, "::" and a final
//   IPv4 part included, with no zone;
// - a port is ":" and nothing (the scheme's own) or 1-65535 in digits;
// - no '@': a user part's only use in these addresses is to hide where the
//   host starts ('@' in the path or query is allowed).
// Only such addresses become tabs, players, shell calls or requests.
bool IsWebUrl(const CString& url);

// What the address rule read of an address it takes, for a caller that
// must act on the same host (a request, whose platform splits the address
// again).
struct WebUrlAuthority {
    bool secure = false;  // "https://"
    CString host;         // as written: a name, an IPv4 address, an IPv6 address in its brackets
    int port = 0;         // as written; 0 when none or an empty one was (the scheme's own)
};
// IsWebUrl, telling what it read of an address it takes (read is left
// untouched otherwise).
bool ReadWebUrl(const CString& url, WebUrlAuthority& read);

// A value as it goes into an address we build (ids, names, page fields):
// letters, digits and "-_.~" as they are, every other character as "%XX" of
// its UTF-8 bytes in capitals, one character at a time (a surrogate pair is
// one character; a lone surrogate goes as U+FFFD). A value made only of the
// plain characters comes out unchanged.
CString PercentEncodeValue(const CString& value);

// --- Plain file names ------------------------------------------------------

// A character no plain file name may hold: a control character (C0 and DEL)
// or one of \ / : * ? " < > | (folder parts, drives, streams, wildcards and
// the characters the file system reserves).
bool IsRefusedInFileName(wchar_t c);

// The text before its first dot, the blanks, tabs, line ends, vertical tabs
// and form feeds before the dot ignored (the zip layer may meet any of them
// in an entry's name; dropping more names more devices, the safe side), is a
// device name in any letter case: CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM0-COM9, LPT0-LPT9 and COM or LPT with a superscript one, two or three.
// Windows opens such a name, alone or with any extension, as the device.
bool IsDeviceName(const CString& name);

// The name ends in "." or " ": Windows drops those when it opens the name,
// so the file written would be another than the one named.
bool EndsInDotOrBlank(const CString& name);

// A bare file name that can be joined to a folder and stays there: not
// empty, shorter than MAX_PATH, no refused character, not "." or "..", no
// trailing dot or blank, no device name and no lone surrogate.
bool IsPlainFileName(const wchar_t* name);

// --- Characters and names --------------------------------------------------

// A character of the Unicode White_Space set: tab to carriage return, the
// blank, U+0085, U+00A0, U+1680, U+2000-U+200A, the line and paragraph
// separators U+2028 and U+2029, U+202F, U+205F and U+3000.
bool IsUnicodeWhiteSpace(wchar_t c);

// A control character: C0 (below U+0020), DEL or C1 (U+0080-U+009F).
bool IsControlCharacter(wchar_t c);

// A user's name as the portal or a page hands it over, which becomes a line
// of the settings file and a text on screen: no control character, no line
// or paragraph separator (U+2028, U+2029) and no lone surrogate. Empty passes;
// a caller that needs a name refuses that on top.
bool IsAcceptableUserName(const CString& name);

// --- Text by code point ----------------------------------------------------

// The text holds a surrogate code unit that is not part of a pair.
bool HasLoneSurrogate(const CString& text);

// The text with each surrogate code unit that is not part of a pair
// replaced by the given character; pairs and everything else as they are.
CString ReplaceLoneSurrogates(const CString& text, wchar_t replacement);

// At most maxLength UTF-16 units of text, cut one unit shorter when the cut
// would split a surrogate pair. Text within the length comes back as it is.
CString CutAtCodePoint(const CString& text, int maxLength);

// Percent-decoding into UTF-8 text: "%XX" escapes and the characters as
// they stand (a surrogate pair as one character) make the bytes, which must
// be well-formed UTF-8 (no overlong form, no surrogate, nothing beyond
// U+10FFFF). False, with decoded untouched, for a broken escape, ill-formed
// bytes or a lone surrogate in the text: nothing is replaced by U+FFFD.
bool PercentDecodeUtf8(const CString& encoded, CString& decoded);

// --- Hexadecimal text ------------------------------------------------------

// The value of an ASCII hexadecimal digit (either case), -1 for any other
// character.
int HexDigitValue(wchar_t c);

// Two texts of ASCII hexadecimal digits (digests) are the same, letter case
// aside. Empty text or any other character, a blank included, matches
// nothing.
bool SameHexText(const CString& a, const CString& b);
