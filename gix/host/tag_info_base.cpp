/*
 * Brings a tag name and value, each in ANSI, UTF-16 or UTF-8, to zero-terminated UTF-16 and hands
 * the pair to the derived class's SetValue. The macro-made variants only name their encodings;
 * Forward deals with nulls and has Convert borrow or copy each side. Converted texts are freed
 * when Forward returns, so a SetValue that wants to keep them must copy them.
 */
#include "gix/host/tag_info_base.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/text_encoding.h"

namespace {

enum class Encoding {
    Ansi,
    Wide,
    Utf8
};

// One side of a SetValue call as a zero-terminated UTF-16 text; owned is set
// when a new text was made.
struct WideText {
    const wchar_t* text = nullptr;
    wchar_t* owned = nullptr;
    ~WideText() { free(owned); }
};

// A narrow text limited to its length (negative: up to the terminator) and
// to its first zero byte.
int NarrowLength(const char* text, int32_t bytes) {
    // With 10 bytes given and a zero at index 3 the length is 3; without a zero it is 10, and
    // nothing past the tenth byte is read.
    return bytes < 0 ? static_cast<int>(strlen(text))
                     : static_cast<int>(strnlen(text, static_cast<size_t>(bytes)));
}

bool Convert(const void* source, int32_t bytes, Encoding encoding, WideText& out) {
    if (encoding == Encoding::Wide) {
        const wchar_t* text = static_cast<const wchar_t*>(source);
        if (bytes < 0) {
            out.text = text;
            return true;
        }
        const size_t units = static_cast<size_t>(bytes) / 2;
        // Only a text whose last unit is zero can be borrowed. For "abc", 8 bytes make 4 units and
        // text[3] is 0, so the caller's text is used; 6 bytes make 3 units ending in 'c', so a
        // terminated copy is needed.
        if (units > 0 && text[units - 1] == 0) {
            out.text = text;
            return true;
        }
        // The 2 extra bytes hold the terminator. A length of 0 gives an empty text, and an odd
        // length loses its last byte: 7 bytes give 3 units.
        out.owned = static_cast<wchar_t*>(malloc(static_cast<size_t>(bytes) + 2));
        if (!out.owned)
            return false;
        wmemcpy(out.owned, text, units);
        out.owned[units] = 0;
        out.text = out.owned;
        return true;
    }
    const char* text = static_cast<const char*>(source);
    const int length = NarrowLength(text, bytes);
    const int result = encoding == Encoding::Ansi ? ZrAnsiToWideAlloc(text, &out.owned, length)
                                                  : ZrTextToWideAlloc(text, &out.owned, length);
    out.text = out.owned;
    return result >= 0 && out.owned;
}

}  // namespace

namespace {

uint32_t Forward(ZrGixTagInfo* self, const void* name, int32_t nameBytes, Encoding nameEncoding,
                 const void* value, int32_t valueBytes, Encoding valueEncoding) {
    // Two nulls are a signal of their own and are passed on; a single null is refused with 0 and
    // never reaches SetValue.
    if (!name && !value)
        return self->SetValue(nullptr, nullptr);
    if (!name || !value)
        return 0;
    WideText wideName;
    WideText wideValue;
    if (!Convert(name, nameBytes, nameEncoding, wideName) ||
        !Convert(value, valueBytes, valueEncoding, wideValue))
        return 0;
    return self->SetValue(wideName.text, wideValue.text);
}

}  // namespace

HRESULT ZrGixTagInfo::QueryInterface(const GUID* iid, void** out) {
    if (!out)
        return GixInvalidArg;
    // The casts matter: the two interface bases lie at different addresses within the object, and
    // out must receive the one that was asked for.
    if (iid && GixIsEqualId(*iid, IID_IHuxTagInfo)) {
        *out = static_cast<IHuxTagInfo*>(this);
        return GixOk;
    }
    if (iid && (GixIsEqualId(*iid, IID_IGixTagInfo) || GixIsEqualId(*iid, IID_IGixUnknown))) {
        *out = static_cast<IGixTagInfo*>(this);
        AddRef();
        return GixOk;
    }
    *out = nullptr;
    return GixNoInterface;
}

uint32_t ZrGixTagInfo::AddRef() {
    return static_cast<uint32_t>(++refCount);
}

uint32_t ZrGixTagInfo::Release() {
    const LONG count = --refCount;
    if (count == 0)
        delete this;
    return static_cast<uint32_t>(count);
}

#define ZR_TAG_VARIANT(Name, NameType, NameEncoding, ValueType, ValueEncoding)                     \
    uint32_t ZrGixTagInfo::Name(const NameType* name, int32_t nameBytes, const ValueType* value,   \
                                int32_t valueBytes) {                                              \
        return Forward(this, name, nameBytes, Encoding::NameEncoding, value, valueBytes,           \
                       Encoding::ValueEncoding);                                                   \
    }

ZR_TAG_VARIANT(SetValueAA, char, Ansi, char, Ansi)
ZR_TAG_VARIANT(SetValueAW, char, Ansi, wchar_t, Wide)
ZR_TAG_VARIANT(SetValueAU8, char, Ansi, char, Utf8)
ZR_TAG_VARIANT(SetValueWA, wchar_t, Wide, char, Ansi)
ZR_TAG_VARIANT(SetValueWW, wchar_t, Wide, wchar_t, Wide)
ZR_TAG_VARIANT(SetValueWU8, wchar_t, Wide, char, Utf8)
ZR_TAG_VARIANT(SetValueU8A, char, Utf8, char, Ansi)
ZR_TAG_VARIANT(SetValueU8W, char, Utf8, wchar_t, Wide)
ZR_TAG_VARIANT(SetValueU8U8, char, Utf8, char, Utf8)

#undef ZR_TAG_VARIANT

uint32_t ZrGixTagInfo::SetValueA(const char* name, const char* value) {
    return SetValueAA(name, -1, value, -1);
}

uint32_t ZrGixTagInfo::SetValueW(const char* name, const wchar_t* value) {
    // Only the value is wide here; the name stays narrow and is read as ANSI. Each -1 means up to
    // the terminator.
    return SetValueAW(name, -1, value, -1);
}

uint32_t ZrGixTagInfo::SetValueU8(const char* name, const char* value) {
    return SetValueAU8(name, -1, value, -1);
}
