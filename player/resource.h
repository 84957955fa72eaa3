#pragma once
// Resource ids of the player.

// The pop-ups' empty frame: tip, newbie card and the shortcut question.
#define IDD_PLAYER_MESSAGE 102
