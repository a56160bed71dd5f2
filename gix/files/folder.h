// The folder a plug-in receives beside the file it reads, to find companion
// files: a folder on disk, or a folder inside an archive (possibly inside
// nested archives). It lists its entries and opens files and folders by
// paths relative to it, including paths that go up ("../"), leave an archive
// into the folder that holds it, or enter another archive.
//
// Its path uses '/' and ends with '/' (a folder) or '>' (an archive's root),
// for example C:/music/a.tar>dir/. The chain holds the index of the outer
// archive first, then that of each nested archive (for a disk folder one
// entry, its listing); the folder keeps one reference on each.
#pragma once

#include <windows.h>

#include <memory>

#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrArcIndex;
class ZrFolderNames;

class ZrGixFolder : public ZrGixUnknownImpl<IGixFolder> {
public:
    // The most archives a chain holds.
    static constexpr int MaxChain = 32;

    ZrGixFolder();

    // chain: null-terminated, may be null. 1/0; a folder whose Init failed
    // lists and opens nothing but may still have a name.
    uint32_t Init(ZrArcIndex* const* chain, const wchar_t* path);

    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                  uint32_t depth) override;
    uint32_t GIX_CALL OpenFile(const wchar_t* name, IGixFile** out) override;
    uint32_t GIX_CALL OpenFolder(const wchar_t* name, IGixFolder** out) override;

    const wchar_t* GetPath() const { return path; }

    // A listing of a folder on disk: a file of that folder it does not name
    // is not looked for on disk by OpenFile. A listing still being filled
    // (not while OpenFile runs) answers as far as it got, and remembers what
    // it missed (ZrFolderNames::FoundAfterAsked).
    void SetListedNames(std::shared_ptr<const ZrFolderNames> names) { listed = std::move(names); }

    // base and relative joined and normalised: '\' as '/', "./" parts gone,
    // ".." parts resolved (empty when they climb above the root), trailing
    // dots of parts dropped, runs of '/' single (but a leading "//"). out
    // holds 260 units.
    static void ResolvePath(wchar_t* out, const wchar_t* base, const wchar_t* relative);

protected:
    ~ZrGixFolder() override;

private:
    // Which archive of the chain full lies in, and the rest of full inside
    // it; -1 when none.
    int ChainLevel(const wchar_t* full, const wchar_t** rest) const;
    int ChainCount() const;
    uint32_t DeepEntry(uint32_t index, wchar_t* buffer, uint32_t bytes, uint32_t depth);
    void ReleaseChain();

    wchar_t path[MAX_PATH] = {};
    int nameStart = 0;
    int nameEnd = 0;
    int memberPrefix = -1;  // offset into path; -1 when Init failed
    ZrArcIndex* innermost = nullptr;
    ZrArcIndex* chain[MaxChain + 1] = {};
    ZrArcIndex* deep = nullptr;
    int32_t disk = 0;
    std::shared_ptr<const ZrFolderNames> listed;
    CRITICAL_SECTION lock;
};
