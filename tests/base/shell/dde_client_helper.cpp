// The client side of the DDE tests, run as a second process:
//   dde_client_helper SERVICE TOPIC COMMAND...
// COMMAND is x:TEXT (execute TEXT) or r:ITEM (request ITEM). Each command
// connects anew (Wine refuses a second synchronous transaction on one
// conversation) and prints one line: "execute 0|1" or "request 0|1 LENGTH TEXT".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "base/shell/dde_link.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const wchar_t* command = argv[i];
        ZrDdeLink link;
        link.Connect(nullptr, argv[1], argv[2]);
        if (wcsncmp(command, L"x:", 2) == 0) {
            printf("execute %d\n", link.Execute(command + 2, 3000) ? 1 : 0);
        } else if (wcsncmp(command, L"r:", 2) == 0) {
            wchar_t* text = nullptr;
            bool ok = link.Request(&text, command + 2, 3000);
            printf("request %d %d %ls\n", ok ? 1 : 0, text ? static_cast<int>(wcslen(text)) : -1,
                   text ? text : L"");
            free(text);
        }
        link.Disconnect();
    }
    fflush(stdout);
    return 0;
}
