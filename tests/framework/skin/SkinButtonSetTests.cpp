// The painted buttons' state changes, one table per convention: the main
// window's (hover, press, action on release over the pressed button, the
// promotion pair, the promotion area's fixed row) and the message box's (no
// pressed state; OK acts on any release inside it, close and Cancel only
// while hovered). Each case plays mouse events on a fresh set and checks the
// rows of all buttons, what the last event repaints and which button acts.
// The capture toolbar's buttons act only while hovered, as the message box's
// close button, but light one at a time. The player's pop-up lights one face
// at a time too, some of its buttons acting on any release; the repair box's
// main button shows a press but acts on any release.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/skin/GdiPlusImage.h"
#include "framework/skin/SkinButtonSet.h"

namespace {

enum class Event { kMove, kDown, kUp, kLeave, kHide, kNormal };

// An event over the button named by a letter; '.' is a point off every button.
struct Step {
    Event event;
    char where;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* rows;     // the row of each button after the steps, in `Board::names` order
    const char* repaint;  // the buttons the last step repaints, in any order
    char action;          // the button the last step acts on; '-' for none
};

// Buttons named by letters, 10 x 10 each, laid out in a row 20 apart.
struct Board {
    std::string names;
    CSkinButtonSet set;

    void Add(char name, SkinButtonKind kind, int row = kRowNormal) {
        set.Add(IdOf(name), kind, RectOf(name), row);
        names += name;
    }
    static int IdOf(char name) { return name; }
    RECT RectOf(char name) const {
        const int left = static_cast<int>(names.size()) * 20;
        return RECT{left, 0, left + 10, 10};
    }
    std::string Rows() const {
        std::string rows;
        for (char name : names) rows += static_cast<char>('0' + set.Row(IdOf(name)));
        return rows;
    }
    // The names of the buttons whose rectangles the outcome repaints, sorted.
    std::string Names(const std::vector<RECT>& rects) const {
        std::string found;
        for (const RECT& rect : rects) {
            for (char name : names) {
                if (::EqualRect(&rect, &set.Rect(IdOf(name)))) found += name;
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    SkinButtonOutcome Play(const std::vector<Step>& steps) {
        SkinButtonOutcome last;
        for (const Step& step : steps) {
            const POINT point = Spot(step.where);
            switch (step.event) {
                case Event::kMove:
                    last = set.MouseMove(point);
                    break;
                case Event::kDown:
                    last = set.ButtonDown(point);
                    break;
                case Event::kUp:
                    last = set.ButtonUp(point);
                    break;
                case Event::kLeave:
                    last = set.MouseLeave();
                    break;
                case Event::kHide:
                    set.SetRect(IdOf(step.where), HiddenRect());
                    last = SkinButtonOutcome{};
                    break;
                case Event::kNormal:
                    last = set.ToNormal(IdOf(step.where));
                    break;
            }
        }
        return last;
    }

    // The middle of where the button was added (it stays there when hidden).
    POINT Spot(char name) const {
        if (name == '.') return POINT{500, 500};
        const int left = static_cast<int>(names.find(name)) * 20;
        return POINT{left + 5, 5};
    }
};

std::string Sorted(std::string text) {
    std::sort(text.begin(), text.end());
    return text;
}

void Check(Board& board, const Case& c) {
    SCOPED_TRACE(c.name);
    const SkinButtonOutcome outcome = board.Play(c.steps);
    EXPECT_EQ(board.Rows(), c.rows);
    EXPECT_EQ(board.Names(outcome.repaint), Sorted(c.repaint));
    EXPECT_EQ(outcome.action, c.action == '-' ? 0 : Board::IdOf(c.action));
}

constexpr Event M = Event::kMove;
constexpr Event D = Event::kDown;
constexpr Event U = Event::kUp;
constexpr Event L = Event::kLeave;
constexpr Event H = Event::kHide;
constexpr Event N = Event::kNormal;

// The main window: press buttons A, B and H, the promotion pair P and Q, and
// the promotion area Z drawn at row 1. Z is added first and spans P and Q: a
// fixed row that were hit would shadow them.
Board MainWindowBoard() {
    Board board;
    board.set.Add(Board::IdOf('Z'), kFixedRowPicture, RECT{0, 0, 200, 10}, kRowHover);
    board.names += 'Z';
    board.Add('A', {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn});
    board.Add('B', {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn});
    board.Add('H', {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn});
    board.Add('P', {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn + 1});
    board.Add('Q', {SkinActs::kAfterPress, SkinPress::kShown, kLitInTurn + 1});
    return board;
}

TEST(SkinButtonSet, MainWindowConvention) {
    // Rows in the order Z A B H P Q.
    const Case cases[] = {
        {"hover", {{M, 'A'}}, "110000", "A", '-'},
        {"hovering another returns the first to normal", {{M, 'A'}, {M, 'B'}}, "101000", "AB", '-'},
        {"a hovered button keeps its state", {{M, 'A'}, {M, 'A'}}, "110000", "", '-'},
        {"press a hovered button", {{M, 'A'}, {D, 'A'}}, "120000", "A", '-'},
        {"a button not hovered is not pressed", {{D, 'A'}}, "100000", "", '-'},
        {"a pressed button keeps its state", {{M, 'A'}, {D, 'A'}, {M, 'A'}}, "120000", "", '-'},
        {"release over the pressed button acts", {{M, 'A'}, {D, 'A'}, {U, 'A'}}, "100000", "A", 'A'},
        {"release over a hovered button does not act", {{M, 'A'}, {U, 'A'}}, "110000", "", '-'},
        {"move off cancels the press", {{M, 'A'}, {D, 'A'}, {M, '.'}}, "100000", "A", '-'},
        {"move back hovers but does not press", {{M, 'A'}, {D, 'A'}, {M, '.'}, {M, 'A'}}, "110000", "A", '-'},
        {"release after move off and back acts on nothing",
         {{M, 'A'}, {D, 'A'}, {M, '.'}, {M, 'A'}, {U, 'A'}},
         "110000",
         "",
         '-'},
        {"pressed, then onto another", {{M, 'A'}, {D, 'A'}, {M, 'B'}}, "101000", "AB", '-'},
        {"release over another acts on nothing", {{M, 'A'}, {D, 'A'}, {M, 'B'}, {U, 'B'}}, "101000", "", '-'},
        {"release outside acts on nothing", {{M, 'A'}, {D, 'A'}, {U, '.'}}, "120000", "", '-'},
        {"mouse leaves", {{M, 'A'}, {D, 'A'}, {L, '.'}}, "100000", "A", '-'},
        {"a hidden button is not hit", {{H, 'H'}, {M, 'H'}}, "100000", "", '-'},
        {"a hovered button hidden returns to normal unseen",
         {{M, 'H'}, {H, 'H'}, {M, 'H'}},
         "100000",
         "",
         '-'},
        {"promotion hover", {{M, 'P'}}, "100010", "P", '-'},
        {"promotions switch each other off", {{M, 'P'}, {M, 'Q'}}, "100001", "PQ", '-'},
        {"a pressed promotion is switched off by its twin",
         {{M, 'P'}, {D, 'P'}, {M, 'Q'}},
         "100001",
         "PQ",
         '-'},
        {"promotion hover leaves press buttons alone", {{M, 'A'}, {M, 'P'}}, "110010", "P", '-'},
        {"press hover leaves promotions alone", {{M, 'P'}, {M, 'A'}}, "110010", "A", '-'},
        {"promotion press and release acts", {{M, 'P'}, {D, 'P'}, {U, 'P'}}, "100000", "P", 'P'},
        {"moving off clears press buttons and promotions",
         {{M, 'A'}, {M, 'P'}, {M, '.'}},
         "100000",
         "AP",
         '-'},
        {"the promotion area is never hit", {{D, 'Z'}, {U, 'Z'}}, "100000", "", '-'},
    };
    for (const Case& c : cases) {
        Board board = MainWindowBoard();
        Check(board, c);
    }
}

TEST(SkinButtonSet, MainWindowHoverIdFollowsPressButtonsOnly) {
    Board board = MainWindowBoard();
    board.Play({{M, 'A'}});
    EXPECT_EQ(board.set.HoverId(), 'A');
    board.Play({{M, 'P'}});
    EXPECT_EQ(board.set.HoverId(), 'A');
    board.Play({{M, 'B'}});
    EXPECT_EQ(board.set.HoverId(), 'B');
    board.Play({{M, '.'}});
    EXPECT_EQ(board.set.HoverId(), 0);
}

// The message box: close X and Cancel C act only while hovered, OK O on any
// release inside it.
Board MessageBoxBoard() {
    Board board;
    board.Add('X', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone});
    board.Add('O', {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitAlone});
    board.Add('C', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone});
    return board;
}

TEST(SkinButtonSet, MessageBoxConvention) {
    // Rows in the order X O C.
    const Case cases[] = {
        {"hover", {{M, 'X'}}, "100", "X", '-'},
        {"hovering another leaves the first hovered", {{M, 'X'}, {M, 'O'}}, "110", "O", '-'},
        {"move off returns all to normal", {{M, 'X'}, {M, 'O'}, {M, '.'}}, "000", "OX", '-'},
        {"no pressed state", {{M, 'O'}, {D, 'O'}}, "010", "", '-'},
        {"OK acts on a release without press or hover", {{U, 'O'}}, "000", "", 'O'},
        {"OK acts on a release while hovered", {{M, 'O'}, {D, 'O'}, {U, 'O'}}, "010", "", 'O'},
        {"close does not act on a release without hover", {{U, 'X'}}, "000", "", '-'},
        {"close acts on a release while hovered", {{M, 'X'}, {U, 'X'}}, "100", "", 'X'},
        {"Cancel acts on a release while hovered", {{M, 'C'}, {D, 'C'}, {U, 'C'}}, "001", "", 'C'},
        {"Cancel moved off and released acts on nothing", {{M, 'C'}, {M, '.'}, {U, 'C'}}, "000", "", '-'},
        {"release outside acts on nothing", {{M, 'X'}, {D, 'X'}, {U, '.'}}, "100", "", '-'},
        {"a hidden OK is not hit", {{H, 'O'}, {U, 'O'}}, "000", "", '-'},
    };
    for (const Case& c : cases) {
        Board board = MessageBoxBoard();
        Check(board, c);
    }
}

// The capture toolbar: four buttons that act only while hovered and light
// one at a time; here three, F S and P.
Board CaptureToolbarBoard() {
    Board board;
    board.Add('F', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn});
    board.Add('S', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn});
    board.Add('P', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn});
    return board;
}

TEST(SkinButtonSet, CaptureToolbarConvention) {
    // Rows in the order F S P.
    const Case cases[] = {
        {"hover", {{M, 'F'}}, "100", "F", '-'},
        {"straight onto the next leaves only it lit", {{M, 'F'}, {M, 'S'}}, "010", "FS", '-'},
        {"and on again", {{M, 'F'}, {M, 'S'}, {M, 'P'}}, "001", "PS", '-'},
        {"a hovered button keeps its state", {{M, 'S'}, {M, 'S'}}, "010", "", '-'},
        {"no pressed state", {{M, 'S'}, {D, 'S'}}, "010", "", '-'},
        {"a release without hover acts on nothing", {{U, 'S'}}, "000", "", '-'},
        {"a release over another than the hovered one acts on nothing", {{M, 'F'}, {U, 'S'}}, "100", "", '-'},
        {"a release while hovered acts", {{M, 'S'}, {D, 'S'}, {U, 'S'}}, "010", "", 'S'},
        {"the last hovered acts after a jump", {{M, 'F'}, {M, 'P'}, {U, 'P'}}, "001", "", 'P'},
        {"the one left by a jump does not act", {{M, 'F'}, {M, 'P'}, {U, 'F'}}, "001", "", '-'},
        {"move off returns all to normal", {{M, 'F'}, {M, '.'}}, "000", "F", '-'},
        {"mouse leaves", {{M, 'P'}, {L, '.'}}, "000", "P", '-'},
    };
    for (const Case& c : cases) {
        Board board = CaptureToolbarBoard();
        Check(board, c);
    }
}

// The player's pop-up: close X and link K act only while hovered, button B
// and copy C on any release; all four light one at a time.
Board PlayerPopupBoard() {
    Board board;
    board.Add('X', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn});
    board.Add('B', {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitInTurn});
    board.Add('C', {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitInTurn});
    board.Add('K', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitInTurn});
    return board;
}

TEST(SkinButtonSet, PlayerPopupConvention) {
    // Rows in the order X B C K.
    const Case cases[] = {
        {"hover", {{M, 'B'}}, "0100", "B", '-'},
        {"a jump leaves only the new face lit", {{M, 'X'}, {M, 'B'}}, "0100", "BX", '-'},
        {"across both kinds", {{M, 'C'}, {M, 'K'}}, "0001", "CK", '-'},
        {"no pressed state", {{M, 'B'}, {D, 'B'}}, "0100", "", '-'},
        {"a button acts on a release without hover", {{U, 'B'}}, "0000", "", 'B'},
        {"copy acts on a release after a jump away", {{M, 'C'}, {M, 'X'}, {U, 'C'}}, "1000", "", 'C'},
        {"close does not act without hover", {{U, 'X'}}, "0000", "", '-'},
        {"close acts while hovered", {{M, 'X'}, {U, 'X'}}, "1000", "", 'X'},
        {"the link does not act after a jump away", {{M, 'K'}, {M, 'B'}, {U, 'K'}}, "0100", "", '-'},
        {"the link acted on goes back to normal", {{M, 'K'}, {U, 'K'}, {N, 'K'}}, "0000", "K", '-'},
        {"and lights again on the next move", {{M, 'K'}, {U, 'K'}, {N, 'K'}, {M, 'K'}}, "0001", "K", '-'},
        {"move off returns all to normal", {{M, 'C'}, {M, '.'}}, "0000", "C", '-'},
        {"mouse leaves", {{M, 'X'}, {L, '.'}}, "0000", "X", '-'},
    };
    for (const Case& c : cases) {
        Board board = PlayerPopupBoard();
        Check(board, c);
    }
}

// The repair box: close X acts on any release, the main button R shows its
// press and acts on any release, "later" L only while hovered.
Board RepairBoxBoard() {
    Board board;
    board.Add('X', {SkinActs::kOnAnyRelease, SkinPress::kNotShown, kLitAlone});
    board.Add('R', {SkinActs::kOnAnyRelease, SkinPress::kShown, kLitAlone});
    board.Add('L', {SkinActs::kWhileLit, SkinPress::kNotShown, kLitAlone});
    return board;
}

TEST(SkinButtonSet, RepairBoxConvention) {
    // Rows in the order X R L.
    const Case cases[] = {
        {"hover", {{M, 'R'}}, "010", "R", '-'},
        {"hovering another leaves the first hovered", {{M, 'R'}, {M, 'X'}}, "110", "X", '-'},
        {"press a hovered button", {{M, 'R'}, {D, 'R'}}, "020", "R", '-'},
        {"a button not hovered is not pressed", {{D, 'R'}}, "000", "", '-'},
        {"release over the pressed button acts and returns it to normal",
         {{M, 'R'}, {D, 'R'}, {U, 'R'}},
         "000",
         "R",
         'R'},
        {"release over the hovered button acts and keeps its hover", {{M, 'R'}, {U, 'R'}}, "010", "", 'R'},
        {"release without hover acts", {{U, 'R'}}, "000", "", 'R'},
        {"move off cancels the press", {{M, 'R'}, {D, 'R'}, {M, '.'}}, "000", "R", '-'},
        {"close acts on any release", {{U, 'X'}}, "000", "", 'X'},
        {"later acts only while hovered", {{U, 'L'}}, "000", "", '-'},
        {"later hovered acts", {{M, 'L'}, {U, 'L'}}, "001", "", 'L'},
    };
    for (const Case& c : cases) {
        Board board = RepairBoxBoard();
        Check(board, c);
    }
}

TEST(SkinButtonSet, ToNormalTakesOneButtonsHoverOrPress) {
    const Case cases[] = {
        {"a hovered button", {{M, 'A'}, {N, 'A'}}, "100000", "A", '-'},
        {"a pressed button", {{M, 'A'}, {D, 'A'}, {N, 'A'}}, "100000", "A", '-'},
        {"a normal button repaints nothing", {{N, 'B'}}, "100000", "", '-'},
        {"the others keep theirs", {{M, 'A'}, {M, 'P'}, {N, 'P'}}, "110000", "P", '-'},
        {"the fixed row stays", {{N, 'Z'}}, "100000", "", '-'},
        {"an unknown id changes nothing", {{M, 'A'}, {N, '?'}}, "110000", "", '-'},
    };
    for (const Case& c : cases) {
        Board board = MainWindowBoard();
        Check(board, c);
    }
    Board board = MainWindowBoard();
    board.Play({{M, 'A'}, {N, 'A'}});
    EXPECT_EQ(board.set.HoverId(), 0) << "the hover id goes with the hover";
}

}  // namespace
