#pragma once
// The release manifest "start.ini" on the update host: section "update" names
// the current release for the updater ("ver", "link" to the archive, "Md5" of
// the archive).

#include "framework/CString.h"

struct ReleaseManifest {
    CString version;  // "ver"
    CString link;     // "link"
    CString md5;      // "Md5"

    bool IsComplete() const { return !version.IsEmpty() && !link.IsEmpty() && !md5.IsEmpty(); }
};

// Where the manifest lives on an update host (base URL without a trailing "/").
CString GetManifestUrl(const CString& updateHostBase);

// Section "update" of a manifest file; empty fields for missing keys or file.
ReleaseManifest ReadReleaseManifest(const CString& manifestFile);

// The archive's file name in bin: the link's text after its last "/". Empty
// when the link is not an http(s) URL or the name is not a plain file name,
// so that a manifest can never make the updater write outside bin.
CString ArchiveNameFromLink(const CString& link);

// Digests as hex text compare without regard to letter case.
bool SameDigest(const CString& a, const CString& b);
