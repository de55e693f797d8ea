// The karate opponent name file: the file loaded as the area loads it, every
// index of its table and around it read twice (the first read turns an entry
// to native order), then the file freed.
// Framing: the file's bytes as they stand.
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "src/kernel/memory.h"
#include "src/pomu/stg_karate/karate_main.h"

namespace {

volatile size_t gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("MsgPomuKarateName_e.bin", data, size);
    if (KarateLoadNameFile("MsgPomuKarateName_e.bin") != nullptr) {
        const int32_t last = int32_t(size / 4) + 2;
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t i = -1; i <= last; ++i) {
                int32_t length = 0;
                const char* name = KarateGetOpponentName(i, &length);
                if (name != nullptr) gSink = std::strlen(name) + size_t(length);
            }
        }
    }
    KarateFreeNameFile();
    SweepDeferredFree(1);
    return 0;
}
