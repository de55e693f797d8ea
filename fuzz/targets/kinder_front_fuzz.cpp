// The front office's message files (big-endian offsets): the table converted
// once as the room converts it, the entries counted inside the file, every
// message and one past the count read, each text given the name in place of
// its "%s", and a proposed name copied as the room copies it (at most seven
// bytes).
// Framing: the file's bytes as expanded.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_message.h"
#include "src/pomu/stg_kinder/kinder_front.h"

namespace {

volatile size_t gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    // An exact copy: a read past the image is a read past the block.
    std::vector<uint8_t> image(data, data + size);
    uint8_t* bytes = image.empty() ? nullptr : image.data();
    if (bytes != nullptr) AL_SwapMessageTable(bytes, size);
    const int32_t count = KinderFoFileCount(bytes, size);
    for (int32_t n = -1; n <= count; ++n) {
        const char* text = KinderFoFileMessage(bytes, size, n);
        if (text == nullptr) continue;
        char name[8] = {};
        std::strncpy(name, text, kKinderNameMax);
        gSink = std::strlen(name);
        char* message = KinderFoReplaceName(text,
                                            "\x0E\xFF\x11\x0F"
                                            "AB"
                                            "\x0E\xFF\x10\x0F");
        if (message != nullptr) {
            gSink = std::strlen(message);
            FreeTagged(message, __FILE__, __LINE__);
        }
    }
    SweepDeferredFree(1);
    return 0;
}
