#include "src/kernel/file_ctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/prs.h"
#include "port/qtx_file.h"
#include "port/vx_swap.h"
#include "platform/win_debug.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/task.h"

alignas(32) uint8_t FileScratchArea[FileScratchSize];
CameraBufferBlock CameraBuffers;
// The letters are part of the data set's file names; the table is kept here so
// that a data set with other names changes one place.
const char* const CameraFileSuffixes[CameraSuffixCount] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "J"};
DemoFrame DemoInputBuffer[DemoFrameCount];
int32_t DemoInputPresent = 0;
uint8_t DemoBufferExhausted = 0;
int32_t DemoOwnInputCharacter = -1;
int8_t ReadErrorCode = 0;

namespace {

constexpr size_t kCompressedAlign = 2048;
constexpr size_t kCameraArchiveHeader = 32;
constexpr uint32_t kCameraArchiveMaxChunks = 7;
constexpr size_t kHalfScratch = FileScratchSize / 2;

size_t RoundUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

bool InDemoPlayback() { return DemoMode == 1 || DemoMode == 3; }

bool SecondPlayerPresent() {
    const ObjectWork* second = GameHooks.playerObject != nullptr ? GameHooks.playerObject(1) : nullptr;
    return second != nullptr && int8_t(second->nextAction) != -1;
}

const char* CharacterSuffix(int player) {
    int id = PlayerCharacter[player];
    if (id < 0 || id >= CameraSuffixCount) return "";
    return CameraFileSuffixes[id];
}

// Reads a loose camera-set file into a region and converts it. A file that
// cannot be read leaves the (zeroed) region as it is.
void LoadCameraSetFile(const char* name, uint8_t* region, size_t regionSize) {
    ReadFileToBuffer(name, nullptr, region, regionSize);
    SwapCameraSetRegion(region, regionSize);
}

// The archive after expansion: its header converted in place and checked. The
// counts and sizes come from the file, so a header that promises more than the
// archive holds, or chunks larger than the buffers they go to, makes the whole
// archive unreadable.
bool CameraArchiveIsSound(uint8_t* archive, size_t expanded, uint32_t& count, uint32_t sizes[7]) {
    if (expanded < kCameraArchiveHeader) return false;
    // The header words are converted in place, each through the guard, and
    // then read in host order.
    vxSwapWordOnce(archive);
    std::memcpy(&count, archive, 4);
    if (count > kCameraArchiveMaxChunks) return false;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        vxSwapWordOnce(archive + 4 + 4 * i);
        std::memcpy(&sizes[i], archive + 4 + 4 * i, 4);
        // Chunks 0 and 2 go to the stage camera set, 1 and 3 to the line buffers.
        if (i < 4) {
            size_t room = (i % 2 == 0) ? StageCameraSetSize : CameraLineBufferSize;
            if (sizes[i] > room) return false;
        }
        total += sizes[i];
    }
    return total <= expanded - kCameraArchiveHeader;
}

bool LoadCameraArchive(int stage) {
    char name[32];
    std::snprintf(name, sizeof name, "stg%02dcam.prs", stage);
    // The compressed image sits in the first megabyte, the expansion goes to
    // the second.
    uint8_t* archive = FileScratchArea + kHalfScratch;
    int32_t expanded = LoadPrsFileTo(name, archive, kHalfScratch, FileScratchArea, kHalfScratch);
    if (expanded < 0) return false;
    uint32_t n = 0;
    uint32_t sizes[kCameraArchiveMaxChunks] = {};
    if (!CameraArchiveIsSound(archive, size_t(expanded), n, sizes)) return false;

    uint32_t first = 0;
    size_t cursor = kCameraArchiveHeader;
    if (InDemoPlayback() && n > 3) {
        cursor += sizes[0] + sizes[1];
        first = 2;
        n -= 2;
    }
    if (sizes[first] != 0 && n > 0) {
        std::memcpy(CameraBuffers.stageSet, archive + cursor, sizes[first]);
        SwapCameraSetRegion(CameraBuffers.stageSet, StageCameraSetSize);
        cursor += sizes[first];
        --n;
    }
    uint32_t lines = sizes[first + 1];
    if (lines != 0 && n > 0) {
        std::memcpy(CameraBuffers.player1Lines, archive + cursor, lines);
        std::memcpy(CameraBuffers.player2Lines, archive + cursor, lines);
        SwapCameraLines(CameraBuffers.player1Lines, CameraLineBufferSize, int32_t(lines));
        SwapCameraLines(CameraBuffers.player2Lines, CameraLineBufferSize, int32_t(lines));
        --n;
    }
    return true;
}

void LoadLooseCameraFiles(int stage) {
    const char* d = InDemoPlayback() ? "D" : "";
    char name[64];
    std::snprintf(name, sizeof name, "camset%04d%s.bin", stage, d);
    LoadCameraSetFile(name, CameraBuffers.stageSet, StageCameraSetSize);
    std::snprintf(name, sizeof name, "camset%04d%s%s.bin", stage, CharacterSuffix(0), d);
    LoadCameraSetFile(name, CameraBuffers.player1Set, CharacterCameraSetSize);
    bool second = SecondPlayerPresent();
    if (second) {
        std::snprintf(name, sizeof name, "camset%04d%s%s.bin", stage, CharacterSuffix(1), d);
        LoadCameraSetFile(name, CameraBuffers.player2Set, CharacterCameraSetSize);
    }
    std::snprintf(name, sizeof name, "camlin%04d%s.bin", stage, d);
    int32_t size = -1;
    if (QTX_GetFileSize(name, &size) != 0) size = -1;
    ReadFileToBuffer(name, nullptr, CameraBuffers.player1Lines, CameraLineBufferSize);
    SwapCameraLines(CameraBuffers.player1Lines, CameraLineBufferSize, size);
    if (second) {
        ReadFileToBuffer(name, nullptr, CameraBuffers.player2Lines, CameraLineBufferSize);
        SwapCameraLines(CameraBuffers.player2Lines, CameraLineBufferSize, size);
    }
}

}  // namespace

int32_t ReadFileToBuffer(const char* name, int32_t* outSize, void* buffer, size_t capacity) {
    return QTX_ReadFile(name, buffer, capacity, outSize) == 0 ? 0 : -1;
}

void* LoadFileAlloc(const char* name) {
    int32_t size = 0;
    if (QTX_GetFileSize(name, &size) != 0) return nullptr;
    if (size <= 0 || size_t(size) > FileScratchSize) return nullptr;
    void* block = AllocTagged(uint32_t(size), FileCtlSourceName, 1041);
    if (!block) return nullptr;
    if (ReadFileToBuffer(name, nullptr, FileScratchArea, FileScratchSize) != 0) {
        FreeTagged(block, FileCtlSourceName, 1055);
        return nullptr;
    }
    std::memcpy(block, FileScratchArea, size_t(size));
    return block;
}

void FreeFileAlloc(void* data) {
    if (data) FreeTagged(data, FileCtlSourceName, 1091);
}

void* LoadPrsFileAlloc(const char* name, size_t* outSize) {
    int32_t size = 0;
    if (QTX_GetFileSize(name, &size) != 0) return nullptr;
    // The compressed image is placed at the top of the scratch area; one that
    // does not fit there would land before the area.
    if (size <= 0 || size_t(size) > FileScratchSize) return nullptr;
    size_t room = RoundUp(size_t(size), kCompressedAlign);
    uint8_t* source = FileScratchArea + FileScratchSize - room;
    // The expansion runs towards the compressed bytes; the decompressor stops
    // before it would overwrite bytes it has not read yet.
    int32_t expanded = LoadPrsFileTo(name, FileScratchArea, FileScratchSize, source, room);
    if (expanded < 0) return nullptr;
    size_t length = RoundUp(size_t(expanded), 4);
    void* block = AllocTagged(uint32_t(length), FileCtlSourceName, 1128);
    if (!block) return nullptr;
    std::memcpy(block, FileScratchArea, length);
    if (outSize) *outSize = size_t(expanded);
    return block;
}

int32_t LoadPrsFileTo(const char* name, void* destination, size_t capacity, void* staging, size_t stagingSize,
                      int32_t* outRead) {
    int32_t read = 0;
    if (ReadFileToBuffer(name, &read, staging, stagingSize) != 0) read = 0;
    if (outRead) *outRead = read;
    if (read <= 0) return -1;
    const int32_t expanded = PrsDecompress(staging, size_t(read), destination, capacity);
    return expanded < 0 ? -1 : expanded;
}

void SwapCameraSetRegion(uint8_t* region, size_t regionSize) {
    for (size_t at = 0; at + CameraSetRecordSize <= regionSize; at += CameraSetRecordSize)
        for (size_t w = 0; w < CameraSetRecordSize / 4; ++w) vxSwapWordOnce(region + at + 4 * w);
}

void SwapCameraLines(uint8_t* buffer, size_t capacity, int32_t fileSize) {
    if (fileSize < 0) return;
    int64_t records = int64_t(fileSize) / int64_t(CameraLineRecordSize) - 1;
    int64_t fit = int64_t(capacity / CameraLineRecordSize);
    if (records > fit) records = fit;
    for (int64_t r = 0; r < records; ++r) {
        uint8_t* rec = buffer + r * CameraLineRecordSize;
        for (int w = 0; w < 8; ++w) vxSwapWordOnce(rec + 4 * w);
        for (int h = 0; h < 7; ++h) vxSwapHalfOnce(rec + 32 + 2 * h);
    }
}

void LoadStageCameraFiles() {
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    if (GameHooks.removeRuntimeCameraAreas != nullptr) GameHooks.removeRuntimeCameraAreas();
    int stage = CurrentStage;
    if (LoadCameraArchive(stage)) {
        if (!TwoPlayerMode) {
            char name[64];
            std::snprintf(name, sizeof name, "camset%04d%s.bin", stage, CharacterSuffix(0));
            LoadCameraSetFile(name, CameraBuffers.player1Set, CharacterCameraSetSize);
            if (SecondPlayerPresent()) {
                std::snprintf(name, sizeof name, "camset%04d%s.bin", stage, CharacterSuffix(1));
                LoadCameraSetFile(name, CameraBuffers.player2Set, CharacterCameraSetSize);
            }
        }
    } else {
        LoadLooseCameraFiles(stage);
    }
    // Records naming a mode, adjust, layer or shape outside the camera's tables
    // become unused slots.
    const bool any = GameHooks.checkCameraAreas == nullptr || GameHooks.checkCameraAreas();
    static int saidForStage = -1;
    if (!any && saidForStage != stage) {
        saidForStage = stage;
        char line[96];
        std::snprintf(line, sizeof line, "Stage %d has no camera areas: the follow camera runs alone\n", stage);
        win::OutputDebugString(line);
    }
}

void SwapDemoFrame(DemoFrame* frame) {
    for (int p = 0; p < 2; ++p) {
        vxSwapWordOnce(&frame->held[p]);
        vxSwapWordOnce(&frame->pressed[p]);
        vxSwapHalfOnce(&frame->stickX[p]);
        vxSwapHalfOnce(&frame->stickY[p]);
        vxSwapWordOnce(&frame->analog[p].angle);
        vxSwapWordOnce(&frame->analog[p].magnitude);
    }
}

bool LoadDemoInput(bool bossStages) {
    // The action stages and the garden; the boss and kart stages too when asked.
    const int16_t last = bossStages ? 67 : 59;
    const bool kart = bossStages && (CurrentStage == 70 || CurrentStage == 71);
    if ((CurrentStage < 0 || CurrentStage > last) && CurrentStage != 90 && !kart) return false;
    if (DemoMode == 3) {
        DemoMode = 1;
        return false;
    }
    if (DemoMode != 1) return false;
    const char* suffix = TwoPlayerMode ? "_2p" : "";
    char name[32];
    // A shorter demo leaves no frames of an earlier one behind to be swapped
    // a second time.
    std::memset(DemoInputBuffer, 0, sizeof DemoInputBuffer);
    bool loaded = false;
    if (const char* own = DemoFileOverride(); own != nullptr) {
        const size_t length = std::strlen(own);
        if (length > 4 && std::strcmp(own + length - 4, ".prs") == 0)
            loaded = LoadPrsFileTo(own, DemoInputBuffer, sizeof DemoInputBuffer) >= 0;
        else loaded = ReadFileToBuffer(own, nullptr, DemoInputBuffer, sizeof DemoInputBuffer) == 0;
        if (!loaded) {
            SayOnce(std::string("demo file ") + own + " of KORVALE_DEMO_FILE not read: no demo");
            std::memset(DemoInputBuffer, 0, sizeof DemoInputBuffer);
            DemoInputPresent = 0;
            return false;
        }
        for (DemoFrame& frame : DemoInputBuffer) SwapDemoFrame(&frame);
        DemoInputPresent = 1;
        return true;
    }
    if (TwoPlayerMode == 0 && DemoOwnInputCharacter >= 0) {
        std::snprintf(name, sizeof name, "demo%02d_c%d.bin", int(CurrentStage), int(DemoOwnInputCharacter % 100));
        loaded = ReadFileToBuffer(name, nullptr, DemoInputBuffer, sizeof DemoInputBuffer) == 0;
    }
    if (!loaded) {
        std::snprintf(name, sizeof name, "demo%02d%s.bin", int(CurrentStage), suffix);
        loaded = ReadFileToBuffer(name, nullptr, DemoInputBuffer, sizeof DemoInputBuffer) == 0;
    }
    if (!loaded) {
        std::snprintf(name, sizeof name, "demo%02d%s.prs", int(CurrentStage), suffix);
        loaded = LoadPrsFileTo(name, DemoInputBuffer, sizeof DemoInputBuffer) >= 0;
    }
    if (!loaded) {
        // No demo for this stage: nothing to convert and nothing to replay.
        std::memset(DemoInputBuffer, 0, sizeof DemoInputBuffer);
        DemoInputPresent = 0;
        return false;
    }
    for (DemoFrame& frame : DemoInputBuffer) SwapDemoFrame(&frame);
    DemoInputPresent = 1;
    return true;
}

bool DemoFileNameAcceptable(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    size_t length = 0;
    for (const char* c = name; *c != '\0'; ++c, ++length) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '_' && *c != '-' && *c != '.') return false;
        if (length >= 31) return false;
    }
    return true;
}

const char* DemoFileOverride() {
    const char* text = std::getenv("KORVALE_DEMO_FILE");
    if (text == nullptr || text[0] == '\0') return nullptr;
    if (!DemoFileNameAcceptable(text)) {
        SayOnce(std::string("KORVALE_DEMO_FILE refused: a name of letters, digits, '_', '-' and '.'"));
        return nullptr;
    }
    return text;
}

void SetReadErrorCode(int32_t ignored, int32_t status) {
    (void)ignored;
    switch (status) {
        case -33:
        case -29:
        case -23:
        case -20: ReadErrorCode = int8_t(status); break;
        default: ReadErrorCode = 0; break;
    }
}
