#pragma once
// The small modal box that asks before a reminder is deleted: skinned,
// topmost, 300 x 170, over the main dialog at (X, Y + 100), with "确定",
// "取消" and a close button. IDOK means delete. It keeps the dialog keys:
// Enter confirms, Escape cancels.

#include "framework/skin/GdiPlusFont.h"
#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinPopup.h"

class CDelMsg : public CSkinPopup {
public:
    explicit CDelMsg(CWnd* owner = nullptr);

    // The main dialog's screen rectangle, for the placement.
    void SetParentRect(const RECT& rect) { m_rcParent = rect; }

    enum { kCloseButton = 1, kOkButton = 2, kCancelButton = 3 };
    RECT ButtonRect(int id) const { return m_buttons.Rect(id); }
    int ButtonRow(int id) const { return m_buttons.Row(id); }

protected:
    BOOL OnInitDialog() override;
    void PaintPopup(Gdiplus::Graphics& graphics) override;
    void OnButtonAction(int id) override;

private:
    // "确定" and "取消" light in turn; the close button lights on its own,
    // left alone by a move between them.
    static constexpr SkinButton kButtons[] = {
        {kCloseButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitAlone}},
        {kOkButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}},
        {kCancelButton, {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn}},
    };

    void InitLayout();

    RECT m_rcParent = {};
    ImagePtr m_pImgOk;
    ImagePtr m_pImgCancel;
    SkinFont m_font;
};

extern const wchar_t kDelMsgTitle[];     // "删除闹钟"
extern const wchar_t kDelMsgQuestion[];  // "确认删除闹钟？"
