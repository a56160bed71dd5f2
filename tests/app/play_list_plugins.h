// The plug-ins the play-list tests add and play songs with, in a scratch
// program folder: the test decoder for ".tdec" songs and ".tsng" files of
// three songs (its recipe given), a second one for ".tone" files (a
// multi-song kind that holds one song), and the test tar plug-in. Loaded,
// they are the process's decoder and archive managers until this ends.
#pragma once

#include <string>

#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "tests/gix/kinds/kind_test_support.h"

class PlayListPlugins {
public:
    PlayListPlugins() = default;
    ~PlayListPlugins() {
        ZrDecoderManager = nullptr;
        ZrArchiveManager = nullptr;
    }
    PlayListPlugins(const PlayListPlugins&) = delete;
    PlayListPlugins& operator=(const PlayListPlugins&) = delete;

    // tdecRecipe: the recipe of the ".tdec"/".tsng" decoder.
    bool Load(const std::string& tdecRecipe) {
        tree.Add(KindTree::TestPlugin(L"gix_test_decoder.gix"), L"Plugins\\tdec\\tdec.gix",
                 "exts=.tdec/.tsng\nmulti=.tsng\nsongs=3\n" + tdecRecipe);
        tree.Add(KindTree::TestPlugin(L"gix_test_decoder.gix"), L"Plugins\\tone\\tone.gix",
                 "exts=.tone\nmulti=.tone\nsongs=1");
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\tar\\tar.gix", "exts=.tar");
        if (!decoders.Load(nullptr, nullptr, nullptr) || !archives.Load(nullptr, nullptr, nullptr))
            return false;
        ZrDecoderManager = &decoders;
        ZrArchiveManager = &archives;
        return true;
    }

    KindTree tree;
    ZrDecGixManager decoders;
    ZrArcGixManager archives;
};
