// The ANSI twins of the string functions: text in the system code page, walked
// character by character so that a double-byte character is never split.
#include "base/text/zr_string.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace {

struct CharTables {
    unsigned char leadByte[256];
    unsigned char lower[256];
    unsigned char upper[256];
};

// ASCII folding and no lead bytes until ZrInitCharTables fills the code page's view.
constexpr CharTables MakeAsciiTables() {
    CharTables tables{};
    for (int i = 0; i < 256; ++i) {
        tables.leadByte[i] = 0;
        tables.lower[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
        tables.upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    }
    return tables;
}

CharTables gTables = MakeAsciiTables();
std::atomic<bool> gTablesFilled{false};

unsigned char Byte(const char* p) {
    return static_cast<unsigned char>(*p);
}

// Bytes of the character at p: 2 for a whole double-byte character, 1 for a
// single-byte one, 0 at the end (the terminator, or a lead byte before it).
int CharLength(const char* p) {
    if (!*p)
        return 0;
    if (gTables.leadByte[Byte(p)])
        return p[1] ? 2 : 0;
    return 1;
}

bool IsBlank(char ch) {
    return ch == ' ';
}

}  // namespace

void ZrInitCharTables() {
    if (gTablesFilled.exchange(true))
        return;
    for (int i = 0; i < 256; ++i) {
        gTables.leadByte[i] = IsDBCSLeadByte(static_cast<BYTE>(i)) ? 1 : 0;
        // CharLowerA/CharUpperA take a single character in the low word of the pointer.
        gTables.lower[i] = static_cast<unsigned char>(reinterpret_cast<ULONG_PTR>(
            CharLowerA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(i)))));
        gTables.upper[i] = static_cast<unsigned char>(reinterpret_cast<ULONG_PTR>(
            CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(i)))));
    }
    gTables.lower[0] = gTables.upper[0] = 0;
}

bool ZrIsLeadByte(unsigned char byte) {
    return gTables.leadByte[byte] != 0;
}

char* ZrStrCpyA(char* dst, const char* src, int bytes) {
    if (bytes <= 0)
        return dst;
    int used = 0;
    for (int n; (n = CharLength(src + used)) > 0 && used + n <= bytes - 1;) {
        std::memcpy(dst + used, src + used, size_t(n));
        used += n;
    }
    dst[used] = 0;
    return dst;
}

char* ZrStrCatA(char* dst, const char* src, int bytes) {
    if (bytes <= 0)
        return dst;
    // The end of the text already there, walked character by character inside
    // the buffer: a lone lead byte before the terminator ends the text, so the
    // appended text replaces it instead of forming a character with it.
    int end = 0;
    while (end < bytes && dst[end]) {
        if (!gTables.leadByte[Byte(dst + end)]) {
            ++end;
        } else if (end + 1 < bytes && dst[end + 1]) {
            end += 2;
        } else {
            break;
        }
    }
    // Stopped inside the buffer at the terminator, or at a lone lead byte
    // that has the terminator after it.
    bool terminated = end < bytes && (!dst[end] || end + 1 < bytes);
    if (!terminated) {
        // No terminator inside the buffer, so every byte is set: cut at the
        // last whole character that leaves room for one, reading no further
        // than the buffer's last byte.
        end = 0;
        for (;;) {
            int n = gTables.leadByte[Byte(dst + end)] ? 2 : 1;
            if (end + n > bytes - 1)
                break;
            end += n;
        }
        dst[end] = 0;
        return dst;
    }
    ZrStrCpyA(dst + end, src, bytes - end);
    return dst;
}

char* ZrStrTrimRightA(char* text) {
    int end = 0;  // just after the last character that is not a blank
    for (int i = 0, n; (n = CharLength(text + i)) > 0; i += n) {
        if (n == 2 || !IsBlank(text[i]))
            end = i + n;
    }
    text[end] = 0;
    return text;
}

char* ZrStrTrimLeftA(char* text) {
    int skip = 0;
    while (IsBlank(text[skip]))
        ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char* ZrStrTrimA(char* text) {
    return ZrStrTrimLeftA(ZrStrTrimRightA(text));
}

char* ZrStrTabsToBlanksA(char* text) {
    for (int i = 0, n; (n = CharLength(text + i)) > 0; i += n) {
        if (n == 1 && (text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            text[i] = ' ';
    }
    return text;
}

namespace {

// Compares character by character; single-byte characters fold through the
// lower-case table when asked, double-byte characters compare by lead byte,
// then trail byte. limit counts bytes of a; below 0 means no limit. With
// bounded, b ending first compares equal.
int CompareA(const char* a, const char* b, bool fold, int limit, bool bounded) {
    int i = 0, j = 0;
    while (limit < 0 || i < limit) {
        int na = CharLength(a + i), nb = CharLength(b + j);
        if (bounded && nb == 0)
            return 0;
        unsigned ca = na ? Byte(a + i) : 0, cb = nb ? Byte(b + j) : 0;
        if (fold && na == 1)
            ca = gTables.lower[ca];
        if (fold && nb == 1)
            cb = gTables.lower[cb];
        if (bounded && na == 0)
            return -int(cb);
        if (ca != cb || na == 0)
            return int(ca) - int(cb);
        if (na == 2 && nb == 2) {
            unsigned ta = Byte(a + i + 1), tb = Byte(b + j + 1);
            if (ta != tb)
                return int(ta) - int(tb);
        }
        i += na;
        j += nb;
    }
    return 0;
}

}  // namespace

int ZrStrCmpA(const char* a, const char* b) {
    return CompareA(a, b, false, -1, false);
}
int ZrStrCmpIA(const char* a, const char* b) {
    return CompareA(a, b, true, -1, false);
}
int ZrStrNCmpA(const char* a, const char* b, int n) {
    return n <= 0 ? 0 : CompareA(a, b, false, n, true);
}
int ZrStrNCmpIA(const char* a, const char* b, int n) {
    return n <= 0 ? 0 : CompareA(a, b, true, n, true);
}

char* ZrStrChrA(const char* text, char ch) {
    if (!text)
        return nullptr;
    int i = 0;
    for (int n; (n = CharLength(text + i)) > 0; i += n) {
        if (n == 1 && text[i] == ch)
            return const_cast<char*>(text + i);
    }
    return ch == 0 ? const_cast<char*>(text + i + std::strlen(text + i)) : nullptr;
}

char* ZrStrRChrA(const char* text, char ch) {
    if (!text)
        return nullptr;
    const char* found = nullptr;
    int i = 0;
    for (int n; (n = CharLength(text + i)) > 0; i += n) {
        if (n == 1 && text[i] == ch)
            found = text + i;
    }
    if (ch == 0)
        return const_cast<char*>(text + i + std::strlen(text + i));
    return const_cast<char*>(found);
}

namespace {

// True when text begins with the whole pattern, compared character by character.
bool BeginsWithA(const char* text, const char* pattern, bool fold) {
    int i = 0;
    for (int np; (np = CharLength(pattern + i)) > 0; i += np) {
        int nt = CharLength(text + i);
        if (nt != np)
            return false;
        if (np == 2) {
            if (text[i] != pattern[i] || text[i + 1] != pattern[i + 1])
                return false;
        } else if (fold ? gTables.lower[Byte(text + i)] != gTables.lower[Byte(pattern + i)]
                        : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

char* FindA(const char* text, const char* pattern, bool fold) {
    for (int i = 0, n; (n = CharLength(text + i)) > 0; i += n) {
        if (BeginsWithA(text + i, pattern, fold))
            return const_cast<char*>(text + i);
    }
    return nullptr;
}

}  // namespace

char* ZrStrStrA(const char* text, const char* pattern) {
    if (!text || !*text || !pattern || !*pattern)
        return nullptr;
    return FindA(text, pattern, false);
}

char* ZrStrStrIA(const char* text, const char* pattern) {
    if (!text || !*text)
        return nullptr;
    if (!pattern || !*pattern)
        return const_cast<char*>(text);
    return FindA(text, pattern, true);
}

namespace {

char* MapSingleBytes(char* text, const unsigned char* table) {
    for (int i = 0, n; (n = CharLength(text + i)) > 0; i += n) {
        if (n == 1)
            text[i] = static_cast<char>(table[Byte(text + i)]);
    }
    return text;
}

}  // namespace

char* ZrStrUprA(char* text) {
    return MapSingleBytes(text, gTables.upper);
}
char* ZrStrLwrA(char* text) {
    return MapSingleBytes(text, gTables.lower);
}

char* ZrStrTokA(char* text, const char* delimiters, char** rest) {
    *rest = nullptr;
    if (!text || !*text)
        return nullptr;
    for (int i = 0, n; (n = CharLength(text + i)) > 0; i += n) {
        if (n == 1 && std::strchr(delimiters, text[i])) {
            text[i] = 0;
            *rest = text + i + 1;
            return text;
        }
    }
    return text;
}
