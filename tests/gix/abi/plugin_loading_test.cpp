// A host loads the test decoder plug-in by path and reaches each documented
// operation through its raw slot index, as a host built by another compiler would.
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unk_provider.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Calls an operation by number, passing the object as the hidden first argument. The compiler
// can't check the signature: Result and Args must match the real operation in width and kind. The
// tests spell the types out where deduction would go wrong, as a bare nullptr would be deduced as
// nullptr_t.
template <class Result, class... Args>
Result CallSlot(void* object, int slot, Args... args) {
    using Function = Result(GIX_CALL*)(void*, Args...);
    // The first word of the object points to its table of functions.
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[slot])(object, args...);
}

// Loads the plug-in before each test and frees it afterwards. A test must release its objects
// before it ends, as their code goes away with the library.
class PluginLoading : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
        ASSERT_NE(folder, nullptr);
        // Widens each char by its value, without a code page, which is right for ASCII paths.
        std::wstring path(folder, folder + strlen(folder));
        path += L"\\gix_abi_test_module.gix";
        library_ = LoadLibraryW(path.c_str());
        ASSERT_NE(library_, nullptr) << "cannot load the test plug-in, error " << GetLastError();
        createInstance_ = reinterpret_cast<GixCreateInstanceProc>(
            reinterpret_cast<void*>(GetProcAddress(library_, GIX_CREATE_INSTANCE_NAME)));
        liveObjects_ = reinterpret_cast<LONG (*)()>(
            reinterpret_cast<void*>(GetProcAddress(library_, "GixTestLiveObjects")));
        // GetProcAddress gives null for a name that isn't exported. A fatal failure in SetUp skips
        // the test body but still runs TearDown, which is why that one checks library_.
        ASSERT_NE(createInstance_, nullptr);
        ASSERT_NE(liveObjects_, nullptr);
    }
    void TearDown() override {
        if (library_)
            FreeLibrary(library_);
    }

    // The caller owns the one reference. ASSERT macros can't be used in a function that returns a
    // value, so callers check the result for null themselves.
    void* CreateModule() {
        void* module = nullptr;
        EXPECT_EQ(createInstance_(&IID_IGixDecoderModule, &module, nullptr), GixOk);
        return module;
    }

    HMODULE library_ = nullptr;
    GixCreateInstanceProc createInstance_ = nullptr;
    LONG (*liveObjects_)() = nullptr;
};

TEST_F(PluginLoading, EntryPointAnswersOnlyItsKind) {
    void* module = reinterpret_cast<void*>(1);
    EXPECT_EQ(createInstance_(&IID_IGixPlayerModule, &module, nullptr), GixNoInterface);
    EXPECT_EQ(module, nullptr);
    module = CreateModule();
    ASSERT_NE(module, nullptr);
    // Exactly one object is alive, so the refused request above left none behind.
    EXPECT_EQ(liveObjects_(), 1);
    EXPECT_EQ(CallSlot<uint32_t>(module, 2), 0u);
    EXPECT_EQ(liveObjects_(), 0);
}

TEST_F(PluginLoading, UnknownSlotsFollowTheObjectRules) {
    void* module = CreateModule();
    ASSERT_NE(module, nullptr);
    // A null out pointer is refused even though the identifier is one the module supports. The
    // extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((CallSlot<HRESULT, const GUID*, void**>(module, 0, &IID_IGixDecoderModule, nullptr)),
              GixInvalidArg);

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ((CallSlot<HRESULT, const GUID*, void**>(module, 0, &IID_IGixDecoder, &other)),
              GixNoInterface);
    EXPECT_EQ(other, nullptr);

    // The module's own interface and the base one must both give the very same pointer, each with
    // a reference that is given back at once.
    for (const GUID* iid : {&IID_IGixDecoderModule, &IID_IGixUnknown}) {
        void* same = nullptr;
        EXPECT_EQ((CallSlot<HRESULT, const GUID*, void**>(module, 0, iid, &same)), GixOk);
        EXPECT_EQ(same, module);
        EXPECT_EQ(CallSlot<uint32_t>(module, 2), 1u);  // the reference QueryInterface added
    }
    EXPECT_EQ(CallSlot<uint32_t>(module, 1), 2u);
    EXPECT_EQ(CallSlot<uint32_t>(module, 2), 1u);
    EXPECT_EQ(liveObjects_(), 1);
    EXPECT_EQ(CallSlot<uint32_t>(module, 2), 0u);
    EXPECT_EQ(liveObjects_(), 0);
}

TEST_F(PluginLoading, ModuleAndDecoderSlotsReachTheirOperations) {
    void* module = CreateModule();
    ASSERT_NE(module, nullptr);

    const GixDecoderModuleInfo* info = nullptr;
    EXPECT_EQ((CallSlot<uint32_t, const GixDecoderModuleInfo**>(module, 3, &info)), 1u);
    ASSERT_NE(info, nullptr);
    // The size is checked as a plain number, since a host built elsewhere relies on the same
    // layout of the structure.
    EXPECT_EQ(info->size, 104u);
    EXPECT_EQ(info->interfaceVersion, 200u);
    EXPECT_EQ(info->pluginVersion, 7u);
    EXPECT_STREQ(info->extensions, L".gt1/.gt2");

    GixOpenRequest request = {};
    request.size = sizeof(request);
    void* decoder = nullptr;
    EXPECT_EQ((CallSlot<uint32_t, const GixOpenRequest*, void*, void*, void**>(
                  module, 4, &request, nullptr, nullptr, &decoder)),
              3u);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ((CallSlot<uint32_t, void*>(module, 5, nullptr)), 0x0E5Cu);
    // Mixes pointers, a 64-bit integer and a double, which calling conventions may pass in
    // different places. The integer needs more than 32 bits: cut short, 0x100000002 would arrive
    // as 2.
    EXPECT_EQ((CallSlot<int32_t, const wchar_t*, const wchar_t*, int64_t, double, const wchar_t*>(
                  module, 6, L"section", L"key", 0x100000002LL, 2.5, L"text")),
              -0xA99);

    const GixSoundInfo* sound = nullptr;
    // A song number that is refused gives 0 and leaves the pointer null, and the decoder can still
    // select another song afterwards.
    EXPECT_EQ((CallSlot<uint32_t, uint32_t, const GixSoundInfo**, void*, uint32_t>(
                  decoder, 3, 4u, &sound, nullptr, 0u)),
              0u);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ((CallSlot<uint32_t, uint32_t, const GixSoundInfo**, void*, uint32_t>(
                  decoder, 3, 2u, &sound, nullptr, 0u)),
              2u);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->song, 2u);
    EXPECT_EQ(sound->channels, 2u);
    EXPECT_EQ(sound->length, ~0ull);

    unsigned char samples[40] = {};
    EXPECT_EQ((CallSlot<uint32_t, void*, uint32_t>(decoder, 4, samples, 10u)), 10u);
    // Asking for 10 reaches the last of the 40 bytes, so the count is in units of 4 bytes and not
    // in bytes.
    EXPECT_EQ(samples[39], 0x5A);
    // The expected sum, 0x100000000 + 1, comes out only if both arguments arrive and the result
    // keeps all 64 bits.
    EXPECT_EQ((CallSlot<uint64_t, uint64_t, uint32_t>(decoder, 5, 0x100000000ull, 1u)),
              0x100000001ull);
    EXPECT_EQ((CallSlot<uint64_t, void*>(decoder, 6, nullptr)), 0x1000000000C0Full);

    // The decoder and the module are separate objects with their own counts, and each goes away at
    // its own last Release.
    EXPECT_EQ(liveObjects_(), 2);
    EXPECT_EQ(CallSlot<uint32_t>(decoder, 2), 0u);
    EXPECT_EQ(CallSlot<uint32_t>(module, 2), 0u);
    EXPECT_EQ(liveObjects_(), 0);
}

}  // namespace
