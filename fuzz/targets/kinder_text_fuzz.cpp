// The kindergarten's whole message file (little-endian offsets): the image
// counted as the loader counts it, every message and one past the count read,
// then every index entry of the built-in table looked up and joined as the
// plates and the bar join them.
// Framing: the file's bytes as expanded.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "src/kernel/memory.h"
#include "src/pomu/stg_kinder/kinder_text.h"

namespace {

volatile size_t gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    // An exact copy: a read past the image is a read past the block.
    std::vector<uint8_t> image(data, data + size);
    const void* bytes = image.empty() ? nullptr : image.data();
    const int32_t count = KinderCountMessageOffsets(bytes, size);
    for (int32_t n = -1; n <= count; ++n) {
        const char* text = KinderMessageText(bytes, size, count, n);
        if (text != nullptr) gSink = std::strlen(text);
    }
    KinderUseMessageImage(0, bytes, size);
    KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    for (int32_t e = -1; e <= kKinderMessageIndexCount; ++e) {
        const char* text = KinderGetMessage(e, 0);
        if (text != nullptr) gSink = std::strlen(text);
        char* joined = KinderJoinMessageText(e, 0);
        if (joined != nullptr) {
            gSink = std::strlen(joined);
            FreeTagged(joined, kKinderTextSource, 0);
        }
    }
    KinderFreeMessageSet(0);
    SweepDeferredFree(1);
    return 0;
}
