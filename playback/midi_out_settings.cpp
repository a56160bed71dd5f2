/*
 * Holds eight MIDI port names next to a handful of plain settings, and tells whether port A names
 * a plug-in. A port pointer is either a heap copy owned by the object or the one shared empty
 * text, so it is never null and can be compared or indexed without a check. After construction,
 * names get in through SetPort alone, Assign included.
 */
#include "playback/midi_out_settings.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"

namespace {

wchar_t ZrEmptyPortName[1] = {0};  // shared by every empty port, never freed

wchar_t* CopyName(const wchar_t* name) {
    if (!name || !*name)
        return ZrEmptyPortName;
    // At most what the device store reads back: a longer one would come
    // back empty after the next start.
    size_t length = wcslen(name);
    if (length > ZrMidiOutSettings::LongestPort)
        length = ZrMidiOutSettings::LongestPort;
    // One extra character holds the terminator: a 300-character name is cut to 259 and takes 260.
    // Out of memory, the port falls back to the empty text.
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (!copy)
        return ZrEmptyPortName;
    std::memcpy(copy, name, length * sizeof(wchar_t));
    copy[length] = 0;
    return copy;
}

void FreeName(wchar_t* name) {
    if (name != ZrEmptyPortName)
        std::free(name);
}

}  // namespace

ZrMidiOutSettings::ZrMidiOutSettings() {
    TemplateName[0] = 0;
    for (auto& port : ports)
        port = ZrEmptyPortName;
}

ZrMidiOutSettings::~ZrMidiOutSettings() {
    for (auto* port : ports)
        FreeName(port);
}

void ZrMidiOutSettings::Assign(const ZrMidiOutSettings* other) {
    if (!other || other == this)
        return;
    std::memcpy(TemplateName, other->TemplateName, sizeof(TemplateName));
    TemplateName[255] = 0;
    Reset = other->Reset;
    ResetWait = other->ResetWait;
    Offset = other->Offset;
    NumDevice = other->NumDevice;
    midiOutReset = other->midiOutReset;
    for (unsigned i = 0; i < 8; ++i)
        SetPort(i, other->ports[i]);
}

int ZrMidiOutSettings::Differs(const ZrMidiOutSettings* other) const {
    if (!other)
        return 1;
    for (unsigned i = 0; i < 8; ++i)
        if (wcscmp(ports[i], other->ports[i]) != 0)
            return 1;
    return NumDevice != other->NumDevice ? 1 : 0;
}

void ZrMidiOutSettings::SetPort(unsigned index, const wchar_t* name) {
    if (index > 7)
        return;
    // Copy before freeing: name may be the very text this port holds, for instance from GetPort,
    // and would otherwise be read after its release.
    wchar_t* copy = CopyName(name);
    FreeName(ports[index]);
    ports[index] = copy;
}

const wchar_t* ZrMidiOutSettings::GetPort(unsigned index) const {
    return index <= 7 ? ports[index] : ZrEmptyPortName;
}

int ZrMidiOutSettings::PlayerChoice() const {
    const wchar_t* port = ports[0];
    if (!port[0])
        return 0;
    // Decoders are asked first, so a path known to both managers gives 1. A null manager is
    // skipped.
    if (ZrDecoderManager && ZrDecoderManager->FindByPath(port))
        return 1;
    if (ZrPlayerManager && ZrPlayerManager->FindByPath(port))
        return 2;
    return 0;
}
