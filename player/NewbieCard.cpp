#include "player/NewbieCard.h"

#include <string>

namespace {

constexpr int kMaxCardLength = 64;

bool IsUnreserved(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'_' || c == L'.' || c == L'~';
}

std::string ToUtf8(const CString& text) {
    if (text.IsEmpty()) return std::string();
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.GetString(), text.GetLength(), &bytes[0], size, nullptr,
                              nullptr);
    }
    return bytes;
}

}  // namespace

CString NormalizeCardReply(const CString& reply) {
    CString text;
    for (int i = 0; i < reply.GetLength(); ++i) {
        const wchar_t c = reply[i];
        if (c != L'\r' && c != L'\n') text += c;
    }
    if (text.IsEmpty() || text.GetLength() > kMaxCardLength) return L"-1";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c <= L' ' || c == 0x7F || c == L'<' || (c >= 0x80 && c < 0xA0) || c == 0x3000) return L"-1";
    }
    return text;
}

CardOutcome ClassifyCardReply(const CString& reply) {
    if (reply == L"-1" || reply == L"-4") return CardOutcome::kFailed;
    if (reply == L"-2") return CardOutcome::kGone;
    return CardOutcome::kGranted;
}

CString EncodeUrlId(const CString& id) {
    bool plain = true;
    for (int i = 0; i < id.GetLength() && plain; ++i) plain = IsUnreserved(id[i]);
    if (plain) return id;
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    CString encoded;
    for (unsigned char byte : ToUtf8(id)) {
        if (byte < 0x80 && IsUnreserved(static_cast<wchar_t>(byte))) {
            encoded += static_cast<wchar_t>(byte);
        } else {
            encoded += L'%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

CString NewbieCardUrl(const CString& portalBase, const CString& gameId, const CString& cardFid, int64_t now) {
    CString url;
    url.Format(L"%ls/?m=boxnusk&c=client&a=getNewCard&g_id=%ls&f_id=%ls?%d", portalBase.GetString(),
               EncodeUrlId(gameId).GetString(), EncodeUrlId(cardFid).GetString(),
               static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(now))));
    return url;
}

CString CardInstructionsUrl(const CString& clientBase, const CString& gameId) {
    return clientBase + L"/client/card/?&gid=" + EncodeUrlId(gameId);
}

POINT CentreOver(const RECT& parent, int width, int height) {
    const int parentWidth = parent.right - parent.left;
    const int parentHeight = parent.bottom - parent.top;
    return POINT{parent.left + (parentWidth - width) / 2, parent.top + (parentHeight - height) / 2};
}
