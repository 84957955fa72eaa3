/*
 * Binds the window's button enum to a skin-layer button set: SetId turns a MainButton into the
 * set's integer id and FromSetId turns it back, so the window never handles the ids of the
 * promotion pair. The constructor adds the buttons once with empty rectangles, and the layout
 * setters then give them their places. The mouse methods pass each point to the set and turn its
 * outcome into a ButtonChange for the window to repaint and act on. Rectangles, rows and hover
 * live in the set; the one state kept beside it is whether leave tracking is armed.
 */
#include "shell/mainwnd/MainButtons.h"

#include "framework/skin/GdiPlusImage.h"

namespace {

// Ids in the set: the hover ids for the title and toolbar buttons, ids of
// their own for the promotion buttons and the promotion area picture.
constexpr int kMarloId = 100;
constexpr int kKimboId = 101;
// The area has no MainButton value, so FromSetId turns this id into kNone and the area never
// counts as a button.
constexpr int kPromoAreaId = 102;

// Indexed by MainButton, so the order must follow the enum exactly: kClose is 0 and gives
// kButtonClose, kMarlo is 18 and gives 100. A short list would still compile and leave ids of 0 at
// its end.
constexpr int kSetIds[kMainButtonCount] = {
    kButtonClose,   kButtonMin,     kButtonMax,        kButtonFeedback, kButtonOption,
    kButtonBoss,    kButtonRefresh, kButtonService,    kButtonActivate, kButtonPay,
    kButtonNewbie,  kButtonSignIn,  kButtonFullScreen, kButtonRepair,   kButtonMute,
    kButtonCapture, kButtonAlarm,   kButtonShortcut,   kMarloId,        kKimboId,
};

// Every button acts on the release of a press on it. The title and toolbar
// buttons light in turn, the last lit naming the hover id; the promotion
// pair lights in turn apart from them.
constexpr int kPromotionGroup = kLitInTurn + 1;
constexpr SkinButtonKind kTitleButton = {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn};
constexpr SkinButtonKind kPromotionButton = {SkinActs::kAfterPress, SkinPress::kShown, kPromotionGroup};

// kNone equals kMainButtonCount, so it falls outside the table and gives 0, an id that none of the
// entries has.
int SetId(MainButton button) {
    const int index = static_cast<int>(button);
    return index >= 0 && index < kMainButtonCount ? kSetIds[index] : 0;
}

MainButton FromSetId(int id) {
    for (int index = 0; index < kMainButtonCount; ++index) {
        if (kSetIds[index] == id) return static_cast<MainButton>(index);
    }
    return MainButton::kNone;
}

}  // namespace

// The ids 100 and 101 mean nothing as MainButtonId values, hence the mapping to kButtonNone. kNone
// ends at the same 0 through SetId.
int HoverIdOf(MainButton button) {
    const int id = SetId(button);
    return id == kMarloId || id == kKimboId ? kButtonNone : id;
}

CMainButtons::CMainButtons() {
    for (int index = 0; index < kMainButtonCount; ++index) {
        const auto button = static_cast<MainButton>(index);
        const bool promo = button == MainButton::kMarlo || button == MainButton::kKimbo;
        m_set.Add(SetId(button), promo ? kPromotionButton : kTitleButton, RECT{});
    }
    m_set.Add(kPromoAreaId, kFixedRowPicture, RECT{}, kRowHover);
}

void CMainButtons::SetTitleRects(const TitleButtonRects& r) {
    m_set.SetRect(kButtonFeedback, r.feedback);
    m_set.SetRect(kButtonOption, r.option);
    m_set.SetRect(kButtonMin, r.min);
    m_set.SetRect(kButtonMax, r.max);
    m_set.SetRect(kButtonClose, r.close);
    m_set.SetRect(kButtonBoss, r.boss);
}

void CMainButtons::SetToolbarRects(const ToolbarRects& r) {
    m_set.SetRect(kButtonActivate, r.activate);
    m_set.SetRect(kButtonRefresh, r.refresh);
    m_set.SetRect(kButtonPay, r.pay);
    m_set.SetRect(kButtonService, r.service);
    m_set.SetRect(kButtonNewbie, r.newbie);
    m_set.SetRect(kButtonSignIn, r.signIn);
    m_set.SetRect(kButtonFullScreen, r.fullScreen);
    m_set.SetRect(kButtonRepair, r.repair);
    m_set.SetRect(kButtonMute, r.mute);
    m_set.SetRect(kButtonCapture, r.capture);
    m_set.SetRect(kButtonAlarm, r.alarm);
    m_set.SetRect(kButtonShortcut, r.shortcut);
}

void CMainButtons::SetPromoRects(const PromoRects& r) {
    m_set.SetRect(kPromoAreaId, r.area);
    m_set.SetRect(kMarloId, r.marlo);
    m_set.SetRect(kKimboId, r.kimbo);
}

// Goes through SetPromoRects so that the area and its two buttons are hidden together.
void CMainButtons::HidePromo() {
    SetPromoRects(PromoRects{HiddenRect(), HiddenRect(), HiddenRect()});
}

MainButton CMainButtons::HitTest(POINT point) const {
    return FromSetId(m_set.HitTest(point));
}

ButtonChange CMainButtons::Change(const SkinButtonOutcome& outcome, bool hit) const {
    ButtonChange change;
    change.hit = hit;
    change.repaint = outcome.repaint;
    change.action = FromSetId(outcome.action);
    return change;
}

ButtonChange CMainButtons::MouseMove(POINT point) {
    // Over no button the states stay: the tab strip does not clear them.
    if (HitTest(point) == MainButton::kNone) return ButtonChange{};
    return Change(m_set.MouseMove(point), true);
}

// Unlike MouseMove, this tells the set of a press over no button too; hit then is false and the
// window can look elsewhere.
ButtonChange CMainButtons::Press(POINT point) {
    const bool hit = HitTest(point) != MainButton::kNone;
    return Change(m_set.ButtonDown(point), hit);
}

// hit says only what lies under the point now, action which button acts. A press on close released
// over minimize gives hit true and action kNone.
ButtonChange CMainButtons::Release(POINT point) {
    const bool hit = HitTest(point) != MainButton::kNone;
    return Change(m_set.ButtonUp(point), hit);
}

// Leaves m_bTrackingMouse alone: the mouse is still inside the window, so the armed leave message
// is still to come.
ButtonChange CMainButtons::ClearHover() {
    return Change(m_set.MouseLeave(), false);
}

bool CMainButtons::StartTracking() {
    if (m_bTrackingMouse) return false;
    m_bTrackingMouse = 1;
    return true;
}

ButtonChange CMainButtons::MouseLeave() {
    if (!m_bTrackingMouse) return ButtonChange{};
    // Windows ends leave tracking when it sends the leave message, so the flag must drop here for
    // the next move to arm it again.
    m_bTrackingMouse = 0;
    return Change(m_set.MouseLeave(), false);
}

const RECT& CMainButtons::Rect(MainButton button) const {
    return m_set.Rect(SetId(button));
}

int CMainButtons::State(MainButton button) const {
    return m_set.Row(SetId(button));
}

const RECT& CMainButtons::PromoAreaRect() const {
    return m_set.Rect(kPromoAreaId);
}

int CMainButtons::PromoAreaRow() const {
    return m_set.Row(kPromoAreaId);
}

void CMainButtons::Draw(Gdiplus::Graphics& graphics, MainButton button, Gdiplus::Image* image,
                        int rowHeight) const {
    m_set.Draw(graphics, SetId(button), image, rowHeight);
}
