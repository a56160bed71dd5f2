/*
 * Supplies the base manager with what is particular to output devices: the lock, the folder, the
 * cache file name, the record factory and the sort order. The downcasts of looked-up records hold
 * because CreateRecord makes ZrDevGix objects. Sorting and the name getters use the same composed
 * display name, so the order agrees with what is shown.
 */
#include "gix/host/out_device_manager.h"

#include "base/text/zr_string.h"
#include "gix/host/output_device_lock.h"

namespace {

// Compares A-Z without case, every other character as it is.
int CompareFoldingAToZ(const wchar_t* a, const wchar_t* b) {
    for (;; ++a, ++b) {
        // Folding subtracts 32: L'b' (98) becomes 66 and sorts before L'_' (95), while unfolded it
        // would come after.
        wchar_t ca = *a >= L'a' && *a <= L'z' ? static_cast<wchar_t>(*a - 32) : *a;
        wchar_t cb = *b >= L'a' && *b <= L'z' ? static_cast<wchar_t>(*b - 32) : *b;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // The characters are equal here, so one zero test covers both texts.
        if (!ca)
            return 0;
    }
}

}  // namespace

ZrDevGixManager::ZrDevGixManager(const wchar_t* baseFolder)
    : ZrGixManager(baseFolder, ZrOutputDeviceLock()) {
    indexesExtensions = false;
}

ZrDevGix* ZrDevGixManager::GetAt(int index) const {
    return static_cast<ZrDevGix*>(ZrGixManager::GetAt(index));
}

ZrDevGix* ZrDevGixManager::FindByPath(const wchar_t* relativePath) const {
    return static_cast<ZrDevGix*>(ZrGixManager::FindByPath(relativePath));
}

uint32_t ZrDevGixManager::CountOpenDevices() {
    // A critical section may be entered again by the thread that owns it, so a base method taking
    // the manager's lock, this same section, does not block here.
    ZrOutputDeviceGuard lock;
    uint32_t count = 0;
    for (int i = 0; i < GetCount(); ++i)
        count += static_cast<uint32_t>(ZrGixManager::GetAt(i)->GetLiveWrapperCount());
    return count;
}

wchar_t* ZrDevGixManager::GetDisplayNameAt(int index, wchar_t* buffer, int bytes) const {
    ZrDevGix* record = GetAt(index);
    return ZrStrCpy(buffer, record ? record->GetDisplayName() : L"", bytes);
}

wchar_t* ZrDevGixManager::GetDisplayNameByPath(const wchar_t* relativePath, wchar_t* buffer,
                                               int bytes) const {
    ZrDevGix* record = FindByPath(relativePath);
    return ZrStrCpy(buffer, record ? record->GetDisplayName() : L"", bytes);
}

int ZrDevGixManager::Compare(const ZrGix* a, const ZrGix* b) const {
    // The steps below read both records, so a null one is left to the base order.
    if (!a || !b)
        return ZrGixManager::Compare(a, b);
    const uint32_t bitsA = a->GetModuleInfo().Bits();
    const uint32_t bitsB = b->GetModuleInfo().Bits();
    if (bitsA != bitsB)
        return bitsA == 64 ? -1 : 1;
    // Composing a display name writes only into the record's own buffer.
    const int order = CompareFoldingAToZ(
        const_cast<ZrDevGix*>(static_cast<const ZrDevGix*>(a))->GetDisplayName(),
        const_cast<ZrDevGix*>(static_cast<const ZrDevGix*>(b))->GetDisplayName());
    // Names that differ only in case, such as "Wave" and "WAVE", give 0 and are left to the base
    // order.
    return order ? order : ZrGixManager::Compare(a, b);
}

void ZrDevGixManager::GetFolder(wchar_t* buffer, int bytes, int bits) {
    BuildKindFolder(buffer, bytes, bits, L"Device\\");
}

ZrGix* ZrDevGixManager::CreateRecord(const wchar_t* relativePath, const wchar_t* base) {
    return new ZrDevGix(this, relativePath, base);
}

void ZrDevGixManager::GetCacheFileName(wchar_t* buffer, int bytes, int bits) {
    ZrSPrintf(buffer, bytes, L"%s_cache_gix_device_%s.ini", bits == 32 ? L"x86" : L"x64",
              L"{54010E41-E2CF-452C-BA58-C07A593E45AF}");
}
