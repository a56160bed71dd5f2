#pragma once

#include <cstddef>
#include <vector>

// The text of the process command line after the program name (quoted or not)
// and the blanks after it; a pointer into GetCommandLineW.
const wchar_t* ZrGetCommandArgs();

// A command line split at blanks outside double quotes; the quotes stay in
// the arguments.
class ZrArgList {
public:
    ZrArgList();
    explicit ZrArgList(const wchar_t* text);
    ~ZrArgList();
    ZrArgList(const ZrArgList&) = delete;
    ZrArgList& operator=(const ZrArgList&) = delete;

    void Set(const wchar_t* text);
    // Argument n (from 0; negative counts as 0); empty when there are fewer.
    // Constant time: a command line of ten thousand switches is walked once.
    const wchar_t* Get(int n) const;

private:
    wchar_t* arguments;          // each terminated, with an extra terminator at the end
    std::vector<size_t> starts;  // where each argument begins in arguments
};
