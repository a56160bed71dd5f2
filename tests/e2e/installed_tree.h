// The program as it is installed, for one run of the end-to-end test: a
// scratch folder <root>\x64\ that stands in for the program's folder, with
// the plug-in folders of every kind filled with the plug-ins the play list
// needs (zrmpc, the test decoder, archive, converter and player plug-ins,
// zrwavout as the output device), a settings folder of its own, and the
// plug-in system started as the main form starts it.
#pragma once

#include <string>
#include <vector>

#include "playback/device_record.h"
#include "tests/gix/host/host_test_support.h"

class InstalledTree {
public:
    // Takes the start-up reference first, so that the program and settings
    // folders can be pointed at the tree before the plug-in system starts.
    InstalledTree();
    // Shuts the plug-in system down without writing caches; the tree goes.
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    // Copies the plug-ins, starts the plug-in system and loads every kind;
    // makes zrwavout (virtual clock, 16-bit only, files into Output()) the
    // current output device. False, with a message on stderr, when a
    // plug-in is missing or does not load.
    bool Start();
    // The output device record the main window hands the controller.
    const ZrDeviceRecord& Device() const { return device; }
    // One more plug-in for the tree, copied by Start: the library, its path
    // below the program's folder, its recipe. Call before Start.
    void AddPlugin(const std::wstring& source, const std::wstring& relative,
                   const std::string& recipe);
    // The folder the test's own plug-ins are built in.
    static std::wstring TestPlugins();

    std::wstring Output() const { return folders.root() + L"out\\"; }
    // The test player plug-in's call log.
    std::wstring PlayerLog() const { return folders.root() + L"player.log"; }
    // The n-th WAV file zrwavout made (1, 2, ...).
    std::wstring WavFile(int n) const;

private:
    bool Copy(const std::wstring& source, const std::wstring& relative, const std::string& recipe);

    struct Plugin {
        std::wstring source;
        std::wstring relative;
        std::string recipe;
    };
    std::vector<Plugin> added;

    struct StartReference {
        StartReference();
        ~StartReference();
    } startReference;
    HostFolders folders;
    ZrDeviceRecord device;
    bool started = false;
};
