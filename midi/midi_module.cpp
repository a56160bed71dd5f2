/*
 * Works out which sound module a MIDI song was written for, and turns module codes into text. The
 * detection walks the cells once, in order, keeping an estimate that bank selects, programs,
 * system exclusive messages and resets raise or replace; then it weighs this against the module
 * named in the title or memo and against the tone tables. Names are matched by
 * ZrMidiModuleFromName, partly through ZrFindWord. Within GS and within XG a higher code is a
 * later module, so std::max picks the later one.
 */
#include "midi/midi_module.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "midi/midi_info.h"
#include "midi/tone_tables.h"

const wchar_t* ZrMidiModuleText(int32_t code) {
    switch (code) {
    case 65: return L"GS(SC-55 or later)";
    case 512: return L"GS(SC-88 or later)";
    case 513: return L"GS(SC-88Pro or later)";
    case 514: return L"GS(SC-8850)";
    case 67: return L"XG";
    case 256: return L"XG(MU80 or later)";
    case 257: return L"XG(MU90 or later)";
    case 258: return L"XG(MU100 or later)";
    case 259: return L"XG(MU128 or later)";
    case 260: return L"XG(MU500 or later)";
    case 261: return L"XG(MU1000 or later)";
    case 262: return L"XG(MU2000)";
    case 253: return L"GM";
    case 768: return L"GM2";
    case 66: return L"KORG";
    default: return L"????";
    }
}

void ZrMidiToneTablesInit() {
    // The tables are compiled in: nothing to load.
}

namespace {

// The entry whose upper 24 bits equal key's, or -1.
int FindTone(const uint32_t* table, uint32_t count, uint32_t key) {
    // Binary search: the table must ascend by its upper 24 bits, and the low byte of the entry
    // found is the level returned. The signed difference orders keys rightly only while they lie
    // less than 2^31 apart.
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) {
        uint32_t mid = (low + high) / 2;
        int32_t diff = int32_t(key - (table[mid] & 0xFFFFFF00u));
        if (diff == 0)
            return int(table[mid] & 0xFF);
        if (diff < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return -1;
}

// GM, GM2 and the codes 254 and 255 do not count as named.
bool IsNamedModule(int32_t o) {
    return (o >= 65 && o <= 67) || (o >= 256 && o <= 262) || (o >= 512 && o <= 514);
}

}  // namespace

// info must not be null; cells may be, and then the names alone decide. e is the running estimate,
// r the last reset taken, f and g the highest levels found in the GS and XG tables.
int32_t ZrMidiDetectModule(const ZrMidiEvent* cells, uint32_t count, ZrMidiInfo* info) {
    int32_t e = 255;
    int r = 0;  // 1 GM or GM2, 2 GS Reset, 3 System Mode Set, 4 XG System On
    bool notesSeen = false;
    uint8_t bank[8][16][2] = {};
    int f = 0, g = 0;
    bool gsMiss = false, xgMiss = false, anyBank = false;
    // The three rules never lower a GS estimate and do nothing after a GM or XG reset: rule88
    // turns 65 into 512 but leaves 513 alone.
    auto ruleGs = [&] {
        if (r != 1 && r != 4 && e < 512)
            e = 65;
    };
    auto rule88 = [&] {
        if (r != 1 && r != 4 && e < 513)
            e = 512;
    };
    auto rule88Pro = [&] {
        if (r != 1 && r != 4 && e < 514)
            e = 513;
    };
    uint8_t* ports = info->portFlags;
    for (uint32_t i = 0; cells && i < count; ++i) {
        const ZrMidiEvent& cell = cells[i];
        uint8_t kind = cell.kind;
        int p = cell.port < 8 ? cell.port : 0;
        uint32_t message = cell.payload.shortMsg;
        int c = message & 0x0F;
        uint8_t d1 = (message >> 8) & 0xFF;
        uint8_t d2 = (message >> 16) & 0xFF;
        // A port's flag goes from 0 to 0xFF at its first event of another kind than 1 and 2, and
        // to 1 at a note on.
        if (ports[p] == 0 && kind != 1 && kind != 2)
            ports[p] = 0xFF;
        if (kind == ZrMidiKindBankSelect) {
            if (d1 == 32) {
                bank[p][c][1] = d2;
                // Within GS the bank LSB tells the models apart: 2, 3 and 4 stand for 512, 513 and
                // 514, and a lower one does not take a higher estimate back.
                if (ZrMidiIsGsModule(e)) {
                    if (d2 == 4)
                        e = 514;
                    else if (d2 == 3)
                        e = std::max(e, 513);
                    else if (d2 == 2 && e < 513)
                        e = 512;
                } else if (e != 66 && e != 768) {
                    if (d2 >= 5 && e != 254)
                        e = 67;
                }
            } else {
                bank[p][c][0] = d2;
                // Apart from 48 raising 67 or 256 to 258, the MSB counts only while there is no
                // estimate: 8 gives 65, 100 gives 254, and 0, 48 and 64 leave it open.
                if (e != 66 && e != 768) {
                    if ((e == 67 || e == 256) && d2 == 48) {
                        e = 258;
                    } else if (e == 255) {
                        if (d2 == 126 || d2 == 127)
                            e = c == 10 ? 67 : 65;
                        else if (d2 == 0 || d2 == 48 || d2 == 64)
                            ;
                        else
                            e = d2 < 48 ? 65 : 254;
                    }
                }
            }
        } else if (kind == ZrMidiKindProgram) {
            // The bank selects last seen on this port and channel apply here. The GS key leaves
            // the LSB out, the XG key has it and counts programs from 1: program 5 with MSB 8 and
            // LSB 0 looks up 0x05080000 and 0x06080000.
            uint32_t m = bank[p][c][0];
            uint32_t l = bank[p][c][1];
            int level =
                l < 5 ? FindTone(ZrGsToneTable, ZrGsToneTableCount, d1 << 24 | m << 16) : -1;
            if (level >= 0)
                f = std::max(f, level);
            else
                gsMiss = true;
            level = FindTone(ZrXgToneTable, ZrXgToneTableCount, (d1 + 1u) << 24 | m << 16 | l << 8);
            if (level >= 0)
                g = std::max(g, level);
            else
                xgMiss = true;
            if (m || l)
                anyBank = true;
        } else if (kind == ZrMidiKindNoteOn) {
            ports[p] = 1;
            notesSeen = true;
        } else if (kind >= 32 && kind < 64 && cell.payload.sysEx) {
            const uint8_t* b = cell.SysExBytes();
            uint32_t n = cell.SysExLength();
            // Bytes past the end of a short message read as 0.
            auto at = [&](uint32_t k) -> uint8_t { return k < n ? b[k] : 0; };
            uint8_t maker = at(1);
            if (maker == 0x41) {
                if (n >= 8 && at(3) == 0x42 && at(5) == 0x40) {
                    uint8_t b6 = at(6), b7 = at(7);
                    // A b7 of 0x03 is tested before the ranges of b6 that follow it, so it leads
                    // to rule88Pro for a b6 of 3 and above.
                    if (b6 == 0)
                        ruleGs();
                    else if (b6 == 1)
                        (b7 >= 0x40 && b7 <= 0x5A) ? rule88() : ruleGs();
                    else if (b6 == 2)
                        rule88();
                    else if (b7 == 0x03)
                        rule88Pro();
                    else if (b6 <= 0x10)
                        (b7 >= 0x24 && b7 <= 0x3F) ? rule88() : ruleGs();
                    else if (b6 >= 0x31 && b6 <= 0x4F)
                        b7 == 0x20 ? rule88() : rule88Pro();
                    else
                        ruleGs();
                } else {
                    ruleGs();
                }
            } else if (maker == 0x42) {
                e = 66;
            } else if (maker == 0x43) {
                if (r == 0 || r == 4) {
                    uint8_t model = at(3);
                    if (model == 0x49) {
                        if (e != 258 && e != 259)
                            e = 256;
                    } else if (model == 0x59) {
                        if (e < 259)
                            e = 258;
                    } else if (e != 256 && e != 258 && e != 259) {
                        e = 67;
                    }
                }
            } else if (maker >= 0x7D && maker <= 0x7F) {
                if (e == 255)
                    e = 253;
            } else if (e == 255) {
                e = 254;
            }
        } else if (kind >= 64) {
            // Once there has been both a note and a reset, later resets no longer change the
            // estimate, but they still clear the remembered bank selects.
            if (!(notesSeen && r != 0)) {
                switch (kind) {
                case ZrMidiKindGmSystemOn:
                    r = 1;
                    if (e == 255)
                        e = 253;
                    break;
                case ZrMidiKindGm2SystemOn:
                    r = 1;
                    e = 768;
                    break;
                case ZrMidiKindGsReset:
                    r = 2;
                    ruleGs();
                    break;
                case ZrMidiKindGsModeSet1:
                case ZrMidiKindGsModeSet2:
                    r = 3;
                    rule88();
                    break;
                case ZrMidiKindXgSystemOn:
                    r = 4;
                    if (e != 256 && e != 258 && e != 259)
                        e = 67;
                    break;
                default: break;
                }
            }
            std::memset(bank, 0, sizeof(bank));
        }
    }

    int32_t b = e;
    // A nonzero bank at some program change speaks against plain GM, so the result becomes 254.
    if (b == 253 || b == 255)
        b = anyBank ? 254 : 253;
    int32_t o = ZrMidiModuleFromName(info->Lookup(L"Title"));
    if (o == 255) {
        const wchar_t* memo = info->Lookup(L"RCP Memo");
        if (memo && *memo)
            o = ZrMidiModuleFromName(memo);
    }
    // Without a reset the name has more say: it may replace 66, GM or an unknown result with a GS
    // or XG module. After a reset it only picks a later module of the family already found.
    if (r == 0) {
        if (ZrMidiIsGsModule(b)) {
            if (ZrMidiIsGsModule(o))
                b = std::max(b, o);
        } else if (b == 66) {
            if (!IsNamedModule(o))
                return 66;
            b = o;
        } else if (ZrMidiIsXgModule(b)) {
            if (ZrMidiIsXgModule(o))
                b = std::max(b, o);
        } else if (o == 65 || o == 67 || (o >= 256 && o <= 262) || (o >= 512 && o <= 514)) {
            b = o;
        }
        if (!IsNamedModule(b)) {
            if (!anyBank)
                return 253;
            // Banks are in use but no family is known: GS is chosen if its table had every tone
            // looked up, else XG on the same terms.
            if (!gsMiss)
                b = 65;
            else if (!xgMiss)
                b = 67;
            else
                return 254;
        }
    } else {
        if (ZrMidiIsGsModule(b) && ZrMidiIsGsModule(o))
            b = std::max(b, o);
        else if (ZrMidiIsXgModule(b) && ZrMidiIsXgModule(o))
            b = std::max(b, o);
    }
    if (ZrMidiIsGsModule(b)) {
        // The highest tone level sets a lower bound: level 2 makes a GS song at least 513, and in
        // XG level 3 turns 67 into 255 + 3 = 258.
        if (f == 1)
            b = std::max(b, 512);
        else if (f == 2)
            b = std::max(b, 513);
        else if (f == 3)
            b = 514;
    } else if (ZrMidiIsXgModule(b) && g >= 1 && g <= 5) {
        b = std::max(b, 255 + g);
    }
    return b;
}

namespace {

constexpr wchar_t ZrWordSeparators[] =
    L" +-*/_()<>:\xFF65|?\"#$%&'[]{},.\xFF7C\xFF62\xFF63\xFF64\xFF61\r\n\t"
    L"\x304C\x3066\x3067\x306A\x306B\x306E\x306F\x3092\x30B7\x5BFE\x7B49\x7CFB\x5C02\x7528"
    L"\x97F3\x4E92\x7248\x3000\x266A\x30FB\xFF1C\xFF1E\xFF0B\xFF0D\xFF0A\xFF0F\xFF5C\xFF1A"
    L"\xFF08\xFF09\x300C\x300D\xFF3B\xFF3D\x3010\x3011\x3001\x3002\xFF0C\xFF0E";

bool IsSeparator(wchar_t ch) {
    // wcschr also finds the terminator, so a zero character is ruled out first.
    return ch && wcschr(ZrWordSeparators, ch) != nullptr;
}

}  // namespace

const wchar_t* ZrFindWord(const wchar_t* text, const wchar_t* word, bool wholeWord) {
    if (!text || !word || !*word)
        return nullptr;
    size_t length = wcslen(word);
    // A rejected hit moves the search on by one character, so a bounded occurrence further on is
    // still found: "88" in "x88 88" matches at index 4.
    for (const wchar_t* at = wcsstr(text, word); at; at = wcsstr(at + 1, word)) {
        if (!wholeWord)
            return at;
        bool before = at == text || IsSeparator(at[-1]);
        bool after = at[length] == 0 || IsSeparator(at[length]);
        if (before && after)
            return at;
    }
    return nullptr;
}

int32_t ZrMidiModuleFromName(const wchar_t* text) {
    if (!text || !*text)
        return 255;
    std::wstring lower(text);
    for (auto& ch : lower)
        if (ch >= L'A' && ch <= L'Z')
            ch = wchar_t(ch + 32);
    const wchar_t* t = lower.c_str();
    auto has = [&](const wchar_t* part) { return wcsstr(t, part) != nullptr; };
    auto word = [&](const wchar_t* part) { return ZrFindWord(t, part, true) != nullptr; };
    // The first hit wins, so longer names are tested before names they contain: mu1000 before
    // mu100, mu500 before mu50. "sc-88pro" fails the whole word tests for 88, because a p follows,
    // and so reaches 513.
    if (has(L"korg"))
        return 66;
    if (has(L"mu80"))
        return 256;
    if (has(L"mu90"))
        return 257;
    if (has(L"mu1000"))
        return 261;
    if (has(L"mu100"))
        return 258;
    if (has(L"mu128"))
        return 259;
    if (has(L"mu500"))
        return 260;
    if (has(L"mu2000"))
        return 262;
    if (word(L"xg") || has(L"mu50"))
        return 67;
    if (has(L"sc55") || has(L"sc-55") || has(L"55mk") || word(L"55"))
        return 65;
    if (word(L"sc88") || word(L"sc-88") || word(L"forsc88") || has(L"88vl") || word(L"88"))
        return 512;
    if (has(L"88pro") || word(L"pro") || word(L"88p"))
        return 513;
    if (has(L"8850") || has(L"8820"))
        return 514;
    if (word(L"gs"))
        return 65;
    return 255;
}
