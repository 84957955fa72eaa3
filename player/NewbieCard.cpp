/*
 * Turns ids into card addresses, sorts the portal's reply and centres a pop-up, without keeping
 * state. A reply must pass NormalizeCardReply before ClassifyCardReply, which takes any unknown
 * text as a card number.
 */
#include "player/NewbieCard.h"

#include "shell/common/InputRules.h"

namespace {

constexpr int kMaxCardLength = 64;

}  // namespace

CString NormalizeCardReply(const CString& reply) {
    CString text;
    for (int i = 0; i < reply.GetLength(); ++i) {
        const wchar_t c = reply[i];
        // Line ends go before the checks: "AB12\r\n" becomes "AB12", while "AB 12" is refused for
        // its blank.
        if (c != L'\r' && c != L'\n') text += c;
    }
    if (text.IsEmpty() || text.GetLength() > kMaxCardLength) return L"-1";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (IsUnicodeWhiteSpace(c) || IsControlCharacter(c) || c == L'<') return L"-1";
    }
    return text;
}

CardOutcome ClassifyCardReply(const CString& reply) {
    if (reply == L"-1" || reply == L"-4") return CardOutcome::kFailed;
    if (reply == L"-2") return CardOutcome::kGone;
    return CardOutcome::kGranted;
}

CString NewbieCardUrl(const CString& portalBase, const CString& gameId, const CString& cardFid, int64_t now) {
    CString url;
    // The casts fit the time to %d: 1700000000 prints unchanged, 2147483648 as -2147483648.
    url.Format(L"%ls/?m=boxnusk&c=client&a=getNewCard&g_id=%ls&f_id=%ls?%d", portalBase.GetString(),
               PercentEncodeValue(gameId).GetString(), PercentEncodeValue(cardFid).GetString(),
               static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(now))));
    return url;
}

CString CardInstructionsUrl(const CString& clientBase, const CString& gameId) {
    return clientBase + L"/client/card/?&gid=" + PercentEncodeValue(gameId);
}

POINT CentreOver(const RECT& parent, int width, int height) {
    const int parentWidth = parent.right - parent.left;
    const int parentHeight = parent.bottom - parent.top;
    // A 260 x 140 pop-up over a 1000 x 600 parent at (100, 50) lands at (470, 280).
    return POINT{parent.left + (parentWidth - width) / 2, parent.top + (parentHeight - height) / 2};
}
