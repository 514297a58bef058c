// Resource identifiers of the windows, their controls and the icon.
#pragma once

#define IDOK 1
#define IDCANCEL 2
#define IDC_STATIC (-1)

#define IDD_ABOUT 100
#define IDS_ABOUT_MENU 101
#define IDD_MAIN 102
#define IDI_APP 128
#define IDC_PROGRESS 1000
#define IDC_PORT_LIST 1003
#define IDC_PREVIEW 1004
#define IDC_OPEN 1005
#define IDC_SNAPSHOT 1006
#define IDC_VIDEO 1007
#define IDM_ABOUT 0x0010
/* The window menu's choice of the pictures' folder. */
#define IDM_SAVE_FOLDER 0x0020
/* The window menu's check item that has Video record a film as well. */
#define IDM_RECORD_VIDEO 0x0030
/* The window menu's check item that shares the camera as a local stream. */
#define IDM_SHARE_STREAM 0x0050
/* The window menu's line rates, one command every 0x10 (Windows keeps a window command's low
   four bits for itself), the lowest rate first. */
#define IDM_LINE_RATE_FIRST 0x0100
#define IDM_LINE_RATE_STEP 0x0010
