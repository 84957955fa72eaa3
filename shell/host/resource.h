#pragma once
// Resource ids of the box client.
#define IDI_MAIN 101
#define IDR_TRAY_MENU 104
#define IDD_MESSAGE 105
#define IDI_TRAY 135
// The screen-capture tool: its window, cursors and toolbar.
#define IDD_CATCH_SCREEN 139
#define IDC_CAPTURE_PEN 140
#define IDC_CAPTURE_MOVE 141
#define IDC_CAPTURE_SIZE_NESW 142
#define IDC_CAPTURE_SIZE_NWSE 143
#define IDC_CAPTURE_SIZE_WE 144
#define IDC_CAPTURE_SIZE_NS 145
#define IDD_ELASTICA 146

#define ID_TRAY_SHOW_MAIN 40018
#define ID_TRAY_HOME_PAGE 40019
#define ID_TRAY_CUSTOMER_SERVICE 40020
#define ID_TRAY_EXIT 40022

// The child dialog of a web tab and of the games panel.
#define IDD_WEB_PAGE 114
// The game repair box: an empty frame, drawn by the program.
#define IDD_GAME_REPAIR 137

// The login and activation dialog, and the activity pop-up: empty pop-ups.
#define IDD_LOGIN 132
// The daily check-in dialog.
#define IDD_QIANDAO 138

// The bar at the top of the screen in full screen: an empty frame.
#define IDD_FULL_BAR 136
