#pragma once
// The newbie card's request and reply, and where a pop-up stands: pure
// functions over plain values.

#include <windows.h>

#include <cstdint>

#include "framework/CString.h"

// What the pop-up shows for a reply.
enum class CardOutcome {
    kFailed,   // "-1" (every failed request), "-4": "礼包领取失败"
    kGone,     // "-2": "新手卡已领完"
    kGranted,  // anything else: the reply is the card number
};

// The reply as the card shows it: line ends dropped; a reply that cannot be
// a card number (empty, over 64 characters, with a blank of any kind
// (IsUnicodeWhiteSpace: U+00A0, U+2028, U+3000 and the like), a control
// character or "<", such as an error page) becomes "-1".
CString NormalizeCardReply(const CString& reply);
CardOutcome ClassifyCardReply(const CString& normalizedReply);

// portal base + "/?m=boxnusk&c=client&a=getNewCard&g_id=<game id>&f_id=<card id>?<time>",
// the time the low 32 bits of seconds since 1970 printed as a signed number
// (so it travels inside f_id's value, as the portal expects).
CString NewbieCardUrl(const CString& portalBase, const CString& gameId, const CString& cardFid, int64_t now);
// client base + "/client/card/?&gid=<game id>".
CString CardInstructionsUrl(const CString& clientBase, const CString& gameId);

// The top-left corner of a width x height pop-up centred over parent;
// negative offsets when it is the larger (integer halves toward zero).
POINT CentreOver(const RECT& parent, int width, int height);
