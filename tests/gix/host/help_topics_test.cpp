// Help requests become addresses inside the compiled help file.
#include "gix/remote/help_topics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the address ZrHelpAddress puts together from the program folder, the help file's fixed
// path and a page picked by command and context. The buffer size is given in bytes, and the result
// tells whether the address fitted.
TEST(ZrHelpAddress, AContextNamesItsPageAndAnyOtherTheMainPage) {
    struct Case {
        uint16_t command;
        int64_t context;
        const wchar_t* address;
    };
    // 103 << 32 has only zeros in its low 32 bits: a context cut to 32 bits would become 0 and
    // wrongly give index.html.
    const Case cases[] = {
        {1, 103, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/ConfigurePlaying.html"},
        {1, 0, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/index.html"},
        {1, 35, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/trouble.html#trouble_playing"},
        {1, 109, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/ConfigureMwrd.html"},
        {1, 7, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/main.html"},
        {1, -1, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/main.html"},
        {1, 103ll << 32, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/main.html"},
        {2, 103, L"C:\\p\\x64\\../ORVANPLAY.CHM::/_RESOURCE/"},  // no page for other commands
    };
    for (const Case& c : cases) {
        wchar_t address[260];
        ASSERT_TRUE(ZrHelpAddress(address, sizeof(address), L"C:\\p\\x64\\", c.command, c.context))
            << c.context;
        EXPECT_STREQ(address, c.address) << c.context;
    }
}

TEST(ZrHelpAddress, AnAddressThatDoesNotFitIsRefusedNotCut) {
    // 214 characters. The fixed part adds 29, leaving 16 for the page besides the terminator:
    // index.html fits with its 10, the page of context 107 does not.
    const std::wstring folder = L"C:\\" + std::wstring(210, L'f') + L"\\";
    wchar_t address[260];  // 520 bytes, the viewer channel's data area
    EXPECT_TRUE(ZrHelpAddress(address, sizeof(address), folder.c_str(), 1, 0));
    EXPECT_FALSE(ZrHelpAddress(address, sizeof(address), folder.c_str(), 1, 107));
    // The address left by the successful call is cleared too.
    EXPECT_STREQ(address, L"");
}

}  // namespace
