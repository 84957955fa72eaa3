// The box client's one application object.
#include "shell/GameClient.h"

CGameClient theApp;
