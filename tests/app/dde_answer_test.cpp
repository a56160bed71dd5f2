// The answers of the player's DDE server to request transactions, and the
// heap blocks the main window posts to itself.
#include <gtest/gtest.h>

#include <string>

#include "app/dde_server.h"
#include "base/threads/posted_blocks.h"

namespace {

// Stands in for the player with fixed answers, each different from the others, so a wrong source
// shows in the answer. Only the state and the length vary, set by each row before it asks.
class FakeHost : public ZrDdeServerHost {
public:
    void ProcessCommandLine(const wchar_t*) override {}
    bool Closing() override { return false; }
    int PlayState() override { return state; }
    uint32_t PlayPosition() override { return 61234; }
    int64_t PlayLength() override { return length; }
    std::wstring CurrentItem() override { return L"C:\\a.zip>b/c.mid"; }
    int ListCount() override { return 12; }
    std::wstring ListFileName() override { return L"C:\\list.zrmu"; }
    // An empty value stands for a tag that is not there; the "Artist" row expects it to become no
    // data rather than an empty answer.
    std::wstring TagValue(const wchar_t* name) override {
        return std::wstring(name) == L"Title" ? L"Song" : L"";
    }
    int state = 0;
    int64_t length = 0;
};

// Item names match in either case. States 0 and 3 both read "Stop", and 5, which has no name, gets
// no answer. A length of 0 or below is answered as -1: -5 gives "-1", 90500 gives "90500".
TEST(DdeAnswer, ItemsAnswerThePlayersState) {
    struct Case {
        int state;
        int64_t length;
        const wchar_t* item;
        bool answered;
        const wchar_t* answer;
    } cases[] = {
        {0, 0, L"Status", true, L"Stop"},
        {1, 0, L"status", true, L"Playing"},
        {2, 0, L"STATUS", true, L"Pause"},
        {3, 0, L"Status", true, L"Stop"},
        {4, 0, L"Status", true, L"Seeking"},
        {5, 0, L"Status", false, L""},
        {1, 0, L"Position", true, L"61234"},
        {1, 0, L"Length", true, L"-1"},
        {1, -5, L"Length", true, L"-1"},
        {1, 90500, L"Length", true, L"90500"},
        {1, 0, L"FileName", true, L"C:\\a.zip>b/c.mid"},
        {1, 0, L"ListCount", true, L"12"},
        {1, 0, L"ListFileName", true, L"C:\\list.zrmu"},
        {1, 0, L"Version", true, L"0.1.0.0 0.1a 2026 12/14"},
        {1, 0, L"Title", true, L"Song"},
        {1, 0, L"Artist", false, L""},
    };
    for (const Case& test : cases) {
        FakeHost host;
        host.state = test.state;
        host.length = test.length;
        std::wstring answer;
        SCOPED_TRACE(std::string(test.item, test.item + wcslen(test.item)));
        EXPECT_EQ(ZrAnswerDdeRequest(test.item, &host, &answer), test.answered) << test.state;
        // The text is compared only for answered items; what a refusal leaves in it is not fixed
        // here.
        if (test.answered) {
            EXPECT_EQ(answer, test.answer);
        }
    }
}

// A block can be taken once, so a second message with the same pointer is refused. The made-up
// address shows that a pointer must be judged by its value, without reading what it points to.
TEST(PostedBlocks, OnlyBlocksMadeHereAreTakenAndEachOnce) {
    void* block = ZrNewPostedBlock(16);
    ASSERT_NE(block, nullptr);
    int local = 0;
    EXPECT_FALSE(ZrTakePostedBlock(&local));
    EXPECT_FALSE(ZrTakePostedBlock(reinterpret_cast<void*>(0x12345678)));
    EXPECT_FALSE(ZrTakePostedBlock(nullptr));
    EXPECT_TRUE(ZrTakePostedBlock(block));
    EXPECT_FALSE(ZrTakePostedBlock(block));
    // Taking a block does not free it: whoever took it still owns it and has to release it.
    ZrFreePostedBlock(block);
}

}  // namespace
