// The program's fixed texts, UTF-8.
#pragma once

inline constexpr const char* STR_MAIN_CAPTION = "Moravik_BT";
inline constexpr const char* STR_ABOUT_CAPTION = "关于 Moravik_BT";
inline constexpr const char* STR_ABOUT_TEXT = "Moravik_BT，1.0 版";  // full-width comma
inline constexpr const char* STR_ABOUT_OK = "确定";
inline constexpr const char* STR_ABOUT_MENU = "关于 Moravik_BT(&A)...";  // IDS_ABOUT_MENU
// The window menu's choice of line rate for the selected port, and what follows a rate in it.
inline constexpr const char* STR_LINE_RATE_MENU = "Baud rate(&B)";
inline constexpr const char* STR_BAUD = " baud";
inline constexpr const char* STR_RATE_NOT_REMEMBERED = "The baud rate could not be remembered: ";
// The window menu's choice of where pictures go, the chooser's title, and what a folder that
// cannot take pictures reads.
inline constexpr const char* STR_SAVE_FOLDER_MENU = "Save to folder(&F)…";
inline constexpr const char* STR_RECORD_VIDEO_MENU = "Record video(&R)";
inline constexpr const char* STR_RECORD_NOT_REMEMBERED =
    "The choice to record video could not be remembered: ";
// The window menu's check item that shares the camera as a local stream; the boxes of its start,
// which list the addresses one a line, and of its failure, which says why on the next line; and
// what the title says while it is shared, before the number of viewers.
inline constexpr const char* STR_SHARE_STREAM_MENU = "Share stream(&S)";
inline constexpr const char* STR_SHARING_AT = "Sharing the camera. Other programs open:";
inline constexpr const char* STR_SHARE_FAILED = "The camera cannot be shared.";
inline constexpr const char* STR_SHARE_NOT_REMEMBERED =
    "The choice to share the stream could not be remembered: ";
inline constexpr const char* STR_SHARED = " | shared: ";
inline constexpr const char* STR_VIEWER = " viewer";
inline constexpr const char* STR_VIEWERS = " viewers";
// After the link's state while a film is recorded, with its length as m:ss or h:mm:ss.
inline constexpr const char* STR_RECORDING = ", rec ";
inline constexpr const char* STR_DAMAGED = " damaged";
inline constexpr const char* STR_SAVE_FOLDER_TITLE = "Save the pictures to";
inline constexpr const char* STR_FOLDER_UNUSABLE = "The pictures cannot be saved there: ";
inline constexpr const char* STR_FOLDER_NOT_REMEMBERED = "The folder could not be remembered: ";

inline constexpr const char* STR_OPEN = "Open";
inline constexpr const char* STR_CLOSE = "Close";
inline constexpr const char* STR_SNAPSHOT = "Snapshot";
inline constexpr const char* STR_VIDEO = "Video";

inline constexpr const char* STR_NO_SERIAL_PORTS = "无法找到串口！";
inline constexpr const char* STR_OPEN_FAILED = "Open COM Port Failed!";
inline constexpr const char* STR_OPEN_PORT_FIRST = "Please Open COM Port First!";
// The window's title says where the link stands while a port is open or opening: the port, then
// one of these.
inline constexpr const char* STR_CONNECTING_TO = "connecting to ";
inline constexpr const char* STR_LINK_OPEN = " open";
// After the open link's state when its driver would not take the line settings.
inline constexpr const char* STR_LINE_NOT_SET = ", line not set";
inline constexpr const char* STR_IMAGES_PER_SECOND = " images/s, ";
inline constexpr const char* STR_KB_PER_SECOND = " kB/s";
inline constexpr const char* STR_CAMERA_SILENT = ": camera not answering";
inline constexpr const char* STR_LINK_LOST_RETRY_AT = " lost, retry at ";
inline constexpr const char* STR_LINK_LOST_RECONNECTING = " lost, reconnecting";
// A click that needs a port while the list has none selected (at start with fewer than four).
inline constexpr const char* STR_NO_PORT_SELECTED =
    "No port is selected. Pick the camera's port in the list, then press Open.";
inline constexpr const char* STR_NO_PORT_FOR_RATE =
    "No port is selected. Pick the camera's port in the list, then its baud rate.";
