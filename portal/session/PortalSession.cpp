/*
 * Builds the signed API request and turns the reply text into decisions, without doing any network
 * or window work itself. BuildApiRequestUrl strips the MAC, signs it with ApiSignature and joins
 * the parameters. On the way back DecideApiReply calls ParseApiReply, which relies on
 * FlatJsonReader, and the accepted start page then feeds PlanSessionStart. The functions share no
 * state, so each result depends on its arguments alone.
 */
#include "portal/session/PortalSession.h"

#include <windows.h>

#include <map>
#include <string>

#include "shell/common/InputRules.h"
#include "shell/common/Md5.h"

namespace {

// Cuts at each separator and carries on with what follows it. "00-1A-2B" becomes "001A2B", while
// "A--B" becomes "A-B": after the first cut the rest is "-B", whose separator is at index 0 and
// ends the loop.
CString StripSeparator(const CString& text, wchar_t separator) {
    CString result;
    CString rest = text;
    for (;;) {
        int at = rest.Find(separator);
        if (at < 1) {
            result += rest;
            return result;
        }
        result += rest.Left(at);
        rest = rest.Mid(at + 1);
    }
}

// A reader of one flat JSON object: members whose values are strings or bare
// tokens (numbers, true, false, null). Nested values make the text invalid.
class FlatJsonReader {
public:
    explicit FlatJsonReader(const std::wstring& text) : m_text(text) {}

    // On false the map may already hold the members read before the error, so callers must ignore
    // it. A comma must be followed by another member: {"a":1,} fails when ReadString meets the
    // brace. Only blanks may follow the closing brace.
    bool Read(std::map<std::wstring, std::wstring>& members) {
        SkipBlanks();
        if (!Take(L'{')) return false;
        SkipBlanks();
        if (Take(L'}')) return AtEnd();
        for (;;) {
            std::wstring name;
            std::wstring value;
            SkipBlanks();
            if (!ReadString(name)) return false;
            SkipBlanks();
            if (!Take(L':')) return false;
            SkipBlanks();
            if (Peek() == L'"') {
                if (!ReadString(value)) return false;
            } else if (!ReadBare(value)) {
                return false;
            }
            members.emplace(name, value);  // the first of a repeated name counts
            SkipBlanks();
            if (Take(L',')) continue;
            if (Take(L'}')) return AtEnd();
            return false;
        }
    }

private:
    // Gives a null character at the end of the text; Read then goes on to ReadBare, which finds no
    // token and fails.
    wchar_t Peek() const { return m_at < m_text.size() ? m_text[m_at] : L'\0'; }
    bool Take(wchar_t c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void SkipBlanks() {
        // The byte order mark 0xFEFF counts as a blank, so a reply that starts with one still
        // parses.
        while (m_at < m_text.size() &&
               (m_text[m_at] == L' ' || m_text[m_at] == L'\t' || m_text[m_at] == L'\r' ||
                m_text[m_at] == L'\n' || m_text[m_at] == 0xFEFF)) {
            ++m_at;
        }
    }
    bool AtEnd() {
        SkipBlanks();
        return m_at == m_text.size();
    }
    bool ReadHex4(unsigned& value) {
        // m_at never passes the size, so this unsigned subtraction cannot wrap.
        if (m_text.size() - m_at < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigitValue(m_text[m_at++]);
            if (digit < 0) return false;
            // Each digit shifts the earlier ones up four bits: "0041" runs through 0, 0, 4 and
            // ends at 0x41.
            value = (value << 4) | static_cast<unsigned>(digit);
        }
        return true;
    }
    bool ReadString(std::wstring& value) {
        if (!Take(L'"')) return false;
        for (;;) {
            if (m_at >= m_text.size()) return false;
            wchar_t c = m_text[m_at++];
            if (c == L'"') return true;
            // JSON does not allow raw control characters in a string; a line break has to arrive
            // as an escape.
            if (c < 0x20) return false;
            if (c != L'\\') {
                value += c;
                continue;
            }
            if (m_at >= m_text.size()) return false;
            wchar_t escaped = m_text[m_at++];
            switch (escaped) {
                case L'"':
                case L'\\':
                case L'/':
                    value += escaped;
                    break;
                case L'b':
                    value += L'\b';
                    break;
                case L'f':
                    value += L'\f';
                    break;
                case L'n':
                    value += L'\n';
                    break;
                case L'r':
                    value += L'\r';
                    break;
                case L't':
                    value += L'\t';
                    break;
                case L'u': {
                    unsigned unit = 0;
                    if (!ReadHex4(unit)) return false;
                    // With Windows' 16-bit wchar_t, a character outside the basic plane arrives as
                    // two escapes, and appending both units in order forms its surrogate pair.
                    value += static_cast<wchar_t>(unit);
                    break;
                }
                default:
                    return false;
            }
        }
    }
    // Takes a run of letters, digits, signs and dots without checking that it is a real number or
    // keyword. A nested "{" or "[" gives an empty run, which is how nested values are refused.
    bool ReadBare(std::wstring& value) {
        size_t start = m_at;
        while (m_at < m_text.size()) {
            wchar_t c = m_text[m_at];
            bool token = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                         c == L'-' || c == L'+' || c == L'.';
            if (!token) break;
            ++m_at;
        }
        value = m_text.substr(start, m_at - start);
        return !value.empty();
    }

    // Held by reference, so the text must outlive the reader; ParseApiReply creates and uses the
    // reader within one expression.
    const std::wstring& m_text;
    size_t m_at = 0;
};

}  // namespace

CString StripDashes(const CString& text) {
    return StripSeparator(text, L'-');
}

CString StripBackslashes(const CString& text) {
    return StripSeparator(text, L'\\');
}

// The parts are joined without separators, so their order is part of the signature. Name and time
// must be the very texts sent in the URL.
CString ApiSignature(const CString& userName, const CString& key, const CString& time) {
    return CMd5A().GetMD5(CString(L"boxnusk") + userName + key + time);
}

CString BuildApiRequestUrl(const ApiRequest& request) {
    // The dashless MAC goes out as "username" and into the signature, while the "mac" parameter
    // below keeps its dashes.
    CString userName = StripDashes(request.storedMac);
    // Formatted once, so the signed time and the sent time are the same text.
    CString time = FormatString(L"%d", request.tickCount);
    // While the launch count is 0 the fixed id replaces even a game id that was given.
    CString gameId = request.launchCount != 0 ? request.gameId : CString(kFirstRunGameId);
    CString url = request.portalHost + L"/?m=boxnusk&c=boxnuskapi&a=index&spid=boxnusk&username=";
    url += PercentEncodeValue(userName);
    url += L"&time=" + time;
    url += L"&gameid=" + PercentEncodeValue(gameId);
    url += L"&serverid=" + PercentEncodeValue(request.serverId);
    url += L"&sign=" + ApiSignature(userName, request.key, time);
    url += L"&uid=" + PercentEncodeValue(request.uid);
    url += L"&suid=" + PercentEncodeValue(request.suid);
    url += L"&mac=" + PercentEncodeValue(request.storedMac);
    url += L"&access_token=" + PercentEncodeValue(request.token);
    // The closing Unix time has no parameter name: isUpdate 1 and time 1700000000 give
    // "&is_update=1&1700000000".
    url.AppendFormat(L"&is_update=%d&%d", request.isUpdate, request.unixTime);
    return url;
}

ApiReply ParseApiReply(const CString& text) {
    ApiReply reply;
    std::map<std::wstring, std::wstring> members;
    if (!FlatJsonReader(text.str()).Read(members)) return reply;
    reply.valid = true;
    // An absent member and an empty one both read as empty text.
    auto member = [&members](const wchar_t* name) {
        auto found = members.find(name);
        return found == members.end() ? CString() : CString(found->second);
    };
    reply.userId = member(L"userid");
    reply.isBind = member(L"isBind");
    reply.isTgReg = member(L"isTgReg");
    reply.userName = member(L"username");
    reply.url = member(L"url");
    reply.isQiandao = member(L"is_qiandao");
    return reply;
}

ApiReplyOutcome DecideApiReply(const CString& text) {
    ApiReplyOutcome outcome;
    ApiReply reply = ParseApiReply(text);
    if (!reply.valid) return outcome;
    // Any valid object counts, even "{}", which leaves the account bound, the sign-in not done and
    // the start page empty.
    outcome.changed = true;
    outcome.accountBound = !(reply.isBind == L"0" && reply.isTgReg == L"1");
    outcome.signInDone = reply.isQiandao == L"0";
    outcome.userNameAccepted = IsAcceptableUserName(reply.userName);
    if (outcome.userNameAccepted) outcome.userName = reply.userName;
    // Another kind of address is dropped; startUrl then stays empty, which lets PlanSessionStart
    // open the named game instead.
    if (IsWebUrl(reply.url)) outcome.startUrl = reply.url;
    return outcome;
}

CString ChooseHwToken(bool haveHash, const CString& hash, const CString& token) {
    return haveHash ? hash : token;
}

// When the base-info file could not be read, the stored MAC is empty, so a machine that reports
// one counts as changed.
bool MacChanged(const CString& storedMac, const CString& currentMac) {
    return storedMac != currentMac;
}

SessionStartPlan PlanSessionStart(const SessionStartInput& input) {
    SessionStartPlan plan;
    plan.selectGameCentre = input.launchCount != 0;
    // A start page takes precedence over the named game, and the game needs both ids.
    plan.openGameWindow = !input.gameId.IsEmpty() && !input.serverId.IsEmpty() && input.startUrl.IsEmpty();
    return plan;
}
