#pragma once
// The portal session's decisions as plain functions: the signed API request,
// the reading of its reply and what opens at start. The main window calls
// them and carries out what they decide.

#include <functional>

#include "framework/CString.h"

// A copy without the separator: each one found after the first character of
// what is left is dropped; one that begins what is left stays with the rest.
CString StripDashes(const CString& text);
CString StripBackslashes(const CString& text);

// The signing key's name in Config.ini's section "keys", and the value
// agreed with the portal, used while the setting is absent.
constexpr wchar_t kApiKeyName[] = L"apikey";
constexpr wchar_t kDefaultApiKey[] = L"k7q2m9x4w1p8";

// The game id sent before the first start page was opened.
constexpr wchar_t kFirstRunGameId[] = L"tuiguang";

struct ApiRequest {
    CString portalHost;  // "http://host[:port]" without a trailing "/"
    CString storedMac;   // from the base-info file, with its dashes
    CString token;       // from the base-info file
    CString gameId;
    CString serverId;
    CString uid;
    CString suid;
    CString key;        // the signing key
    int tickCount = 0;  // milliseconds since the system started, as sent
    int isUpdate = 0;
    int unixTime = 0;  // low 32 bits of the seconds since 1970
    int launchCount = 0;
};
// MD5 of "boxnusk", the MAC without dashes, the key and the time text.
CString ApiSignature(const CString& userName, const CString& key, const CString& time);
// The request's full URL, every value percent-encoded where it needs it.
CString BuildApiRequestUrl(const ApiRequest& request);

// The members of the API reply; empty when absent.
struct ApiReply {
    bool valid = false;  // the text is one flat JSON object
    CString userId;
    CString isBind;
    CString isTgReg;
    CString userName;
    CString url;
    CString isQiandao;
};
// Reads the reply as a flat JSON object: strings unescaped, bare values as
// their token. Anything else (an HTML page, cut-off JSON) is not valid.
ApiReply ParseApiReply(const CString& text);

// What the reply changes. An invalid or empty reply changes nothing.
struct ApiReplyOutcome {
    bool changed = false;
    CString startUrl;          // accepted start page, else empty
    bool accountBound = true;  // false only for isBind "0" with isTgReg "1"
    bool signInDone = false;   // is_qiandao "0"
    bool userNameAccepted = false;  // the name passes IsAcceptableUserName
    CString userName;
};
ApiReplyOutcome DecideApiReply(const CString& text);

// The token the check-in dialog sends: the hardware hash when there is one.
CString ChooseHwToken(bool haveHash, const CString& hash, const CString& token);
// The request is made only while the recorded MAC is the machine's.
bool MacChanged(const CString& storedMac, const CString& currentMac);

// What the session start decides from what it knows; the start page, the
// deferred work and the launch count it handles itself as it acts.
struct SessionStartInput {
    int launchCount = 0;  // 0 on the first run
    CString startUrl;     // from the portal, possibly empty
    CString gameId;
    CString serverId;
};
struct SessionStartPlan {
    bool selectGameCentre = false;
    bool openGameWindow = false;
};
SessionStartPlan PlanSessionStart(const SessionStartInput& input);
