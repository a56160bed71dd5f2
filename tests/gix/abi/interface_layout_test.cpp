// The interface headers against the documented slot order and identifiers.
// A pointer to a virtual member function holds 1 + the slot's byte offset in
// the vtable on this compiler, which gives each operation's slot index.
#include "gix/abi/gix_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Reads the slot index out of a pointer to a virtual member function. With 8-byte pointers, slot 5
// is stored as 1 + 5 * 8 = 41, and (41 - 1) / 8 gives 5 again. Method is deduced, so the name
// passed in must not be overloaded.
template <class Method>
int SlotOf(Method method) {
    struct {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } representation;
    // The method rests on a member pointer being two words, an address or offset followed by an
    // adjustment of this. A compiler that lays it out otherwise stops here instead of giving wrong
    // indexes.
    static_assert(sizeof(method) == sizeof(representation));
    // The language has no cast from a member pointer to an integer, so the bytes are copied.
    std::memcpy(&representation, &method, sizeof(representation));
    // A non-virtual function has its plain address here, with the low bit clear. The check doesn't
    // stop the function, so the index returned after such a failure means nothing.
    EXPECT_EQ(representation.pointer & 1u, 1u) << "not a virtual function";
    return int((representation.pointer - 1) / sizeof(void*));
}

// One row of the table below. The order of the fields matters, because GIX_SLOT fills them by
// position.
struct Slot {
    int actual;
    int expected;
    const char* name;
};

// The two stringized names and the "::" between them join into one literal, such as
// "IGixFile::Seek", which names the row when it fails.
#define GIX_SLOT(Interface, Method, index)                                                         \
    { SlotOf(&Interface::Method), index, #Interface "::" #Method }

// Plug-ins and hosts built separately call each other by slot number, so the order of declaration
// in the headers is part of the binary contract. An operation inserted in the middle of an
// interface shifts the ones after it, and their rows fail here.
TEST(GixInterfaces, OperationsSitInTheirDocumentedSlots) {
    // Interfaces built on IGixUnknown start their own operations at 3, after its three.
    // IHuxTagInfo starts at 0, so it has no QueryInterface, AddRef or Release in front and can't
    // be reference counted through those slots.
    const Slot slots[] = {
        GIX_SLOT(IGixUnknown, QueryInterface, 0),
        GIX_SLOT(IGixUnknown, AddRef, 1),
        GIX_SLOT(IGixUnknown, Release, 2),
        GIX_SLOT(IGixUnkProvider, CreateInstance, 3),
        GIX_SLOT(IGixDecoderModule, GetModuleInfo, 3),
        GIX_SLOT(IGixDecoderModule, Open, 4),
        GIX_SLOT(IGixDecoderModule, EnumConfig, 5),
        GIX_SLOT(IGixDecoderModule, ApplyConfig, 6),
        GIX_SLOT(IGixDecoder, Select, 3),
        GIX_SLOT(IGixDecoder, Render, 4),
        GIX_SLOT(IGixDecoder, Seek, 5),
        GIX_SLOT(IGixDecoder, UpdateConfig, 6),
        GIX_SLOT(IGixFile, Read, 3),
        GIX_SLOT(IGixFile, Seek, 4),
        GIX_SLOT(IGixFile, GetSize, 5),
        GIX_SLOT(IGixFile, Clone, 6),
        GIX_SLOT(IGixFile, GetFileName, 7),
        GIX_SLOT(IGixFile, GetRealFileW, 8),
        GIX_SLOT(IGixFile, GetRealFileA, 9),
        GIX_SLOT(IGixFile, GetBuffer, 10),
        GIX_SLOT(IGixFile, Abort, 11),
        GIX_SLOT(IGixFolder, GetName, 3),
        GIX_SLOT(IGixFolder, EnumEntries, 4),
        GIX_SLOT(IGixFolder, OpenFile, 5),
        GIX_SLOT(IGixFolder, OpenFolder, 6),
        GIX_SLOT(IGixUnArc, GetInfo, 3),
        GIX_SLOT(IGixUnArc, GetEntry, 4),
        GIX_SLOT(IGixUnArc, OpenEntry, 5),
        GIX_SLOT(IGixUnArc, UpdateConfig, 6),
        GIX_SLOT(IGixConfig, SetInt, 3),
        GIX_SLOT(IGixConfig, GetInt, 4),
        GIX_SLOT(IGixConfig, SetFloat, 5),
        GIX_SLOT(IGixConfig, GetFloat, 6),
        GIX_SLOT(IGixConfig, SetStr, 7),
        GIX_SLOT(IGixConfig, GetStr, 8),
        GIX_SLOT(IGixConfig, SetBin, 9),
        GIX_SLOT(IGixConfig, GetBin, 10),
        GIX_SLOT(IGixConfigEnumerator, AddSection, 3),
        GIX_SLOT(IGixConfigEnumerator, AddItem, 4),
        GIX_SLOT(IGixTagInfo, ReadStandardTag, 3),
        GIX_SLOT(IGixTagInfo, GetValue, 4),
        GIX_SLOT(IGixTagInfo, SetOverwrite, 5),
        GIX_SLOT(IGixTagInfo, AddPicture, 6),
        GIX_SLOT(IGixTagInfo, SetValueAA, 7),
        GIX_SLOT(IGixTagInfo, SetValueAW, 8),
        GIX_SLOT(IGixTagInfo, SetValueAU8, 9),
        GIX_SLOT(IGixTagInfo, SetValueWA, 10),
        GIX_SLOT(IGixTagInfo, SetValueWW, 11),
        GIX_SLOT(IGixTagInfo, SetValueWU8, 12),
        GIX_SLOT(IGixTagInfo, SetValueU8A, 13),
        GIX_SLOT(IGixTagInfo, SetValueU8W, 14),
        GIX_SLOT(IGixTagInfo, SetValueU8U8, 15),
        GIX_SLOT(IHuxTagInfo, SetValueA, 0),
        GIX_SLOT(IHuxTagInfo, SetValueW, 1),
        GIX_SLOT(IHuxTagInfo, SetValueU8, 2),
        GIX_SLOT(IGixConverterModule, GetModuleInfo, 3),
        GIX_SLOT(IGixConverterModule, Open, 4),
        GIX_SLOT(IGixConverterModule, EnumConfig, 5),
        GIX_SLOT(IGixConverterModule, ApplyConfig, 6),
        GIX_SLOT(IGixConverter, Convert, 3),
        GIX_SLOT(IGixConverter, UpdateConfig, 4),
        GIX_SLOT(IGixOutDeviceModule, GetModuleInfo, 3),
        GIX_SLOT(IGixOutDeviceModule, Open, 4),
        GIX_SLOT(IGixOutDeviceModule, EnumDevices, 5),
        GIX_SLOT(IGixOutDeviceModule, EnumConfig, 6),
        GIX_SLOT(IGixOutDeviceModule, ApplyConfig, 7),
        GIX_SLOT(IGixOutDevice, Write, 3),
        GIX_SLOT(IGixOutDevice, Wait, 4),
        GIX_SLOT(IGixOutDevice, GetPosition, 5),
        GIX_SLOT(IGixOutDevice, Reset, 6),
        GIX_SLOT(IGixOutDevice, Pause, 7),
        GIX_SLOT(IGixOutDevice, Resume, 8),
        GIX_SLOT(IGixOutDevice, SetVolume, 9),
        GIX_SLOT(IGixOutDevice, SetSpeed, 10),
        GIX_SLOT(IGixOutDevice, UpdateConfig, 11),
        GIX_SLOT(IGixDeviceEnumerator, AddDevice, 3),
        GIX_SLOT(IGixPlayerModule, GetModuleInfo, 3),
        GIX_SLOT(IGixPlayerModule, Open, 4),
        GIX_SLOT(IGixPlayerModule, EnumConfig, 5),
        GIX_SLOT(IGixPlayerModule, ApplyConfig, 6),
        GIX_SLOT(IGixPlayer, Select, 3),
        GIX_SLOT(IGixPlayer, Play, 4),
        GIX_SLOT(IGixPlayer, Pause, 5),
        GIX_SLOT(IGixPlayer, Resume, 6),
        GIX_SLOT(IGixPlayer, Stop, 7),
        GIX_SLOT(IGixPlayer, GetPosition, 8),
        GIX_SLOT(IGixPlayer, GetState, 9),
        GIX_SLOT(IGixPlayer, SetSpeed, 10),
        GIX_SLOT(IGixPlayer, SetVolume, 11),
        GIX_SLOT(IGixPlayer, SetVisible, 12),
        GIX_SLOT(IGixPlayer, GetWindowRect, 13),
        GIX_SLOT(IGixPlayer, SetWindowRect, 14),
        GIX_SLOT(IGixPlayer, ShowWindow, 15),
        GIX_SLOT(IGixPlayer, SetLoop, 16),
        GIX_SLOT(IGixPlayer, UpdateConfig, 17),
        GIX_SLOT(IGixUnArcModule, GetModuleInfo, 3),
        GIX_SLOT(IGixUnArcModule, Open, 4),
        GIX_SLOT(IGixUnArcModule, EnumConfig, 5),
        GIX_SLOT(IGixUnArcModule, ApplyConfig, 6),
    };
    // Goes on after a mismatch, so one run lists each operation that moved.
    for (const Slot& slot : slots) {
        EXPECT_EQ(slot.actual, slot.expected) << slot.name;
    }
}

// Writes an identifier in the usual registry form, with upper-case digits, so the expected texts
// must be upper case too.
std::wstring GuidText(const GUID& id) {
    // The text takes 38 characters and the terminator, which fits in 40. The margin matters
    // because _snwprintf writes no terminator when the text fills the buffer.
    wchar_t text[40];
    _snwprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
               static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
               id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

TEST(GixInterfaces, IdentifiersAreThePublishedOnes) {
    struct Id {
        // A reference, so each row checks the constant that the headers declare and not a copy of
        // it.
        const GUID& id;
        const wchar_t* text;
    };
    // A changed digit would make existing plug-ins and hosts refuse each other, as they recognise
    // interfaces by these values alone. The first one is the identifier of COM's own IUnknown.
    const Id ids[] = {
        {IID_IGixUnknown, L"{00000000-0000-0000-C000-000000000046}"},
        {IID_IGixUnkProvider, L"{C5CF866A-4A9B-46E1-9CA8-3025D20774E9}"},
        {IID_IGixDecoderModule, L"{2F02A4B1-F3FA-4725-AE31-54EA8A1EB095}"},
        {IID_IGixDecoder, L"{EAEF6826-DE5A-4D10-A170-296DB8C6FD53}"},
        {IID_IGixFile, L"{C3BCE8C9-3F3E-49D0-8278-6014D9667274}"},
        {IID_IGixFolder, L"{E521AD43-9156-4923-880A-7B8A3D1CF97B}"},
        {IID_IGixUnArc, L"{5496FFEA-0644-4B60-910F-6FFB1A25E298}"},
        {IID_IGixConfig, L"{D01D08E8-9823-48D9-85E9-4F37DCC09EEF}"},
        {IID_IGixConfigEnumerator, L"{EFE8AC3E-A5D4-403A-BBB3-BD09A1B292F4}"},
        {IID_IGixTagInfo, L"{130903A6-D381-4136-832E-688689AEF030}"},
        {IID_IHuxTagInfo, L"{C39B5214-BAD2-4875-87BD-26B23FF4BFD1}"},
        {IID_IGixConverterModule, L"{7FB5494E-9030-4019-9C36-6DCE041DAEEF}"},
        {IID_IGixConverter, L"{7CDB88B3-A7F2-4414-97F5-BF165EFFB7E7}"},
        {IID_IGixOutDeviceModule, L"{01CCD9F7-A698-4305-B2D1-8E98D0736471}"},
        {IID_IGixOutDevice, L"{59AFA38B-17A0-4DDC-952A-3AED1901226D}"},
        {IID_IGixDeviceEnumerator, L"{42C2C87A-96FA-4DE6-8E23-A539F33B6DC5}"},
        {IID_IGixPlayerModule, L"{20706B19-8A25-4DF6-890E-FF76AE7386C1}"},
        {IID_IGixPlayer, L"{CD083F95-E9D2-4C8A-9FF0-A4003AB220F8}"},
        {IID_IGixUnArcModule, L"{E005FFCC-C053-4E12-8275-77920EFA14F7}"},
        {CLSID_GixLocalFile, L"{53247E3A-3539-4707-A1F5-B052ADBCA3E4}"},
        {CLSID_GixMemoryFile, L"{FDAF31A3-7AEA-4466-A190-16073C3CA2FF}"},
    };
    for (const Id& id : ids) {
        // One side is a std::wstring, so this compares the texts and not the pointers.
        EXPECT_EQ(GuidText(id.id), id.text);
    }
}

// A minimal counted object that reports its own destruction. The flag lives outside the object
// because the object can't be asked once it is gone.
class Counted : public ZrGixUnknownImpl<IGixDeviceEnumerator> {
public:
    // The caller owns the flag, which must outlive the object, since the destructor writes to it.
    explicit Counted(bool* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { *destroyed_ = true; }
    // Its result plays no part in the test, which uses only the counting.
    uint32_t GIX_CALL AddDevice(const wchar_t*, const wchar_t*) override { return 1; }

private:
    bool* destroyed_;
};

// Checks the count both through its address in the object and through the results of AddRef and
// Release, so a count moved elsewhere fails even if the counting still works.
TEST(ZrGixUnknownImpl, KeepsTheCountAfterTheVtablePointer) {
    bool destroyed = false;
    Counted* object = new Counted(&destroyed);
    // The vtable pointer takes the first word of the object, so the count is expected right behind
    // it, at byte 8 with 8-byte pointers. The class has a single interface; a second one would put
    // another vtable pointer in between.
    const LONG* count =
        reinterpret_cast<const LONG*>(reinterpret_cast<const char*>(object) + sizeof(void*));
    // A new object already counts its creator's reference, so the creator must call Release once
    // without an AddRef of its own.
    EXPECT_EQ(*count, 1);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(*count, 2);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_FALSE(destroyed);
    // The last Release destroys the object, so from here on neither object nor count may be read,
    // only the flag.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

}  // namespace
