// What a plug-in library built with this toolchain does when the host
// unloads it.
#pragma once

#include <cstddef>  // defines __GLIBCXX__ with libstdc++

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
// libstdc++'s release of what it keeps for the process's lifetime (the pool
// for exceptions thrown when memory runs out), made for leak checkers.
void __freeres() noexcept;
}  // namespace __gnu_cxx
#endif

// Called by a plug-in's DllMain on DLL_PROCESS_DETACH with its reserved
// argument. Linked statically into a plug-in, libstdc++ allocates its
// exception pool (about 73 KB) every time the library is loaded and never
// frees it; the host unloads idle plug-ins and loads them again, so every
// round would leave one pool behind. At process exit (reserved not null)
// nothing needs freeing.
inline void ZrReleaseRuntimeOnUnload(void* reserved) {
#if defined(__GLIBCXX__)
    if (!reserved)
        __gnu_cxx::__freeres();
#else
    (void)reserved;
#endif
}
