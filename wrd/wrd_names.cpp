/*
 * Checks a requested name part by part with ZrIsSafeNamePart and rebuilds it with '\' separators.
 */
#include "wrd/wrd_names.h"

#include "gix/files/safe_name.h"

bool ZrWrdNameInsideFolder(const wchar_t* name, std::wstring* folderPath) {
    folderPath->clear();
    if (!name || !*name)
        return false;
    std::wstring part;
    // The closing null ends the last part as a separator would, so "a/b" gives "a\b". One refused
    // part empties the whole result.
    for (const wchar_t* c = name;; ++c) {
        if (*c == L'\\' || *c == L'/' || *c == L'\0') {
            if (!ZrIsSafeNamePart(part.c_str())) {
                folderPath->clear();
                return false;
            }
            *folderPath += part;
            if (*c == L'\0')
                return true;
            *folderPath += L'\\';
            part.clear();
        } else {
            part += *c;
        }
    }
}
