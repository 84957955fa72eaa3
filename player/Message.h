#pragma once
// The player's one pop-up class, drawn with GDI+ from skins\web over an
// empty dialog frame, in three styles: the tip after a desktop shortcut was
// made (modeless, about a second), the newbie card (modeless; it asks the
// portal for a card number while it opens) and the question whether to make
// the shortcut (modal, when a long game closes). Tip and card are closed by
// the player window's timers, which the pop-up arms through its owner; the
// question ends its own modal loop.

#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinPopup.h"
#include "player/NewbieCard.h"
#include "shell/net/WebDownload.h"

// The player's thread waits for the card request: 1 s to connect, 2 s for
// each piece of the reply, a few seconds in all, and no more than a short
// text (a card number has at most 64 characters).
constexpr DownloadLimits kCardRequestLimits = {1000, 2000, kUiThreadRequestMs, 4096};

enum PlayerMessageStyle {
    kStyleTip = 1,
    kStyleCard = 2,
    kStyleQuestion = 3,
};

// What a pop-up needs of the player window.
class IPopupOwner {
public:
    // Arms the close of the tip (timer 22, 200 ms) or of the card (timer 26, 100 ms).
    virtual void ArmTipClose() = 0;
    virtual void ArmCardClose() = 0;
    // Hands a URL to the client to open in a web tab.
    virtual void OpenUrlInClient(const CString& url) = 0;

protected:
    ~IPopupOwner() = default;
};

// Size and rectangles of a pop-up; hidden rectangles are (-1, -1, -1, -1).
struct MessageLayout {
    int width = 0;
    int height = 0;
    RECT close = {};
    RECT button1 = {};
    RECT button2 = {};
    RECT copy = {};
    RECT link = {};
    const wchar_t* buttonImage = L"";
};
// The layout of a style; for a card, of its outcome.
MessageLayout LayoutMessage(int style, CardOutcome outcome);

extern const wchar_t kShortcutQuestionText[];  // "?是否创建桌面快捷方式"
extern const wchar_t kShortcutMadeText[];      // "桌面图标创建成功"

class CMessage : public CSkinPopup {
public:
    CMessage(IPopupOwner& owner, CWnd* parent);
    ~CMessage() override;

    // Called before the window is made.
    void SetLayout(const RECT& parentRect, int style, const CString& text, int textMode);
    void SetCardIds(const CString& gameId, const CString& cardFid);

    // For the tests.
    int Style() const { return m_nStyle; }
    const MessageLayout& Layout() const { return m_layout; }
    const CString& CardResult() const { return m_strCardResult; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void PaintPopup(Gdiplus::Graphics& g) override;
    void OnButtonAction(int id) override;
    void OnDestroy();

private:
    // The painted buttons; the card's link is one too. One face lit at a
    // time: the one under the mouse. The close box and the link act only on
    // a release after the mouse came over them.
    enum ButtonId { kCloseButton = 1, kButton1, kButton2, kCopyButton, kLinkButton };
    static constexpr SkinButton kButtons[] = {
        {kCloseButton, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn}},
        {kButton1, {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitInTurn}},
        {kButton2, {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitInTurn}},
        {kCopyButton, {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitInTurn}},
        {kLinkButton, {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn}},
    };

    void RequestCard();
    void PaintTip(Gdiplus::Graphics& g);
    void PaintCard(Gdiplus::Graphics& g);
    void PaintQuestion(Gdiplus::Graphics& g);
    void PaintCentred(Gdiplus::Graphics& g, const wchar_t* text, int y, int height);
    // The close box, button 1 and, for the tip and the card, every other end.
    void Close();

    IPopupOwner& m_owner;
    MessageLayout m_layout;
    RECT m_rcParent = {};
    ImagePtr m_imgFrame;
    ImagePtr m_imgClose;
    ImagePtr m_imgButton;
    ImagePtr m_imgTitle;
    ImagePtr m_imgCopy;
    CString m_strText;
    int m_nStyle = 0;
    int m_nTextMode = 0;
    SkinFont m_font;
    SkinFont m_cardFont;
    CString m_strGameId;
    CString m_strCardFid;
    CString m_strCardResult;
    CardOutcome m_outcome = CardOutcome::kFailed;
};

// Puts text on the clipboard as ANSI text (CF_TEXT); nothing when the
// clipboard cannot be opened.
void CopyTextToClipboard(HWND window, const CString& text);
