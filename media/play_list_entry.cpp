/*
 * Owns the title and artist of a play list entry and translates MIDI module codes and companion
 * flags into what lists store or show. Both texts share one malloc block that starts at title, so
 * they are replaced and freed together. SetText and Reset may free that block, which leaves
 * pointers read from the entry earlier dangling.
 */
#include "media/play_list_entry.h"

#include <cstdlib>

#include "base/text/zr_string.h"
#include "midi/midi_module.h"

namespace {

// Recognised by its address, not its content: it marks an entry that owns no block and must never
// be freed.
const wchar_t* const SharedEmpty = L"";

struct ModuleName {
    int32_t code;
    const wchar_t* name;
};

const ModuleName ModuleNames[] = {
    {ZrMidiModuleGs, L"GS"},         {ZrMidiModuleSc88, L"SC-88"},
    {ZrMidiModuleSc88Pro, L"88Pro"}, {ZrMidiModuleSc8850, L"SC-8850"},
    {ZrMidiModuleXg, L"XG"},         {ZrMidiModuleMu80, L"MU80"},
    {ZrMidiModuleMu90, L"MU90"},     {ZrMidiModuleMu100, L"MU100"},
    {ZrMidiModuleMu128, L"MU128"},   {ZrMidiModuleMu500, L"MU500"},
    {ZrMidiModuleMu1000, L"MU1000"}, {ZrMidiModuleMu2000, L"MU2000"},
    {ZrMidiModuleGm, L"GM"},         {ZrMidiModuleGm2, L"GM2"},
    {ZrMidiModuleKorg, L"KORG"},     {ZrMidiModuleUnknown, L"???"},
};

}  // namespace

// The row order is the priority, and the first flag found decides: 0x30, .lrc with .txt, gives 1.
int ZrCompanionFlagsToIndex(uint32_t flags) {
    static const struct {
        uint32_t flag;
        int index;
    } order[] = {{ZrCompanionNeoWrd, 5}, {ZrCompanionSherryWrd, 4}, {ZrCompanionMimpiWrd, 3},
                 {ZrCompanionKra, 2},    {ZrCompanionLrc, 1},       {ZrCompanionTxt, 0}};
    for (const auto& row : order) {
        if (flags & row.flag)
            return row.index;
    }
    return -1;
}

const wchar_t* ZrMidiModuleShortName(int32_t code) {
    for (const auto& row : ModuleNames) {
        if (row.code == code)
            return row.name;
    }
    return L"";
}

int32_t ZrMidiModuleFromShortName(const wchar_t* name) {
    if (!name || !*name)
        return ZrMidiModuleNone;
    for (const auto& row : ModuleNames) {
        if (ZrStrCmp(row.name, name) == 0)
            return row.code;
    }
    return ZrMidiModuleNone;
}

ZrPlayListEntry::ZrPlayListEntry() : title(SharedEmpty), artist(SharedEmpty) {}

ZrPlayListEntry::~ZrPlayListEntry() {
    FreeText();
}

// Testing title is enough, as it points to the block's start even when the title is empty and only
// an artist is stored.
void ZrPlayListEntry::FreeText() {
    if (title != SharedEmpty)
        std::free(const_cast<wchar_t*>(title));
    title = SharedEmpty;
    artist = SharedEmpty;
}

// When memory runs out, the old texts stay in place.
void ZrPlayListEntry::SetText(const wchar_t* newTitle, const wchar_t* newArtist) {
    if (!newTitle)
        newTitle = L"";
    if (!newArtist)
        newArtist = L"";
    if (!*newTitle && !*newArtist) {
        FreeText();
        return;
    }
    int titleLength = ZrStrLen(newTitle);
    int artistLength = ZrStrLen(newArtist);
    // The new texts may point into the old block: build the new one first.
    auto* block = static_cast<wchar_t*>(
        std::malloc((size_t(titleLength) + artistLength + 2) * sizeof(wchar_t)));
    if (!block)
        return;
    // ZrStrCpy takes bytes, hence the factor 2. "Ab" and "C" need 2 + 1 + 2 = 5 units, and the
    // artist starts at unit 3.
    ZrStrCpy(block, newTitle, (titleLength + 1) * 2);
    ZrStrCpy(block + titleLength + 1, newArtist, (artistLength + 1) * 2);
    ZrStrTabsToBlanks(block);
    ZrStrTabsToBlanks(block + titleLength + 1);
    FreeText();
    title = block;
    artist = block + titleLength + 1;
}

void ZrPlayListEntry::Reset() {
    FreeText();
    module = ZrMidiModuleNone;
    length = -1;
    companions = 0;
    played = false;
}
