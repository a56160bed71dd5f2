/* A stand-in for "zrzlib.dll" that the binding must refuse or must never see:
   ZR_STANDIN_MISSING_EXPORT leaves out crc32_combine_gen64, ZR_STANDIN_WINAPI
   reports zlib's WINAPI build flag 0x400 from zlibCompileFlags, neither gives a
   complete library with the C calling convention. Every load of the library
   adds one to the environment variable ZR_STANDIN_LOADS of the process. */
#include <stdlib.h>
#include <windows.h>

#define EXPORT __declspec(dllexport)

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t text[16];
        DWORD length = GetEnvironmentVariableW(L"ZR_STANDIN_LOADS", text, 16);
        long loads = (length > 0 && length < 16) ? wcstol(text, NULL, 10) : 0;
        _ltow(loads + 1, text, 10);
        SetEnvironmentVariableW(L"ZR_STANDIN_LOADS", text);
    }
    return TRUE;
}

EXPORT const char* zlibVersion(void) {
    return "0.0.0-standin";
}
EXPORT unsigned long zlibCompileFlags(void) {
#ifdef ZR_STANDIN_WINAPI
    return 0x400;
#else
    return 0;
#endif
}

/* The rest only has to exist; the binding never calls them. */
// clang-format off
#define STUB(name) EXPORT int name(void) { return -2; }
// clang-format on
STUB(inflate)
STUB(inflateEnd)
STUB(inflateSetDictionary)
STUB(inflateGetDictionary)
STUB(inflateSync)
STUB(inflateCopy)
STUB(inflateReset)
STUB(inflateReset2)
STUB(inflatePrime)
STUB(inflateMark)
STUB(inflateGetHeader)
STUB(uncompress)
STUB(uncompress_z)
STUB(uncompress2)
STUB(uncompress2_z)
STUB(adler32)
STUB(adler32_z)
STUB(crc32)
STUB(crc32_z)
STUB(crc32_combine_op)
STUB(inflateInit_)
STUB(inflateInit2_)
STUB(adler32_combine)
STUB(crc32_combine)
STUB(crc32_combine_gen)
STUB(adler32_combine64)
STUB(crc32_combine64)

#ifndef ZR_STANDIN_MISSING_EXPORT
STUB(crc32_combine_gen64)

#endif
