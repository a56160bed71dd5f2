// Module creation, host services and the null settings store and folder.
#include "gix/abi/gix_api.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A provider that records its last CreateInstance and hands out a given object.
class RecordingProvider : public ZrGixUnknownImpl<IGixUnkProvider> {
public:
    // Copies the identifier but keeps p1 to p4 as bare pointers, so a test can compare them with
    // the addresses it passed. Whatever they point at must still be alive when a test reads it
    // through them after the call.
    uint32_t GIX_CALL CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                     void** out) override {
        iid_ = *iid;
        p1_ = p1;
        p2_ = p2;
        p3_ = p3;
        p4_ = p4;
        // p3 can carry a byte count in the pointer value itself, and this keeps it as a number. A
        // call with a null p3 leaves the size of an earlier call in place.
        if (p3)
            size_ = reinterpret_cast<uintptr_t>(p3);
        // Only a settings request passes a status to fill in through p2. In the other requests p2
        // is a path or the caller's bytes, so writing through it there would damage them.
        if (GixIsEqualId(*iid, IID_IGixConfig) && p2)
            *static_cast<int32_t*>(p2) = 0;
        *out = handOut_;
        // The caller gets a reference of its own, and the test keeps the one it created the object
        // with. The cast from void* is sound only if handOut_ was stored from an interface
        // pointer, not from a pointer to some other base.
        if (handOut_)
            static_cast<IGixUnknown*>(handOut_)->AddRef();
        // Returned whatever handOut_ holds, so a test can pair a success value with a null object.
        return result_;
    }

    GUID iid_ = {};
    void* p1_ = nullptr;
    void* p2_ = nullptr;
    void* p3_ = nullptr;
    void* p4_ = nullptr;
    uint64_t size_ = 0;
    void* handOut_ = nullptr;
    uint32_t result_ = 0;
};

TEST(ZrGetGixConfig, GivesANullStoreWithoutAProvider) {
    // Any object that does not answer for IGixUnkProvider would do here; the null folder is simply
    // one that is easy to make.
    ZrGixNullFolder* notAProvider = new ZrGixNullFolder;
    IGixConfig* config = nullptr;
    int32_t status = 5;
    EXPECT_EQ(ZrGetGixConfig(static_cast<IGixUnknown*>(notAProvider), nullptr, &status, &config),
              0u);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(status, -1);

    wchar_t buffer[4];
    // Sizes are in bytes and wchar_t takes two on Windows: "abc" with its terminator needs 8,
    // which is the whole buffer.
    EXPECT_EQ(config->GetStr(L"s", L"k", buffer, 8, L"abc"), 8u);
    EXPECT_STREQ(buffer, L"abc");
    // With 4 bytes there is room for one character and the terminator, so the text is cut to "a".
    // The result is still 8, the size the full text needs.
    EXPECT_EQ(config->GetStr(L"s", L"k", buffer, 4, L"abc"), 8u);
    EXPECT_STREQ(buffer, L"a");
    EXPECT_EQ(config->GetInt(L"s", L"k", -7), -7);
    EXPECT_EQ(config->GetFloat(L"s", L"k", 0.25), 0.25);
    unsigned char data[6];
    // The 0xEE fill shows that GetBin clears the buffer even though it reports 0 bytes. ORing the
    // first and last byte gives 0 only if both were cleared.
    std::memset(data, 0xEE, sizeof(data));
    config->SetBin(L"s", L"k", "xy", 2);
    EXPECT_EQ(config->GetBin(L"s", L"k", data, sizeof(data)), 0u);
    EXPECT_EQ(data[0] | data[5], 0);
    EXPECT_EQ(config->Release(), 0u);
    notAProvider->Release();
}

TEST(ZrGetGixConfig, AsksTheProviderAndFallsBackToANullStore) {
    RecordingProvider* provider = new RecordingProvider;
    ZrGixNullConfig* realStore = new ZrGixNullConfig;
    // Converted to IGixConfig* before it becomes a void*, because the receiver takes the pointer
    // back as an interface pointer.
    provider->handOut_ = static_cast<IGixConfig*>(realStore);
    provider->result_ = 1;
    IGixConfig* config = nullptr;
    int32_t status = 5;
    const GUID name = IID_IGixPlayer;
    EXPECT_EQ(ZrGetGixConfig(static_cast<IGixUnknown*>(provider), &name, &status, &config), 1u);
    EXPECT_EQ(config, realStore);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(GixIsEqualId(provider->iid_, IID_IGixConfig));
    EXPECT_EQ(provider->p1_, &name);
    // Gives back the reference CreateInstance added. The test's own reference keeps realStore
    // alive until the end, so a new store can't reuse its address and upset the comparison below.
    config->Release();

    provider->handOut_ = nullptr;
    provider->result_ = 0;
    // The provider now gives neither an object nor a success value, yet the result is 1, where an
    // object that is no provider gave 0. The status of -1 is what tells the caller that the store
    // is a null one.
    EXPECT_EQ(ZrGetGixConfig(provider, nullptr, &status, &config), 1u);
    ASSERT_NE(config, nullptr);
    EXPECT_NE(config, realStore);
    EXPECT_EQ(status, -1);
    config->Release();
    realStore->Release();
    EXPECT_EQ(provider->Release(), 0u);
}

TEST(ZrGixHostServices, PassTheDocumentedArguments) {
    RecordingProvider* provider = new RecordingProvider;
    provider->result_ = 1;
    // A non-null start value, not to be dereferenced. It shows that the helper clears the out
    // pointer when no object comes back.
    IGixFile* file = reinterpret_cast<IGixFile*>(1);

    EXPECT_EQ(ZrGetGixLocalFile(static_cast<IGixUnknown*>(provider), L"C:\\a.mpc", &file), 1u);
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(GixIsEqualId(provider->iid_, IID_IGixFile));
    EXPECT_TRUE(GixIsEqualId(*static_cast<GUID*>(provider->p1_), CLSID_GixLocalFile));
    EXPECT_STREQ(static_cast<wchar_t*>(provider->p2_), L"C:\\a.mpc");

    const char bytes[] = "data";
    EXPECT_EQ(ZrGetGixMemoryFile(provider, bytes, 4, L"name.bin", &file), 1u);
    EXPECT_TRUE(GixIsEqualId(*static_cast<GUID*>(provider->p1_), CLSID_GixMemoryFile));
    EXPECT_EQ(provider->p2_, bytes);
    // The length itself travels in p3. It is 4 because the terminator of "data" is not counted.
    EXPECT_EQ(provider->size_, 4u);
    EXPECT_STREQ(static_cast<wchar_t*>(provider->p4_), L"name.bin");

    GixOpenRequest request = {};
    IGixDecoder* decoder = reinterpret_cast<IGixDecoder*>(1);
    // A value other than 0 and 1 shows that the provider's result is passed on unchanged rather
    // than reduced to a yes or no.
    provider->result_ = 3;
    EXPECT_EQ(
        ZrGetGixDecoder(static_cast<IGixUnknown*>(provider), &request, nullptr, nullptr, &decoder),
        3u);
    EXPECT_EQ(decoder, nullptr);
    EXPECT_TRUE(GixIsEqualId(provider->iid_, IID_IGixDecoder));
    EXPECT_EQ(provider->p1_, &request);
    // A count of 0 here proves that none of the helpers kept a reference to the provider.
    EXPECT_EQ(provider->Release(), 0u);

    // An object without a provider gives 0 and nothing.
    ZrGixNullFolder* folder = new ZrGixNullFolder;
    file = reinterpret_cast<IGixFile*>(1);
    EXPECT_EQ(ZrGetGixLocalFile(static_cast<IGixUnknown*>(folder), L"C:\\a.mpc", &file), 0u);
    EXPECT_EQ(file, nullptr);
    folder->Release();
}

TEST(ZrGixNullFolder, HasNoNameAndOpensNothing) {
    ZrGixNullFolder* folder = new ZrGixNullFolder;
    // The old text shows that the folder writes an empty string, and doesn't just return 0 and
    // leave the buffer as it was.
    wchar_t name[8] = L"xyz";
    EXPECT_EQ(folder->GetName(name, sizeof(name)), 0u);
    EXPECT_STREQ(name, L"");
    wcscpy(name, L"xyz");
    EXPECT_EQ(folder->EnumEntries(0, name, sizeof(name), 0), 0u);
    EXPECT_STREQ(name, L"");
    IGixFile* file = reinterpret_cast<IGixFile*>(1);
    EXPECT_EQ(folder->OpenFile(L"a.mid", &file), 0u);
    EXPECT_EQ(file, nullptr);
    IGixFolder* sub = reinterpret_cast<IGixFolder*>(1);
    EXPECT_EQ(folder->OpenFolder(L"sub", &sub), 0u);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(folder->Release(), 0u);
}

// The entry point is a plain function pointer and can't carry state, so it leaves the identifier
// here. Each call overwrites the last, so check it before the next one.
GUID gAskedFor;
// Refuses every request after noting its identifier, so the module helpers can be tested without a
// plug-in and leave nothing to release.
HRESULT GIX_CALL RecordingEntryPoint(const GUID* iid, void** out, IGixUnkProvider*) {
    gAskedFor = *iid;
    *out = nullptr;
    return GixNoInterface;
}

TEST(ZrCreateModule, AsksForTheKindsModuleInterface) {
    void* out = nullptr;
    EXPECT_EQ(ZrCreateDecoderModule(RecordingEntryPoint, nullptr,
                                    reinterpret_cast<IGixDecoderModule**>(&out)),
              GixNoInterface);
    EXPECT_TRUE(GixIsEqualId(gAskedFor, IID_IGixDecoderModule));
    ZrCreateConverterModule(RecordingEntryPoint, nullptr,
                            reinterpret_cast<IGixConverterModule**>(&out));
    EXPECT_TRUE(GixIsEqualId(gAskedFor, IID_IGixConverterModule));
    ZrCreateOutDeviceModule(RecordingEntryPoint, nullptr,
                            reinterpret_cast<IGixOutDeviceModule**>(&out));
    EXPECT_TRUE(GixIsEqualId(gAskedFor, IID_IGixOutDeviceModule));
    ZrCreatePlayerModule(RecordingEntryPoint, nullptr, reinterpret_cast<IGixPlayerModule**>(&out));
    EXPECT_TRUE(GixIsEqualId(gAskedFor, IID_IGixPlayerModule));
    ZrCreateUnArcModule(RecordingEntryPoint, nullptr, reinterpret_cast<IGixUnArcModule**>(&out));
    EXPECT_TRUE(GixIsEqualId(gAskedFor, IID_IGixUnArcModule));
}

}  // namespace
