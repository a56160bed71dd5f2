// The media source of one play item: the item resolved through its archive
// node to a file and a folder, a CUE track followed to the file its sheet
// names, the file converted when a converter plug-in claims its extension,
// and the decode contexts that a decoder player takes over. It keeps the
// item's tags.
//
// The play controller owns one loader for the current item, one for the
// pre-opened next item and one per finishing player. It takes the decode
// contexts out (TakeMainContext, TakeSecondContext) when it creates a
// player; the loader never touches them again after that.
#pragma once

#include <cstdint>

#include "base/files/zr_file_name.h"
#include "media/cue_sheet.h"

struct IGixFile;
struct IGixFolder;
class IGixConverterWrapper;
class ZrArcNode;
class ZrDecodeContext;
class ZrMediaInfo;
class ZrMidiOutSettings;
struct ZrSeqSettings;

class ZrTrackLoader {
public:
    ZrTrackLoader();
    ~ZrTrackLoader();
    ZrTrackLoader(const ZrTrackLoader&) = delete;
    ZrTrackLoader& operator=(const ZrTrackLoader&) = delete;

    // Opens the item. node: an archive node that already holds the item's
    // container (one reference is taken), or null for a new one. False
    // leaves the loader closed. Items that no decoder plug-in takes open
    // without a decode context (players of the other kinds open the file
    // themselves); a failed or silent conversion plays the file unconverted.
    bool Open(const ZrFileName& path, ZrArcNode* node, const ZrMidiOutSettings* ports,
              const ZrSeqSettings* seq);
    // Releases everything; the tags are cleared and the path emptied.
    void Close();
    // A CUE sheet's name, or one a decoder plug-in takes (MIDI songs as ".mid").
    static bool IsDecodable(const wchar_t* name);

    // What is played: the member, the CUE track's file or the converted file.
    IGixFile* GetFile() const { return file; }
    // The file as the archive node opened it (the sheet for a CUE track).
    IGixFile* GetUnconvertedFile() const { return unconvertedFile; }
    IGixFolder* GetFolder() const { return folder; }
    ZrArcNode* GetArcNode() const { return arcNode; }
    IGixConverterWrapper* GetConverter() const { return converter; }
    // The unconverted ".zms" / ".zmd" song kept beside its conversion.
    IGixFile* GetSecondFile() const { return secondFile; }
    const ZrCueSheet& GetCueSheet() const { return cueSheet; }
    // The sheet's track the item names; null for other items.
    const ZrCueTrack* GetCueTrack() const { return cueTrack; }
    ZrMediaInfo* GetMediaInfo() const { return mediaInfo; }
    const ZrFileName& GetPath() const { return path; }
    ZrDecodeContext* GetMainContext() const { return mainContext; }
    ZrDecodeContext* GetSecondContext() const { return secondContext; }
    // The contexts for the caller, who then owns them; null when none.
    ZrDecodeContext* TakeMainContext();
    ZrDecodeContext* TakeSecondContext();

    // The sub-song a pre-open selected in the main context, 0 otherwise.
    int32_t songNumber = 0;

private:
    void ReleaseObjects();
    bool OpenCueTrack(const ZrFileName& item);
    // Converts the file when a converter plug-in claims ext; *held receives
    // the previous file of a ".zms" / ".zmd" song (one reference).
    void Convert(const wchar_t* ext, IGixFile** held);
    // The name and extension in force.
    void TakeName(IGixFile* from);

    ZrCueSheet cueSheet;
    ZrCueTrack* cueTrack = nullptr;
    IGixFile* file = nullptr;
    IGixFile* unconvertedFile = nullptr;
    IGixFolder* folder = nullptr;
    IGixConverterWrapper* converter = nullptr;
    ZrArcNode* arcNode = nullptr;
    unsigned char mediaInfoPool[2048];
    ZrMediaInfo* mediaInfo;
    ZrDecodeContext* mainContext = nullptr;
    ZrFileName path;
    IGixFile* secondFile = nullptr;
    ZrDecodeContext* secondContext = nullptr;
    wchar_t name[260] = {};
    wchar_t ext[64] = {};
};
