#pragma once
// The release manifest "start.ini" on the update host. Section "main" is the
// client's: the current release's version, the updater program's version and
// digest, the name of the Run value, and the archive's link and digest.
// Section "update" is the updater's: the release's version, the archive's
// link and its digest. Both programs read it here, so that they agree on
// what a link may name and how digests compare.

#include "framework/CString.h"

// Section "update".
struct ReleaseManifest {
    CString version;  // "ver"
    CString link;     // "link"
    CString md5;      // "Md5"

    bool IsComplete() const { return !version.IsEmpty() && !link.IsEmpty() && !md5.IsEmpty(); }
};

// Section "main".
struct ClientManifest {
    CString version;         // "ver": the current client release
    CString updaterVersion;  // "UNver"
    CString runValueName;    // "start"
    CString updaterMd5;      // "Umd5"
    CString link;            // "link": the release archive
    CString archiveMd5;      // "Nmd5"
};

// Where the manifest lives on an update host (base URL without a trailing "/").
CString GetManifestUrl(const CString& updateHostBase);
// Where the updater program lives on an update host.
CString GetUpdaterProgramUrl(const CString& updateHostBase);

// Each section of a manifest file; empty fields for missing keys or file.
// Values are read as 260 characters at most, blanks around them dropped.
ReleaseManifest ReadReleaseManifest(const CString& manifestFile);
ClientManifest ReadClientManifest(const CString& manifestFile);

// The archive's file name in bin: the link's text after its last "/". Empty
// when the link is not an http(s) URL, the name is not a plain file name or
// is one of the system's own names in bin, so that a manifest can never make
// a program write outside bin or over a file of the user's.
CString ArchiveNameFromLink(const CString& link);

// Digests as hexadecimal text, blanks around them dropped, compare as ASCII
// without regard to letter case (SameHexText); an empty digest, or one with
// any other character, matches nothing.
bool SameDigest(const CString& a, const CString& b);

// A Run value name from a manifest may be used as it is: not empty, no
// backslash (it would name a key path) and no control character.
bool IsUsableRunValueName(const CString& name);
