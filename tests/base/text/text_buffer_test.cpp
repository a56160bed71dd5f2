// ZrTextBuffer: encoding detection, in-place UTF-16 and the line reader.
#include "base/text/text_buffer.h"

#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_unknown_impl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads lines until ReadLine gives null. The extra unit keeps the line buffer from being empty for
// sizes below 2, and ReadLine must return the very buffer it was given.
std::vector<std::wstring> ReadAll(ZrTextBuffer& buffer, int bytes = 520) {
    std::vector<std::wstring> lines;
    std::vector<wchar_t> line(size_t(bytes / 2 + 1));
    while (wchar_t* text = buffer.ReadLine(line.data(), bytes)) {
        EXPECT_EQ(text, line.data());
        lines.push_back(text);
    }
    return lines;
}

using Lines = std::vector<std::wstring>;

TEST(ZrTextBuffer, DetectsTheEncoding) {
    struct Case {
        std::string bytes;
        int type;
        Lines lines;
    };
    // The big-endian case needs its length of 8 because it contains zero bytes, and its literal is
    // split so that the letters A and B are not read as further hex digits. Both byte orders
    // report kUtf16.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "a\r\nb",
         ZrTextBuffer::kUtf8,
         {L"a", L"b"}},
        {"\xE6\x97\xA5\n", ZrTextBuffer::kUtf8, {L"\x65E5"}},  // well-formed, no mark
        {"plain", ZrTextBuffer::kUtf8, {L"plain"}},
        {std::string("\xFE\xFF\x00"
                     "A\x00\n\x00"
                     "B",
                     8),
         ZrTextBuffer::kUtf16,
         {L"A", L"B"}},
        {"\x93\xFA\x96\x7B",
         ZrTextBuffer::kAnsi,
         {}},  // Shift-JIS bytes: read in the ANSI code page
    };
    for (const Case& c : cases) {
        ZrTextBuffer buffer(c.bytes.data(), int(c.bytes.size()), ZrTextBuffer::kDetect);
        EXPECT_EQ(buffer.type, c.type) << testing::PrintToString(c.bytes);
        Lines lines = ReadAll(buffer);
        if (c.type == ZrTextBuffer::kAnsi) {
            wchar_t expected[8];
            MultiByteToWideChar(CP_ACP, 0, c.bytes.data(), int(c.bytes.size()), expected, 8);
            // MultiByteToWideChar adds no terminator when it is given a count. The four bytes are
            // two characters in code page 932 and four in a single-byte one.
            expected[GetACP() == 932 ? 2 : 4] = 0;
            EXPECT_EQ(lines, Lines{expected});
        } else {
            EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(ZrTextBuffer, ReadsLittleEndianUtf16InPlace) {
    const unsigned char file[] = {0xFF, 0xFE, 'x', 0, '\r', 0, '\n', 0, 'y', 0};
    ZrTextBuffer buffer(file, sizeof(file), ZrTextBuffer::kDetect);
    EXPECT_EQ(buffer.type, ZrTextBuffer::kUtf16);
    // The text is not copied: it starts behind the 2-byte mark in the caller's array, and size
    // counts the remaining 8 of the 10 bytes. The array must therefore outlive the buffer.
    EXPECT_EQ(static_cast<const void*>(buffer.text), file + 2);
    EXPECT_EQ(buffer.size, 8u);
    EXPECT_EQ(ReadAll(buffer), (Lines{L"x", L"y"}));
}

TEST(ZrTextBuffer, SplitsLinesAtAnyRunOfLineEnds) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // A run of line ends is skipped behind the line it closes. A run at the very start thus closes
    // one empty line, which ZrCutLine would leave out, while a run at the end adds none.
    const Case cases[] = {
        {"\r\nfirst\r\n\r\n\nsecond\n\rthird\rfourth",
         {L"", L"first", L"second", L"third", L"fourth"}},
        {"last without end", {L"last without end"}},
        {"a\n", {L"a"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ZrTextBuffer buffer(c.text, int(strlen(c.text)), ZrTextBuffer::kAnsi);
        EXPECT_EQ(ReadAll(buffer), c.lines) << c.text;
        wchar_t line[8];
        EXPECT_EQ(buffer.ReadLine(line, sizeof(line)), nullptr);
    }
    // Text after an embedded zero unit is never read.
    const wchar_t embedded[] = {L'a', L'\n', L'b', 0, L'c', L'\n'};
    // The size includes the zero unit and the text behind it, yet reading stops at the zero.
    ZrTextBuffer buffer(embedded, sizeof(embedded), ZrTextBuffer::kUtf16);
    EXPECT_EQ(ReadAll(buffer), (Lines{L"a", L"b"}));
}

TEST(ZrTextBuffer, CutsLongLinesAndGoesOnWithTheNext) {
    std::string text(300, 'x');
    text += "\nnext";
    ZrTextBuffer buffer(text.data(), int(text.size()), ZrTextBuffer::kAnsi);
    // 520 bytes hold 259 characters and the terminator. The other 41 are dropped, not returned as
    // a line of their own.
    Lines lines = ReadAll(buffer, 520);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 259u);
    EXPECT_EQ(lines[1], L"next");
}

TEST(ZrTextBuffer, ABufferBelowOneUnitGivesNullAndKeepsTheLine) {
    const char text[] = "first\nsecond";
    ZrTextBuffer buffer(text, int(strlen(text)), ZrTextBuffer::kAnsi);
    // Null does not mean the end of the text here: the size has no room for a terminator, so
    // nothing is written and the same line comes with the next call.
    for (int bytes : {0, 1}) {
        wchar_t line[4] = {L'#', L'#', L'#', L'#'};
        EXPECT_EQ(buffer.ReadLine(line, bytes), nullptr) << bytes;
        EXPECT_EQ(line[0], L'#') << "wrote into a buffer of " << bytes << " bytes";
    }
    EXPECT_EQ(ReadAll(buffer), (Lines{L"first", L"second"}));
}

// A file whose buffer is given memory, or none.
class MemoryFile : public ZrGixUnknownImpl<IGixFile> {
public:
    MemoryFile(const void* data, uint64_t size, bool hasBuffer)
        : data_(data), size_(size), hasBuffer_(hasBuffer) {}
    // Read and Seek deliver nothing, so the content can only come from GetBuffer.
    uint32_t GIX_CALL Read(void*, uint32_t) override { return 0; }
    int64_t GIX_CALL Seek(int64_t, uint32_t) override { return -1; }
    int64_t GIX_CALL GetSize() override { return int64_t(size_); }
    uint32_t GIX_CALL Clone(IGixFile** out) override {
        *out = nullptr;
        return 0;
    }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        if (bytes >= 2)
            buffer[0] = 0;
        return 2;
    }
    uint32_t GIX_CALL GetRealFileW(const wchar_t**) override { return 0; }
    uint32_t GIX_CALL GetRealFileA(const char**) override { return 0; }
    // Returns 0 and leaves both outputs alone when there is no buffer, otherwise 1.
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override {
        if (!hasBuffer_)
            return 0;
        *data = data_;
        *size = size_;
        return 1;
    }
    uint32_t GIX_CALL Abort() override { return 0; }

private:
    // Not owned: the memory must live as long as the file is read.
    const void* data_;
    uint64_t size_;
    bool hasBuffer_;
};

TEST(ZrTextBuffer, ReadsAGixFileAndHoldsItsReference) {
    const char text[] = "one\ntwo";
    MemoryFile* file = new MemoryFile(text, sizeof(text) - 1, true);
    {
        ZrTextBuffer buffer(file, ZrTextBuffer::kDetect);
        EXPECT_EQ(buffer.file, file);
        // A new file starts with one reference and the buffer adds its own, so this call makes the
        // third.
        EXPECT_EQ(file->AddRef(), 3u);  // ours, the buffer's, this one
        file->Release();
        EXPECT_EQ(ReadAll(buffer), (Lines{L"one", L"two"}));
    }
    EXPECT_EQ(file->AddRef(), 2u);  // the buffer released its reference
    file->Release();
    // The last release takes the count to 0, and no delete follows.
    EXPECT_EQ(file->Release(), 0u);

    MemoryFile* noBuffer = new MemoryFile(text, sizeof(text) - 1, false);
    {
        ZrTextBuffer buffer(noBuffer, ZrTextBuffer::kDetect);
        wchar_t line[8] = L"junk";
        // With no content the line is emptied as well, unlike the call with too small a size,
        // which leaves the buffer alone.
        EXPECT_EQ(buffer.ReadLine(line, sizeof(line)), nullptr);
        EXPECT_STREQ(line, L"");
    }
    EXPECT_EQ(noBuffer->Release(), 0u);
}

}  // namespace
