// The serving side's view of a request payload that the other process
// wrote: inline in the channel's data area or in an extra named mapping. The
// payload is copied once into private memory and parsed there with bounds,
// so a peer can neither change a string while it is used nor make the
// reader run past the payload; answers are written back only inside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class ZrPeerPayload {
public:
    ZrPeerPayload() = default;
    ~ZrPeerPayload();
    ZrPeerPayload(const ZrPeerPayload&) = delete;
    ZrPeerPayload& operator=(const ZrPeerPayload&) = delete;

    void UseInline(unsigned char* at, uint32_t bytes);
    // Opens the page-file mapping whose 48-letter name stands at name (read
    // with its bound); its size is what the system reports for the view.
    bool OpenNamed(const wchar_t* name);
    // The private copy (taken on the first call).
    const unsigned char* Copy();
    uint32_t Size() const { return size; }
    // Writes bytes into the shared payload at offset; nothing that does not fit.
    bool Write(uint32_t offset, const void* bytes, uint32_t count);

private:
    unsigned char* shared = nullptr;
    uint32_t size = 0;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    std::vector<unsigned char> copy;
    bool copied = false;
};

// Walks a payload: zero-terminated UTF-16 strings, then raw bytes.
class ZrPayloadReader {
public:
    ZrPayloadReader(const unsigned char* bytes, uint32_t size) : bytes(bytes), size(size) {}
    // The next string, null when it does not end inside the payload.
    const wchar_t* NextString();
    // The next count bytes, null when they do not fit.
    const unsigned char* NextBytes(uint32_t count);
    uint32_t Offset() const { return offset; }

private:
    const unsigned char* bytes;
    uint32_t size;
    uint32_t offset = 0;
    bool failed = false;
};
