#pragma once
// Resource ids of the box client.
#define IDI_MAIN 101
#define IDR_TRAY_MENU 104
#define IDD_MESSAGE 105
#define IDI_TRAY 135

#define ID_TRAY_SHOW_MAIN 40018
#define ID_TRAY_HOME_PAGE 40019
#define ID_TRAY_CUSTOMER_SERVICE 40020
#define ID_TRAY_EXIT 40022

// The child dialog of a web tab and of the games panel.
#define IDD_WEB_PAGE 114
