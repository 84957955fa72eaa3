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

// A character no such address may hold: whitespace of any kind (the Unicode
// White_Space set, U+00A0 and U+3000 included), a control character (C0,
// DEL, C1), the line and paragraph separators, '"', '`', '<', '>' and '\'.
// A double quote would split the browser's command line the shell builds.
// An apostrophe is allowed: pages use it, and command lines quote with '"'.
bool IsRefusedInWebUrl(wchar_t c);

// An absolute "http://" or "https://" address (the scheme in any letter
// case) whose host is not empty (the authority without a user part and
// port: "http://:80" and "http://user@/" name none) and that holds no
// refused character. Only such addresses become tabs, players or shell
// calls.
bool IsWebUrl(const CString& url);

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

// The text before its first dot, blanks (and tabs or line ends) before the
// dot ignored, is a device
// name in any letter case: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9,
// LPT0-LPT9 and COM or LPT with a superscript one, two or three. Windows
// opens such a name, alone or with any extension, as the device.
bool IsDeviceName(const CString& name);

// The name ends in "." or " ": Windows drops those when it opens the name,
// so the file written would be another than the one named.
bool EndsInDotOrBlank(const CString& name);

// A bare file name that can be joined to a folder and stays there: not
// empty, shorter than MAX_PATH, no refused character, not "." or "..", no
// trailing dot or blank, no device name and no lone surrogate.
bool IsPlainFileName(const wchar_t* name);

// --- Text by code point ----------------------------------------------------

// The text holds a surrogate code unit that is not part of a pair.
bool HasLoneSurrogate(const CString& text);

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
