// The garden's message files: a file of the warning topic loaded for a language
// and folder, every message read from the big-endian table and decoded, then
// the table swapped to native order and read again.
// Framing (tools/fixture/sample_garden_text.h): u8 language, u8 folder bit
// (1 the pad folder), then the file as expanded.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/shell_state.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_message.h"
#include "tools/fixture/prs_compress.h"

namespace {

volatile size_t gSink;

void DecodeEach(const void* file, size_t size, bool native) {
    uint16_t codes[kAL_MsgDecodeCapacity];
    const int32_t last = int32_t(size / 4) + 2;
    for (int32_t n = -1; n <= last; ++n) {
        const char* text = native ? AL_MsgTableEntry(file, size, n, true) : AL_GetMessage(n);
        if (text == nullptr) continue;
        gSink = size_t(AL_MsgDecode(codes, n & 1, text));
        gSink = std::strlen(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz::EnterScratchGameDir();
    TextLanguage = int8_t(data[0] % 6);
    AL_MsgPadFolderSetting = data[1] & 1;
    const std::vector<uint8_t> file = PrsCompress(data + 2, size - 2);
    char path[64];
    if (!AL_MsgFilePath(path, sizeof path, "MsgAlWarn", TextLanguage)) return 0;
    fuzz::WriteDataFile(path, file.data(), file.size());
    if (void* table = AL_LoadMessageFile("MsgAlWarn")) {
        DecodeEach(table, size - 2, false);
        AL_ReleaseMessageFile(table);
    }
    size_t loaded = 0;
    if (void* warn = AL_MsgLoadFile("MsgAlWarn", TextLanguage, &loaded)) {
        AL_SwapMessageTable(warn, loaded);
        DecodeEach(warn, loaded, true);
        FreeFileAlloc(warn);
    }
    AL_MsgPadFolderSetting = -1;
    SweepDeferredFree(1);
    return 0;
}
