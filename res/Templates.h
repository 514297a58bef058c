/* The dialog templates' geometry in dialog units, read by windres for Moravik_BT.rc and by the
   C++ hosts, so the Windows and Qt windows cannot drift apart. A size is "width, height", a
   rectangle "x, y, width, height". Plain macros and C comments only: the resource compiler
   reads this file too. */
#pragma once

/* IDD_MAIN */
#define IDD_MAIN_SIZE 199, 183
#define IDC_PREVIEW_RECT 7, 7, 184, 138
#define IDC_PROGRESS_RECT 7, 147, 184, 14
#define IDC_PORT_LIST_RECT 7, 165, 58, 30 /* the height includes the dropped list */
#define IDC_OPEN_RECT 69, 164, 38, 14
#define IDC_SNAPSHOT_RECT 113, 164, 36, 14
#define IDC_VIDEO_RECT 156, 166, 34, 10

/* IDD_ABOUT */
#define IDD_ABOUT_SIZE 170, 62
#define IDC_ABOUT_ICON_RECT 14, 14, 21, 20
#define IDC_ABOUT_TEXT_RECT 42, 14, 114, 8
#define IDC_ABOUT_OK_RECT 113, 41, 50, 14
