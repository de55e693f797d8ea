// Message texts: a stage's message table and the common table (table 0), or a
// hint-box table (table 1), found by the language search, expanded and
// converted by the message loader, then every entry read as the messengers
// read them.
// Framing (tools/fixture/fuzz_corpus_event.h): u8 table, then the table as expanded.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/stage_messages.h"
#include "tools/fixture/prs_compress.h"

namespace {

volatile size_t gSink;

void ReadAll(const char* (*get)(int32_t), int32_t count) {
    for (int32_t i = -1; i <= count; ++i) {
        const char* text = get(i);
        if (text != nullptr) gSink = std::strlen(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::EnterScratchGameDir();
    TextLanguage = 1;
    PlayerInputWay[0] = 0;  // the keyboard folder
    const std::vector<uint8_t> file = PrsCompress(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        fuzz::WriteDataFile("MessageK/mh0005e.prs", file.data(), file.size());
        fuzz::WriteDataFile("MessageK/mhsyse.prs", file.data(), file.size());
        if (LoadStageMessages("mh0005") >= 0) {
            ReadAll(GetStageMessage, StageMessageCount);
            ReadAll(GetCommonMessage, CommonMessageCount);
        }
        FreeStageMessages();
    } else {
        fuzz::WriteDataFile("bh0005e.prs", file.data(), file.size());
        HintBoxMessageTable = LoadLanguageFile("bh0005");
        ReadAll(GetHintBoxMessage, HintBoxMessageCount);
        FreeHintBoxMessages();
    }
    SweepDeferredFree(1);
    return 0;
}
