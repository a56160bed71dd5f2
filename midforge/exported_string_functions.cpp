// Two plain C functions the program file exports for other programs; nothing
// in the converter calls them. <string.h> is left out on purpose: these are
// the definitions, not the run time's.

#if defined(_WIN32)
#define MIDFORGE_EXPORT __declspec(dllexport)
#else
#define MIDFORGE_EXPORT __attribute__((visibility("default")))
#endif

namespace {
int lowerCase(int c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
}  // namespace

extern "C" MIDFORGE_EXPORT int stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int difference =
            lowerCase(static_cast<unsigned char>(*a)) - lowerCase(static_cast<unsigned char>(*b));
        if (difference != 0 || *a == 0)
            return difference;
    }
}

extern "C" MIDFORGE_EXPORT char* strlwr(char* text) {
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(lowerCase(static_cast<unsigned char>(*p)));
    return text;
}
