// The box client's one application object.
#include "shell/app/GameClient.h"

CGameClient theApp;
