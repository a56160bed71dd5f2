// Looks for a top-level window of the class named by its argument, as another
// program would: exit code 0 when one exists, 1 when none, 2 without argument.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::string name = argv[1];
    std::wstring className(name.begin(), name.end());
    return FindWindowW(className.c_str(), nullptr) ? 0 : 1;
}
