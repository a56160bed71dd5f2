// The text control with clickable addresses: which parts of a text are
// links, what a click opens, and the labels on a real memo under Xvfb driven
// with window messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/url_memo.h"
#include "tests/app/url_memo_hooks.h"
#include "tests/ui/ui_test_support.h"

namespace {

// Each wchar_t is cut down to one char, so 0x30DA becomes 0xDA. The result is good enough for
// failure messages but not for comparing texts.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

struct LinksCase {
    std::wstring text;
    std::vector<ZrLinkSpan> links;
};

TEST(UrlMemoLinks, FindsWebAndMailAddresses) {
    // The last two long cases mark the length limit: 120 + 7 = 127 characters still make a link,
    // while 128 give no link at all rather than a shortened one.
    const std::wstring long120(113, L'a');  // "http://" + 113 = 120 characters
    const LinksCase cases[] = {
        {L"see http://example.com/a b", {{4, 20, zlkWeb}}},
        // Non-ASCII ends an address.
        {L"http://x.jp/\x30DA\x30FC\x30B8", {{0, 12, zlkWeb}}},
        {L"(http://a.b/c) [ftp://f.g]", {{1, 12, zlkWeb}, {16, 9, zlkWeb}}},
        {L"x\thttps://s.t\r\nnext", {{2, 11, zlkWeb}}},
        // The character after the scheme always belongs to the address.
        {L"http://)", {{0, 8, zlkWeb}}},
        {L"ends with http://", {}},
        {L"http://" + long120 + L"bcdefgh", {{0, 127, zlkWeb}}},
        {L"http://" + long120 + L"bcdefghi", {}},
        {L"mail joe@example.org.", {{5, 16, zlkMail}}},
        {L"1joe@x.org", {{1, 9, zlkMail}}},
        {L"abcdefghijklmnop@example.org", {{0, 28, zlkMail}}},
        {L"abcdefghijklmnopq@example.org", {}},
        {L"joe@localhost", {}},
        {L"joe.@x.org a@.x.org a..b@x.org", {}},
        // An address with '@' is no web link, but its mail part is one.
        {L"http://user@host.com/", {{7, 13, zlkMail}}},
        {L"a@b.c@d.e", {{0, 5, zlkMail}, {2, 7, zlkMail}}},
    };
    for (const LinksCase& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const std::vector<ZrLinkSpan> found = ZrFindLinks(c.text);
        // The counts must agree before the loop runs, because it indexes the expected links with
        // the positions of the found ones.
        ASSERT_EQ(found.size(), c.links.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].offset, c.links[i].offset) << i;
            EXPECT_EQ(found[i].length, c.links[i].length) << i;
            EXPECT_EQ(found[i].kind, c.links[i].kind) << i;
        }
    }
}

// Of the 70 addresses, h0 to h69, the last six are dropped. Index 63 holding h63 shows that the
// kept ones are the earliest and stay in text order.
TEST(UrlMemoLinks, KeepsTheFirstSixtyFour) {
    std::wstring text;
    for (int i = 0; i < 70; ++i)
        text += L"http://h" + std::to_wstring(i) + L".org ";
    const std::vector<ZrLinkSpan> found = ZrFindLinks(text);
    ASSERT_EQ(found.size(), 64u);
    EXPECT_EQ(text.substr(found[63].offset, found[63].length), L"http://h63.org");
}

// The archive flag changes web links only. A plain address gets the archive prefix, an address
// already in the archive has its date replaced by "*", and an archive address with no page address
// inside it gives an empty target.
TEST(UrlMemoLinks, TargetsOfAClick) {
    struct Case {
        const wchar_t* link;
        ZrLinkKind kind;
        bool archive;
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"joe@x.org", zlkMail, false, L"mailto:joe@x.org"},
        {L"joe@x.org", zlkMail, true, L"mailto:joe@x.org"},
        {L"http://x.org/a", zlkWeb, false, L"http://x.org/a"},
        {L"http://x.org/a", zlkWeb, true, L"https://web.archive.org/web/*/http://x.org/a"},
        {L"https://web.archive.org/web/2019/http://x.org/", zlkWeb, true,
         L"https://web.archive.org/web/*/http://x.org/"},
        {L"http://web.archive.org/web/2019", zlkWeb, true, L""},
        {L"https://web.archive.org/web/2019", zlkWeb, false, L"https://web.archive.org/web/2019"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrLinkTarget(c.link, c.kind, c.archive), c.target) << Narrow(c.link);
}

// Shows a real form with the memo filling it, and diverts opened links into a list, so that a
// click in a test starts no browser or mail program.
class UrlMemoWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The list is static and outlives each test object, so entries of an earlier test would
        // otherwise count in this one.
        opened().clear();
        // The hook is a plain function pointer, which only a lambda without captures converts to.
        // That is why the list is reached through a static function and not a member.
        zrUrlMemoOpen = [](const std::wstring& target) { opened().push_back(target); };
        TFormArgs formArgs;
        formArgs.className = L"TFrmUrlMemoTest";
        formArgs.clientWidth = 360;
        formArgs.clientHeight = 120;
        ASSERT_TRUE(form.Create(formArgs));
        TMemoArgs args;
        args.parent = &form;
        args.align = alClient;
        ASSERT_TRUE(memo.Create(args));
        form.Show();
    }
    void TearDown() override {
        // The hook is global to the process, so it must be put back before other tests run.
        zrUrlMemoOpen = saved;
        UiTest::TearDown();
    }
    static std::vector<std::wstring>& opened() {
        static std::vector<std::wstring> list;
        return list;
    }
    POINT CharPosition(int offset) {
        const LRESULT at = SendMessageW(memo.Handle(), EM_POSFROMCHAR, offset, 0);
        // The message packs x into the low word and y into the high word. The casts to short keep
        // the sign: a line scrolled above the top edge may give 0xFFF0, which has to be read as
        // -16 and not 65520.
        return {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    }
    // Asks the memo itself where each link's first character stands now and expects the label's
    // top left corner there. Labels count as visible even when their line is scrolled out of view.
    void ExpectLabelsOnTheirCharacters() {
        for (const TZrURLMemo::Link& link : memo.Links()) {
            const POINT at = CharPosition(link.offset);
            const RECT bounds = link.label->BoundsRect();
            EXPECT_EQ(bounds.left, at.x) << Narrow(link.text);
            EXPECT_EQ(bounds.top, at.y) << Narrow(link.text);
            EXPECT_TRUE(link.label->Visible()) << Narrow(link.text);
        }
    }

    // Initialised when the test object is built, so it takes the hook's value before SetUp
    // replaces it.
    void (*saved)(const std::wstring&) = zrUrlMemoOpen;
    TForm form;
    TZrURLMemo memo;
};

TEST_F(UrlMemoWindow, LabelsFollowTheTextAndOpenTheirTargets) {
    std::wstring text = L"Site: http://example.org/x\r\n";
    // Thirty lines do not fit the form's height of 120, which leaves the memo something to scroll
    // and puts the mail address below the visible part.
    for (int i = 0; i < 30; ++i)
        text += L"line " + std::to_wstring(i) + L"\r\n";
    text += L"Write to joe@example.org\r\n";
    memo.SetLinkedText(text);
    Settle();
    ASSERT_EQ(memo.Links().size(), 2u);
    // Mail addresses are found first.
    const TZrURLMemo::Link& mail = memo.Links()[0];
    // These references point into the memo's own list, so they are used only until the next
    // SetLinkedText replaces the links.
    const TZrURLMemo::Link& web = memo.Links()[1];
    EXPECT_EQ(mail.label->Text(), L"joe@example.org");
    EXPECT_EQ(web.label->Text(), L"http://example.org/x");
    EXPECT_TRUE(web.font->Style() & fsUnderline);
    // Windows colour values hold red in the lowest byte and blue in the third, so this is pure
    // blue.
    EXPECT_EQ(web.font->Color(), 0x00FF0000);
    EXPECT_GT(web.label->Width(), 0);
    ExpectLabelsOnTheirCharacters();

    // Scrolling moves the labels with their characters.
    const int webTop = web.label->BoundsRect().top;
    SendMessageW(memo.Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageW(memo.Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    Settle();
    EXPECT_LT(web.label->BoundsRect().top, webTop);
    ExpectLabelsOnTheirCharacters();
    SendMessageW(memo.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    Settle();
    ExpectLabelsOnTheirCharacters();

    // A plain press opens the address itself, and a press with Ctrl opens its archive page, except
    // for mail, where Ctrl makes no difference. SendMessageW returns after the label has handled
    // the press, so the list is complete when it is compared.
    SendMessageW(web.label->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    SendMessageW(web.label->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(2, 2));
    SendMessageW(mail.label->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(2, 2));
    const std::vector<std::wstring> expected = {
        L"http://example.org/x", L"https://web.archive.org/web/*/http://example.org/x",
        L"mailto:joe@example.org"};
    EXPECT_EQ(opened(), expected);

    // A new text replaces the labels.
    memo.SetLinkedText(L"nothing here");
    EXPECT_TRUE(memo.Links().empty());
}

TEST_F(UrlMemoWindow, FontAndColoursReachTheLabels) {
    memo.SetLinkedText(L"a http://example.org b joe@example.org");
    ASSERT_EQ(memo.Links().size(), 2u);
    // Taken as a number before the font changes, since the label itself is resized. Index 1 is the
    // web link, because mail links come first.
    const int width = memo.Links()[1].label->Width();
    memo.SetFontSize(20);
    EXPECT_GT(memo.Links()[1].label->Width(), width);
    // A name reaches the labels; an empty one keeps the name there is.
    memo.SetFontName(L"Courier New");
    memo.SetFontName(L"");
    EXPECT_EQ(memo.Font()->Name(), L"Courier New");
    EXPECT_EQ(memo.Links()[1].font->Name(), L"Courier New");
    // Fixed pitch puts its own font name in place of the one set before, on the memo and on its
    // labels alike.
    memo.SetFixedPitch(true);
    EXPECT_EQ(memo.Font()->Name(), L"Consolas");
    EXPECT_EQ(memo.Links()[0].font->Name(), L"Consolas");
    ExpectLabelsOnTheirCharacters();
    // Each colour setter recolours the existing labels of its own kind and leaves the other kind
    // alone.
    memo.SetHttpColor(0x000000FF);
    EXPECT_EQ(memo.Links()[1].font->Color(), 0x000000FF);
    EXPECT_EQ(memo.Links()[0].font->Color(), 0x00FF0000);
    memo.SetMailColor(0x0000FF00);
    EXPECT_EQ(memo.Links()[0].font->Color(), 0x0000FF00);
    // A colour set earlier also applies to labels made later. This text has no mail address, so
    // the web link is now at index 0.
    memo.SetLinkedText(L"http://later.org");
    EXPECT_EQ(memo.Links()[0].font->Color(), 0x000000FF);
}

TEST_F(UrlMemoWindow, FindTextGoesOnFromTheSelectionAndWraps) {
    memo.SetLinkedText(L"One apple, two Apples, three APPLES.");
    struct Step {
        const wchar_t* text;
        bool found;
        DWORD start;  // the selection afterwards
    };
    // The steps build on each other, as each search starts from the selection the previous one
    // left. Case is ignored: the three words start at 4, 15 and 29, and the fourth search wraps
    // round to 4. A failed search leaves the selection where it was.
    const Step steps[] = {
        {L"apple", true, 4},  {L"APPLE", true, 15},
        {L"apple", true, 29}, {L"apple", true, 4},  // from the start again
        {L"pear", false, 4},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(memo.FindText(step.text), step.found) << Narrow(step.text);
        DWORD start = 0, end = 0;
        SendMessageW(memo.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, step.start);
        // The sum holds for "pear" too, though it has four letters, because the five letters of
        // "apple" are still selected.
        EXPECT_EQ(end, step.start + 5);
    }
}

}  // namespace
