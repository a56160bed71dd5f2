// A decoder plug-in whose every operation answers with a value that names it,
// so that a host calling through raw slot indices can tell which one it reached.
// The whole interface, so that the 32-bit build of this library checks the
// layout of every record at compile time.
#include "gix/abi/gix_api.h"

#include <cstring>

namespace {

// Objects alive in this library; the host reads it to check Release.
LONG gLiveObjects = 0;

class TestDecoder : public ZrGixUnknownImpl<IGixDecoder> {
public:
    TestDecoder() {
        InterlockedIncrement(&gLiveObjects);
        std::memset(&info_, 0, sizeof(info_));
        info_.size = sizeof(info_);
        info_.songCount = 3;
        info_.sampleRate = 44100;
        info_.sampleFormat = 16;
        info_.channels = 2;
        info_.length = ~0ull;
    }
    ~TestDecoder() override { InterlockedDecrement(&gLiveObjects); }

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo*,
                             uint32_t) override {
        if (song > info_.songCount)
            return 0;
        info_.song = song;
        if (info)
            *info = &info_;
        return song;
    }
    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override {
        std::memset(buffer, 0x5A, frames * 4u);
        return frames;
    }
    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override { return frame + flags; }
    uint64_t GIX_CALL UpdateConfig(void* reserved) override {
        return reserved ? 0 : 0x1000000000C0Full;
    }

private:
    GixSoundInfo info_;
};

class TestDecoderModule : public ZrGixUnknownImpl<IGixDecoderModule> {
public:
    TestDecoderModule() {
        InterlockedIncrement(&gLiveObjects);
        std::memset(&info_, 0, sizeof(info_));
        info_.size = sizeof(info_);
        info_.interfaceVersion = 200;
        info_.pluginVersion = 7;
        info_.description = L"gix test decoder";
        info_.extensions = L".gt1/.gt2";
    }
    ~TestDecoderModule() override { InterlockedDecrement(&gLiveObjects); }

    uint32_t GIX_CALL GetModuleInfo(const GixDecoderModuleInfo** out) override {
        *out = &info_;
        return 1;
    }
    uint32_t GIX_CALL Open(const GixOpenRequest*, IGixFile*, IGixFolder*,
                           IGixDecoder** out) override {
        *out = new TestDecoder;
        return 3;
    }
    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator*) override { return 0x0E5C; }
    int32_t GIX_CALL ApplyConfig(const wchar_t*, const wchar_t* key, int64_t intValue,
                                 double floatValue, const wchar_t*) override {
        // Shows that the 64-bit and floating-point arguments arrive in place.
        return key && key[0] == L'k' && intValue == 0x100000002LL && floatValue == 2.5 ? -0xA99 : 0;
    }

private:
    GixDecoderModuleInfo info_;
};

}  // namespace

// Both exported by name through abi_test_module.def.
extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out, IGixUnkProvider*) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (!iid || !GixIsEqualId(*iid, IID_IGixDecoderModule))
        return GixNoInterface;
    *out = static_cast<IGixDecoderModule*>(new TestDecoderModule);
    return GixOk;
}

extern "C" LONG GixTestLiveObjects() {
    return gLiveObjects;
}
