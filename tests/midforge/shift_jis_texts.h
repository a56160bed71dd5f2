// The converter's Japanese messages as Shift-JIS bytes (encoded from the
// texts quoted in the comments), for comparing standard error exactly.
#pragma once

// "V2互換で変換します。\n"
#define SJIS_V2_MODE                                                                               \
    "V2\x8C\xDD\x8A\xB7\x82\xC5\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81"                       \
    "B\n"
// "FM TIMER-Bモードで変換します。\n"
#define SJIS_TIMER_B                                                                               \
    "FM TIMER-B\x83\x82\x81[\x83h\x82\xC5\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81"             \
    "B\n"
// "FM TIMER-Aモードで変換します。\n"
#define SJIS_TIMER_A                                                                               \
    "FM TIMER-A\x83\x82\x81[\x83h\x82\xC5\x95\xCF\x8A\xB7\x82\xB5\x82\xDC\x82\xB7\x81"             \
    "B\n"
// "-Vスイッチの指定がおかしいです。\n"
#define SJIS_BAD_V                                                                                 \
    "-V\x83X\x83"                                                                                  \
    "C\x83"                                                                                        \
    "b\x83`\x82\xCC\x8Ew\x92\xE8\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x81"      \
    "B\n"
// "-Tスイッチの指定がおかしいです。\n"
#define SJIS_BAD_T                                                                                 \
    "-T\x83X\x83"                                                                                  \
    "C\x83"                                                                                        \
    "b\x83`\x82\xCC\x8Ew\x92\xE8\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x81"      \
    "B\n"
// "-Xスイッチにはデルタタイムの引数が必要です。\n"
#define SJIS_BAD_X                                                                                 \
    "-X\x83X\x83"                                                                                  \
    "C\x83"                                                                                        \
    "b\x83`\x82\xC9\x82\xCD\x83"                                                                   \
    "f\x83\x8B\x83^\x83^\x83"                                                                      \
    "C\x83\x80\x82\xCC\x88\xF8\x90\x94\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81"                      \
    "B\n"
// "スイッチ指定が異常です。\n"
#define SJIS_BAD_LIST                                                                              \
    "\x83X\x83"                                                                                    \
    "C\x83"                                                                                        \
    "b\x83`\x8Ew\x92\xE8\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81"                              \
    "B\n"
// "%s: ZMDファイルではありません。\n" with %s = song.zmd
#define SJIS_NOT_ZMD(name)                                                                         \
    name ": ZMD\x83t\x83@\x83"                                                                     \
         "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"                   \
         "B\n"
// "%s: Z-MUSIC V%dのデータです。\n"
#define SJIS_OLD_VERSION(name, version)                                                            \
    name ": Z-MUSIC V" version "\x82\xCC\x83"                                                      \
         "f\x81[\x83^\x82\xC5\x82\xB7\x81"                                                         \
         "B\n"
// "%s: 多分Z-MUSIC V3のデータではありません。\n"
#define SJIS_NOT_V3(name)                                                                          \
    name ": \x91\xBD\x95\xAAZ-MUSIC V3\x82\xCC\x83"                                                \
         "f\x81[\x83^\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"                 \
         "B\n"
// "未登録の波形no.%dを使おうとしました。\n"
#define SJIS_UNKNOWN_WAVE(number)                                                                  \
    "\x96\xA2\x93o\x98^\x82\xCC\x94g\x8C`no." number                                               \
    "\x82\xF0\x8Eg\x82\xA8\x82\xA4\x82\xC6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"                    \
    "B\n"
// "\nTrk:%d [do]がないのに[loop]があります。\n"
#define SJIS_LOOP_WITHOUT_DO(track)                                                                \
    "\nTrk:" track " [do]\x82\xAA\x82\xC8\x82\xA2\x82\xCC\x82\xC9[loop]"                           \
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"                                                 \
    "B\n"
// "[@]が1個足りないか多すぎます。\n"
#define SJIS_UNPAIRED_SECTION                                                                      \
    "[@]\x82\xAA"                                                                                  \
    "1\x8C\xC2\x91\xAB\x82\xE8\x82\xC8\x82\xA2\x82\xA9\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7"    \
    "\x81"                                                                                         \
    "B\n"
// First and last usage lines: "使用法：midforge [-switches] infile[.ZMD] [-o outfile[.MID]]"
#define SJIS_USAGE_FIRST                                                                           \
    "\x8Eg\x97p\x96@\x81"                                                                          \
    "Fmidforge [-switches] infile[.ZMD] [-o outfile[.MID]]\n"
// The literal is cut after \x81 on purpose. A hex escape takes in every hex digit that follows it,
// so \x81 joined to "Atips" would be read as the single escape \x81A, too large for a char. The
// compiler joins neighbouring literals only after the escapes are converted, so the bytes stay
// 0x81, 0x41 and then "tips". The same cut is needed before any second byte that is a digit or a
// letter from A to F in either case, as in the "B", "C", "b" and "f" pieces above; bytes like 'X',
// '[' or 'o' can follow directly.
#define SJIS_USAGE_LAST                                                                            \
    "midforge -h1 \x82\xC6\x82\xB7\x82\xE9\x82\xB1\x82\xC6\x82\xC5\x81"                            \
    "Atips\x82\xF0\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7.(midforge -h1 | more)\n"
