/*
 * Turns a command line into the settings of a ZrCommandLine and calls of ZrCommandLineActions.
 * ZrReadCommandLine takes the arguments in order, strips their quotes with ZrUnquoteArgument and
 * compares them with the switches; what matches none goes to AddItem, which lists it when it names
 * something on disk. Switches that act at once do so during the reading, before the caller sees
 * the collected settings. ZrCommandLineAsksToQuit walks the text the same way without acting.
 */
#include "app/command_line.h"

#include <climits>
#include <cwchar>

#include "base/files/command_line.h"
#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"

namespace {

constexpr int TimeChars = 512;
// Counts characters, while ZrStrCpy and ZrGetLongPathName are given bytes, hence the sizeof at
// their calls.
constexpr int PathChars = 1024;

// The switch when argument is it (A-Z folded) or starts with it and a colon;
// then *value points after the colon, or is null without one.
bool IsSwitch(const wchar_t* argument, const wchar_t* name, const wchar_t** value) {
    const int length = ZrStrLen(name);
    if (ZrStrNCmpI(argument, name, length) != 0)
        return false;
    // The matching prefix proves that argument has at least length characters, so this index is at
    // worst its terminator. For the name "/mx", "/mxa" passes the prefix test but neither test
    // here.
    if (argument[length] == 0) {
        *value = nullptr;
        return true;
    }
    if (argument[length] == L':') {
        *value = argument + length + 1;
        return true;
    }
    return false;
}

// A field of hours or minutes: a decimal number, -1 when it is none or negative.
int32_t ReadWholeField(const wchar_t* text) {
    if (!text[0])
        return -1;
    const int value = ZrStrToInt(text, -1);
    return value < 0 ? -1 : value;
}

void AddItem(const wchar_t* argument, ZrCommandLine* out) {
    wchar_t path[PathChars];
    if (ZrFolderExists(argument) || ZrFileExists(argument)) {
        ZrGetLongPathName(path, argument, sizeof(path));
        // An empty result means no long form was obtained; the argument then goes in as typed.
        if (!path[0])
            ZrStrCpy(path, argument, sizeof(path));
        out->items.AddPath(path);
        if (ZrFolderExists(path) || ZrIsArchivePath(ZrGetExt(path)))
            out->folderOrArchive = true;
        return;
    }
    // A Windows file name cannot contain '>', so the first one ends the container:
    // "a.zip>dir\b.mid" gives "a.zip" (5 characters) and, with its slashes turned below,
    // "dir/b.mid".
    const wchar_t* mark = wcschr(argument, L'>');
    if (!mark)
        return;
    const int containerChars = static_cast<int>(mark - argument);
    // The extra character is the terminator: 1023 characters still fit, 1024 do not.
    if (containerChars + 1 > PathChars)
        return;
    wchar_t container[PathChars];
    wmemcpy(container, argument, containerChars);
    container[containerChars] = 0;
    if (!ZrFileExists(container))
        return;
    ZrGetLongPathName(path, container, sizeof(path));
    if (!path[0])
        ZrStrCpy(path, container, sizeof(path));
    wchar_t member[PathChars];
    ZrStrCpy(member, mark + 1, sizeof(member));
    for (wchar_t* c = member; *c; ++c) {
        if (*c == L'\\')
            *c = L'/';
    }
    out->items.Add(ZrFileName(path, member));
}

}  // namespace

int32_t ZrParseTime(const wchar_t* text) {
    if (!text || !text[0])
        return -1;
    wchar_t buffer[TimeChars];
    ZrStrCpy(buffer, text, sizeof(buffer));
    // Colons become terminators, so the fields are strings inside buffer: "1:02:03.5" gives "1",
    // "02" and "03.5". The last field is the seconds whatever the count; a fourth is refused.
    wchar_t* fields[3] = {buffer, nullptr, nullptr};
    int count = 1;
    for (wchar_t* c = buffer; *c; ++c) {
        if (*c == L':') {
            if (count == 3)
                return -1;
            *c = 0;
            fields[count++] = c + 1;
        }
    }
    const wchar_t* secondsText = fields[count - 1];
    wchar_t* end = nullptr;
    const double seconds = wcstod(secondsText, &end);
    // Past what a 32-bit position in ms holds (or not a number) is no time.
    if (end == secondsText || !(seconds >= 0 && seconds <= static_cast<double>(INT32_MAX)))
        return -1;
    int64_t ms = 0;
    if (*end) {
        // Milliseconds must stand alone: "1:500ms" has a count of 2, fails the "s" test as well
        // and ends as -1.
        if (wcscmp(end, L"ms") == 0 && count == 1) {
            ms = static_cast<int64_t>(seconds);
        } else if (wcscmp(end, L"s") == 0) {
            ms = static_cast<int64_t>(seconds * 1000.0);
        } else {
            return -1;
        }
    } else {
        ms = static_cast<int64_t>(seconds * 1000.0);
    }
    int64_t minutes = 0;
    int64_t hours = 0;
    if (count >= 2) {
        minutes = ReadWholeField(fields[count - 2]);
        if (minutes < 0)
            return -1;
    }
    if (count == 3) {
        hours = ReadWholeField(fields[0]);
        if (hours < 0)
            return -1;
    }
    // For "1:02:03.5" this is 3600000 + 120000 + 3500 = 3723500. The 64-bit sum cannot overflow,
    // as the hours, minutes and seconds each fit 32 bits.
    const int64_t total = hours * 3600000 + minutes * 60000 + ms;
    // A time past what the player's 32-bit positions hold is no time.
    if (total > INT32_MAX)
        return -1;
    return static_cast<int32_t>(total);
}

void ZrUnquoteArgument(const wchar_t* argument, wchar_t* buffer, int bytes) {
    // Text after the closing quote is dropped. An argument with quotes further in, such as
    // /mx:"C:\My Music", is copied with them.
    if (argument[0] == L'"') {
        const wchar_t* close = wcschr(argument + 1, L'"');
        if (close) {
            const int chars = static_cast<int>(close - argument - 1);
            // One character is kept for the terminator, which wmemcpy does not write: a buffer of
            // 2048 bytes takes up to 1023 characters, and longer text is cut.
            const int room = bytes / static_cast<int>(sizeof(wchar_t)) - 1;
            const int taken = chars < room ? chars : room;
            wmemcpy(buffer, argument + 1, taken);
            buffer[taken] = 0;
            return;
        }
    }
    ZrStrCpy(buffer, argument, bytes);
}

bool ZrCommandLineAsksToQuit(const wchar_t* text) {
    ZrArgList arguments(text ? text : L"");
    for (int n = 0;; ++n) {
        const wchar_t* raw = arguments.Get(n);
        if (!raw[0])
            return false;
        wchar_t argument[PathChars];
        ZrUnquoteArgument(raw, argument, sizeof(argument));
        if (ZrStrCmpI(argument, L"/quit") == 0)
            return true;
    }
}

// Fields of out that no argument sets keep the caller's values. A repeated switch overwrites the
// earlier one, so "/p /np" ends with play 0.
void ZrReadCommandLine(const wchar_t* text, ZrCommandLine* out, ZrCommandLineActions* actions) {
    ZrArgList arguments(text ? text : L"");
    for (int n = 0;; ++n) {
        // Runs after the last argument too, since the end shows only at the next Get.
        if (n > 0 && actions)
            actions->AfterSwitch();
        const wchar_t* raw = arguments.Get(n);
        if (!raw[0])
            break;
        wchar_t argument[PathChars];
        ZrUnquoteArgument(raw, argument, sizeof(argument));
        const wchar_t* value = nullptr;
        if (ZrStrCmpI(argument, L"/stop") == 0) {
            if (actions)
                actions->Stop();
        } else if (ZrStrCmpI(argument, L"/play") == 0) {
            out->play = 2;
        } else if (ZrStrCmpI(argument, L"/p") == 0) {
            out->play = 1;
        } else if (ZrStrCmpI(argument, L"/np") == 0) {
            out->play = 0;
        } else if (ZrStrCmpI(argument, L"/a") == 0) {
            out->addToList = true;
        } else if (ZrStrCmpI(argument, L"/na") == 0) {
            out->addToList = false;
        } else if (ZrStrCmpI(argument, L"/r1") == 0) {
            out->singleRepeat = 1;
        } else if (ZrStrCmpI(argument, L"/nr1") == 0) {
            out->singleRepeat = 0;
        } else if (ZrStrCmpI(argument, L"/pause") == 0) {
            if (actions)
                actions->TogglePause();
        } else if (ZrStrCmpI(argument, L"/quit") == 0) {
            out->quit = true;
        } else if (ZrStrCmpI(argument, L"/next") == 0) {
            if (actions)
                actions->Next();
        } else if (ZrStrCmpI(argument, L"/prev") == 0) {
            if (actions)
                actions->Previous();
        } else if (ZrStrCmpI(argument, L"/clear") == 0) {
            out->clear = true;
        } else if (ZrStrCmpI(argument, L"/fileclose") == 0) {
            if (actions)
                actions->CloseFile();
        } else if (ZrStrNCmpI(argument, L"/seek", 5) == 0) {
            // Whatever begins with "/seek" stops in this branch and is not tried as an item. A
            // time that does not parse leaves an earlier seek in place.
            if (argument[5] == L':') {
                const int32_t seek = ZrParseTime(argument + 6);
                if (seek >= 0)
                    out->seek = seek;
            }
        } else if (ZrStrNCmpI(argument, L"/fadeout", 8) == 0) {
            if (argument[8] == 0 || argument[8] == L':') {
                // An unreadable time also arrives as -1, the same as a bare "/fadeout".
                if (actions)
                    actions->FadeOut(argument[8] ? ZrParseTime(argument + 9) : -1);
            }
        } else if (ZrStrCmpI(argument, L"/tray") == 0) {
            if (actions)
                actions->ShowInTray();
        } else if (ZrStrCmpI(argument, L"/restore") == 0) {
            if (actions)
                actions->Restore();
        } else if (IsSwitch(argument, L"/mx", &value)) {
            wchar_t folder[PathChars] = L"";
            // ZrUnquoteArgument leaves quotes after the colon alone, so they are removed here. A
            // bare "/mx" passes an empty folder.
            if (value) {
                ZrStrCpy(folder, value[0] == L'"' ? value + 1 : value, sizeof(folder));
                if (wchar_t* quote = wcschr(folder, L'"'))
                    *quote = 0;
            }
            if (actions)
                actions->ShowFolder(folder);
        } else if (ZrStrCmpI(argument, L"/noactivate") == 0) {
        } else {
            // Unknown switches come here too and are dropped unless they name something that
            // exists. "/noactivate" has its empty branch above so that it is not tried as a path.
            AddItem(argument, out);
        }
    }
}
