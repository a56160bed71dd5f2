// Base64 of RFC 4648 (standard alphabet, '=' padding, no line breaks) in UTF-16 text.
#pragma once

// Encodes n bytes into a new text (malloc; the caller frees it) of
// 4 * ceil(n / 3) characters; returns the number of characters. n <= 0 gives
// an empty text and 0.
int ZrBase64Encode(const void* data, int n, wchar_t** out);

// Decodes text into a new buffer (malloc; the caller frees it) and returns its
// byte count, also stored in *size. Characters outside the alphabet count as
// 0. On failure *out is null, *size 0 and the result negative: -2 when the
// length is not a multiple of 4, -3 when padding comes too early.
int ZrBase64Decode(const wchar_t* text, unsigned char** out, int* size);
