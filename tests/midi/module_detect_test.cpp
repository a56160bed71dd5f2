/*
 * Checks how a song's target module is worked out, using small MIDI files built in memory. A Song
 * row becomes bytes through Build, the parser opens them and builds its events, and only then is
 * the module read. Resets, bank selects and the title all feed the result. The later tests cover
 * the matching of names on its own and the song information that WriteInfo hands to the player.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/midi_module.h"
#include "midi/midi_parser.h"
#include "smf_builder.h"

namespace {

// These lists leave out the leading 0xF0 but keep the closing 0xF7. The byte before 0xF7 in the GS
// messages is the Roland checksum: 0x40 + 0x00 + 0x7F + 0x00 = 0xBF, whose low seven bits are
// 0x3F, and 0x80 - 0x3F = 0x41.
const std::initializer_list<uint8_t> GsReset = {0x41, 0x10, 0x42, 0x12, 0x40,
                                                0x00, 0x7F, 0x00, 0x41, 0xF7};
const std::initializer_list<uint8_t> XgOn = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
const std::initializer_list<uint8_t> GmOn = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
const std::initializer_list<uint8_t> Gm2On = {0x7E, 0x7F, 0x09, 0x03, 0xF7};
// Differs from GsReset only in the first address byte, 0x00 for 0x40, and so in the checksum. It
// must give the SC-88 (512), not the plain GS module (65).
const std::initializer_list<uint8_t> Sc88Map = {0x41, 0x10, 0x42, 0x12, 0x00,
                                                0x00, 0x7F, 0x00, 0x01, 0xF7};
const std::initializer_list<uint8_t> Korg = {0x42, 0x30, 0x42, 0x12, 0xF7};

enum Sysex {
    None,
    Gs,
    Xg,
    Gm,
    Gm2,
    Map88,
    KorgMsg
};

struct Song {
    const char* name;
    Sysex reset;
    int bankMsb;  // -1: no bank select
    int program;
    const char* title;
    int32_t module;
};

// Title and reset sit at tick 0, ahead of the channel events. The bank select has to precede the
// program change, since a bank takes effect with the next program; the note then plays that tone.
Bytes Build(const Song& s) {
    TrackBuilder t;
    if (s.title)
        t.Meta(0, 0x03, s.title);
    switch (s.reset) {
    case Gs: t.SysEx(0, GsReset); break;
    case Xg: t.SysEx(0, XgOn); break;
    case Gm: t.SysEx(0, GmOn); break;
    case Gm2: t.SysEx(0, Gm2On); break;
    case Map88: t.SysEx(0, Sc88Map); break;
    case KorgMsg: t.SysEx(0, Korg); break;
    case None: break;
    }
    if (s.bankMsb >= 0)
        t.Event(10, {0xB0, 0x00, uint8_t(s.bankMsb)});
    t.Event(10, {0xC0, uint8_t(s.program)}).Event(10, {0x90, 60, 100}).Event(96, {0x80, 60, 0});
    t.End();
    return Smf(0, 96, {t});
}

TEST(ModuleDetection, SongsGiveTheirModules) {
    // The rows show what outweighs what. A bank can raise plain GS to a later module (MSB 24 gives
    // 513, MSB 1 gives 514), a title can narrow GS or XG to one model, and a title naming the
    // SC-88 even wins over a KORG message. XG in a title counts only as a word of its own: letters
    // or a kanji right after it spoil the match, while SC-88Pro is still found before a kanji.
    const Song songs[] = {
        {"GS reset, SC-55 tones", Gs, -1, 0, nullptr, 65},
        {"GS reset, a tone first on the SC-88Pro", Gs, 24, 0, nullptr, 513},
        {"GS reset, a tone first on the SC-8850", Gs, 1, 0, nullptr, 514},
        {"no reset, bank 0", None, -1, 0, nullptr, 253},
        {"no reset, bank MSB 8", None, 8, 0, nullptr, 65},
        {"GS, title names the SC-88Pro", Gs, -1, 0, "for sc-88PRO", 513},
        {"GS, SC-88Pro and a Japanese word", Gs, -1, 0, "SC-88Pro\xE7\x94\xA8", 513},
        {"XG on", Xg, -1, 0, nullptr, 67},
        {"XG, title names the MU2000", Xg, -1, 0, "MU2000 song", 262},
        {"XG, title names the MU1000", Xg, -1, 0, "for MU1000", 261},
        {"no reset, title [XG]", None, -1, 0, "[XG]", 67},
        {"no reset, XG inside a word", None, -1, 0, "XGworks", 253},
        {"no reset, XG before a kanji", None, -1, 0, "XG\xE6\x9B\xB2", 253},
        {"KORG SysEx", KorgMsg, -1, 0, nullptr, 66},
        {"KORG SysEx, title names the SC-88", KorgMsg, -1, 0, "SC-88 version", 512},
        {"KORG SysEx, title says KORG", KorgMsg, -1, 0, "KORG 05R/W", 66},
        {"SC-88 map select", Map88, -1, 0, nullptr, 512},
        {"GM on", Gm, -1, 0, nullptr, 253},
        {"GM2 on", Gm2, -1, 0, nullptr, 768},
    };
    for (const auto& s : songs) {
        Bytes bytes = Build(s);
        // A new parser for each row, so nothing found in one song carries over to the next.
        ZrMidiParser parser;
        ASSERT_TRUE(parser.Open(bytes.data(), uint32_t(bytes.size()), 0)) << s.name;
        ASSERT_NE(parser.BuildEvents(), nullptr) << s.name;
        EXPECT_EQ(parser.Module(), s.module) << s.name;
    }
}

TEST(ModuleDetection, NamesAndWords) {
    // 255 means that nothing matched, null and empty text included. Several names begin with
    // another one, such as mu1000 with mu100 or 88pro with 88, and the longer must win. An MU
    // model without an entry of its own, like mu50, falls back to plain XG (67).
    struct Case {
        const wchar_t* text;
        int32_t module;
    } cases[] = {
        {nullptr, 255},   {L"", 255},        {L"Korg", 66},   {L"mu80", 256},
        {L"MU90", 257},   {L"mu100", 258},   {L"mu128", 259}, {L"mu500", 260},
        {L"mu1000", 261}, {L"mu2000", 262},  {L"xg", 67},     {L"mu50", 67},
        {L"SC55", 65},    {L"sc-55", 65},    {L"55mkII", 65}, {L"for 55", 65},
        {L"SC88", 512},   {L"(sc-88)", 512}, {L"88VL", 512},  {L"88 ver", 512},
        {L"88pro", 513},  {L"Pro", 513},     {L"88p", 513},   {L"SC-8850", 514},
        {L"8820", 514},   {L"GS", 65},       {L"GSX", 255},   {L"\x300CXG\x300D", 67},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrMidiModuleFromName(c.text), c.module) << (c.text ? c.text : L"(null)");
    // The xg at offset 1 is the tail of axg, so only the plain search takes it. The one at offset
    // 4 stands between a space and a hyphen, which makes it a whole word.
    const wchar_t* text = L"axg xg-b";
    EXPECT_EQ(ZrFindWord(text, L"xg", false), text + 1);
    EXPECT_EQ(ZrFindWord(text, L"xg", true), text + 4);
    EXPECT_EQ(ZrFindWord(L"xgxg", L"xg", true), nullptr);
    EXPECT_STREQ(ZrMidiModuleText(513), L"GS(SC-88Pro or later)");
    EXPECT_STREQ(ZrMidiModuleText(999), L"????");
}

TEST(ModuleDetection, WriteInfoPublishesTheSong) {
    // 1000 ticks per quarter at 1000000 us: one tick is one millisecond.
    TrackBuilder conductor;
    conductor.Tempo(0, 1000000).Meta(0, 0x03, "Tune").Meta(0, 0x02, "Copy").End();
    TrackBuilder a, c;
    a.Event(0, {0x90, 60, 100}).Event(50000, {0x90, 61, 100});
    // The deltas add up to 50000 + 33456 = 83456 for controller 111, the loop point shown as
    // 1:23.456, and 544 more give the length of 84000.
    a.Event(33456, {0xB0, 111, 0}).Event(0, {0x90, 62, 100}).Event(544, {0x80, 62, 0}).End();
    // Port number 2 is port C. This track has no notes, only the reset, yet that reset is what
    // makes the song GS: without it the module would be 253.
    c.Event(0, {0xFF, 0x21, 0x01, 0x02}).SysEx(10, GsReset).End();
    Bytes bytes = Smf(1, 1000, {conductor, a, c});
    ZrMidiParser parser;
    ASSERT_TRUE(parser.Open(bytes.data(), uint32_t(bytes.size()), 0));
    ASSERT_NE(parser.BuildEvents(), nullptr);
    ZrMidiInfo info;
    EXPECT_TRUE(parser.WriteInfo(&info));
    EXPECT_STREQ(info.Lookup(L"Title"), L"Tune");
    EXPECT_STREQ(info.Lookup(L"Copyright"), L"Copy");
    // A field the song does not fill reads as an empty string, not as null.
    EXPECT_STREQ(info.Lookup(L"Mac Binary"), L"");
    EXPECT_STREQ(info.Lookup(L"MIDIFormat"), L"Standard MIDI File Format 1");
    EXPECT_STREQ(info.Lookup(L"MIDIModule"), L"GS(SC-55 or later)");
    EXPECT_STREQ(info.Lookup(L"MIDIPort"), L"Port-A, (Port-C)");
    EXPECT_STREQ(info.Lookup(L"MIDITimebase"), L"1000");
    EXPECT_STREQ(info.Lookup(L"MIDITrack"), L"3");
    EXPECT_STREQ(info.Lookup(L"LoopPoint"), L"1:23.456");
    EXPECT_EQ(info.loopTime, 83456);
    EXPECT_EQ(info.length, 84000);
    EXPECT_EQ(info.format, 1);
    // 1 marks a port with notes, 0 an unused one, and 0xFF a port that is used without notes,
    // which the MIDIPort text puts in parentheses.
    EXPECT_EQ(info.portFlags[0], 1);
    EXPECT_EQ(info.portFlags[1], 0);
    EXPECT_EQ(info.portFlags[2], 0xFF);
    EXPECT_EQ(info.moduleInfo.module, 65);
    EXPECT_EQ(info.moduleInfo.secondPort, 0);
}

}  // namespace
