/*
 * Walks zero-terminated UTF-16 text one unit at a time to copy, compare, search, trim, parse,
 * replace and format it. Functions that fill a sized buffer first turn its byte size into whole
 * units and keep one unit for the terminator. The in-place functions take no size because they
 * never lengthen the text. Exact and case-folding variants of the bounded compare and of the
 * search share one template each. Nothing is remembered between calls: ZrStrTok and ZrCutLine hand
 * the position to continue from back to the caller.
 */
#include "base/text/zr_string.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace {

bool IsBlank(wchar_t ch) {
    return ch == L' ';
}

// Units that a buffer of this many bytes holds, terminator included.
int UnitsOf(int bytes) {
    // Rounds towards zero: 7 bytes give 3 units, while 1, 0 and -1 give 0, which callers catch
    // with their units < 1 test before touching the buffer.
    return bytes / 2;
}

}  // namespace

int ZrStrLen(const wchar_t* text) {
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

wchar_t* ZrStrCpy(wchar_t* dst, const wchar_t* src, int bytes) {
    int units = UnitsOf(bytes);
    if (units < 1)
        return dst;
    int i = 0;
    for (; i < units - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

wchar_t* ZrStrCat(wchar_t* dst, const wchar_t* src, int bytes) {
    int units = UnitsOf(bytes);
    if (units < 1)
        return dst;
    int length = 0;
    while (length < units && dst[length])
        ++length;
    // If length reached units, dst had no terminator inside the buffer; nothing is appended then
    // and only the last unit is overwritten below.
    if (length < units) {
        while (length < units - 1 && *src)
            dst[length++] = *src++;
        dst[length] = 0;
    }
    dst[units - 1] = 0;
    return dst;
}

wchar_t* ZrStrTrimRight(wchar_t* text) {
    int length = ZrStrLen(text);
    while (length > 0 && IsBlank(text[length - 1]))
        --length;
    text[length] = 0;
    return text;
}

wchar_t* ZrStrTrimLeft(wchar_t* text) {
    int skip = 0;
    while (IsBlank(text[skip]))
        ++skip;
    if (skip > 0) {
        int i = 0;
        // Copying upwards is right for this overlap, since each unit is read before it is
        // overwritten. The loop tests after the copy, so the terminator moves too.
        do {
            text[i] = text[i + skip];
        } while (text[i++]);
    }
    return text;
}

wchar_t* ZrStrTrim(wchar_t* text) {
    // Trimming the right end first leaves fewer units to shift, and a text of blanks only is
    // already empty when the left trim sees it.
    return ZrStrTrimLeft(ZrStrTrimRight(text));
}

wchar_t* ZrStrTabsToBlanks(wchar_t* text) {
    for (wchar_t* p = text; *p; ++p) {
        if (*p == L'\t' || *p == L'\r' || *p == L'\n')
            *p = L' ';
    }
    return text;
}

int ZrStrCmp(const wchar_t* a, const wchar_t* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return int(static_cast<unsigned short>(*a)) - int(static_cast<unsigned short>(*b));
}

int ZrStrCmpI(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        // Folding to lower case also decides the order against the characters between Z and a: 'A'
        // against '_' gives 97 - 95 = 2 here, but 65 - 95 = -30 in ZrStrCmp.
        wchar_t ca = ZrCharLower(*a), cb = ZrCharLower(*b);
        if (ca != cb || !ca)
            return int(static_cast<unsigned short>(ca)) - int(static_cast<unsigned short>(cb));
    }
}

namespace {

template <bool kFold>
int CompareBounded(const wchar_t* a, const wchar_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        // b is tested before a, so two texts ending together compare equal. "abc" against "ab"
        // gives 0, while "ab" against "abc" gives -99, the negated 'c'.
        wchar_t cb = kFold ? ZrCharLower(b[i]) : b[i];
        if (!cb)
            return 0;
        wchar_t ca = kFold ? ZrCharLower(a[i]) : a[i];
        if (!ca)
            return -int(static_cast<unsigned short>(cb));
        if (ca != cb)
            return int(static_cast<unsigned short>(ca)) - int(static_cast<unsigned short>(cb));
    }
    return 0;
}

}  // namespace

int ZrStrNCmp(const wchar_t* a, const wchar_t* b, int n) {
    return CompareBounded<false>(a, b, n);
}
int ZrStrNCmpI(const wchar_t* a, const wchar_t* b, int n) {
    return CompareBounded<true>(a, b, n);
}

wchar_t* ZrStrChr(const wchar_t* text, wchar_t ch) {
    if (!text)
        return nullptr;
    for (;; ++text) {
        // Testing for ch before the terminator is what lets a search for 0 succeed.
        if (*text == ch)
            return const_cast<wchar_t*>(text);
        if (!*text)
            return nullptr;
    }
}

wchar_t* ZrStrRChr(const wchar_t* text, wchar_t ch) {
    if (!text)
        return nullptr;
    const wchar_t* found = nullptr;
    for (;; ++text) {
        if (*text == ch)
            found = text;
        if (!*text)
            return const_cast<wchar_t*>(found);
    }
}

namespace {

template <bool kFold>
bool BeginsWith(const wchar_t* text, const wchar_t* pattern) {
    // Needs no length check on text: its terminator differs from the non-zero pattern unit, so the
    // comparison fails before reading past the end.
    for (; *pattern; ++text, ++pattern) {
        if (kFold ? ZrCharLower(*text) != ZrCharLower(*pattern) : *text != *pattern)
            return false;
    }
    return true;
}

template <bool kFold>
wchar_t* Find(const wchar_t* text, const wchar_t* pattern) {
    for (; *text; ++text) {
        if (BeginsWith<kFold>(text, pattern))
            return const_cast<wchar_t*>(text);
    }
    return nullptr;
}

}  // namespace

wchar_t* ZrStrStr(const wchar_t* text, const wchar_t* pattern) {
    if (!text || !*text || !pattern || !*pattern)
        return nullptr;
    return Find<false>(text, pattern);
}

wchar_t* ZrStrStrI(const wchar_t* text, const wchar_t* pattern) {
    if (!text || !*text)
        return nullptr;
    if (!pattern || !*pattern)
        return const_cast<wchar_t*>(text);
    return Find<true>(text, pattern);
}

wchar_t* ZrStrUpr(wchar_t* text) {
    for (wchar_t* p = text; *p; ++p)
        *p = ZrCharUpper(*p);
    return text;
}

wchar_t* ZrStrLwr(wchar_t* text) {
    for (wchar_t* p = text; *p; ++p)
        *p = ZrCharLower(*p);
    return text;
}

// Passing *rest back in as text yields the next field. "a,,b" cut at commas gives "a", "" and "b",
// but "a," gives only "a", because the empty remainder returns null.
wchar_t* ZrStrTok(wchar_t* text, const wchar_t* delimiters, wchar_t** rest) {
    *rest = nullptr;
    if (!text || !*text)
        return nullptr;
    for (wchar_t* p = text; *p; ++p) {
        for (const wchar_t* d = delimiters; *d; ++d) {
            if (*p == *d) {
                *p = 0;
                *rest = p + 1;
                return text;
            }
        }
    }
    return text;
}

namespace {

template <class Char>
int ParseInt(const Char* text, int defaultValue) {
    if (!text)
        return defaultValue;
    const Char* p = text;
    while (*p == Char(' '))
        ++p;
    bool negative = false;
    if (*p == Char('+') || *p == Char('-'))
        negative = *p++ == Char('-');
    // At least one digit must follow the single optional sign, so "", "-", "+-5" and ".5" all give
    // the default.
    if (*p < Char('0') || *p > Char('9'))
        return defaultValue;
    // Unsigned arithmetic makes overflow wrap in a defined way, where a signed int would not:
    // "4294967297" ends as 1. The sign is applied afterwards, also unsigned.
    unsigned int value = 0;
    while (*p >= Char('0') && *p <= Char('9'))
        value = value * 10u + unsigned(*p++ - Char('0'));
    if (*p == Char('.')) {
        ++p;
        while (*p >= Char('0') && *p <= Char('9'))
            ++p;
    }
    while (*p == Char(' '))
        ++p;
    if (*p)
        return defaultValue;
    return static_cast<int>(negative ? 0u - value : value);
}

}  // namespace

int ZrStrToInt(const wchar_t* text, int defaultValue) {
    return ParseInt(text, defaultValue);
}
int ZrStrToIntA(const char* text, int defaultValue) {
    return ParseInt(text, defaultValue);
}

long long ZrStrToInt64(const wchar_t* text, long long defaultValue) {
    if (!text)
        return defaultValue;
    while (IsBlank(*text))
        ++text;
    if (!*text)
        return defaultValue;
    wchar_t* end = nullptr;
    // Out-of-range numbers saturate at the limits of long long instead of wrapping as in ParseInt.
    // A fraction is not skipped either: "12.5" stops at the point and gives the default.
    long long value = wcstoll(text, &end, 10);
    if (end == text)
        return defaultValue;
    while (IsBlank(*end))
        ++end;
    return *end ? defaultValue : value;
}

double ZrStrToDouble(const wchar_t* text, double defaultValue) {
    if (!text)
        return defaultValue;
    while (IsBlank(*text))
        ++text;
    if (!*text)
        return defaultValue;
    wchar_t* end = nullptr;
    // Accepts exponents, so "1e3" is 1000; the decimal point it expects follows the C locale.
    double value = wcstod(text, &end);
    if (end == text)
        return defaultValue;
    while (IsBlank(*end))
        ++end;
    return *end ? defaultValue : value;
}

// Only src is scanned, never the output, so a replacement that contains the pattern is not
// expanded again. dst must not overlap src when the replacement is longer than the pattern, as
// writing would overtake reading.
int ZrStrReplace(wchar_t* dst, int bytes, const wchar_t* src, const wchar_t* pattern,
                 const wchar_t* replacement) {
    if (!pattern)
        pattern = L"";
    if (!replacement)
        replacement = L"";
    const int patternLength = ZrStrLen(pattern);
    const int replacementBytes = ZrStrLen(replacement) * 2;
    // An odd last byte cannot hold a unit: the steps work on whole units.
    const int given = bytes;
    bytes = bytes > 0 ? bytes & ~1 : bytes;
    int out = 0;       // output position in units
    int total = 0;     // bytes the whole result needs
    bool cut = false;  // a replacement was cut: the output ended there
    // Copies the replacement into the room left, with the rule of ZrStrCpy.
    auto putReplacement = [&]() {
        int room = bytes - total;
        ZrStrCpy(dst + out, replacement, room);
        // The room must hold the replacement plus a terminator. With 8 bytes, "a&b" and '&'
        // doubled, total is 2 and room 6: two units fit into 3 - 1, so out becomes 3 and total 6.
        if (replacementBytes / 2 <= room / 2 - 1) {
            out += replacementBytes / 2;
        } else {
            out += room / 2 > 0 ? room / 2 - 1 : 0;
            cut = true;
        }
        total += replacementBytes;
    };
    for (const wchar_t* p = src; *p;) {
        if (total < bytes && !cut && patternLength > 0 && BeginsWith<false>(p, pattern)) {
            putReplacement();
            p += patternLength;
        } else {
            total += 2;
            // total already includes this unit, so a strict comparison keeps the last unit free
            // for the terminator. Continuing the example above, 'b' raises total to 8, is not
            // stored, and the returned 8 tells the caller that the text was cut.
            if (total < bytes && !cut)
                dst[out++] = *p;
            ++p;
        }
    }
    if (patternLength == 0 && total < bytes && !cut)
        putReplacement();
    if (bytes >= 2) {
        int last = bytes / 2 - 1;
        dst[out < last ? out : last] = 0;
    }
    // A result that filled the whole units did not fit; with an odd size it
    // can still be one byte below it, and callers test against their size.
    if (total >= bytes && total < given)
        return given;
    return total;
}

wchar_t* ZrEscapeAmpersand(wchar_t* dst, const wchar_t* src, int bytes) {
    // The needed size is dropped here, so callers are not told when the text was cut.
    ZrStrReplace(dst, bytes, src, L"&", L"&&");
    return dst;
}

int ZrSPrintf(wchar_t* dst, int bytes, const wchar_t* format, ...) {
    int units = UnitsOf(bytes);
    // With no room for even a terminator, dst stays untouched, so after -1 it holds an empty
    // string only if bytes was at least 2.
    if (units < 1)
        return -1;
    va_list args;
    va_start(args, format);
    // msvcrt's formatter: %s is a wide text; a result longer than the buffer
    // gives -1, one exactly as long comes back unterminated, which does not fit
    // either.
    int result = _vsnwprintf(dst, size_t(units), format, args);
    va_end(args);
    if (result < 0 || result >= units) {
        dst[0] = 0;
        result = -1;
    }
    dst[units - 1] = 0;
    return result;
}

// Returned lines point into the caller's text, so they last as long as that buffer. A null cursor
// gives null.
wchar_t* ZrCutLine(wchar_t*& cursor) {
    while (cursor && *cursor) {
        wchar_t* line = cursor;
        wchar_t* end = line;
        while (*end && *end != L'\r' && *end != L'\n')
            ++end;
        cursor = end;
        // The cursor passes the line break before the terminator is written at end. In the other
        // order this loop would stop on that zero, and the next call would take it for the end of
        // the text.
        while (*cursor == L'\r' || *cursor == L'\n')
            ++cursor;
        *end = 0;
        // A line is empty here only when the text at cursor began with CR or LF; the loop then
        // goes on with what follows.
        if (*line)
            return line;
    }
    return nullptr;
}
