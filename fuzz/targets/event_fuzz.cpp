// Event files read by the event loader: the scene, the caption file and the
// motion file of one event, the fuzzed one from the input and the other two
// valid (from the fixture builder). The loader's load state reads, expands and
// converts them into its fixed buffers, as for a scene event; then the event's
// caption is looked up and started as the event mode does, and the key arrays
// the converted motions count are read as the motion reader reads them.
// Framing (tools/fixture/fuzz_corpus_event.h): u8 file, then the file as expanded.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/byte_order.h"
#include "port/shell_state.h"
#include "port/vx_motion.h"
#include "src/event/event_load.h"
#include "src/event/event_mode.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/tint.h"
#include "tools/fixture/fuzz_corpus_event.h"
#include "tools/fixture/prs_compress.h"

namespace {

volatile uint32_t gSink;

std::string Name(const char* format) {
    char name[32];
    std::snprintf(name, sizeof name, format, int(fixture::kFuzzEventNumber));
    return name;
}

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fuzz::WriteDataFile("EVENT/" + name, bytes.data(), bytes.size());
}

// Key bytes of track i under the pairings the key conversion converts, and of
// the kinds converted with the motion (8); 0 for a track no conversion checks.
uint32_t KeyBytes(uint32_t n, uint16_t type, uint32_t i) {
    if (n == 2 && type == 0x0003) return 16;
    if (n == 3 && type == 0x0007) return 16;
    if (n == 4 && type == 0x01C1) return i < 2 ? 16 : 8;
    for (uint16_t bit : {0x10, 0x20, 0x40}) {
        if ((type & bit) == 0) continue;
        const uint32_t below = bit == 0x40 ? 0x181u : bit - 1u;
        if (uint32_t(__builtin_popcount(type & below)) == i) return 8;
    }
    return 0;
}

// Reads the last key of every checked track of a motion the scenes name (a
// motion no scene names is never read), over the node count of its pair.
void ReadMotion(const uint8_t* file, uint32_t length, uint32_t word) {
    if (file == nullptr || word == 0) return;
    const uintptr_t end = reinterpret_cast<uintptr_t>(file) + length;
    uint32_t count = 0;
    for (uint32_t k = 1; 8 * k + 8 <= length && byte_order::ReadLe32(file + 8 * k) != 0; ++k)
        if (byte_order::ReadLe32(file + 8 * k) == word) count = byte_order::ReadLe32(file + 8 * k + 4);
    const auto* motion = reinterpret_cast<const VxMotion*>(uintptr_t(word));
    const auto* nodes = static_cast<const uint8_t*>(motion->nodeData);
    const uint32_t n = motion->trackInfo & 0xFu;
    for (uint32_t node = 0; nodes != nullptr && n != 0 && node < count; ++node) {
        const uint8_t* record = nodes + size_t(node) * n * 8;
        // Records past the image are not converted; the reader stops there.
        if (uintptr_t(record) + n * 8 > end) break;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t bytes = KeyBytes(n, motion->type, i);
            const auto* keys = reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(record + 4 * i)));
            const uint32_t keyCount = byte_order::ReadLe32(record + 4 * (n + i));
            if (bytes == 0 || keys == nullptr || keyCount == 0) continue;
            gSink = byte_order::ReadLe32(keys + size_t(keyCount - 1) * bytes + bytes - 4);
        }
    }
}

// The motions of the converted scenes: entity motions and shape motions,
// camera and locator lists, step pairs (the scene header's list and last index).
void ReadSceneMotions(const uint8_t* header, const uint8_t* file, uint32_t length) {
    if (header == nullptr) return;
    const auto* scenes = reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(header)));
    const int32_t last = int32_t(byte_order::ReadLe32(header + 8));
    for (int32_t s = 0; scenes != nullptr && s <= last; ++s) {
        const uint8_t* record = scenes + 32 * size_t(s);
        const auto* entities = reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(record)));
        for (int32_t i = 0; entities != nullptr && i < int32_t(byte_order::ReadLe32(record + 4)); ++i)
            for (uint32_t at : {4u, 8u}) ReadMotion(file, length, byte_order::ReadLe32(entities + 44 * size_t(i) + at));
        for (uint32_t list = 0; list < 2; ++list) {
            const auto* words =
                reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(record + 8 + 8 * list)));
            for (int32_t i = 0; words != nullptr && i < int32_t(byte_order::ReadLe32(record + 12 + 8 * list)); ++i)
                ReadMotion(file, length, byte_order::ReadLe32(words + 4 * size_t(i)));
        }
        const auto* sequence = reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(record + 0x18)));
        const auto* pairs = sequence != nullptr
                                ? reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(sequence + 4)))
                                : nullptr;
        for (uint32_t i = 0; pairs != nullptr && i < byte_order::ReadLe32(sequence + 8); ++i)
            for (uint32_t at : {0u, 4u}) ReadMotion(file, length, byte_order::ReadLe32(pairs + 8 * size_t(i) + at));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::EnterScratchGameDir();
    static const std::vector<uint8_t> scene = PrsCompress(fixture::FuzzEventScene());
    static const std::vector<uint8_t> captions = PrsCompress(fixture::FuzzEventCaptionFile());
    static const std::vector<uint8_t> motions = fixture::FuzzEventMotionFile();
    const uint8_t which = data[0] % 3;
    const std::vector<uint8_t> input(data + 1, data + size);
    TextLanguage = 1;
    VoiceLanguage = 1;
    Write(Name("e%04d.prs"), which == fixture::kEventFuzzScene ? PrsCompress(input) : scene);
    Write("evmesD1.prs", which == fixture::kEventFuzzCaption ? PrsCompress(input) : captions);
    Write(Name("e%04dmotion.bin"), which == fixture::kEventFuzzMotion ? input : motions);
    const uint32_t motionLength = uint32_t(which == fixture::kEventFuzzMotion ? input.size() : motions.size());

    CurrentEvent = fixture::kFuzzEventNumber;
    EventLoaderState = 3;
    if (LoadEvent() == fixture::kFuzzEventNumber) {
        ReadSceneMotions(EventSceneHeader(), EventMotionFileData(), motionLength);
        const uint8_t* entry = FindEventCaption();
        if (StartEventCaption(entry, EventTimelineBuffer())) {
            for (int frame = 0; frame < 8; ++frame) StepEventCaption();
            const char* text = EventCaptionText();
            if (text != nullptr) gSink = uint32_t(std::strlen(text));
        }
    }
    ReleaseEventLoad();
    FreeAllTasks();
    SweepDeferredFree(1);
    return 0;
}
