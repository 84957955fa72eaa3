/*
 * Turns the text of one page span into named fields, and those fields into the tab title and the
 * pay address. FindPlayerInfoSpan picks the span whose innerText ParsePlayerPageInfo can split;
 * the other functions work from the result and keep no state.
 */
#include "player/PlayerPage.h"

#include "shell/common/InputRules.h"

namespace {

const wchar_t kInfoSpanId[] = L"apinuskbox";
constexpr int kMinutesCeiling = 10000;
constexpr int kMinutesAfterCeiling = 31;

// Takes the text before the next comma off rest; empty (rest untouched) without one.
CString TakeField(CString& rest) {
    const int comma = rest.Find(L',');
    if (comma < 0) return CString();
    CString field = rest.Left(comma);
    rest = rest.Mid(comma + 1);
    return field;
}

}  // namespace

PlayerPageInfo ParsePlayerPageInfo(const CString& text) {
    CString rest = text;
    PlayerPageInfo info;
    // The order of these calls is the field order, as each one shortens rest. "7,Game,3" gives
    // gameId "7" and gameName "Game"; the "3" has no comma after it, so it lands in cardFid and
    // not in serverId.
    info.gameId = TakeField(rest);
    info.gameName = TakeField(rest);
    info.serverId = TakeField(rest);
    info.serverName = TakeField(rest);
    info.iconUrl = TakeField(rest);
    info.flag = TakeField(rest);
    info.payGameId = TakeField(rest);
    info.cardFid = rest;
    return info;
}

CString PlayerTabTitle(const PlayerPageInfo& info) {
    return info.gameName + L"-" + info.serverId + L"\u670d";
}

int FindPlayerInfoSpan(const std::vector<PageSpan>& spans) {
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].id == kInfoSpanId) return static_cast<int>(i);
    }
    return -1;
}

CString PayPageUrl(const CString& payHostBase, const PlayerPageInfo& info) {
    return payHostBase + L"/?ml_pay=nuskbox&g=" + PercentEncodeValue(info.payGameId) + L"&s=" +
           PercentEncodeValue(info.serverId);
}

int NextMinutesPlayed(int minutes) {
    const int next = minutes + 1;
    // 9,999 gives 10,000, which is kept; 10,000 gives 31.
    return next > kMinutesCeiling ? kMinutesAfterCeiling : next;
}
