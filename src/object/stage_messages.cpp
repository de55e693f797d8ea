// Stage message tables: see stage_messages.h.
#include "src/object/stage_messages.h"

#include <cstdio>
#include <cstring>

#include "port/pad.h"
#include "port/qtx_log.h"
#include "port/shell_state.h"
#include "port/vx_swap.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"

MessageTable StageMessageTable = nullptr;
int32_t StageMessageCount = -1;
MessageTable CommonMessageTable = nullptr;
int32_t CommonMessageCount = -1;
MessageTable HintBoxMessageTable = nullptr;
int32_t HintBoxMessageCount = -1;

namespace {

constexpr uint32_t kTerminator = 0xFFFFFFFFu;

const char* Entry(MessageTable table, int32_t count, int32_t index) {
    if (table == nullptr || index < 0 || index >= count) return nullptr;
    return table[index];
}

void ReleaseStageMessages(MessageTable& table, int32_t& count, const char* source, int32_t line) {
    if (table != nullptr) FreeTagged(const_cast<Ref32<const char>*>(table), source, line);
    table = nullptr;
    count = -1;
}

}  // namespace

char MessageLanguageLetter() {
    static const char kLetters[] = "jefsgi";
    const int32_t language = TextLanguage;
    return language >= 0 && language < 6 ? kLetters[language] : 'j';
}

MessageTable LoadMessageTable(const char* path, int32_t* countOut) {
    size_t expanded = 0;
    auto* block = static_cast<uint8_t*>(LoadPrsFileAlloc(path, &expanded));
    if (block == nullptr) return nullptr;
    // The block is the expanded length rounded up to 4; the bytes past the data
    // are zeroed.
    const size_t length = (expanded + 3) & ~size_t(3);
    std::memset(block + expanded, 0, length - expanded);
    // The words up to the terminator, in host order; the walk ends at the data.
    const size_t words = expanded / 4;
    size_t count = 0;
    bool terminated = false;
    for (; count < words; ++count) {
        uint8_t* at = block + 4 * count;
        uint32_t word;
        std::memcpy(&word, at, 4);
        if (!vxWasSwapped(at)) word = __builtin_bswap32(word);
        std::memcpy(at, &word, 4);
        if (word == kTerminator) {
            terminated = true;
            break;
        }
    }
    if (!terminated) {
        LogPrint(QTXLog_Warning1, "message", "%s has no end of its table\n", path);
        FreeTagged(block, "o_messenger", 0);
        return nullptr;
    }
    // The texts follow the terminator. An unterminated last text is ended at the
    // data's end; an offset outside the texts is an empty entry.
    const size_t textStart = 4 * (count + 1);
    if (expanded > textStart && block[expanded - 1] != 0) {
        LogPrint(QTXLog_Warning1, "message", "%s: the last text has no end; ended at the data's end\n", path);
        block[expanded - 1] = 0;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t* at = block + 4 * i;
        uint32_t word;
        std::memcpy(&word, at, 4);
        if (word != 0 && (word < textStart || word >= expanded)) {
            LogPrint(QTXLog_Warning1, "message", "%s: entry %u points outside the texts; read as empty\n", path,
                     static_cast<unsigned>(i));
            word = 0;
        }
        // The word becomes the text's address (the block lies below 4 GiB).
        const Ref32<const char> text = word != 0 ? reinterpret_cast<const char*>(block + word) : nullptr;
        std::memcpy(at, &text, 4);
    }
    if (countOut != nullptr) *countOut = static_cast<int32_t>(count);
    return reinterpret_cast<MessageTable>(block);
}

MessageTable LoadHintMessageTable(const char* path) {
    int32_t count = 0;
    MessageTable table = LoadMessageTable(path, &count);
    if (table != nullptr) HintBoxMessageCount = count;
    return table;
}

MessageTable LoadStageMessageFile(const char* name, int32_t* countOut) {
    if (name == nullptr) return nullptr;
    char path[96];
    const char* folder = PlayerInputWay[0] != 0 ? "Message/" : "MessageK/";
    std::snprintf(path, sizeof path, "%s%s%c.prs", folder, name, MessageLanguageLetter());
    if (MessageTable t = LoadMessageTable(path, countOut)) return t;
    std::snprintf(path, sizeof path, "%sj.prs", name);
    if (MessageTable t = LoadMessageTable(path, countOut)) return t;
    std::snprintf(path, sizeof path, "%s.prs", name);
    return LoadMessageTable(path, countOut);
}

MessageTable LoadLanguageFile(const char* name) {
    if (name == nullptr) return nullptr;
    char path[96];
    std::snprintf(path, sizeof path, "%s%c.prs", name, MessageLanguageLetter());
    if (MessageTable t = LoadHintMessageTable(path)) return t;
    std::snprintf(path, sizeof path, "%sj.prs", name);
    if (MessageTable t = LoadHintMessageTable(path)) return t;
    std::snprintf(path, sizeof path, "%s.prs", name);
    return LoadHintMessageTable(path);
}

int32_t LoadStageMessages(const char* name) {
    if (StageMessageTable != nullptr || CommonMessageTable != nullptr) return -1;
    int32_t stageCount = -1, commonCount = -1;
    MessageTable stage = LoadStageMessageFile(name, &stageCount);
    MessageTable common = LoadStageMessageFile("mhsys", &commonCount);
    StageMessageTable = stage;
    StageMessageCount = stage != nullptr ? stageCount : -1;
    CommonMessageTable = common;
    CommonMessageCount = common != nullptr ? commonCount : -1;
    if (stage != nullptr && common != nullptr) return stageCount + commonCount;
    FreeStageMessages();
    return -1;
}

void FreeStageMessages() {
    ReleaseStageMessages(StageMessageTable, StageMessageCount, "o_messenger", 433);
    ReleaseStageMessages(CommonMessageTable, CommonMessageCount, "o_messenger", 440);
}

void FreeHintBoxMessages() { ReleaseStageMessages(HintBoxMessageTable, HintBoxMessageCount, "o_hintbox", 126); }

const char* GetStageMessage(int32_t index) { return Entry(StageMessageTable, StageMessageCount, index); }
const char* GetCommonMessage(int32_t index) { return Entry(CommonMessageTable, CommonMessageCount, index); }
const char* GetHintBoxMessage(int32_t index) { return Entry(HintBoxMessageTable, HintBoxMessageCount, index); }
