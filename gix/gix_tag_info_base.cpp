/*
 * Takes tag names and values in ANSI, UTF-8 or UTF-16 and passes them on as zero-terminated UTF-16
 * to the store's two-argument SetValue. The nine length-taking setters come from one macro:
 * WideSide converts each side and Deliver hands both over. The three setters of the older
 * interface forward to them with lengths of -1. QueryInterface gives out both interfaces of the
 * one object, whose lifetime AddRef and Release count.
 */
#include "gix/gix_tag_info_base.h"

#include <cstdlib>
#include <cstring>

#include "base/text/text_encoding.h"

namespace {

enum class TextKind {
    Ansi,
    Utf8
};

// One side of a SetValue call as a zero-terminated UTF-16 text; owns what it made.
class WideSide {
public:
    // A null text leaves result null without counting as a failure; a conversion that yields no
    // buffer does count. A negative length means zero-terminated.
    WideSide(const char* text, int32_t bytes, TextKind kind) {
        if (!text)
            return;
        int count = bytes < 0 ? int(std::strlen(text)) : bytes;
        if (kind == TextKind::Ansi)
            ZrAnsiToWideAlloc(text, &made, count);
        else
            ZrTextToWideAlloc(text, &made, count);
        result = made;
        failed = made == nullptr;
    }

    // Copies only when a terminator has to be added. "Title" given as 10 bytes is 5 units ending
    // in 'e', so 6 units are allocated; given as 12 bytes it already ends in 0 and is used in
    // place. An odd last byte is dropped, and a length of 0 gives an empty text.
    WideSide(const wchar_t* text, int32_t bytes) {
        if (!text)
            return;
        if (bytes < 0) {
            result = text;
            return;
        }
        int units = bytes / 2;
        if (units > 0 && text[units - 1] == 0) {
            result = text;
            return;
        }
        made = static_cast<wchar_t*>(malloc(size_t(units + 1) * sizeof(wchar_t)));
        if (!made) {
            failed = true;
            return;
        }
        if (units > 0)
            std::memcpy(made, text, size_t(units) * sizeof(wchar_t));
        made[units] = 0;
        result = made;
    }

    // Frees made and not result, which may be the caller's own text.
    ~WideSide() { free(made); }
    // A copy would free the same buffer a second time.
    WideSide(const WideSide&) = delete;
    WideSide& operator=(const WideSide&) = delete;

    const wchar_t* result = nullptr;
    bool failed = false;

private:
    wchar_t* made = nullptr;
};

// Leaves the store untouched when either side failed to convert; 1 means that both texts were
// handed over.
uint32_t Deliver(ZrGixTagInfo* store, const WideSide& name, const WideSide& value) {
    if (name.failed || value.failed)
        return 0;
    store->SetValue(name.result, value.result);
    return 1;
}

template <class Name, class Value>
bool OnlyOneIsNull(const Name* name, const Value* value) {
    // Tests the pointers only, so an empty text counts as given.
    return (name == nullptr) != (value == nullptr);
}

}  // namespace

HRESULT GIX_CALL ZrGixTagInfo::QueryInterface(const GUID* iid, void** out) {
    if (!out)
        return GixInvalidArg;
    // No AddRef here: IHuxTagInfo has no Release to balance it, so this pointer is good only while
    // a counted reference keeps the object alive. The cast matters too, as each interface has its
    // own table of methods within the object.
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

uint32_t GIX_CALL ZrGixTagInfo::AddRef() {
    return static_cast<uint32_t>(InterlockedIncrement(&refCount));
}

uint32_t GIX_CALL ZrGixTagInfo::Release() {
    // The count is kept in a local because refCount is gone once the object deletes itself.
    LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<uint32_t>(count);
}

// MakeName and MakeValue are whole parenthesised argument lists that select a WideSide
// constructor. Two null pointers are passed on as such and return 1; a single null returns 0 and
// stores nothing. Converted texts are freed when the setter returns, so SetValue must copy
// whatever it keeps.
#define ZR_TAG_SETTER(Method, NameType, ValueType, MakeName, MakeValue)                            \
    uint32_t GIX_CALL ZrGixTagInfo::Method(const NameType* name, int32_t nameBytes,                \
                                           const ValueType* value, int32_t valueBytes) {           \
        if (!name && !value) {                                                                     \
            SetValue(nullptr, nullptr);                                                            \
            return 1;                                                                              \
        }                                                                                          \
        if (OnlyOneIsNull(name, value))                                                            \
            return 0;                                                                              \
        WideSide wideName MakeName;                                                                \
        WideSide wideValue MakeValue;                                                              \
        return Deliver(this, wideName, wideValue);                                                 \
    }

// The name side here becomes WideSide wideName(name, nameBytes, TextKind::Ansi); the UTF-16 sides
// below leave out the kind and so reach the wchar_t constructor.
ZR_TAG_SETTER(SetValueAA, char, char, (name, nameBytes, TextKind::Ansi),
              (value, valueBytes, TextKind::Ansi))
ZR_TAG_SETTER(SetValueAW, char, wchar_t, (name, nameBytes, TextKind::Ansi), (value, valueBytes))
ZR_TAG_SETTER(SetValueAU8, char, char, (name, nameBytes, TextKind::Ansi),
              (value, valueBytes, TextKind::Utf8))
ZR_TAG_SETTER(SetValueWA, wchar_t, char, (name, nameBytes), (value, valueBytes, TextKind::Ansi))
ZR_TAG_SETTER(SetValueWW, wchar_t, wchar_t, (name, nameBytes), (value, valueBytes))
ZR_TAG_SETTER(SetValueWU8, wchar_t, char, (name, nameBytes), (value, valueBytes, TextKind::Utf8))
ZR_TAG_SETTER(SetValueU8A, char, char, (name, nameBytes, TextKind::Utf8),
              (value, valueBytes, TextKind::Ansi))
ZR_TAG_SETTER(SetValueU8W, char, wchar_t, (name, nameBytes, TextKind::Utf8), (value, valueBytes))
ZR_TAG_SETTER(SetValueU8U8, char, char, (name, nameBytes, TextKind::Utf8),
              (value, valueBytes, TextKind::Utf8))

#undef ZR_TAG_SETTER

uint32_t GIX_CALL ZrGixTagInfo::SetValueA(const char* name, const char* value) {
    // Going through the length-taking setter gives older plug-ins the same handling of null and
    // failed conversions.
    return SetValueAA(name, -1, value, -1);
}

uint32_t GIX_CALL ZrGixTagInfo::SetValueW(const char* name, const wchar_t* value) {
    return SetValueAW(name, -1, value, -1);
}

uint32_t GIX_CALL ZrGixTagInfo::SetValueU8(const char* name, const char* value) {
    // Only the value is read as UTF-8; the name is still converted from ANSI.
    return SetValueAU8(name, -1, value, -1);
}
