// Where the program's dialogs open: centred, and inside the work area of their screen.
#pragma once

#include <windows.h>

// The top-left corner that centres a window of the given size over rcOver, then moved the
// least needed to lie inside rcWork (its top-left corner wins when it is too big). Pure.
POINT CentredPosition(SIZE size, const RECT& rcOver, const RECT& rcWork);

// Moves hwnd so it is centred over hwndOver (nullptr: the work area of hwnd's screen) and lies
// inside the work area of the screen it is on. Window thread. Throws when a window's place
// cannot be had.
void CentreWindow(HWND hwnd, HWND hwndOver);
