/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16 through the Windows conversion
 * functions. The basic allocating conversions measure the result, allocate one unit more, convert,
 * and finish in Store. The two that fill a caller's buffer try it directly first and fall back on
 * an allocated copy, which they cut to fit. ZrTextToWideAlloc chooses the encoding by content, and
 * ZrDecodeText looks for a byte-order mark before it relies on that.
 */
#include "base/text/text_encoding.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// Bytes of the ANSI character at p (0 at the end, also for a lead byte before
// the end of the text), read with the system's own lead-byte test so that the
// conversions work before the character tables are filled.
int AnsiCharLength(const char* p, int left) {
    if (left <= 0 || !*p)
        return 0;
    // A lead byte without its second byte gives 0, so a walk stops before half a character.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)))
        return left >= 2 && p[1] ? 2 : 0;
    return 1;
}

// Length of text up to its first zero byte within count bytes.
int BoundedLength(const char* text, int count) {
    const void* zero = std::memchr(text, 0, size_t(count));
    return zero ? int(static_cast<const char*>(zero) - text) : count;
}

// Common end of the allocating conversions; text must have room for length + 1 characters. A
// failed allocation gives null and -1, which keeps it apart from an empty text with length 0.
template <class Char>
int Store(Char* text, int length, Char** out) {
    *out = text;
    if (!text)
        return -1;
    text[length] = 0;
    return length;
}

}  // namespace

char* ZrWideToAnsi(char* dst, const wchar_t* src, int bytes) {
    if (bytes <= 0)
        return dst;
    // With -1 the terminator is converted too, so success means the whole text fitted. A buffer
    // that is too small makes the call fail and leads to the cutting below.
    if (WideCharToMultiByte(CP_ACP, 0, src, -1, dst, bytes, nullptr, nullptr) > 0) {
        dst[bytes - 1] = 0;
        return dst;
    }
    dst[0] = 0;
    char* whole = nullptr;
    if (ZrWideToAnsiAlloc(src, &whole, -1) < 0)
        return dst;
    int used = 0;
    // Adds whole characters while a byte remains for the terminator: with 4 bytes and two-byte
    // characters, one fits (2 <= 3) and a second does not (4 > 3).
    for (int n; (n = AnsiCharLength(whole + used, bytes)) > 0 && used + n <= bytes - 1;)
        used += n;
    std::memcpy(dst, whole, size_t(used));
    dst[used] = 0;
    free(whole);
    return dst;
}

wchar_t* ZrAnsiToWide(wchar_t* dst, const char* src, int bytes) {
    // The size is in bytes and an odd last byte is unused: 7 bytes are 3 units, two characters and
    // the terminator.
    int units = bytes / 2;
    if (units < 1)
        return dst;
    if (MultiByteToWideChar(CP_ACP, 0, src, -1, dst, units) > 0) {
        dst[units - 1] = 0;
        return dst;
    }
    dst[0] = 0;
    wchar_t* whole = nullptr;
    int length = ZrAnsiToWideAlloc(src, &whole, int(std::strlen(src)));
    if (length < 0)
        return dst;
    // length leaves out the terminator, so one unit is reserved for it.
    int keep = length < units - 1 ? length : units - 1;
    std::memcpy(dst, whole, size_t(keep) * sizeof(wchar_t));
    dst[keep] = 0;
    free(whole);
    return dst;
}

int ZrAnsiToWideAlloc(const char* src, wchar_t** out, int count) {
    int length = 0;
    // Walks by characters up to a zero byte, the end of count or a cut-off pair. A negative count
    // gives an empty text here; it does not mean "up to the terminator" as in ZrUtf8ToWideAlloc.
    for (int n; (n = AnsiCharLength(src + length, count - length)) > 0;)
        length += n;
    // The Windows function treats a source length of 0 as an error, so empty text skips it and
    // gets just a terminator.
    int units = length > 0 ? MultiByteToWideChar(CP_ACP, 0, src, length, nullptr, 0) : 0;
    wchar_t* text = static_cast<wchar_t*>(malloc(size_t(units + 1) * sizeof(wchar_t)));
    if (text && units > 0)
        units = MultiByteToWideChar(CP_ACP, 0, src, length, text, units);
    return Store(text, units, out);
}

int ZrUtf8ToWideAlloc(const char* src, wchar_t** out, int count) {
    // A count that is not negative is taken literally, so zero bytes inside it are converted like
    // other characters.
    int length = count < 0 ? int(std::strlen(src)) : count;
    int units = length > 0 ? MultiByteToWideChar(CP_UTF8, 0, src, length, nullptr, 0) : 0;
    wchar_t* text = static_cast<wchar_t*>(malloc(size_t(units + 1) * sizeof(wchar_t)));
    if (text && units > 0)
        units = MultiByteToWideChar(CP_UTF8, 0, src, length, text, units);
    return Store(text, units, out);
}

namespace {

// Shared by the ANSI and UTF-8 directions. The source size is in bytes, so 10 means 5 units; a
// negative one reads up to the terminator.
int WideToCodePageAlloc(UINT codePage, const wchar_t* src, char** out, int bytes) {
    int units = bytes < 0 ? int(wcslen(src)) : bytes / 2;
    int length =
        units > 0 ? WideCharToMultiByte(codePage, 0, src, units, nullptr, 0, nullptr, nullptr) : 0;
    char* text = static_cast<char*>(malloc(size_t(length + 1)));
    if (text && length > 0)
        length = WideCharToMultiByte(codePage, 0, src, units, text, length, nullptr, nullptr);
    return Store(text, length, out);
}

}  // namespace

int ZrWideToAnsiAlloc(const wchar_t* src, char** out, int bytes) {
    return WideToCodePageAlloc(CP_ACP, src, out, bytes);
}

int ZrWideToUtf8Alloc(const wchar_t* src, char** out, int bytes) {
    return WideToCodePageAlloc(CP_UTF8, src, out, bytes);
}

int ZrUtf8ToAnsiAlloc(const char* src, char** out, int count) {
    wchar_t* wide = nullptr;
    int units = ZrUtf8ToWideAlloc(src, &wide, count);
    if (units < 0) {
        *out = nullptr;
        return -1;
    }
    // Passes the measured size in bytes instead of -1, so zero characters inside the text survive
    // the second step.
    int length = ZrWideToAnsiAlloc(wide, out, units * 2);
    free(wide);
    return length;
}

// Checks the pattern of lead and continuation bytes, including the old five- and six-byte forms,
// and accepts at the first zero byte. C3 A9 passes: C3 announces two bytes, and A9 & C0 is 80.
bool ZrIsUtf8(const void* bytes, int count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < count;) {
        unsigned char first = p[i];
        if (first == 0)
            return true;
        int length;
        if (first <= 0x7F)
            length = 1;
        else if (first >= 0xC2 && first <= 0xDF)
            length = 2;
        else if (first >= 0xE0 && first <= 0xEF)
            length = 3;
        else if (first >= 0xF0 && first <= 0xF7)
            length = 4;
        else if (first >= 0xF8 && first <= 0xFB)
            length = 5;
        else if (first >= 0xFC && first <= 0xFD)
            length = 6;
        else
            return false;
        // Tested before the continuation bytes are read, which keeps the loop below inside count;
        // a sequence cut off at the end is not UTF-8.
        if (length > count - i)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

int ZrTextToWideAlloc(const char* src, wchar_t** out, int count) {
    // The UTF-8 conversion would run past a zero byte, so it is given a bounded length; the ANSI
    // one stops there by itself.
    if (count > 0 && ZrIsUtf8(src, count))
        return ZrUtf8ToWideAlloc(src, out, BoundedLength(src, count));
    return ZrAnsiToWideAlloc(src, out, count);
}

namespace {

wchar_t SwapBytes(wchar_t unit) {
    return wchar_t(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
}

// Runs to the zero unit, which reads the same in either byte order, so the text must be
// terminated.
void SwapAll(wchar_t* text) {
    for (; *text; ++text)
        *text = SwapBytes(*text);
}

}  // namespace

wchar_t* ZrSwapUtf16(wchar_t* text, bool byBom) {
    // The mark reads as 0xFEFF when the units are already in native order: it is skipped and
    // nothing is swapped.
    if (byBom && text[0] == 0xFEFF)
        return text + 1;
    SwapAll(text);
    // A mark in the other order was 0xFFFE before the swap and can be recognised only now.
    return byBom && text[0] == 0xFEFF ? text + 1 : text;
}

bool ZrDecodeText(void* buffer, wchar_t** outText, wchar_t** outAlloc, int count) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    *outAlloc = nullptr;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        ZrUtf8ToWideAlloc(reinterpret_cast<char*>(bytes + 3), outAlloc, count - 3);
        *outText = *outAlloc;
        return *outText != nullptr;
    }
    bool little = count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    bool big = count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (little || big) {
        wchar_t* units = static_cast<wchar_t*>(buffer);
        int last = count / 2 - 1;
        // UTF-16 stays in the caller's buffer and needs a terminator. Without one the text moves
        // down over the mark to free the last unit: FF FE 41 00 42 00 becomes "AB" and a zero.
        // With one, stepping past the mark is enough.
        if (units[last] != 0) {
            std::memmove(bytes, bytes + 2, size_t(count - 2));
            units[last] = 0;
            *outText = units;
        } else {
            *outText = units + 1;
        }
        // Has to follow the step above, since SwapAll needs the terminator in place.
        if (big)
            SwapAll(*outText);
        return true;
    }
    ZrTextToWideAlloc(static_cast<char*>(buffer), outAlloc, count);
    *outText = *outAlloc;
    return *outText != nullptr;
}

// Converts without storing a result: an output size of 0 only measures, but the call still reports
// whether some character had to be replaced by the default one.
bool ZrIsNotAnsiSafe(const wchar_t* text) {
    BOOL usedDefault = FALSE;
    // Without best fit: a character shown as a look-alike (Greek capital omega
    // as 'O' in code page 1252) is not ANSI-safe either.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &usedDefault);
    return usedDefault != FALSE;
}
