// Texts of the converter's messages that are not plain ASCII, as the
// Shift-JIS bytes the program writes.
#pragma once

// "%s: ZMDファイルではありません。\n"
#define MSG_NOT_ZMD                                                                                \
    "%s: ZMD\x83t\x83@\x83"                                                                        \
    "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"                        \
    "B\n"
// "%s: Z-MUSIC V%dのデータです。\n"
#define MSG_OLD_VERSION                                                                            \
    "%s: Z-MUSIC V%d\x82\xCC\x83"                                                                  \
    "f\x81[\x83^\x82\xC5\x82\xB7\x81"                                                              \
    "B\n"
// "%s: 多分Z-MUSIC V3のデータではありません。\n"
#define MSG_NOT_V3                                                                                 \
    "%s: \x91\xBD\x95\xAAZ-MUSIC V3\x82\xCC\x83"                                                   \
    "f\x81[\x83^\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"                      \
    "B\n"
// "\nファイルの書き込みに失敗しました。\n"
#define MSG_WRITE_FAILED                                                                           \
    "\n\x83t\x83@\x83"                                                                             \
    "C\x83\x8B\x82\xCC\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82"   \
    "\xB5\x82\xBD\x81"                                                                             \
    "B\n"
// "\nファイルのフラッシュに失敗しました。\n"
#define MSG_FLUSH_FAILED                                                                           \
    "\n\x83t\x83@\x83"                                                                             \
    "C\x83\x8B\x82\xCC\x83t\x83\x89\x83"                                                           \
    "b\x83V\x83\x85\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"                      \
    "B\n"
// "未登録の波形no.%dを使おうとしました。\n"
#define MSG_UNKNOWN_WAVE                                                                           \
    "\x96\xA2\x93o\x98^\x82\xCC\x94g\x8C`no.%"                                                     \
    "d\x82\xF0\x8Eg\x82\xA8\x82\xA4\x82\xC6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"                   \
    "B\n"
// "-Vスイッチの指定がおかしいです。\n"
#define MSG_BAD_V_SWITCH                                                                           \
    "-V\x83X\x83"                                                                                  \
    "C\x83"                                                                                        \
    "b\x83`\x82\xCC\x8Ew\x92\xE8\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x81"      \
    "B\n"
// "-Tスイッチの指定がおかしいです。\n"
#define MSG_BAD_T_SWITCH                                                                           \
    "-T\x83X\x83"                                                                                  \
    "C\x83"                                                                                        \
    "b\x83`\x82\xCC\x8Ew\x92\xE8\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x81"      \
    "B\n"
// "-Xスイッチにはデルタタイムの引数が必要です。\n"
#define MSG_BAD_X_SWITCH                                                                           \
    "-X\x83X\x83"                                                                                  \
    "C\x83"                                                                                        \
    "b\x83`\x82\xC9\x82\xCD\x83"                                                                   \
    "f\x83\x8B\x83^\x83^\x83"                                                                      \
    "C\x83\x80\x82\xCC\x88\xF8\x90\x94\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81"                      \
    "B\n"
// "スイッチ指定が異常です。\n"
#define MSG_BAD_CHANNEL_LIST                                                                       \
    "\x83X\x83"                                                                                    \
    "C\x83"                                                                                        \
    "b\x83`\x8Ew\x92\xE8\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81"                              \
    "B\n"
// "V2互換で変換します。\n"
#define MSG_V2_MODE                                                                                \
    "V2\x8C\xDD\x8A\xB7\x82\xC5\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81"                       \
    "B\n"
// "FM TIMER-Bモードで変換します。\n"
#define MSG_TIMER_B                                                                                \
    "FM TIMER-B\x83\x82\x81[\x83h\x82\xC5\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81"             \
    "B\n"
// "FM TIMER-Aモードで変換します。\n"
#define MSG_TIMER_A                                                                                \
    "FM TIMER-A\x83\x82\x81[\x83h\x82\xC5\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81"             \
    "B\n"
// "\nTrk:%d [do]がないのに[loop]があります。\n"
#define MSG_LOOP_WITHOUT_DO                                                                        \
    "\nTrk:%d "                                                                                    \
    "[do]\x82\xAA\x82\xC8\x82\xA2\x82\xCC\x82\xC9[loop]"                                           \
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"                                                 \
    "B\n"
// "[@]が1個足りないか多すぎます。\n"
#define MSG_UNPAIRED_SECTION                                                                       \
    "[@]\x82\xAA"                                                                                  \
    "1\x8C\xC2\x91\xAB\x82\xE8\x82\xC8\x82\xA2\x82\xA9\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7"    \
    "\x81"                                                                                         \
    "B\n"
// "作曲者:" (a title line that starts with it is printed without a prefix)
#define MSG_COMPOSER_PREFIX "\x8D\xEC\x8B\xC8\x8E\xD2:"
