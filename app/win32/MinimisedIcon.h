// The application icon painted in the middle of a minimised window.
#pragma once

#include <windows.h>

// Where an icon of nIconSize starts so that it sits centred in nClientSize (the same for x
// and y): (client - icon + 1) / 2, truncated toward zero, so it may be negative. Pure.
int CentredIconOffset(int nClientSize, int nIconSize);

// One paint cycle of the minimised window hwnd: the icon's background erased by the window
// itself (WM_ICONERASEBKGND), then hIcon at the system icon size, centred. Window thread.
void PaintMinimisedIcon(HWND hwnd, HICON hIcon);
