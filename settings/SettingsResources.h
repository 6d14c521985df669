// Resource numbers of the settings program (also read by its resource script).
#pragma once

#define IDI_VELLUMAR 100
#define IDR_LANGUAGES 11
#define IDR_PREVIEW_PICTURE 150
#define IDD_SETTINGS 2003
#define IDD_PLAYLIST 162

// Settings dialog controls.
#define IDC_EXIT_ON_MOUSE_MOVE 1001
#define IDC_HIGH_QUALITY 1002
#define IDC_ENABLE_MUSIC 1003
#define IDC_ENABLE_SOUNDS 1004
#define IDC_RUN_AT_STARTUP 1005
#define IDC_EDIT_PLAYLIST 1006
#define IDC_OPTIONS_GROUP 1007

// Playlist dialog controls.
#define IDC_PLAYLIST_LIST 1101
#define IDC_PLAYLIST_ADD 1102
#define IDC_PLAYLIST_REMOVE 1103
