/*
 * Keeps the devices of one plug-in, reported and remembered alike, in a single vector where a
 * deviceNumber of -1 marks one that the plug-in did not report. Enumerate drives the work: it
 * clears the numbers, lets the plug-in call back into AddDevice, sorts, merges devices whose id
 * changed and finally numbers equal names. The pointers from At and ByNumber lead into the vector,
 * so adding, removing or enumerating devices can make them stale.
 */
#include "playback/output_devices.h"

#include <algorithm>

#include "base/text/zr_string.h"
#include "playback/device_plugins.h"

namespace {

bool SameDevice(const ZrDeviceRecord& record, const wchar_t* name, const wchar_t* id) {
    return ZrStrCmp(record.deviceName, name) == 0 && ZrStrCmp(record.deviceId, id) == 0;
}

}  // namespace

ZrOutputDevices::ZrOutputDevices(const wchar_t* path, ZrDevicePlugIns* plugins) : plugins(plugins) {
    ZrStrCpy(pluginPath, path ? path : L"", sizeof(pluginPath));
}

// Looks the path up afresh on each call, ignoring case. Since -1 also covers a null plugins,
// callers that got an index of 0 or more can use plugins without a check.
int ZrOutputDevices::PluginIndex() const {
    if (!plugins)
        return -1;
    for (int index = 0, count = plugins->OutputCount(); index < count; ++index)
        if (ZrStrCmpI(plugins->OutputPath(index), pluginPath) == 0)
            return index;
    return -1;
}

uint32_t GIX_CALL ZrOutputDevices::AddDevice(const wchar_t* name, const wchar_t* id) {
    Entry entry;
    entry.record.Init(pluginPath);
    ZrStrCpy(entry.record.deviceName, name ? name : L"", sizeof(entry.record.deviceName));
    ZrStrCpy(entry.record.deviceId, id ? id : L"", sizeof(entry.record.deviceId));
    entry.added = true;
    // Searches with the copies cut to the field sizes, not with the arguments: an overlong name
    // would otherwise never match its stored entry and be appended again at each listing.
    int known = IndexOf(entry.record.deviceName, entry.record.deviceId);
    if (known >= 0) {
        // A device reported twice in one listing keeps its first number.
        if (entries[known].record.deviceNumber == -1)
            entries[known].record.deviceNumber = nextNumber++;
        return 1;
    }
    entry.record.deviceNumber = nextNumber++;
    entries.push_back(entry);
    return 1;
}

void ZrOutputDevices::Enumerate() {
    for (Entry& entry : entries) {
        entry.record.deviceNumber = -1;
        entry.record.duplicate = 0;
        entry.added = false;
    }
    nextNumber = 0;
    int index = PluginIndex();
    if (index < 0)
        return;
    plugins->EnumDevices(index, this);

    // Reported devices in report order, unreported ones (-1) last.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // As unsigned, -1 becomes 4294967295 and so sorts behind 0, 1 and 2 without a case of its
        // own.
        uint32_t na = static_cast<uint32_t>(a.record.deviceNumber);
        uint32_t nb = static_cast<uint32_t>(b.record.deviceNumber);
        if (na != nb)
            return na < nb;
        int byName = ZrStrCmp(a.record.deviceName, b.record.deviceName);
        if (byName != 0)
            return byName < 0;
        return ZrStrCmp(a.record.deviceId, b.record.deviceId) < 0;
    });
    TakeOverAbsentDevices();
    NumberDuplicates();
}

// A device whose id changed is reported under the new id and remembered under
// the old one. Only a device that was not known before this listing can be
// such a device: a known device that is reported beside an absent one of the
// same name (two cards of one model, one unplugged) keeps its own settings,
// and the absent one stays remembered with its settings.
void ZrOutputDevices::TakeOverAbsentDevices() {
    int index = PluginIndex();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].record.deviceNumber == -1 || !entries[i].added)
            continue;
        ZrDeviceRecord& reported = entries[i].record;
        for (size_t j = 0; j < entries.size(); ++j) {
            const ZrDeviceRecord& absent = entries[j].record;
            if (absent.deviceNumber != -1 || ZrStrCmp(absent.deviceName, reported.deviceName) != 0)
                continue;
            // Has to come before RemoveDevice, which deletes the old id's section from the
            // plug-in's store.
            if (index >= 0)
                plugins->CopyDeviceSettings(index, reported.deviceName, reported.deviceId,
                                            absent.deviceName, absent.deviceId);
            reported.CopySettings(absent);
            entries[i].added = false;
            // A copy, because absent refers to an element of the same vector that RemoveDevice
            // erases from.
            ZrDeviceRecord removed = absent;
            RemoveDevice(removed);
            // Erasing an earlier entry moves this one down. With i 3 and j 1 the device now stands
            // at 2, and the loop's increment goes on at 3, the former 4, so none is skipped.
            if (j < i)
                --i;
            break;
        }
    }
}

// Gives equal names 1, 2, 3 in list order and leaves a unique name at 0: A, B, A become 1, 0, 2.
// Entries already numbered are skipped, so the zeroing at the start of Enumerate is needed.
void ZrOutputDevices::NumberDuplicates() {
    for (size_t i = 0; i < entries.size(); ++i) {
        ZrDeviceRecord& first = entries[i].record;
        if (first.duplicate != 0)
            continue;
        int32_t next = 2;
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (ZrStrCmp(entries[j].record.deviceName, first.deviceName) == 0)
                entries[j].record.duplicate = next++;
        }
        if (next > 2)
            first.duplicate = 1;
    }
}

void ZrOutputDevices::RemoveDevice(const ZrDeviceRecord& record) {
    int position = IndexOf(record.deviceName, record.deviceId);
    if (position < 0)
        return;
    int index = PluginIndex();
    if (index >= 0)
        plugins->DeleteDeviceSettings(index, record.deviceName, record.deviceId);
    entries.erase(entries.begin() + position);
}

void ZrOutputDevices::AddRemembered(const ZrDeviceRecord& record) {
    int known = IndexOf(record.deviceName, record.deviceId);
    if (known >= 0) {
        entries[known].record = record;
        return;
    }
    entries.push_back({record, false});
}

ZrDeviceRecord* ZrOutputDevices::At(int index) {
    if (index < 0 || index >= Count())
        return nullptr;
    return &entries[index].record;
}

ZrDeviceRecord* ZrOutputDevices::ByNumber(int32_t number) {
    for (Entry& entry : entries)
        if (entry.record.deviceNumber == number)
            return &entry.record;
    return nullptr;
}

int ZrOutputDevices::IndexOf(const wchar_t* name, const wchar_t* id) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (SameDevice(entries[i].record, name ? name : L"", id ? id : L""))
            return static_cast<int>(i);
    return -1;
}
