// Numbers of the program's string-table texts, shared by strings.rc and the
// code (ZrLoadStr). Plain #defines, so that the resource compiler's
// preprocessor reads this file too.
#pragma once

// The table is aligned by hand, group by group.
// clang-format off

// Menu items and captions.
#define IDS_ADD_AND_PLAY 1
#define IDS_ADD          2
#define IDS_ADD_AS_NEW   3
#define IDS_OPEN_AS_NEW  4

// The header comment written at the start of a play-list file.
#define IDS_PLAYLIST_FILE_HEADER 39

// The play list's progress window.
#define IDS_PLAYLIST_SEARCHING       40
#define IDS_PLAYLIST_CALCULATING     41
#define IDS_PLAYLIST_SEEKING_MISSING 42
#define IDS_PLAYLIST_SONGS_FOUND     43
#define IDS_PLAYLIST_SONGS_REMOVED   44
#define IDS_PLAYLIST_REMOVING        45
#define IDS_PLAYLIST_DONE            46

// Play modes.
#define IDS_PLAY_MODE_SINGLE     47
#define IDS_PLAY_MODE_REPEAT_ONE 48
#define IDS_PLAY_MODE_CONTINUOUS 49
#define IDS_PLAY_MODE_RANDOM     50
#define IDS_PLAY_MODE_MEDLEY     51
#define IDS_UNTITLED             52

// Labels of the well-known tags and of the play-list columns.
#define IDS_LABEL_FILE_PATH       64
#define IDS_LABEL_TITLE           65
#define IDS_LABEL_LENGTH          66
#define IDS_LABEL_PLUGIN          67
#define IDS_LABEL_COPYRIGHT       68
#define IDS_LABEL_FORMAT          69
#define IDS_LABEL_TRACK_COUNT     70
#define IDS_LABEL_SOUND_MODULE    71
#define IDS_LABEL_PORTS           72
#define IDS_LABEL_ARTIST          74
#define IDS_LABEL_ALBUM           75
#define IDS_LABEL_DATE            76
#define IDS_LABEL_GENRE           77
#define IDS_LABEL_COMMENT         78
#define IDS_LABEL_GAME            79
#define IDS_LABEL_DUMPER          80
#define IDS_LABEL_ARRANGER        81
#define IDS_LABEL_MACHINE         85
#define IDS_LABEL_LYRICIST        86
#define IDS_LABEL_COMPOSER        87
#define IDS_LABEL_PERFORMER       88
#define IDS_LABEL_CONDUCTOR       89
#define IDS_LABEL_EMULATOR        90
#define IDS_LABEL_DISC_ID         91
#define IDS_LABEL_REFERENCED_FILE 92

// Questions and messages.
#define IDS_ASK_CLOSE_PLAYLIST                112
#define IDS_ASK_REMOVE_MISSING_SONGS          113
#define IDS_ASK_SAVE_PLAYLIST_CHANGES         116
#define IDS_ASK_SAVE_M3U_WITH_ARCHIVE_MEMBERS 117
#define IDS_SAVE_FAILED_FILE_IN_USE           118
#define IDS_FILE_NOT_FOUND                    119
#define IDS_CANNOT_PLAY_FILE                  120
#define IDS_ASK_RESET_AFTER_ABNORMAL_END      121
#define IDS_ASK_LOSE_ALL_SETTINGS             122
#define IDS_ASK_DELETE_SETTINGS_AND_EXIT      124
#define IDS_SETTINGS_DELETED_REMOVE_FOLDER    125
#define IDS_ASK_RESET_OTHER_SETTINGS          126
#define IDS_ASK_RESET_EXPLORER_SETTINGS       127
#define IDS_ASK_SAVE_NON_ANSI_PLAYLIST        132
#define IDS_PLUGIN_RUNTIME_MISSING            133
#define IDS_ASK_END_HUNG_INSTANCE             136
#define IDS_HUNG_INSTANCE_HINT                137
#define IDS_FILES_NOT_HANDED_OVER             3040
#define IDS_ASK_TIDY_SETTINGS_FOLDER          138
#define IDS_TIDYING_SETTINGS_FOLDER           139

// Menu items.
#define IDS_MENU_ORGANIZE_FAVORITES  160
#define IDS_MENU_SPEED_KEEPING_PITCH 161
#define IDS_MENU_PITCH_KEEPING_SPEED 162
#define IDS_MENU_RESTORE             163
#define IDS_MENU_MINIMIZE            164

// The document tab when a song has no document files.
#define IDS_NO_DOCUMENTS 165

// Progress captions.
#define IDS_SEARCHING_PLUGINS     167
#define IDS_INITIALIZING_EXPLORER 168

// The "_readme.txt" of the temporary work folder.
#define IDS_TEMP_FOLDER_README 169

// Default font names: a fixed-pitch and a proportional Japanese Gothic face.
#define IDS_DEFAULT_DOCUMENT_FONT 170
#define IDS_DEFAULT_INFO_FONT     171

// The priority page of the settings dialog: the warning before a process
// priority other than normal, and the captions of its track bars.
#define IDS_PROCESS_PRIORITY_WARNING 258
#define IDS_PRIORITY_PROCESS         259
#define IDS_PRIORITY_MIDI_THREAD     260
#define IDS_PRIORITY_LCD_THREAD      261
#define IDS_PRIORITY_DECODE_THREAD   262
#define IDS_PRIORITY_PRELOAD_THREAD  263
#define IDS_PRIORITY_MMCSS_THREAD    264

// Colour lists of the settings dialog: the automatic and transparent entries
// and the 20 named colours, in list order.
#define IDS_COLOUR_AUTOMATIC   268
#define IDS_COLOUR_TRANSPARENT 269
#define IDS_COLOUR_BLACK       270
#define IDS_COLOUR_BLUE        271
#define IDS_COLOUR_AQUA        272
#define IDS_COLOUR_LIME        273
#define IDS_COLOUR_FUCHSIA     274
#define IDS_COLOUR_RED         275
#define IDS_COLOUR_YELLOW      276
#define IDS_COLOUR_WHITE       277
#define IDS_COLOUR_NAVY        278
#define IDS_COLOUR_TEAL        279
#define IDS_COLOUR_GREEN       280
#define IDS_COLOUR_PURPLE      281
#define IDS_COLOUR_MAROON      282
#define IDS_COLOUR_OLIVE       283
#define IDS_COLOUR_GRAY        284
#define IDS_COLOUR_SILVER      285
#define IDS_COLOUR_SKY_BLUE    286
#define IDS_COLOUR_CREAM       287
#define IDS_COLOUR_MONEY_GREEN 288
#define IDS_COLOUR_MEDIUM_GRAY 289

// The settings dialog: the search-path page has no defaults of its own, the
// document look's sample text, where the WRD viewer library is obtained.
#define IDS_PATH_DEFAULTS_WARNING 140
#define IDS_FONT_SAMPLE           257
#define IDS_WRD_VIEWER_URL        337

// The device window: save prompts (device: plug-in, name, id; template:
// name), the hardware probe's question, deleting an absent device and
// refusing a present one (name), the device's state.
#define IDS_ASK_SAVE_DEVICE            114
#define IDS_ASK_SAVE_TEMPLATE          115
#define IDS_ASK_PROBE_DEVICE           128
#define IDS_ASK_DELETE_DEVICE          130
#define IDS_DEVICE_PRESENT_NOT_DELETED 131
#define IDS_DEVICE_USABLE              353
#define IDS_DEVICE_ABSENT              354
#define IDS_DEVICE_IN_USE              355

// Where the run time of 64-bit plug-ins is downloaded.
#define IDS_PLUGIN_RUNTIME_URL 334

// The output device could not be opened: plug-in path, plug-in name, device
// name, device id, format kind, rate, depth, channels.
#define IDS_WAVE_DEVICE_OPEN_FAILED 356

// The MIDI devices could not be opened.
#define IDS_MIDI_DEVICE_OPEN_FAILED 357

// The play list view's column captions and messages.
#define IDS_COLUMN_TITLE              225
#define IDS_COLUMN_ARTIST             226
#define IDS_COLUMN_KIND               228
#define IDS_COLUMN_LENGTH             231
#define IDS_COLUMN_FILE_PATH          232
#define IDS_COMPACT_PATHS             233
#define IDS_RESTORE_DEFAULTS          5
#define IDS_PLAYLIST_LIMIT_REACHED    3001
#define IDS_PLAYLIST_FOLDERS_TOO_DEEP 3005
#define IDS_WORKING_LIST_UNREADABLE   3020
#define IDS_FAVORITES_UNREADABLE      3021
#define IDS_CANCEL                    3002
#define IDS_HELP_FILE_MISSING         3003
#define IDS_DOCUMENT_MISSING          3004
// clang-format on
