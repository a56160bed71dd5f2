// Our stand-in for the outside Neo WRD engine "zrnwdll.dll", with the same
// export and engine object. It reads a small text document of its own:
//
//   NBF stand-in
//   <ms> fill <left> <top> <right> <bottom> <RRGGBB>
//   <ms> picture <file> <left> <top> <right> <bottom>
//
// Lines after the first are due at <ms> (in order). "fill" paints the
// rectangle in the colour; "picture" paints it in the colour of the named
// file's first three bytes (red, green, blue), asked for through the host's
// file-open callback when the document loads; a file the host does not give
// paints nothing. Every Advance applies what became due and reports the
// union of the painted rectangles. The picture is a 640 x 400 top-down DIB
// of 32 bits.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wrd/nwrd_engine.h"

namespace {

struct Command {
    uint32_t ms;
    RECT rect;
    uint32_t colour;  // 0x00RRGGBB
    bool paints;
};

struct Document {
    void* user;
    ZrNwrdOpenFile openFile;
    ZrNwrdFreeBuffer freeBuffer;
    BITMAPINFO header;
    std::vector<uint32_t> pixels;
    std::vector<Command> commands;
    size_t next = 0;
};

void Paint(Document* document, const Command& command, ZrNwrdRect* update) {
    RECT rect = command.rect;
    rect.left = rect.left < 0 ? 0 : rect.left;
    rect.top = rect.top < 0 ? 0 : rect.top;
    rect.right = rect.right > ZrNwrdWidth ? ZrNwrdWidth : rect.right;
    rect.bottom = rect.bottom > ZrNwrdHeight ? ZrNwrdHeight : rect.bottom;
    if (!command.paints || rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x)
            document->pixels[size_t(y) * ZrNwrdWidth + x] = command.colour;
    }
    if (ZrNwrdRectEmpty(*update)) {
        *update = {rect.left, rect.top, rect.right, rect.bottom};
        return;
    }
    update->left = update->left < rect.left ? update->left : rect.left;
    update->top = update->top < rect.top ? update->top : rect.top;
    update->right = update->right > rect.right ? update->right : rect.right;
    update->bottom = update->bottom > rect.bottom ? update->bottom : rect.bottom;
}

// The colour of a named file's first three bytes; false when not given.
bool FileColour(Document* document, const char* name, uint32_t* colour) {
    void* buffer = nullptr;
    uint32_t bytes = 0;
    document->openFile(document->user, name, &buffer, &bytes);
    if (!buffer)
        return false;
    const uint8_t* data = static_cast<const uint8_t*>(buffer);
    const bool enough = bytes >= 3;
    if (enough)
        *colour = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
    document->freeBuffer(document->user, buffer);
    return enough;
}

bool Parse(Document* document, const char* text, size_t length) {
    std::string all(text, length);
    size_t at = all.find('\n');
    std::string first = all.substr(0, at);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    if (first != "NBF stand-in")
        return false;
    while (at != std::string::npos) {
        const size_t start = at + 1;
        at = all.find('\n', start);
        const std::string line = all.substr(start, at == std::string::npos ? at : at - start);
        Command command = {};
        char verb[16] = {}, name[260] = {};
        unsigned colour = 0;
        if (sscanf(line.c_str(), "%u %15s", &command.ms, verb) != 2)
            continue;
        if (strcmp(verb, "fill") == 0 &&
            sscanf(line.c_str(), "%*u %*s %ld %ld %ld %ld %x", &command.rect.left,
                   &command.rect.top, &command.rect.right, &command.rect.bottom, &colour) == 5) {
            command.colour = colour;
            command.paints = true;
        } else if (strcmp(verb, "picture") == 0 &&
                   sscanf(line.c_str(), "%*u %*s %259s %ld %ld %ld %ld", name, &command.rect.left,
                          &command.rect.top, &command.rect.right, &command.rect.bottom) == 5) {
            command.paints = FileColour(document, name, &command.colour);
        } else {
            continue;
        }
        document->commands.push_back(command);
    }
    return true;
}

class StandInEngine : public ZrNwrdEngine {
public:
    void CreateDocument(void* user, int32_t, ZrNwrdOpenFile openFile, ZrNwrdFreeBuffer freeBuffer,
                        const BITMAPINFO** header, const void** pixels, void** document) override {
        Document* made = new Document();
        made->user = user;
        made->openFile = openFile;
        made->freeBuffer = freeBuffer;
        made->header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        made->header.bmiHeader.biWidth = ZrNwrdWidth;
        made->header.bmiHeader.biHeight = -ZrNwrdHeight;
        made->header.bmiHeader.biPlanes = 1;
        made->header.bmiHeader.biBitCount = 32;
        made->header.bmiHeader.biCompression = BI_RGB;
        made->pixels.assign(size_t(ZrNwrdWidth) * ZrNwrdHeight, 0);
        *header = &made->header;
        *pixels = made->pixels.data();
        *document = made;
    }
    int32_t LoadDocument(void* document, const void* bytes, uint32_t count) override {
        Document* loaded = static_cast<Document*>(document);
        loaded->commands.clear();
        loaded->next = 0;
        return Parse(loaded, static_cast<const char*>(bytes), count) ? 0 : 1;
    }
    void BeginPlay(void* document, ZrNwrdRect* update) override {
        Document* playing = static_cast<Document*>(document);
        std::fill(playing->pixels.begin(), playing->pixels.end(), 0u);
        playing->next = 0;
        *update = {0, 0, ZrNwrdWidth, ZrNwrdHeight};
    }
    void Advance(void* document, uint32_t, uint16_t, uint32_t ms, ZrNwrdRect* update,
                 int32_t) override {
        Document* playing = static_cast<Document*>(document);
        *update = {};
        while (playing->next < playing->commands.size() &&
               playing->commands[playing->next].ms <= ms)
            Paint(playing, playing->commands[playing->next++], update);
    }
    void EndPlay(void*, ZrNwrdRect* update) override { *update = {}; }
    void UnloadDocument(void* document) override {
        static_cast<Document*>(document)->commands.clear();
    }
    void DestroyDocument(void* document) override { delete static_cast<Document*>(document); }
    void Release() override { delete this; }
};

}  // namespace

extern "C" __declspec(dllexport) ZrNwrdEngine* CreateNWRD(int32_t version) {
    return version == 1 ? new StandInEngine() : nullptr;
}
