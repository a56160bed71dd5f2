// Conversions between UTF-16, the ANSI code page and UTF-8, and the decoding
// of whole text files. Functions named ...Alloc store a new zero-terminated
// string (malloc) in *out, which the caller frees with free; they return its
// length in units (wide) or bytes (narrow) without the terminator, or -1 with
// *out null when memory ran out.
#pragma once

// ANSI conversion into a buffer of bytes bytes, always terminated; a text that
// does not fit is cut before a double-byte character that would lose its
// trail byte. Returns dst.
char* ZrWideToAnsi(char* dst, const wchar_t* src, int bytes);
// The reverse into bytes/2 units, always terminated (cut when too long).
wchar_t* ZrAnsiToWide(wchar_t* dst, const char* src, int bytes);

// count bytes of ANSI text; the walk stops at a terminator, and a double-byte
// character that is cut by count or by a zero byte is dropped with the rest.
int ZrAnsiToWideAlloc(const char* src, wchar_t** out, int count);
// count bytes of UTF-8 (-1: up to the terminator).
int ZrUtf8ToWideAlloc(const char* src, wchar_t** out, int count);
int ZrUtf8ToAnsiAlloc(const char* src, char** out, int count);
// bytes/2 units of UTF-16 (a negative size: up to the terminator).
int ZrWideToAnsiAlloc(const wchar_t* src, char** out, int bytes);
int ZrWideToUtf8Alloc(const wchar_t* src, char** out, int bytes);

// True when the first count bytes (up to a zero byte) are well-formed UTF-8
// sequences of 1 to 6 bytes; overlong forms and surrogates are let through.
bool ZrIsUtf8(const void* bytes, int count);
// UTF-8 when ZrIsUtf8 holds, otherwise ANSI as ZrAnsiToWideAlloc.
int ZrTextToWideAlloc(const char* src, wchar_t** out, int count);

// Byte-swaps every unit up to a zero unit in place and returns text. With
// byBom, text beginning FF FE is left alone and text beginning FE FF is
// swapped; either is returned past its mark.
wchar_t* ZrSwapUtf16(wchar_t* text, bool byBom);

// Decodes a whole text file held in buffer (count bytes, 2-byte aligned):
// UTF-8 by its mark, UTF-16 of either byte order by its mark (decoded inside
// the buffer, which is changed), else UTF-8 when well-formed, else ANSI.
// *outText receives the text; *outAlloc the allocation the caller frees, or
// null when the text lies inside the buffer. False when memory ran out.
bool ZrDecodeText(void* buffer, wchar_t** outText, wchar_t** outAlloc, int count);

// True when the text needs the default character in the ANSI code page.
bool ZrIsNotAnsiSafe(const wchar_t* text);
