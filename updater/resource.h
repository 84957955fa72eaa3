#pragma once
// Resource ids of the updater.

#define IDB_UPDATE_BACKGROUND 101  // PNG 387 x 53: the window face
#define IDB_PROGRESS_FILL 102      // PNG 40 x 10: left cap, middle, right cap of the fill
#define IDB_PROGRESS_TRACK 103     // PNG 327 x 10: the empty track
#define IDI_VELPATCH 104           // icon: 48, 32 and 16 pixels
