#pragma once
// Which plug-ins serve the current song, taken just before the plug-in
// settings change something (enable states, a section's values, an action),
// and afterwards whether the song must be reopened because another plug-in
// would now be chosen for it or one that serves it was disabled, and whether
// its output-device plug-in was disabled. A short-lived value on the
// caller's stack; it reads the plug-in managers and the play controller.
// Main thread only.

#include <functional>
#include <string>

class ZrArcGix;
class ZrCnvGix;
class ZrDevGix;
class ZrFileName;
class ZrGix;
class ZrMediaPlayer;

// The extension a song's plug-ins are chosen by: for a CUE sheet's song the
// extension of the file its track plays (referenced: the song's "Refferenced
// File" tag, "file>start"), when the tag is not empty; else the extension.
std::wstring ZrSongPluginExtension(const std::wstring& extension, const wchar_t* referenced);

// The "Refferenced File" tag of a CUE sheet's song that is not open, read
// from the sheet (its track of the song's number); empty when the song is no
// sheet's, or the sheet cannot be read or has no such track.
std::wstring ZrReadCueReferencedFile(const ZrFileName& song);

class ZrPluginChoice {
public:
    explicit ZrPluginChoice(ZrMediaPlayer& controller);
    ~ZrPluginChoice();
    ZrPluginChoice(const ZrPluginChoice&) = delete;
    ZrPluginChoice& operator=(const ZrPluginChoice&) = delete;

    // True when the song must be reopened; *outputDisabled tells whether the
    // song's output-device plug-in is now disabled. portA is port A of the
    // main window's current MIDI port template: when it names a decoder or
    // player plug-in that is now disabled, selectFirstTemplate runs (the main
    // window takes template 0 without reopening).
    bool Compare(bool* outputDisabled, const wchar_t* portA,
                 const std::function<void()>& selectFirstTemplate);

    const std::wstring& Extension() const { return extension; }

private:
    // The decoder the managers choose for the extension, else the player.
    ZrGix* ChosenPlayer() const;

    ZrMediaPlayer& controller;
    ZrCnvGix* converter = nullptr;
    ZrGix* chosen = nullptr;
    ZrCnvGix* loaderConverter = nullptr;  // kept, not compared
    ZrGix* playing[2] = {};
    ZrDevGix* output = nullptr;
    ZrArcGix* archive = nullptr;
    ZrArcGix** archives = nullptr;  // null-terminated, owned
    std::wstring extension;
};
