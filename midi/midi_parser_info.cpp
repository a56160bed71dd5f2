// ZrMidiParser::WriteInfo: what a parsed song publishes as tags and fields.
#include "base/text/zr_string.h"
#include <string>

#include "midi/midi_module.h"
#include "midi/midi_parser.h"

bool ZrMidiParser::WriteInfo(ZrMidiInfo* target) const {
    if (!target)
        return true;
    if (title)
        target->SetValue(L"Title", title);
    if (copyright)
        target->SetValue(L"Copyright", copyright);
    if (macBinary)
        target->SetValue(L"Mac Binary", L"Yes");
    const wchar_t* formatText = L"Unknown MIDI File Format";
    switch (format) {
    case 0: formatText = L"Standard MIDI File Format 0"; break;
    case 1: formatText = L"Standard MIDI File Format 1"; break;
    case 2: formatText = L"Standard MIDI File Format 2"; break;
    case 7: formatText = L"MIDI Stream"; break;
    default: break;
    }
    target->SetValue(L"MIDIFormat", formatText);
    target->SetValue(L"MIDIModule", ZrMidiModuleText(module));
    std::wstring ports;
    // Joins the ports in use into one comma-separated list. A zero flag skips the port, and the
    // high bit puts its name in parentheses: flags 0, 1 and 0x80 in the first three places give
    // "Port-B, (Port-C)".
    for (int p = 0; p < 8; ++p) {
        uint8_t flag = info.portFlags[p];
        if (!flag)
            continue;
        if (!ports.empty())
            ports += L", ";
        wchar_t name[16];
        ZrSPrintf(name, sizeof(name), (flag & 0x80) ? L"(Port-%c)" : L"Port-%c", wchar_t(L'A' + p));
        ports += name;
    }
    target->SetValue(L"MIDIPort", ports.c_str());
    wchar_t number[32];
    ZrSPrintf(number, sizeof(number), L"%d", int(info.timeBase));
    target->SetValue(L"MIDITimebase", number);
    ZrSPrintf(number, sizeof(number), L"%d", int(info.trackCount));
    target->SetValue(L"MIDITrack", number);
    // Zero is a valid loop point at the very start; a negative time means no loop. 83456 ms is
    // written as 1:23.456.
    if (loopTime >= 0) {
        ZrSPrintf(number, sizeof(number), L"%d:%02d.%03d", loopTime / 60000, loopTime / 1000 % 60,
                  loopTime % 1000);
        target->SetValue(L"LoopPoint", number);
    }
    target->timeBase = info.timeBase;
    target->length = int32_t(length);
    target->endTime = int32_t(endTime);
    target->trackCount = info.trackCount;
    target->format = format;
    // Readers of the field get exactly -1 for any negative loop time.
    target->loopTime = loopTime >= 0 ? loopTime : -1;
    for (int p = 0; p < 8; ++p)
        target->portFlags[p] = info.portFlags[p];
    target->macBinary = macBinary;
    target->damaged = damaged;
    target->hasLyrics = info.hasLyrics;
    target->xf = xf;
    target->moduleInfo.secondPort = int8_t(info.portFlags[1]);
    target->moduleInfo.module = module;
    return true;
}
