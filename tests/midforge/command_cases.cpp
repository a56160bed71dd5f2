/*
 * Holds a table of small songs, each with the command line options to convert it under and the
 * MIDI events that must come out, and turns a row into the song's binary form. songOf gives the
 * tracks of a row one output and rising channels, then hands them to the assembler, which resolves
 * the hex, quoted text and labels. The expected text lists one event per line as track, tick,
 * event name and values. In the rows with a track per channel, track 1 carries tempo and
 * signatures and the music starts at track 2. Both the order of tracks in a row and the order of
 * expected lines matter.
 */
#include "tests/midforge/command_cases.h"

#include "tests/midforge/shift_jis_texts.h"
#include "tests/midforge/zmd_assembler.h"

// Uses only the tracks and the common block of the row. The options and the expected results stay
// with the caller, so two rows with the same bytes and different options, such as the bank select
// pair with and without -v2, give the same song and differ only in how it is converted.
std::vector<uint8_t> songOf(const CommandCase& c) {
    ZmdSong song;
    // Data that belongs to the whole song and not to a track. It is left out in most rows; where
    // it is given it ends with FF, as in "30 01 FF", which makes 1 the default port that the
    // track's CC FF FF then selects.
    song.common = c.common;
    // Counts from 0 in the order of the row, so the third track plays on channel 2 and appears as
    // track 4 of the expected text, after the tempo track. Moving a track within a row therefore
    // changes both numbers in its expected lines.
    uint16_t channel = 0;
    // All tracks start on the same output, 0x8000. The fade rows depend on this: a fade addressed
    // to 80 00 with channel 2 finds the third track, and a fade of the whole output passes over a
    // track only because that track has moved itself to 80 01 with a CC command.
    for (const std::string& data : c.tracks)
        song.tracks.push_back({0x8000, channel++, data, ""});
    // The rows are plain strings to the compiler, so a mistyped byte or a label without a target
    // can show up only when the song is assembled here, at run time.
    return assembleZmd(song);
}

// The fields of a row are its name, the tracks, the options, the expected events, and then three
// that may be left out: the messages the conversion prints, the common block of the song, and the
// expected raw bytes of a track. The fields are matched by position, so a row that needs a later
// one has to give empty strings for those before it; the row for the default port does this to
// reach its common block.
const CommandCase kCommandCases[] = {
    {"Wait",
     {"81 05 3C 0C 0C 64 81 81 00 3E 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 5, Note_on_c, 0, 60, 100\n"
     "2, 17, Note_on_c, 0, 60, 0\n"
     "2, 273, Note_on_c, 0, 62, 100\n"
     "2, 274, Note_on_c, 0, 62, 0\n"
     "2, 274, End_track\n"},
    {"Volume",
     {"90 90 3C 01 01 64 90 64 91 0A 91 F0 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 127\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Control_c, 0, 7, 100\n"
     "2, 1, Control_c, 0, 7, 110\n"
     "2, 1, Control_c, 0, 7, 94\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, End_track\n"},
    {"RelativeVolumeLimits",
     {"91 0A 90 78 91 0A 90 05 91 F6 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 120\n"
     "2, 0, Control_c, 0, 7, 127\n"
     "2, 0, Control_c, 0, 7, 5\n"
     "2, 0, Control_c, 0, 7, 0\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"Velocity",
     {"93 88 3C 01 01 80 94 F6 3C 01 01 80 93 7F 94 0A 3C 01 01 80 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 64\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 60, 54\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, Note_on_c, 0, 60, 127\n"
     "2, 3, Note_on_c, 0, 60, 0\n"
     "2, 3, End_track\n"},
    {"PanDamperBendRange",
     {"A0 20 A1 F0 A1 70 A3 40 A3 10 A5 02 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 10, 32\n"
     "2, 0, Control_c, 0, 10, 16\n"
     "2, 0, Control_c, 0, 10, 127\n"
     "2, 0, Control_c, 0, 64, 127\n"
     "2, 0, Control_c, 0, 64, 0\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 2\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"PanAndVelocityLowerLimits",
     {"A0 10 A1 E0 93 0A 94 F0 3C 01 01 CA FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 10, 16\n"
     "2, 0, Control_c, 0, 10, 0\n"
     "2, 0, Note_on_c, 0, 60, 10\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"Transpose",
     {"AB 02 3C 01 01 64 AB 7F 3C 01 01 64 AB FE 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 1, Note_on_c, 0, 62, 0\n"
     "2, 2, Note_on_c, 0, 58, 100\n"
     "2, 3, Note_on_c, 0, 58, 0\n"
     "2, 3, End_track\n"},
    {"NoteOnWithoutSlot",
     {"B2 40 70 81 04 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 64, 112\n"
     "2, 4, End_track\n"},
    {"Bends",
     {"B8 10 00 3C 02 02 64 B9 00 40 B8 00 00 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Pitch_bend_c, 0, 12288\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, Pitch_bend_c, 0, 8874\n"
     "2, 2, Pitch_bend_c, 0, 8192\n"
     "2, 2, End_track\n"},
    {"BendUnitsRounding",
     {"A5 02 B9 00 01 3C 01 01 64 E1 80 00 01 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 2\n"
     "2, 0, Pitch_bend_c, 0, 8256\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Pitch_bend_c, 0, 8192\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, End_track\n"},
    {"ControlChangeAndNrpn",
     {"BC 0B 50 CF 00 05 80 40 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 80\n"
     "2, 0, Control_c, 0, 99, 0\n"
     "2, 0, Control_c, 0, 98, 5\n"
     "2, 0, Control_c, 0, 38, 64\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"Diagnostics",
     {"9F 00 A2 00 A6 00 B6 00 00 BF FF FB 82 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n",
     "[1 PCM_MODE][1 SLOT_SEPARATION][1 @F][1 OPM][Q/@Q -5](err trk1 [82 3C 01 01 64 FF])"},
    {"TimerT0",
     {"C1 05 16 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, Tempo, 499968\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"TimerT1",
     {"C1 00 C0 3C 01 01 64 FF"},
     {"-t1"},
     "1, 0, Tempo, 500000\n"
     "1, 0, Tempo, 786432\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n",
     SJIS_TIMER_B},
    {"TempoAndRelativeTempo",
     {"C3 00 64 3C 01 01 64 C4 FF F6 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, Tempo, 600000\n"
     "1, 1, Tempo, 666666\n"
     "1, 1, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, End_track\n"},
    {"SignaturesAndUnknownSequence",
     {"C5 04 02 FE 01 C5 05 02 03 04 C5 09 01 00 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, Key_signature, -2, \"minor\"\n"
     "1, 0, Time_signature, 3, 2, 24, 8\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n",
     "[seq9]"},
    {"BankSelectRemembersProgram",
     {"C7 00 05 C6 01 02 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Control_c, 0, 0, 1\n"
     "2, 0, Control_c, 0, 32, 2\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"BankSelectWithoutProgramInV2",
     {"C7 00 05 C6 01 02 3C 01 01 64 FF"},
     {"-v2"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Control_c, 0, 0, 1\n"
     "2, 0, Control_c, 0, 32, 2\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n",
     SJIS_V2_MODE SJIS_TIMER_B},
    {"ProgramWithBank",
     {"C7 00 85 C8 00 06 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 0, 0\n"
     "2, 0, Control_c, 0, 32, 1\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Program_c, 0, 6\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    // A bank command alone after a program that carried a bank: the program
    // is sent again under the new bank, not under the bank it came with.
    {"BankSelectAfterProgramWithBank",
     {"C7 00 85 3C 01 01 64 C6 00 02 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 0, 0\n"
     "2, 0, Control_c, 0, 32, 1\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Control_c, 0, 0, 0\n"
     "2, 1, Control_c, 0, 32, 2\n"
     "2, 1, Program_c, 0, 5\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, End_track\n"},
    {"RolandExclusive",
     {"CA 41 10 42 F3 41 02 \"GS\" 00 00 00 04 40 00 7F 00 F3 43 00 00 00 00 02 01 02 3C 01 01 64 "
      "FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Text_t, \"GS\"\n"
     "2, 0, System_exclusive, 10, 65, 16, 66, 18, 64, 0, 127, 0, 65, 247\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"RunningStatusAfterRolandExclusive",
     {"CA 41 10 42 3C 01 01 64 F3 41 00 00 00 00 02 01 02 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, System_exclusive, 8, 65, 16, 66, 18, 1, 2, 125, 247\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, End_track\n",
     "",
     "",
     "00 90 3C 64 01 3C 00 00 F0 08 41 10 42 12 01 02 7D F7 00 90 3C 64 01 3C 00 00 FF 2F 00"},
    {"AssignToDefaultPort",
     {"CC FF FF 00 03 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, MIDI_port, 1\n"
     "2, 0, Pitch_bend_c, 3, 8192\n"
     "2, 0, Note_on_c, 3, 60, 100\n"
     "2, 1, Note_on_c, 3, 60, 0\n"
     "2, 1, End_track\n",
     "",
     "30 01 FF"},
    {"AssignToPortE",
     {"CC 80 04 00 03 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, MIDI_port, 4\n"
     "2, 0, Pitch_bend_c, 3, 8192\n"
     "2, 0, Note_on_c, 3, 60, 100\n"
     "2, 1, Note_on_c, 3, 60, 0\n"
     "2, 1, End_track\n"},
    {"Repeat",
     {"CD ops: 00 02 00 00 3C 01 01 64 CE <ops FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 2, Note_on_c, 0, 60, 0\n"
     "2, 2, Note_on_c, 0, 60, 100\n"
     "2, 3, Note_on_c, 0, 60, 0\n"
     "2, 3, End_track\n"},
    {"RepeatBreak",
     {"CD ops: 00 01 cnt: 00 00 3C 01 01 64 D9 <cnt >out 3E 01 01 64 CE <ops out: FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 62, 100\n"
     "2, 2, Note_on_c, 0, 62, 0\n"
     "2, 2, Note_on_c, 0, 60, 100\n"
     "2, 3, Note_on_c, 0, 60, 0\n"
     "2, 3, End_track\n"},
    {"Text",
     {"D2 00 00 00 00 04 \"text\" F8 00 00 00 00 00 00 00 00 \"la\" 00 F8 00 00 00 00 03 06 00 00 "
      "\"mk\" 00 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Text_t, \"text\"\n"
     "2, 0, Lyric_t, \"la\"\n"
     "2, 0, Marker_t, \"mk\"\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"TextStartingWithAControlCharacter",
     {"D2 00 00 00 00 02 7F 41 D2 00 00 00 00 02 0A 41 D2 00 00 00 00 02 20 41 D2 00 00 00 00 00 "
      "3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Text_t, \" A\"\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"MetaTextTypes",
     {"F8 00 00 00 00 03 01 00 00 \"t\" 00 F8 00 00 00 00 03 09 00 00 \"d\" 00 "
      "F8 00 00 00 00 03 0A 00 00 F8 00 00 00 00 01 00 00 00 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Text_t, \"t\"\n"
     "2, 0, Unknown_meta_event, 9, 1, 100\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"SignalBetweenTracks",
     {"FB 3C 01 01 64 FF", "81 04 BE 00 00 3E 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 5, Note_on_c, 0, 60, 100\n"
     "2, 6, Note_on_c, 0, 60, 0\n"
     "2, 6, End_track\n"
     "3, 4, Note_on_c, 1, 62, 100\n"
     "3, 5, Note_on_c, 1, 62, 0\n"
     "3, 6, End_track\n"},
    // A track left waiting for a signal that never comes releases the notes
    // it left sounding where the song ends.
    {"WaitingTrackReleasesItsNotesAtTheSongsEnd",
     {"3C 08 10 64 FB FF", "43 20 20 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 32, Note_on_c, 0, 60, 0\n"
     "2, 32, End_track\n"
     "3, 0, Note_on_c, 1, 67, 100\n"
     "3, 32, Note_on_c, 1, 67, 0\n"
     "3, 32, End_track\n"},
    {"KeySplit",
     {"DE 82 30 40 00 00 00 0A 41 50 00 81 00 14 3C 01 01 64 45 01 01 64 3D 01 01 64 20 01 01 64 "
      "FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 0, 0\n"
     "2, 0, Control_c, 0, 32, 0\n"
     "2, 0, Program_c, 0, 10\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Control_c, 0, 0, 1\n"
     "2, 1, Control_c, 0, 32, 1\n"
     "2, 1, Program_c, 0, 20\n"
     "2, 1, Note_on_c, 0, 69, 100\n"
     "2, 2, Note_on_c, 0, 69, 0\n"
     "2, 2, Control_c, 0, 0, 0\n"
     "2, 2, Control_c, 0, 32, 0\n"
     "2, 2, Program_c, 0, 10\n"
     "2, 2, Note_on_c, 0, 61, 100\n"
     "2, 3, Note_on_c, 0, 61, 0\n"
     "2, 3, Note_on_c, 0, 32, 100\n"
     "2, 4, Note_on_c, 0, 32, 0\n"
     "2, 4, End_track\n"},
    // A key-split entry naming the bank and program already in force writes
    // nothing, also when that program was given with its bank.
    {"KeySplitSameBankAndProgram",
     {"C7 00 85 DE 81 00 7F 00 01 00 05 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 0, 0\n"
     "2, 0, Control_c, 0, 32, 1\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"EffectDepths",
     {"F0 03 40 20 CA 41 10 16 F0 03 11 22 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 91, 64\n"
     "2, 0, Control_c, 0, 93, 32\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"MidiData",
     {"F4 02 \"ab\" 00 00 00 05 90 3C 64 3E 64 F4 00 00 00 00 04 F0 41 10 F7 81 02 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Text_t, \"ab\"\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 0, System_exclusive, 3, 65, 16, 247\n"
     "2, 2, End_track\n"},
    {"MidiDataSystemMessages",
     {"F4 00 00 00 00 01 F8 81 01 "
      "F4 00 00 00 00 02 F6 F8 81 01 "
      "F4 00 00 00 00 04 F8 90 3C 64 81 01 "
      "F4 00 00 00 00 02 F1 05 81 01 "
      "F4 00 00 00 00 03 F2 01 02 81 01 "
      "F4 00 00 00 00 02 F8 05 81 01 "
      "F4 00 00 00 00 03 F3 03 F1 81 01 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, System_exclusive_packet, 1, 248\n"
     "2, 1, System_exclusive_packet, 1, 246\n"
     "2, 1, System_exclusive_packet, 1, 248\n"
     "2, 2, System_exclusive_packet, 1, 248\n"
     "2, 2, Note_on_c, 0, 60, 100\n"
     "2, 3, System_exclusive_packet, 2, 241, 5\n"
     "2, 4, System_exclusive_packet, 3, 242, 1, 2\n"
     "2, 5, System_exclusive_packet, 1, 248\n"
     "2, 6, System_exclusive_packet, 2, 243, 3\n"
     "2, 6, System_exclusive_packet, 1, 241\n"
     "2, 7, End_track\n"},
    {"MidiDataSplitAcrossCommands",
     {"F4 00 00 00 00 02 90 3C F4 00 00 00 00 01 40 81 01 "
      "F4 00 00 00 00 03 F0 41 10 F4 00 00 00 00 02 42 F7 81 01 "
      "F4 00 00 00 00 02 C0 05 F4 00 00 00 00 01 06 81 01 "
      "F4 00 00 00 00 02 F2 01 F4 00 00 00 00 01 02 81 01 "
      "F4 00 00 00 00 02 90 3E 81 01 F4 00 00 00 00 01 40 81 01 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 64\n"
     "2, 1, System_exclusive, 4, 65, 16, 66, 247\n"
     "2, 2, Program_c, 0, 5\n"
     "2, 2, Program_c, 0, 6\n"
     "2, 3, System_exclusive_packet, 2, 242, 1\n"
     "2, 3, System_exclusive_packet, 1, 2\n"
     "2, 6, End_track\n"},
    {"PitchModulationSwitchOff",
     {"E2 01 01 00 00 3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 1, 0\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"ModulationWheelStages",
     {"E2 01 07 00 0A 00 14 00 1E E4 00 07 00 00 00 30 00 60 3C 81 00 81 00 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 1, 10\n"
     "2, 48, Control_c, 0, 1, 20\n"
     "2, 96, Control_c, 0, 1, 30\n"
     "2, 256, Note_on_c, 0, 60, 0\n"
     "2, 256, End_track\n"},
    {"PitchModulationTriangle",
     {"95 00 A5 02 E2 01 01 00 40 E3 01 00 08 3C 10 10 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 2\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Pitch_bend_c, 0, 9216\n"
     "2, 1, Pitch_bend_c, 0, 10240\n"
     "2, 2, Pitch_bend_c, 0, 11264\n"
     "2, 3, Pitch_bend_c, 0, 12288\n"
     "2, 4, Pitch_bend_c, 0, 11264\n"
     "2, 5, Pitch_bend_c, 0, 10240\n"
     "2, 6, Pitch_bend_c, 0, 9216\n"
     "2, 7, Pitch_bend_c, 0, 8192\n"
     "2, 8, Pitch_bend_c, 0, 7168\n"
     "2, 9, Pitch_bend_c, 0, 6144\n"
     "2, 10, Pitch_bend_c, 0, 5120\n"
     "2, 11, Pitch_bend_c, 0, 4096\n"
     "2, 12, Pitch_bend_c, 0, 5120\n"
     "2, 13, Pitch_bend_c, 0, 6144\n"
     "2, 14, Pitch_bend_c, 0, 7168\n"
     "2, 15, Pitch_bend_c, 0, 8192\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"PitchModulationEveryFourthTick",
     {"95 00 A5 02 E2 01 01 00 40 E3 01 00 08 3C 10 10 64 FF"},
     {"-b4"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 2\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 3, Pitch_bend_c, 0, 12288\n"
     "2, 7, Pitch_bend_c, 0, 8192\n"
     "2, 11, Pitch_bend_c, 0, 4096\n"
     "2, 15, Pitch_bend_c, 0, 8192\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"ArccStageTable",
     {"F7 00 80 0B E5 00 01 01 10 E6 00 01 00 08 3C 10 10 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 16\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"ArccTriangleWave",
     {"F7 00 80 0B E5 00 01 01 10 E6 00 01 00 08 C9 00 00 02 3C 10 10 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 127\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 11, 125\n"
     "2, 1, Control_c, 0, 11, 123\n"
     "2, 2, Control_c, 0, 11, 121\n"
     "2, 3, Control_c, 0, 11, 119\n"
     "2, 4, Control_c, 0, 11, 117\n"
     "2, 5, Control_c, 0, 11, 115\n"
     "2, 6, Control_c, 0, 11, 113\n"
     "2, 7, Control_c, 0, 11, 111\n"
     "2, 8, Control_c, 0, 11, 113\n"
     "2, 9, Control_c, 0, 11, 115\n"
     "2, 10, Control_c, 0, 11, 117\n"
     "2, 11, Control_c, 0, 11, 119\n"
     "2, 12, Control_c, 0, 11, 121\n"
     "2, 13, Control_c, 0, 11, 123\n"
     "2, 14, Control_c, 0, 11, 125\n"
     "2, 15, Control_c, 0, 11, 127\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"TwoArccsOnOneController",
     {"F7 00 A0 0B 28 E5 00 01 01 10 C9 00 00 02 F7 02 A0 0B 28 E5 02 01 01 08 C9 02 00 02 3C 08 "
      "08 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 40\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 11, 79\n"
     "2, 1, Control_c, 0, 11, 77\n"
     "2, 2, Control_c, 0, 11, 76\n"
     "2, 3, Control_c, 0, 11, 73\n"
     "2, 4, Control_c, 0, 11, 71\n"
     "2, 5, Control_c, 0, 11, 70\n"
     "2, 6, Control_c, 0, 11, 67\n"
     "2, 7, Control_c, 0, 11, 65\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n"},
    {"ArccDepthEnvelope",
     {"F7 00 80 0B E5 00 01 01 10 E6 00 01 00 08 C9 00 00 02 DB 00 F0 01 08 02 3C 18 18 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 127\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 11, 125\n"
     "2, 1, Control_c, 0, 11, 123\n"
     "2, 2, Control_c, 0, 11, 121\n"
     "2, 3, Control_c, 0, 11, 119\n"
     "2, 4, Control_c, 0, 11, 117\n"
     "2, 5, Control_c, 0, 11, 115\n"
     "2, 6, Control_c, 0, 11, 113\n"
     "2, 7, Control_c, 0, 11, 111\n"
     "2, 8, Control_c, 0, 11, 113\n"
     "2, 9, Control_c, 0, 11, 115\n"
     "2, 10, Control_c, 0, 11, 117\n"
     "2, 11, Control_c, 0, 11, 119\n"
     "2, 12, Control_c, 0, 11, 121\n"
     "2, 13, Control_c, 0, 11, 123\n"
     "2, 14, Control_c, 0, 11, 125\n"
     "2, 15, Control_c, 0, 11, 127\n"
     "2, 16, Control_c, 0, 11, 123\n"
     "2, 17, Control_c, 0, 11, 119\n"
     "2, 18, Control_c, 0, 11, 115\n"
     "2, 19, Control_c, 0, 11, 111\n"
     "2, 20, Control_c, 0, 11, 107\n"
     "2, 21, Control_c, 0, 11, 103\n"
     "2, 22, Control_c, 0, 11, 99\n"
     "2, 23, Control_c, 0, 11, 95\n"
     "2, 24, Note_on_c, 0, 60, 0\n"
     "2, 24, End_track\n"},
    {"ArccSwitchedOffWithoutDepths",
     {"F7 00 C0 0B 40 E5 00 01 01 10 E6 00 01 00 08 C9 00 00 02 3C 04 04 64 E5 00 00 00 3C 04 04 "
      "64 "
      "FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 127\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 11, 125\n"
     "2, 1, Control_c, 0, 11, 123\n"
     "2, 2, Control_c, 0, 11, 121\n"
     "2, 3, Control_c, 0, 11, 119\n"
     "2, 4, Note_on_c, 0, 60, 0\n"
     "2, 4, Control_c, 0, 11, 64\n"
     "2, 4, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n"},
    {"ArccDelaysSaved",
     {"F7 00 80 0B E5 00 01 01 10 E6 00 01 00 08 C9 00 00 02 E7 00 00 01 00 04 3C 08 08 64 80 02 "
      "02 "
      "3C 08 08 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 11, 127\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 4, Control_c, 0, 11, 125\n"
     "2, 5, Control_c, 0, 11, 123\n"
     "2, 6, Control_c, 0, 11, 121\n"
     "2, 7, Control_c, 0, 11, 119\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, Control_c, 0, 11, 117\n"
     "2, 9, Control_c, 0, 11, 115\n"
     "2, 10, Control_c, 0, 11, 127\n"
     "2, 10, Note_on_c, 0, 60, 100\n"
     "2, 14, Control_c, 0, 11, 125\n"
     "2, 15, Control_c, 0, 11, 123\n"
     "2, 16, Control_c, 0, 11, 121\n"
     "2, 17, Control_c, 0, 11, 119\n"
     "2, 18, Note_on_c, 0, 60, 0\n"
     "2, 18, End_track\n"},
    {"AutoBend",
     {"E0 F0 00 00 10 00 00 02 00 08 3C 10 10 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 2, Pitch_bend_c, 0, 8704\n"
     "2, 3, Pitch_bend_c, 0, 9216\n"
     "2, 4, Pitch_bend_c, 0, 9728\n"
     "2, 5, Pitch_bend_c, 0, 10240\n"
     "2, 6, Pitch_bend_c, 0, 10752\n"
     "2, 7, Pitch_bend_c, 0, 11264\n"
     "2, 8, Pitch_bend_c, 0, 11776\n"
     "2, 9, Pitch_bend_c, 0, 12288\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"AutoBendOnAHeldNoteThatContinuesThePhrase",
     {"E0 C0 00 00 04 00 3C 08 0A 64 3C 04 FF FF 64 80 02 01 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Pitch_bend_c, 0, 8320\n"
     "2, 1, Pitch_bend_c, 0, 8448\n"
     "2, 2, Pitch_bend_c, 0, 8576\n"
     "2, 3, Pitch_bend_c, 0, 8704\n"
     "2, 4, Pitch_bend_c, 0, 8832\n"
     "2, 5, Pitch_bend_c, 0, 8960\n"
     "2, 6, Pitch_bend_c, 0, 9088\n"
     "2, 7, Pitch_bend_c, 0, 9216\n"
     "2, 8, Pitch_bend_c, 0, 8448\n"
     "2, 9, Pitch_bend_c, 0, 8704\n"
     "2, 10, Pitch_bend_c, 0, 8960\n"
     "2, 11, Pitch_bend_c, 0, 9216\n"
     "2, 13, Note_on_c, 0, 60, 0\n"
     "2, 14, End_track\n"},
    {"AutoBendOverHeldNotesOfEqualStep",
     {"E0 C0 00 00 04 00 3C 06 0A 64 3C 04 FF FF 64 3C 04 FF FF 64 80 02 01 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Pitch_bend_c, 0, 8362\n"
     "2, 1, Pitch_bend_c, 0, 8533\n"
     "2, 2, Pitch_bend_c, 0, 8703\n"
     "2, 3, Pitch_bend_c, 0, 8874\n"
     "2, 4, Pitch_bend_c, 0, 9045\n"
     "2, 5, Pitch_bend_c, 0, 9215\n"
     "2, 6, Pitch_bend_c, 0, 8320\n"
     "2, 7, Pitch_bend_c, 0, 8448\n"
     "2, 8, Pitch_bend_c, 0, 8576\n"
     "2, 9, Pitch_bend_c, 0, 8704\n"
     "2, 15, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"AutoBendInSemitoneUnits",
     {"E1 40 00 64 3C 04 04 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Pitch_bend_c, 0, 8362\n"
     "2, 1, Pitch_bend_c, 0, 8533\n"
     "2, 2, Pitch_bend_c, 0, 8703\n"
     "2, 3, Pitch_bend_c, 0, 8874\n"
     "2, 4, Note_on_c, 0, 60, 0\n"
     "2, 4, End_track\n"},
    {"PortamentoNote",
     {"84 3C 40 10 10 80 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 127\n"
     "2, 0, Pitch_bend_c, 0, 8362\n"
     "2, 1, Pitch_bend_c, 0, 8533\n"
     "2, 2, Pitch_bend_c, 0, 8703\n"
     "2, 3, Pitch_bend_c, 0, 8874\n"
     "2, 4, Pitch_bend_c, 0, 9045\n"
     "2, 5, Pitch_bend_c, 0, 9215\n"
     "2, 6, Pitch_bend_c, 0, 9386\n"
     "2, 7, Pitch_bend_c, 0, 9557\n"
     "2, 8, Pitch_bend_c, 0, 9727\n"
     "2, 9, Pitch_bend_c, 0, 9898\n"
     "2, 10, Pitch_bend_c, 0, 10069\n"
     "2, 11, Pitch_bend_c, 0, 10239\n"
     "2, 12, Pitch_bend_c, 0, 10410\n"
     "2, 13, Pitch_bend_c, 0, 10581\n"
     "2, 14, Pitch_bend_c, 0, 10751\n"
     "2, 15, Pitch_bend_c, 0, 10922\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"PortamentoNoteModeZero",
     {"85 3C C0 04 10 10 80 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Pitch_bend_c, 0, 5462\n"
     "2, 0, Note_on_c, 0, 64, 127\n"
     "2, 0, Pitch_bend_c, 0, 6144\n"
     "2, 1, Pitch_bend_c, 0, 6827\n"
     "2, 2, Pitch_bend_c, 0, 7509\n"
     "2, 3, Pitch_bend_c, 0, 8192\n"
     "2, 16, Note_on_c, 0, 64, 0\n"
     "2, 16, End_track\n"},
    // An auto bend to the top (+8191, 12 semitones with the range of 12)
    // under note 120: the next note in portamento mode starts from 132,
    // held at 127 (not wrapped to a negative note held at 0).
    {"PortamentoStartAboveTheTopHeldThere",
     {"E0 50 1F FF 00 01 F6 01 00 78 08 08 64 3C 08 08 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 120, 100\n"
     "2, 0, Pitch_bend_c, 0, 16383\n"
     "2, 8, Note_on_c, 0, 120, 0\n"
     "2, 8, Pitch_bend_c, 0, 8192\n"
     "2, 8, Note_on_c, 0, 127, 100\n"
     "2, 8, Pitch_bend_c, 0, 7168\n"
     "2, 9, Pitch_bend_c, 0, 6144\n"
     "2, 10, Pitch_bend_c, 0, 5120\n"
     "2, 11, Pitch_bend_c, 0, 4096\n"
     "2, 12, Pitch_bend_c, 0, 3072\n"
     "2, 13, Pitch_bend_c, 0, 2048\n"
     "2, 14, Pitch_bend_c, 0, 1024\n"
     "2, 15, Pitch_bend_c, 0, 0\n"
     "2, 16, Note_on_c, 0, 127, 0\n"
     "2, 16, End_track\n"},
    // Held (FF FF) and tied (80 00) notes are not waited for at the track's
    // end, and they end there; so does a chord under a held note, which would
    // otherwise wait for it for ever.
    {"HeldNoteEndsWithTheTrack",
     {"3C 08 FF FF 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n"},
    {"TiedNoteEndsWithTheTrack",
     {"3C 08 80 00 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n"},
    {"ChordUnderAHeldNoteEndsWithTheTrack",
     {"3C 00 80 00 64 40 08 FF FF 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Note_on_c, 0, 64, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, Note_on_c, 0, 64, 0\n"
     "2, 8, End_track\n"},
    // A fade-out to 0 ends the track: its chord, held and tied notes alike.
    {"TrackFadeOutReleasesHeldAndTiedNotes",
     {"90 40 D6 7F FE 00 00 07 40 00 01 00 3C 00 80 00 64 40 00 FF FF 64 43 84 00 80 00 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 64\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Note_on_c, 0, 64, 100\n"
     "2, 0, Note_on_c, 0, 67, 100\n"
     "2, 0, Control_c, 0, 7, 0\n"
     "2, 4, Note_on_c, 0, 60, 0\n"
     "2, 4, Note_on_c, 0, 64, 0\n"
     "2, 4, Note_on_c, 0, 67, 0\n"
     "2, 4, End_track\n"},
    {"TrackFadeOutEndsTheTrack",
     {"90 40 D6 7F FE 00 00 07 40 00 80 00 3C 84 00 84 00 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 64\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 7, 63\n"
     "2, 8, Control_c, 0, 7, 62\n"
     "2, 16, Control_c, 0, 7, 61\n"
     "2, 24, Control_c, 0, 7, 60\n"
     "2, 32, Control_c, 0, 7, 59\n"
     "2, 40, Control_c, 0, 7, 58\n"
     "2, 48, Control_c, 0, 7, 57\n"
     "2, 56, Control_c, 0, 7, 56\n"
     "2, 64, Control_c, 0, 7, 55\n"
     "2, 72, Control_c, 0, 7, 54\n"
     "2, 80, Control_c, 0, 7, 53\n"
     "2, 88, Control_c, 0, 7, 52\n"
     "2, 96, Control_c, 0, 7, 51\n"
     "2, 104, Control_c, 0, 7, 50\n"
     "2, 112, Control_c, 0, 7, 49\n"
     "2, 120, Control_c, 0, 7, 48\n"
     "2, 128, Control_c, 0, 7, 47\n"
     "2, 136, Control_c, 0, 7, 46\n"
     "2, 144, Control_c, 0, 7, 45\n"
     "2, 152, Control_c, 0, 7, 44\n"
     "2, 160, Control_c, 0, 7, 43\n"
     "2, 168, Control_c, 0, 7, 42\n"
     "2, 176, Control_c, 0, 7, 41\n"
     "2, 184, Control_c, 0, 7, 40\n"
     "2, 192, Control_c, 0, 7, 39\n"
     "2, 200, Control_c, 0, 7, 38\n"
     "2, 208, Control_c, 0, 7, 37\n"
     "2, 216, Control_c, 0, 7, 36\n"
     "2, 224, Control_c, 0, 7, 35\n"
     "2, 232, Control_c, 0, 7, 34\n"
     "2, 240, Control_c, 0, 7, 33\n"
     "2, 248, Control_c, 0, 7, 32\n"
     "2, 256, Control_c, 0, 7, 31\n"
     "2, 264, Control_c, 0, 7, 30\n"
     "2, 272, Control_c, 0, 7, 29\n"
     "2, 280, Control_c, 0, 7, 28\n"
     "2, 288, Control_c, 0, 7, 27\n"
     "2, 296, Control_c, 0, 7, 26\n"
     "2, 304, Control_c, 0, 7, 25\n"
     "2, 312, Control_c, 0, 7, 24\n"
     "2, 320, Control_c, 0, 7, 23\n"
     "2, 328, Control_c, 0, 7, 22\n"
     "2, 336, Control_c, 0, 7, 21\n"
     "2, 344, Control_c, 0, 7, 20\n"
     "2, 352, Control_c, 0, 7, 19\n"
     "2, 360, Control_c, 0, 7, 18\n"
     "2, 368, Control_c, 0, 7, 17\n"
     "2, 376, Control_c, 0, 7, 16\n"
     "2, 384, Control_c, 0, 7, 15\n"
     "2, 392, Control_c, 0, 7, 14\n"
     "2, 400, Control_c, 0, 7, 13\n"
     "2, 408, Control_c, 0, 7, 12\n"
     "2, 416, Control_c, 0, 7, 11\n"
     "2, 424, Control_c, 0, 7, 10\n"
     "2, 432, Control_c, 0, 7, 9\n"
     "2, 440, Control_c, 0, 7, 8\n"
     "2, 448, Control_c, 0, 7, 7\n"
     "2, 456, Control_c, 0, 7, 6\n"
     "2, 464, Control_c, 0, 7, 5\n"
     "2, 472, Control_c, 0, 7, 4\n"
     "2, 480, Control_c, 0, 7, 3\n"
     "2, 488, Control_c, 0, 7, 2\n"
     "2, 496, Control_c, 0, 7, 1\n"
     "2, 504, Control_c, 0, 7, 0\n"
     "2, 512, Note_on_c, 0, 60, 0\n"
     "2, 512, End_track\n"},
    {"FadeSpeedDoubledInV2",
     {"90 40 D6 7F FE 00 00 07 20 00 80 00 3C 84 00 84 00 64 FF"},
     {"-v2", "-t0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 64\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Control_c, 0, 7, 63\n"
     "2, 8, Control_c, 0, 7, 62\n"
     "2, 16, Control_c, 0, 7, 61\n"
     "2, 24, Control_c, 0, 7, 60\n"
     "2, 32, Control_c, 0, 7, 59\n"
     "2, 40, Control_c, 0, 7, 58\n"
     "2, 48, Control_c, 0, 7, 57\n"
     "2, 56, Control_c, 0, 7, 56\n"
     "2, 64, Control_c, 0, 7, 55\n"
     "2, 72, Control_c, 0, 7, 54\n"
     "2, 80, Control_c, 0, 7, 53\n"
     "2, 88, Control_c, 0, 7, 52\n"
     "2, 96, Control_c, 0, 7, 51\n"
     "2, 104, Control_c, 0, 7, 50\n"
     "2, 112, Control_c, 0, 7, 49\n"
     "2, 120, Control_c, 0, 7, 48\n"
     "2, 128, Control_c, 0, 7, 47\n"
     "2, 136, Control_c, 0, 7, 46\n"
     "2, 144, Control_c, 0, 7, 45\n"
     "2, 152, Control_c, 0, 7, 44\n"
     "2, 160, Control_c, 0, 7, 43\n"
     "2, 168, Control_c, 0, 7, 42\n"
     "2, 176, Control_c, 0, 7, 41\n"
     "2, 184, Control_c, 0, 7, 40\n"
     "2, 192, Control_c, 0, 7, 39\n"
     "2, 200, Control_c, 0, 7, 38\n"
     "2, 208, Control_c, 0, 7, 37\n"
     "2, 216, Control_c, 0, 7, 36\n"
     "2, 224, Control_c, 0, 7, 35\n"
     "2, 232, Control_c, 0, 7, 34\n"
     "2, 240, Control_c, 0, 7, 33\n"
     "2, 248, Control_c, 0, 7, 32\n"
     "2, 256, Control_c, 0, 7, 31\n"
     "2, 264, Control_c, 0, 7, 30\n"
     "2, 272, Control_c, 0, 7, 29\n"
     "2, 280, Control_c, 0, 7, 28\n"
     "2, 288, Control_c, 0, 7, 27\n"
     "2, 296, Control_c, 0, 7, 26\n"
     "2, 304, Control_c, 0, 7, 25\n"
     "2, 312, Control_c, 0, 7, 24\n"
     "2, 320, Control_c, 0, 7, 23\n"
     "2, 328, Control_c, 0, 7, 22\n"
     "2, 336, Control_c, 0, 7, 21\n"
     "2, 344, Control_c, 0, 7, 20\n"
     "2, 352, Control_c, 0, 7, 19\n"
     "2, 360, Control_c, 0, 7, 18\n"
     "2, 368, Control_c, 0, 7, 17\n"
     "2, 376, Control_c, 0, 7, 16\n"
     "2, 384, Control_c, 0, 7, 15\n"
     "2, 392, Control_c, 0, 7, 14\n"
     "2, 400, Control_c, 0, 7, 13\n"
     "2, 408, Control_c, 0, 7, 12\n"
     "2, 416, Control_c, 0, 7, 11\n"
     "2, 424, Control_c, 0, 7, 10\n"
     "2, 432, Control_c, 0, 7, 9\n"
     "2, 440, Control_c, 0, 7, 8\n"
     "2, 448, Control_c, 0, 7, 7\n"
     "2, 456, Control_c, 0, 7, 6\n"
     "2, 464, Control_c, 0, 7, 5\n"
     "2, 472, Control_c, 0, 7, 4\n"
     "2, 480, Control_c, 0, 7, 3\n"
     "2, 488, Control_c, 0, 7, 2\n"
     "2, 496, Control_c, 0, 7, 1\n"
     "2, 504, Control_c, 0, 7, 0\n"
     "2, 512, Note_on_c, 0, 60, 0\n"
     "2, 512, End_track\n",
     SJIS_V2_MODE},
    {"FadeOfATrackByNumber",
     {"81 01 D6 7F FF 00 03 07 7F FF 01 00 FF", "90 7F 3E 04 04 64 FF", "90 7F 40 04 04 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 4, End_track\n"
     "3, 0, Control_c, 1, 7, 127\n"
     "3, 0, Note_on_c, 1, 62, 100\n"
     "3, 4, Note_on_c, 1, 62, 0\n"
     "3, 4, End_track\n"
     "4, 0, Control_c, 2, 7, 127\n"
     "4, 0, Note_on_c, 2, 64, 100\n"
     "4, 1, Control_c, 2, 7, 0\n"
     "4, 3, Note_on_c, 2, 64, 0\n"
     "4, 4, End_track\n"},
    {"FadeOfAnAssignAndChannel",
     {"81 01 D6 80 00 00 02 07 7F FF 01 00 FF", "90 7F 3E 04 04 64 FF", "90 7F 40 04 04 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 4, End_track\n"
     "3, 0, Control_c, 1, 7, 127\n"
     "3, 0, Note_on_c, 1, 62, 100\n"
     "3, 4, Note_on_c, 1, 62, 0\n"
     "3, 4, End_track\n"
     "4, 0, Control_c, 2, 7, 127\n"
     "4, 0, Note_on_c, 2, 64, 100\n"
     "4, 1, Control_c, 2, 7, 0\n"
     "4, 3, Note_on_c, 2, 64, 0\n"
     "4, 4, End_track\n"},
    {"FadeOfTheTracksOnTheSameAssign",
     {"81 01 D6 80 00 FF FF 07 7F FF 01 00 FF", "CC 80 01 00 01 90 7F 3E 04 04 64 FF",
      "90 7F 40 04 04 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 4, End_track\n"
     "3, 0, MIDI_port, 1\n"
     "3, 0, Control_c, 1, 7, 127\n"
     "3, 0, Pitch_bend_c, 1, 8192\n"
     "3, 0, Note_on_c, 1, 62, 100\n"
     "3, 4, Note_on_c, 1, 62, 0\n"
     "3, 4, End_track\n"
     "4, 0, Control_c, 2, 7, 127\n"
     "4, 0, Note_on_c, 2, 64, 100\n"
     "4, 1, Control_c, 2, 7, 0\n"
     "4, 3, Note_on_c, 2, 64, 0\n"
     "4, 4, End_track\n"},
    {"UserWaveform",
     {"95 01 B0 80 05 E2 01 01 00 01 E3 01 00 02 3C 08 08 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Pitch_bend_c, 0, 8193\n"
     "2, 1, Pitch_bend_c, 0, 8194\n"
     "2, 2, Pitch_bend_c, 0, 8195\n"
     "2, 4, Pitch_bend_c, 0, 8194\n"
     "2, 5, Pitch_bend_c, 0, 8193\n"
     "2, 7, Pitch_bend_c, 0, 8194\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n",
     "",
     "1C 00 05 00 00 00 06 02 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 01 00 02 00 03 "
     "00 FF"},
    {"PlainWaveformCodes",
     {"95 01 E2 01 01 00 01 B0 00 08 C9 00 00 08 3C 04 04 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 4, Note_on_c, 0, 60, 0\n"
     "2, 4, End_track\n"},
    {"KeyOffOmittedWithR",
     {"A4 01 3C 01 01 64 3E 01 01 64 FF"},
     {"-r"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 62, 100\n"
     "2, 2, End_track\n"},
    {"InitCodes",
     {"3C 01 01 64 FF", "3E 01 01 64 FF"},
     {"-i"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 121, 0\n"
     "2, 0, Control_c, 0, 124, 0\n"
     "2, 0, Control_c, 0, 127, 0\n"
     "2, 0, Control_c, 0, 122, 127\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 1\n"
     "2, 0, Control_c, 0, 6, 64\n"
     "2, 0, Control_c, 0, 38, 0\n"
     "2, 0, Control_c, 0, 100, 2\n"
     "2, 0, Control_c, 0, 6, 64\n"
     "2, 0, Control_c, 0, 7, 63\n"
     "2, 0, Control_c, 0, 10, 64\n"
     "2, 0, Pitch_bend_c, 0, 8192\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 12\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"
     "3, 0, Control_c, 1, 121, 0\n"
     "3, 0, Control_c, 1, 124, 0\n"
     "3, 0, Control_c, 1, 127, 0\n"
     "3, 0, Control_c, 1, 122, 127\n"
     "3, 0, Control_c, 1, 101, 0\n"
     "3, 0, Control_c, 1, 100, 1\n"
     "3, 0, Control_c, 1, 6, 64\n"
     "3, 0, Control_c, 1, 38, 0\n"
     "3, 0, Control_c, 1, 100, 2\n"
     "3, 0, Control_c, 1, 6, 64\n"
     "3, 0, Control_c, 1, 7, 63\n"
     "3, 0, Control_c, 1, 10, 64\n"
     "3, 0, Pitch_bend_c, 1, 8192\n"
     "3, 0, Control_c, 1, 100, 0\n"
     "3, 0, Control_c, 1, 6, 12\n"
     "3, 0, Note_on_c, 1, 62, 100\n"
     "3, 1, Note_on_c, 1, 62, 0\n"
     "3, 1, End_track\n"},
    {"InitCodesOnlyBendRange",
     {"3C 01 01 64 FF"},
     {"-i0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 12\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n"},
    {"InitCodesSpaced",
     {"3C 01 01 64 FF"},
     {"-i3"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 3, Control_c, 0, 121, 0\n"
     "2, 6, Control_c, 0, 124, 0\n"
     "2, 9, Control_c, 0, 127, 0\n"
     "2, 12, Control_c, 0, 122, 127\n"
     "2, 15, Control_c, 0, 101, 0\n"
     "2, 18, Control_c, 0, 100, 1\n"
     "2, 21, Control_c, 0, 6, 64\n"
     "2, 24, Control_c, 0, 38, 0\n"
     "2, 27, Control_c, 0, 100, 2\n"
     "2, 30, Control_c, 0, 6, 64\n"
     "2, 33, Control_c, 0, 7, 63\n"
     "2, 36, Control_c, 0, 10, 64\n"
     "2, 39, Pitch_bend_c, 0, 8192\n"
     "2, 42, Control_c, 0, 100, 0\n"
     "2, 45, Control_c, 0, 6, 12\n"
     "2, 192, Note_on_c, 0, 60, 100\n"
     "2, 193, Note_on_c, 0, 60, 0\n"
     "2, 193, End_track\n"},

    {"LoopBodyDroppedWithL0",
     {"3C 08 08 64 C5 01 00 3E 08 08 64 F5 00 00 00 00 40 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, Note_on_c, 0, 64, 100\n"
     "2, 16, Note_on_c, 0, 64, 0\n"
     "2, 16, End_track\n"},
    // The dropped body's controller, bank and program events are gone: the
    // same values after the loop are written again.
    {"LoopBodyDroppedWithL0LeavesNoControllerBehind",
     {"90 64 C5 01 00 90 50 C6 00 01 C7 00 05 3C 08 08 64 F5 00 00 00 00 "
      "90 50 C6 00 01 C7 00 05 3E 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 100\n"
     "2, 0, Control_c, 0, 7, 80\n"
     "2, 0, Control_c, 0, 0, 0\n"
     "2, 0, Control_c, 0, 32, 1\n"
     "2, 0, Program_c, 0, 5\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, End_track\n"},
    // The body's bend is the track's bend after the loop: the first note
    // after it writes the bend the file has never had.
    {"LoopBodyDroppedWithL0LeavesNoBendBehind",
     {"C5 01 00 B8 10 00 3C 08 08 64 F5 00 00 00 00 3E 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Pitch_bend_c, 0, 12288\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, End_track\n"},
    // Note 60 sounds into the body and keeps its note-off; note 62, keyed in
    // the body, gets none.
    {"LoopBodyDroppedWithL0KeepsTheNotesSoundingAtDo",
     {"3C 04 10 64 C5 01 00 3E 10 20 64 F5 00 00 00 00 40 10 10 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 4, Note_on_c, 0, 64, 100\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 20, Note_on_c, 0, 64, 0\n"
     "2, 20, End_track\n"},
    {"LoopBodyDroppedWithL128KeepsTheNotesSoundingAtDo",
     {"3C 04 10 64 C5 01 00 3E 10 20 64 F5 00 00 00 00 40 10 10 64 FF"},
     {"-l128"},
     "1, 0, Channel_prefix, 0\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, MIDI_port, 0\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 4, Note_on_c, 0, 64, 100\n"
     "1, 16, Note_on_c, 0, 60, 0\n"
     "1, 20, Note_on_c, 0, 64, 0\n"
     "1, 20, Channel_prefix, 0\n"
     "1, 20, Cue_point_t, \"\"\n"
     "1, 20, End_track\n"},
    // The body's tempo, key and time signatures leave the conductor with it,
    // and the track's later ones come earlier with its notes (a time signature
    // the body had set is written again); in a song of two tracks the other
    // track's tempo stays where it was.
    {"LoopBodyDroppedWithL0TakesItsTempoAlong",
     {"3C 30 30 64 C5 01 00 C3 00 64 3E 60 60 64 F5 00 00 00 00 C3 00 96 40 10 10 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 48, Tempo, 400000\n"
     "1, 48, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 64, Note_on_c, 0, 64, 0\n"
     "2, 64, End_track\n"},
    {"LoopBodyDroppedWithL0TakesItsSignaturesAlong",
     {"3C 30 30 64 C5 01 00 C5 04 02 02 00 C5 05 02 03 04 3E 60 60 64 F5 00 00 00 00 "
      "C5 05 02 03 04 40 10 10 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 48, Time_signature, 3, 2, 24, 8\n"
     "1, 48, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 64, Note_on_c, 0, 64, 0\n"
     "2, 64, End_track\n"},
    {"LoopBodyDroppedWithL0InOneTrackOfTwo",
     {"3C 30 30 64 C5 01 00 C3 00 64 3E 60 60 64 F5 00 00 00 00 C3 00 96 40 10 10 64 FF",
      "81 40 C3 00 78 43 10 10 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 48, Tempo, 400000\n"
     "1, 64, Tempo, 500000\n"
     "1, 64, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 64, Note_on_c, 0, 64, 0\n"
     "2, 64, End_track\n"
     "3, 64, Note_on_c, 1, 67, 100\n"
     "3, 80, Note_on_c, 1, 67, 0\n"
     "3, 160, End_track\n"},
    // Section markers after a dropped body cut the tracks where their cue
    // points are, a body's length earlier; those in the body leave with it
    // and cut nothing.
    {"LoopBodyDroppedWithL0MovesTheSectionMarkersAfterIt",
     {"3C 30 30 64 C5 01 00 3E 60 60 64 F5 00 00 00 00 C5 03 00 90 40 40 30 30 64 90 50 C5 03 00 "
      "43 30 30 64 FF",
      "45 30 30 64 45 30 30 64 45 30 30 64 45 30 30 64 45 30 30 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Control_c, 0, 7, 80\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Note_on_c, 0, 67, 100\n"
     "2, 96, Note_on_c, 0, 67, 0\n"
     "2, 96, End_track\n"
     "3, 0, Note_on_c, 1, 69, 100\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 69, 0\n"
     "3, 48, Note_on_c, 1, 69, 0\n"
     "3, 48, Note_on_c, 1, 69, 100\n"
     "3, 96, Note_on_c, 1, 69, 0\n"
     "3, 96, Note_on_c, 1, 69, 100\n"
     "3, 144, Note_on_c, 1, 69, 0\n"
     "3, 144, Note_on_c, 1, 69, 100\n"
     "3, 192, Note_on_c, 1, 69, 0\n"
     "3, 192, End_track\n"},
    {"LoopBodyDroppedWithL0TakesItsSectionMarkersAlong",
     {"3C 30 30 64 C5 01 00 C5 03 00 3E 30 30 64 C5 03 00 3E 30 30 64 F5 00 00 00 00 40 30 30 64 "
      "FF",
      "45 30 30 64 45 30 30 64 45 30 30 64 45 30 30 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "3, 0, Note_on_c, 1, 69, 100\n"
     "3, 48, Note_on_c, 1, 69, 0\n"
     "3, 48, Note_on_c, 1, 69, 100\n"
     "3, 96, Note_on_c, 1, 69, 0\n"
     "3, 96, Note_on_c, 1, 69, 100\n"
     "3, 144, Note_on_c, 1, 69, 0\n"
     "3, 144, Note_on_c, 1, 69, 100\n"
     "3, 192, Note_on_c, 1, 69, 0\n"
     "3, 192, End_track\n"},
    // A relative tempo or volume after a dropped body counts from the value
    // the file holds there (the other track's tempo at tick 32), not from
    // the body's.
    {"LoopBodyDroppedWithL0RelativeTempoCountsFromTheFile",
     {"3C 30 30 64 C5 01 00 C3 00 64 3E 60 60 64 F5 00 00 00 00 C4 00 0A 40 10 10 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 48, Tempo, 461538\n"
     "1, 48, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 64, Note_on_c, 0, 64, 0\n"
     "2, 64, End_track\n"},
    {"LoopBodyDroppedWithL0RelativeTempoCountsFromAnotherTracksTempo",
     {"3C 30 30 64 C5 01 00 C3 00 64 3E 60 60 64 F5 00 00 00 00 C4 00 0A 40 10 10 64 FF",
      "81 20 C3 00 6E 43 10 10 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 32, Tempo, 545454\n"
     "1, 48, Tempo, 500000\n"
     "1, 48, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 64, Note_on_c, 0, 64, 0\n"
     "2, 64, End_track\n"
     "3, 32, Note_on_c, 1, 67, 100\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 160, End_track\n"},
    {"LoopBodyDroppedWithL0RelativeVolumeCountsFromTheFile",
     {"90 64 C5 01 00 90 50 3C 08 08 64 F5 00 00 00 00 91 0A 3E 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 7, 100\n"
     "2, 0, Control_c, 0, 7, 110\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, End_track\n"},
    // A relative pan after a dropped body counts from the pan the file
    // holds, and the bends after it are scaled to the bend range the file
    // last set (12), not to the body's (2): one semitone in 1/64 (0xB9) and
    // the legato detune of a tied note moving up two semitones.
    {"LoopBodyDroppedWithL0RelativePanCountsFromTheFile",
     {"A0 40 C5 01 00 A0 64 3C 08 08 64 F5 00 00 00 00 A1 05 3E 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 10, 64\n"
     "2, 0, Control_c, 0, 10, 69\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, End_track\n"},
    {"LoopBodyDroppedWithL0BendInSemitonesTakesTheFilesRange",
     {"A5 0C C5 01 00 A5 02 3C 08 08 64 F5 00 00 00 00 B9 00 40 3E 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 12\n"
     "2, 0, Pitch_bend_c, 0, 8874\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, End_track\n"},
    {"LoopBodyDroppedWithL0LegatoDetuneTakesTheFilesRange",
     {"A5 0C C5 01 00 A5 02 3C 08 08 64 F5 00 00 00 00 9E 01 3C 08 80 00 64 3E 08 08 64 FF"},
     {"-l0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Control_c, 0, 101, 0\n"
     "2, 0, Control_c, 0, 100, 0\n"
     "2, 0, Control_c, 0, 6, 12\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Pitch_bend_c, 0, 9557\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"LoopMarksWithL255",
     {"3C 08 08 64 C5 01 00 3E 08 08 64 F5 00 00 00 00 40 08 08 64 FF"},
     {"-l255"},
     "1, 0, Channel_prefix, 0\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, MIDI_port, 0\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 8, Note_on_c, 0, 60, 0\n"
     "1, 8, Channel_prefix, 0\n"
     "1, 8, Sequencer_specific, 2, 88, 0\n"
     "1, 8, Note_on_c, 0, 62, 100\n"
     "1, 16, Note_on_c, 0, 62, 0\n"
     "1, 16, Channel_prefix, 0\n"
     "1, 16, Sequencer_specific, 2, 88, 1\n"
     "1, 16, Note_on_c, 0, 64, 100\n"
     "1, 24, Note_on_c, 0, 64, 0\n"
     "1, 24, Channel_prefix, 0\n"
     "1, 24, Cue_point_t, \"\"\n"
     "1, 24, End_track\n"},
    {"LoopOnceWithoutFade",
     {"C5 01 00 3E 08 08 64 F5 00 00 00 00 40 08 08 64 FF"},
     {"-f0"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, Note_on_c, 0, 64, 100\n"
     "2, 16, Note_on_c, 0, 64, 0\n"
     "2, 16, End_track\n"},
    {"LoopWithoutFadeNumber",
     {"C5 01 00 3E 08 08 64 F5 00 00 00 00 40 08 08 64 FF"},
     {"-f"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, Note_on_c, 0, 62, 100\n"
     "2, 16, Note_on_c, 0, 62, 0\n"
     "2, 16, Note_on_c, 0, 64, 100\n"
     "2, 24, Note_on_c, 0, 64, 0\n"
     "2, 24, End_track\n"},
    {"LoopWithoutDo",
     {"3E 08 08 64 F5 00 00 00 00 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 62, 100\n"
     "2, 8, Note_on_c, 0, 62, 0\n"
     "2, 8, End_track\n",
     SJIS_LOOP_WITHOUT_DO("1")},
    {"SectionPair",
     {"3C 30 30 64 C5 03 00 90 40 3E 30 30 64 90 50 C5 03 00 40 30 30 64 FF",
      "43 18 18 64 43 18 18 64 43 18 18 64 43 18 18 64 45 18 18 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Control_c, 0, 7, 80\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "3, 0, Note_on_c, 1, 67, 100\n"
     "3, 24, Note_on_c, 1, 67, 0\n"
     "3, 24, Note_on_c, 1, 67, 100\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 69, 100\n"
     "3, 72, Note_on_c, 1, 69, 0\n"
     "3, 96, End_track\n"},
    {"SectionWithoutPartner",
     {"3C 30 30 64 C5 03 00 90 40 3E 30 30 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Control_c, 0, 7, 64\n"
     "2, 48, End_track\n",
     SJIS_UNPAIRED_SECTION},
    {"SectionInOneTrack",
     {"3C 30 30 64 C5 02 00 A0 10 3E 30 30 64 A0 20 C5 02 00 40 30 30 64 FF",
      "43 30 30 64 43 30 30 64 43 30 30 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[!]\"\n"
     "2, 48, Control_c, 0, 10, 32\n"
     "2, 48, Cue_point_t, \"[!]\"\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "3, 0, Note_on_c, 1, 67, 100\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 67, 100\n"
     "3, 96, Note_on_c, 1, 67, 0\n"
     "3, 96, Note_on_c, 1, 67, 100\n"
     "3, 144, Note_on_c, 1, 67, 0\n"
     "3, 144, End_track\n"},
    // A "[!]" met inside a cut "[@]" section: its track loses what is left of
    // its own section after the cut, from the "[@]" section's start on (where
    // the cut put a "[@]" cue before the "[!]" one).
    {"SectionInOneTrackStartedInsideACutSection",
     {"3C 30 30 64 C5 03 00 3E 30 30 64 C5 03 00 40 30 30 64 41 30 30 64 FF",
      "43 30 30 64 45 18 18 64 C5 02 00 47 30 30 64 48 30 30 64 C5 02 00 4A 30 30 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, Note_on_c, 0, 65, 100\n"
     "2, 144, Note_on_c, 0, 65, 0\n"
     "2, 168, End_track\n"
     "3, 0, Note_on_c, 1, 67, 100\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Cue_point_t, \"[!]\"\n"
     "3, 48, Cue_point_t, \"[!]\"\n"
     "3, 48, Note_on_c, 1, 74, 100\n"
     "3, 96, Note_on_c, 1, 74, 0\n"
     "3, 96, End_track\n"},
    {"SectionClosedInAnotherTrack",
     {"3C 30 30 64 C5 03 00 90 40 3E 30 30 64 90 50 40 30 30 64 FF",
      "43 30 30 64 43 30 30 64 C5 03 00 45 30 30 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Control_c, 0, 7, 64\n"
     "2, 48, Note_on_c, 0, 62, 0\n"
     "2, 48, Control_c, 0, 7, 80\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "3, 0, Note_on_c, 1, 67, 100\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 69, 100\n"
     "3, 96, Note_on_c, 1, 69, 0\n"
     "3, 96, End_track\n"},
    {"SectionEndsTheNotesSoundingAtItsStart",
     {"3C 30 30 64 C5 03 00 3E 30 30 64 C5 03 00 40 30 30 64 FF",
      "44 30 30 64 43 30 30 64 43 30 30 64 FF", "45 20 40 64 80 10 10 43 30 30 64 43 30 30 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "3, 0, Note_on_c, 1, 68, 100\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 68, 0\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 67, 100\n"
     "3, 96, Note_on_c, 1, 67, 0\n"
     "3, 96, End_track\n"
     "4, 0, Note_on_c, 2, 69, 100\n"
     "4, 48, Cue_point_t, \"[@]\"\n"
     "4, 48, Note_on_c, 2, 69, 0\n"
     "4, 48, Note_on_c, 2, 67, 0\n"
     "4, 48, Note_on_c, 2, 67, 100\n"
     "4, 96, Note_on_c, 2, 67, 0\n"
     "4, 96, End_track\n"},
    {"SectionKeepsStatusBytes",
     {"3C 01 01 64 A0 10 CC 80 00 00 00 A0 20 C5 01 00 A0 28 81 01 "
      "A0 30 3C 02 02 64 A0 40 3E 02 02 64 F5 00 00 00 00 A0 48 FF",
      "CC 80 01 00 01 81 04 C5 03 00 81 02 C5 03 00 81 02 FF"},
     {"-l255", "-z1"},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Control_c, 0, 10, 16\n"
     "2, 1, MIDI_port, 0\n"
     "2, 1, Control_c, 0, 10, 32\n"
     "2, 1, Sequencer_specific, 2, 88, 0\n"
     "2, 1, Control_c, 0, 10, 40\n"
     "2, 2, Control_c, 0, 10, 48\n"
     "2, 2, Pitch_bend_c, 0, 8192\n"
     "2, 2, Note_on_c, 0, 60, 100\n"
     "2, 4, Cue_point_t, \"[@]\"\n"
     "2, 4, Note_on_c, 0, 60, 0\n"
     "2, 4, Control_c, 0, 10, 64\n"
     "2, 4, Note_on_c, 0, 62, 0\n"
     "2, 4, Sequencer_specific, 2, 88, 1\n"
     "2, 4, Control_c, 0, 10, 72\n"
     "2, 6, End_track\n"
     "3, 0, MIDI_port, 1\n"
     "3, 4, Cue_point_t, \"[@]\"\n"
     "3, 4, Cue_point_t, \"[@]\"\n"
     "3, 6, End_track\n",
     "",
     "",
     "00 90 3C 64 01 3C 00 00 B0 0A 10 00 FF 21 01 00 00 B0 0A 20 00 FF 7F 02 58 00 00 B0 0A 28 "
     "01 0A 30 00 E0 00 40 00 90 3C 64 02 FF 07 03 5B 40 5D 00 90 3C 00 00 B0 0A 40 00 90 3E 00 "
     "00 FF 7F 02 58 01 00 B0 0A 48 02 FF 2F 00"},
    // The system message packets (F7) of the raw MIDI data are walked over: the
    // section is cut from both tracks, the packet in it kept.
    {"SectionCutStepsOverEscapeEvents",
     {"3C 30 30 64 C5 03 00 F4 00 00 00 00 01 F8 3E 30 30 64 C5 03 00 40 30 30 64 FF",
      "F4 00 00 00 00 01 F8 43 30 30 64 43 30 30 64 43 30 30 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, System_exclusive_packet, 1, 248\n"
     "2, 48, Cue_point_t, \"[@]\"\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "3, 0, System_exclusive_packet, 1, 248\n"
     "3, 0, Note_on_c, 1, 67, 100\n"
     "3, 48, Cue_point_t, \"[@]\"\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 67, 0\n"
     "3, 48, Note_on_c, 1, 67, 100\n"
     "3, 96, Note_on_c, 1, 67, 0\n"
     "3, 96, End_track\n"},
    {"ArmAndJumpWhenArmed",
     {"D0 >m 3C 01 01 64 D4 m: 00 >skip 3E 01 01 64 skip: 40 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 64, 100\n"
     "2, 2, Note_on_c, 0, 64, 0\n"
     "2, 2, End_track\n"},
    {"JumpOnceWhenArmed",
     {"D0 >m D3 m: 00 >skip 3E 01 01 64 skip: 40 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 64, 100\n"
     "2, 1, Note_on_c, 0, 64, 0\n"
     "2, 1, End_track\n"},
    {"CallAndReturn",
     {"D5 FF FF 00 00 00 0C 3E 01 01 64 FF 40 01 01 64 F9"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 64, 100\n"
     "2, 1, Note_on_c, 0, 64, 0\n"
     "2, 1, Note_on_c, 0, 62, 100\n"
     "2, 2, Note_on_c, 0, 62, 0\n"
     "2, 2, End_track\n"},
    {"Volta",
     {"CD ops: 00 01 cnt: 00 00 3C 01 01 64 D8 00 00 <cnt >second 3E 01 01 64 second: CE <ops 40 "
      "01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 62, 100\n"
     "2, 2, Note_on_c, 0, 62, 0\n"
     "2, 2, Note_on_c, 0, 60, 100\n"
     "2, 3, Note_on_c, 0, 60, 0\n"
     "2, 3, Note_on_c, 0, 64, 100\n"
     "2, 4, Note_on_c, 0, 64, 0\n"
     "2, 4, End_track\n"},
    {"PortamentoSettings",
     {"F6 01 C0 00 00 00 04 3C 08 08 64 40 08 08 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, Note_on_c, 0, 60, 100\n"
     "2, 8, Pitch_bend_c, 0, 8874\n"
     "2, 9, Pitch_bend_c, 0, 9557\n"
     "2, 10, Pitch_bend_c, 0, 10239\n"
     "2, 11, Pitch_bend_c, 0, 10922\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"LegatoBend",
     {"9E 01 3C 08 80 00 64 3E 08 08 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Pitch_bend_c, 0, 9557\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"CommonParameterList",
     {"3C 01 01 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, Title_t, \"T\"\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, End_track\n",
     "PPC ERROR\nTITLE:T",
     "20 00 00 00 00 00 00 00 00 \"a\" 00 \"b\" 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 06 "
     "00 00 00 00 00 00 00 "
     "00 00 00 00 1A \"t\" 00 00 00 01 00 00 40 \"T\" 00 FF"},
    {"RandomPitchModulation",
     {"95 01 E2 01 01 00 01 E3 01 00 04 B0 00 04 3C 10 10 64 FF"},
     {},
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Pitch_bend_c, 0, 8160\n"
     "2, 2, Pitch_bend_c, 0, 8190\n"
     "2, 3, Pitch_bend_c, 0, 8178\n"
     "2, 4, Pitch_bend_c, 0, 8169\n"
     "2, 5, Pitch_bend_c, 0, 8194\n"
     "2, 6, Pitch_bend_c, 0, 8206\n"
     "2, 7, Pitch_bend_c, 0, 8192\n"
     "2, 8, Pitch_bend_c, 0, 8222\n"
     "2, 9, Pitch_bend_c, 0, 8200\n"
     "2, 10, Pitch_bend_c, 0, 8215\n"
     "2, 11, Pitch_bend_c, 0, 8182\n"
     "2, 12, Pitch_bend_c, 0, 8205\n"
     "2, 13, Pitch_bend_c, 0, 8164\n"
     "2, 14, Pitch_bend_c, 0, 8161\n"
     "2, 15, Pitch_bend_c, 0, 8176\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"},
    {"TextBetweenNotesInFormatZero",
     {"3C 01 01 64 D2 00 00 00 00 01 \"x\" 3E 01 01 64 FF"},
     {"-z0"},
     "1, 0, Channel_prefix, 0\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, MIDI_port, 0\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 1, Note_on_c, 0, 60, 0\n"
     "1, 1, Channel_prefix, 0\n"
     "1, 1, Text_t, \"x\"\n"
     "1, 1, Note_on_c, 0, 62, 100\n"
     "1, 2, Note_on_c, 0, 62, 0\n"
     "1, 2, Channel_prefix, 0\n"
     "1, 2, Cue_point_t, \"\"\n"
     "1, 2, End_track\n"},

};

// Follows the table by itself when rows are added or removed; the comma after the last row adds
// none. It has to stand in this file, after the table, because the number of rows is known only
// where the initializer is seen. Constants at namespace scope are local to their file in C++
// unless an extern declaration comes first, so the include of the header above has to stay for
// other files to reach the table and this count.
const size_t kCommandCaseCount = sizeof kCommandCases / sizeof kCommandCases[0];
