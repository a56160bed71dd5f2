// Bounded string functions on zero-terminated UTF-16 text and their ANSI twins.
//
// Every size argument of a destination is its size in BYTES, also for UTF-16
// buffers: a buffer of n bytes keeps at most n/2 - 1 characters and a
// terminator. Case-insensitive wide operations fold A-Z only. The ANSI ("A")
// twins walk the text character by character in the system code page and never
// split a double-byte character; a lead byte followed by the terminator ends
// the text.
#pragma once

// ASCII-only case mapping of one UTF-16 unit.
inline wchar_t ZrCharLower(wchar_t ch) {
    return (ch >= L'A' && ch <= L'Z') ? wchar_t(ch + 32) : ch;
}
inline wchar_t ZrCharUpper(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') ? wchar_t(ch - 32) : ch;
}

// Fills the lead-byte, lower-case and upper-case tables of the ANSI code page.
// Runs once per process; later calls do nothing. Until it ran the tables fold
// ASCII only and know no lead bytes.
void ZrInitCharTables();
// True when the byte is a lead byte of the ANSI code page (after ZrInitCharTables).
bool ZrIsLeadByte(unsigned char byte);

// Length in units before the terminator.
int ZrStrLen(const wchar_t* text);

// Copies at most bytes/2 - 1 units and always terminates (a buffer of 0 or 1
// byte is left alone); returns dst.
wchar_t* ZrStrCpy(wchar_t* dst, const wchar_t* src, int bytes);
// Copies whole characters while they and the terminator fit; terminates
// whenever bytes > 0; returns dst.
char* ZrStrCpyA(char* dst, const char* src, int bytes);

// Appends within the buffer and sets its last unit to the terminator; a dst
// without a terminator inside the buffer is only cut at the last unit.
wchar_t* ZrStrCat(wchar_t* dst, const wchar_t* src, int bytes);
char* ZrStrCatA(char* dst, const char* src, int bytes);

// Blank (U+0020) trimming in place; each returns text.
wchar_t* ZrStrTrimRight(wchar_t* text);
wchar_t* ZrStrTrimLeft(wchar_t* text);
wchar_t* ZrStrTrim(wchar_t* text);
char* ZrStrTrimRightA(char* text);
char* ZrStrTrimLeftA(char* text);
char* ZrStrTrimA(char* text);

// TAB, CR and LF become blanks in place (ANSI: single-byte characters only).
wchar_t* ZrStrTabsToBlanks(wchar_t* text);
char* ZrStrTabsToBlanksA(char* text);

// Difference of the first differing units (unsigned), 0 when equal.
int ZrStrCmp(const wchar_t* a, const wchar_t* b);
int ZrStrCmpA(const char* a, const char* b);
// The same with A-Z folded (ANSI: single-byte characters through the
// lower-case table, double-byte characters unfolded).
int ZrStrCmpI(const wchar_t* a, const wchar_t* b);
int ZrStrCmpIA(const char* a, const char* b);

// Compares at most n units; 0 when b ends first, so a text equals every
// beginning of itself given as b; minus b's unit when a ends first.
int ZrStrNCmp(const wchar_t* a, const wchar_t* b, int n);
int ZrStrNCmpA(const char* a, const char* b, int n);
// The program's "a begins with b, ignoring case" test.
int ZrStrNCmpI(const wchar_t* a, const wchar_t* b, int n);
int ZrStrNCmpIA(const char* a, const char* b, int n);

// First / last occurrence of ch, or null; a null text gives null; ch 0 gives
// the terminator. The ANSI twins never match a trail byte.
wchar_t* ZrStrChr(const wchar_t* text, wchar_t ch);
wchar_t* ZrStrRChr(const wchar_t* text, wchar_t ch);
char* ZrStrChrA(const char* text, char ch);
char* ZrStrRChrA(const char* text, char ch);

// First occurrence of pattern, or null; an empty (or null) text or an empty
// pattern gives null.
wchar_t* ZrStrStr(const wchar_t* text, const wchar_t* pattern);
char* ZrStrStrA(const char* text, const char* pattern);
// First occurrence with A-Z folded; an empty text gives null, an empty
// pattern gives the text itself.
wchar_t* ZrStrStrI(const wchar_t* text, const wchar_t* pattern);
char* ZrStrStrIA(const char* text, const char* pattern);

// Case mapping in place; each returns text. The ANSI twins map single-byte
// characters through the code page's tables and leave double-byte ones alone.
wchar_t* ZrStrUpr(wchar_t* text);
wchar_t* ZrStrLwr(wchar_t* text);
char* ZrStrUprA(char* text);
char* ZrStrLwrA(char* text);

// Cuts text at its first delimiter unit: writes a terminator there, sets *rest
// to the unit after it and returns text. *rest is null when no delimiter
// occurs; a null or empty text returns null.
wchar_t* ZrStrTok(wchar_t* text, const wchar_t* delimiters, wchar_t** rest);
char* ZrStrTokA(char* text, const char* delimiters, char** rest);

// Decimal 32-bit number: blanks, optional sign, digits (wrapping modulo 2^32),
// an ignored fraction, blanks; anything else gives the default.
int ZrStrToInt(const wchar_t* text, int defaultValue);
int ZrStrToIntA(const char* text, int defaultValue);
// The C library's conversions; only blanks may follow the number.
long long ZrStrToInt64(const wchar_t* text, long long defaultValue);
double ZrStrToDouble(const wchar_t* text, double defaultValue);

// Copies src into dst replacing every occurrence of pattern; returns the size
// in bytes the whole result needs without its terminator: below bytes exactly
// when everything fitted. An empty pattern appends the replacement. Only whole
// units of the buffer are used: a result that did not fit into an odd size is
// reported as that size when it falls one byte short of it.
int ZrStrReplace(wchar_t* dst, int bytes, const wchar_t* src, const wchar_t* pattern,
                 const wchar_t* replacement);
// Doubles every '&' (captions of menus and labels); returns dst.
wchar_t* ZrEscapeAmpersand(wchar_t* dst, const wchar_t* src, int bytes);

// The Windows run time's bounded wide formatting (%s takes a wide text) into
// bytes/2 units, always terminated; a text that does not fit leaves an empty
// string and returns -1.
int ZrSPrintf(wchar_t* dst, int bytes, const wchar_t* format, ...);

// Cuts the next non-empty line out of a writable text: terminates it in place,
// moves cursor past its CR and LF characters (so empty lines are skipped) and
// returns it; null at the end of the text.
wchar_t* ZrCutLine(wchar_t*& cursor);
