// A file on disk that also answers its ANSI path, as the host's files do for
// older plug-ins.
#pragma once

#include <string>

#include "base/text/text_encoding.h"
#include "gix/files/local_file.h"

class AnsiFile : public ZrGixLocalFile {
public:
    explicit AnsiFile(const std::wstring& path) {
        Open(path.c_str());
        ansi.resize(path.size() * 2 + 1);
        ZrWideToAnsi(ansi.data(), path.c_str(), static_cast<int>(ansi.size()));
    }
    uint32_t GIX_CALL GetRealFileA(const char** path) override {
        *path = ansi.c_str();
        return 1;
    }

private:
    std::string ansi;
};
