/*
 * Converts between bytes and Base64 text in groups of three bytes and four characters. Both
 * directions pack a group into one 24-bit number: the encoder cuts it into four 6-bit indexes into
 * kAlphabet, the decoder rebuilds it with Value and cuts it into bytes.
 */
#include "base/text/base64.h"

#include <cstdlib>

#include "base/text/zr_string.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet; the offsets 26 and 52 depend on its order of capitals, small letters
// and digits.
unsigned Value(wchar_t ch) {
    if (ch >= L'A' && ch <= L'Z')
        return unsigned(ch - L'A');
    if (ch >= L'a' && ch <= L'z')
        return unsigned(ch - L'a') + 26;
    if (ch >= L'0' && ch <= L'9')
        return unsigned(ch - L'0') + 52;
    if (ch == L'+')
        return 62;
    if (ch == L'/')
        return 63;
    return 0;
}

}  // namespace

int ZrBase64Encode(const void* data, int n, wchar_t** out) {
    if (n < 0)
        n = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Rounds up to whole groups before multiplying: 4 bytes give (4 + 2) / 3 = 2 groups, 8
    // characters.
    int characters = (n + 2) / 3 * 4;
    wchar_t* text = static_cast<wchar_t*>(malloc(size_t(characters + 1) * sizeof(wchar_t)));
    *out = text;
    if (!text)
        return -1;
    wchar_t* p = text;
    for (int i = 0; i < n; i += 3) {
        int left = n - i;
        // Bytes past the end count as zero bits. A single byte 0x4D gives 0x4D0000, indexes 19 and
        // 16, and so "TQ==".
        unsigned group = unsigned(bytes[i]) << 16 | (left > 1 ? unsigned(bytes[i + 1]) << 8 : 0) |
                         (left > 2 ? unsigned(bytes[i + 2]) : 0);
        *p++ = wchar_t(kAlphabet[(group >> 18) & 63]);
        *p++ = wchar_t(kAlphabet[(group >> 12) & 63]);
        *p++ = left > 1 ? wchar_t(kAlphabet[(group >> 6) & 63]) : L'=';
        *p++ = left > 2 ? wchar_t(kAlphabet[group & 63]) : L'=';
    }
    *p = 0;
    return characters;
}

int ZrBase64Decode(const wchar_t* text, unsigned char** out, int* size) {
    *out = nullptr;
    *size = 0;
    int length = ZrStrLen(text);
    if (length % 4 != 0)
        return -2;
    // More than the three quarters needed; at least one byte, since malloc(0) may return null and
    // would look like a failure.
    unsigned char* bytes = static_cast<unsigned char*>(malloc(size_t(length > 0 ? length : 1)));
    if (!bytes)
        return -1;
    int written = 0;
    for (int i = 0; i < length; i += 4) {
        const wchar_t* group = text + i;
        bool last = i + 4 == length;
        // One byte already needs the first two characters, so padding here is wrong even in the
        // last group.
        if (group[0] == L'=' || group[1] == L'=') {
            free(bytes);
            return -3;
        }
        unsigned bits = Value(group[0]) << 18 | Value(group[1]) << 12;
        // Two characters carry 12 bits: one byte, with the low four bits dropped.
        if (group[2] == L'=') {
            if (!last) {
                free(bytes);
                return -3;
            }
            bytes[written++] = static_cast<unsigned char>(bits >> 16);
            break;
        }
        bits |= Value(group[2]) << 6;
        // Three characters carry 18 bits: two bytes, with the low two bits dropped.
        if (group[3] == L'=') {
            if (!last) {
                free(bytes);
                return -3;
            }
            bytes[written++] = static_cast<unsigned char>(bits >> 16);
            bytes[written++] = static_cast<unsigned char>(bits >> 8);
            break;
        }
        bits |= Value(group[3]);
        bytes[written++] = static_cast<unsigned char>(bits >> 16);
        bytes[written++] = static_cast<unsigned char>(bits >> 8);
        bytes[written++] = static_cast<unsigned char>(bits);
    }
    *out = bytes;
    *size = written;
    return written;
}
