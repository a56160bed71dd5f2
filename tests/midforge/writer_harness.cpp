#include "tests/midforge/writer_harness.h"

#include <string.h>

#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"

WriterHarness::WriterHarness(const std::vector<uint8_t>& source) : source_(source) {
    source_.insert(source_.end(), {0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF});
    mmInit();
    resetSwitchTables();
    resetControllerCache(254);
    roundTempo = false;
    conv_ = static_cast<Conversion*>(mmCalloc(sizeof(Conversion), "conversion"));
    conv_->source.data = source_.data();
    conv_->source.size = static_cast<uint32_t>(source_.size());
    conv_->song.tempo = 120;
    conv_->song.timebase = 192;
    conv_->song.fadeLevel = 0x800000;
    conv_->trackCount = 2;
    conv_->chunks = static_cast<TrackBuffer*>(mmCalloc(sizeof(TrackBuffer) * 3, "chunks"));
    conv_->twall = static_cast<TrackWork*>(mmCalloc(sizeof(TrackWork) * 3, "twall"));
    conv_->ti = static_cast<TrackInfo*>(mmCalloc(sizeof(TrackInfo) * 3, "ti"));
    for (uint16_t i = 0; i < 3; ++i) {
        conv_->chunks[i].allocate(64, "chunk");
        memcpy(conv_->chunks[i].data, "MTrk\0\0\0\0", 8);
        conv_->chunks[i].length = 8;
        conv_->ti[i].assign = 0x8000;
        initTrackWork(conv_->twall[i], i, conv_->ti[i]);
    }
}

WriterHarness::~WriterHarness() {
    mmFreeAll();
}

std::vector<uint8_t> WriterHarness::events(uint32_t chunk) const {
    const TrackBuffer& buffer = conv_->chunks[chunk];
    return std::vector<uint8_t>(buffer.data + 8, buffer.data + buffer.length);
}
