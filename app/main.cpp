// The player's entry.
#include <windows.h>

#include "app/program_start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return ZrRunPlayer();
}
