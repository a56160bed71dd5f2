// The linker's helper for the delayed imports of every program and library
// of the build: the system libraries that a program's first window does not
// need (see cmake/OrvanDelayedImports.cmake) are loaded at the first call of
// one of their functions instead of at every start. Each is loaded from the
// system folder by its full path, never through the search path, so that a
// copy planted beside the program or in the current folder is not taken.
//
// The program cannot go on without a function it imports: a library or a
// function that cannot be had ends the program with a box that names it,
// as the system's loader does for a missing import at the program's start.
#include <windows.h>

#include <delayimp.h>

#include <cwchar>
#include <string>

#include "base/files/program_library.h"
#include "base/shell/message_box.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

template <typename T>
T* AtRva(RVA rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(&__ImageBase) + rva);
}

std::wstring Widen(const char* text) {
    std::wstring wide;
    while (*text)
        wide += wchar_t(static_cast<unsigned char>(*text++));
    return wide;
}

[[noreturn]] void EndForMissingImport(const char* library, const std::wstring& function,
                                      DWORD error) {
    wchar_t reason[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   reason, 512, nullptr);
    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const wchar_t* name = wcsrchr(program, L'\\');
    std::wstring text = Widen(library);
    if (!function.empty())
        text += L" (" + function + L")";
    text += L"\r\n\r\n" + std::wstring(reason);
    ZrMessageBoxes.show(nullptr, text.c_str(), name ? name + 1 : program, MB_OK | MB_ICONERROR);
    ExitProcess(error);
}

}  // namespace

// Called by an import's stub at the first call of a delayed function: binds
// the import's slot to the function and returns it.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot) {
    const char* library = AtRva<const char>(descriptor->rvaDLLName);
    if (!(descriptor->grAttrs & dlattrRva))
        EndForMissingImport(library, L"", ERROR_INVALID_PARAMETER);
    auto* module = AtRva<HMODULE>(descriptor->rvaHmod);
    HMODULE loaded = static_cast<HMODULE>(
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(module), nullptr, nullptr));
    if (!loaded) {
        loaded = ZrLoadSystemLibrary(Widen(library).c_str());
        if (!loaded)
            EndForMissingImport(library, L"", ERROR_MOD_NOT_FOUND);
        // Two threads may have loaded it at once: one reference is kept.
        if (HMODULE first = static_cast<HMODULE>(InterlockedCompareExchangePointer(
                reinterpret_cast<PVOID*>(module), loaded, nullptr))) {
            FreeLibrary(loaded);
            loaded = first;
        }
    }
    const auto* names = AtRva<IMAGE_THUNK_DATA>(descriptor->rvaINT);
    const IMAGE_THUNK_DATA& entry = names[slot - AtRva<FARPROC>(descriptor->rvaIAT)];
    FARPROC function = nullptr;
    std::wstring functionName;
    if (IMAGE_SNAP_BY_ORDINAL(entry.u1.Ordinal)) {
        const WORD ordinal = WORD(IMAGE_ORDINAL(entry.u1.Ordinal));
        function = GetProcAddress(loaded, MAKEINTRESOURCEA(ordinal));
        functionName = L"#" + std::to_wstring(ordinal);
    } else {
        const char* name = AtRva<IMAGE_IMPORT_BY_NAME>(RVA(entry.u1.AddressOfData))->Name;
        function = GetProcAddress(loaded, name);
        functionName = Widen(name);
    }
    if (!function)
        EndForMissingImport(library, functionName, ERROR_PROC_NOT_FOUND);
    InterlockedExchangePointer(reinterpret_cast<PVOID*>(slot), reinterpret_cast<PVOID>(function));
    return function;
}
