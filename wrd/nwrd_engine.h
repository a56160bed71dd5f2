// The interface of the outside Neo WRD engine "zrnwdll.dll": the export
// CreateNWRD(1) returns an engine object whose table of operations is below,
// in this slot order. The engine renders a document into a 640 x 400
// device-independent bitmap that the document owns; the program only reads
// it. Files that a document names are asked for through the file-open
// callback, and their buffers handed back through the buffer-free callback.
#pragma once

#include <windows.h>

#include <cstdint>

// Left, top, right, bottom; empty when left == right and top == bottom.
struct ZrNwrdRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline bool ZrNwrdRectEmpty(const ZrNwrdRect& rect) {
    return rect.left == rect.right && rect.top == rect.bottom;
}

// Sets *buffer and *bytes to the whole file (a C run-time allocation that the
// engine gives back through the buffer-free callback), or null and 0.
typedef void (*ZrNwrdOpenFile)(void* user, const char* name, void** buffer, uint32_t* bytes);
typedef void (*ZrNwrdFreeBuffer)(void* user, void* buffer);

class ZrNwrdEngine {
public:
    // A null *document means failure.
    virtual void CreateDocument(void* user, int32_t reserved, ZrNwrdOpenFile openFile,
                                ZrNwrdFreeBuffer freeBuffer, const BITMAPINFO** header,
                                const void** pixels, void** document) = 0;
    // 0 on success.
    virtual int32_t LoadDocument(void* document, const void* bytes, uint32_t count) = 0;
    virtual void BeginPlay(void* document, ZrNwrdRect* update) = 0;
    // Renders the picture of that time; update tells what changed.
    virtual void Advance(void* document, uint32_t tick, uint16_t ticksPerQuarter, uint32_t ms,
                         ZrNwrdRect* update, int32_t flag) = 0;
    virtual void EndPlay(void* document, ZrNwrdRect* update) = 0;
    virtual void UnloadDocument(void* document) = 0;
    virtual void DestroyDocument(void* document) = 0;
    virtual void Release() = 0;
};

typedef ZrNwrdEngine* (*ZrCreateNwrd)(int32_t version);

inline constexpr int ZrNwrdWidth = 640;
inline constexpr int ZrNwrdHeight = 400;
