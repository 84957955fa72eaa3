/*
 * Resource numbers for the framework tests: three dialogs and one control.
 */
#pragma once
#define IDD_TEST_EMPTY 100
#define IDD_TEST_EDIT 101
#define IDC_TEST_EDIT 1001
#define IDD_TEST_POPUP 102
