#include "src/stagecommon/stage_module_parts.h"

#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/qtx_sound.h"
#include "port/vx_texlist.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/object/o_gemstone.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/stagecommon/stage_data_finds.h"

// ---- Object lists

TaskCallback FindStageRowLoad(const char* name, const StageObjectLoad* own, int32_t ownCount,
                              TaskCallback (*others)(const char*)) {
    for (int32_t i = 0; i < ownCount; ++i)
        if (std::strcmp(own[i].name, name) == 0) return own[i].load;
    return others(name);
}

void BuildStageObjectList(ObjectList* list, ObjectListRow* rows, const StageRowSpec* specs, int32_t count,
                          const StageObjectLoad* own, int32_t ownCount, TaskCallback (*others)(const char*)) {
    if (list->rows != nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        const StageRowSpec& r = specs[i];
        rows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, FindStageRowLoad(r.loads, own, ownCount, others), r.name};
    }
    *list = {uint32_t(count), rows};
}

// ---- Model arrays and texture names

bool NamedTexlistFits(const VxTexlist* list) {
    // The count is bounded before it sizes the check.
    if (list == nullptr || !InsideDataModule(list, sizeof *list) || list->count == 0 ||
        list->count > kStageTextureNamesMost || !InsideDataModule(list->textures, sizeof(VxTexName) * list->count))
        return false;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base);
    for (uint32_t i = 0; i < list->count; ++i) {
        const VxTexName& e = list->textures[i];
        if ((e.attributes & kVxTexAttrRaw) != 0 || e.name == nullptr) continue;
        const auto a = reinterpret_cast<uintptr_t>(e.name.get());
        if (base == nullptr || a < b || a - b >= size || std::memchr(e.name.get(), 0, size - (a - b)) == nullptr)
            return false;
    }
    return true;
}

TexlistTable TakeStageModelArrays(const char* logName, const char* symbol) {
    const auto table = static_cast<TexlistTable>(FindStageData(symbol));
    if (table == nullptr || ModelListsFit(table)) return table;
    StageDataSayOnce(
        (std::string(logName) + ": the model arrays do not fit the data module: the textures go to no model\n")
            .c_str());
    return nullptr;
}

VxTexlist* TakeStageTextureNames(const char* logName, const char* symbol) {
    auto* names = static_cast<VxTexlist*>(FindStageData(symbol));
    if (NamedTexlistFits(names)) return names;
    if (names != nullptr)
        StageDataSayOnce(
            (std::string(logName) + ": the object texture names do not fit the data module: they are not used\n")
                .c_str());
    return nullptr;
}

// ---- The archives' texture tables

StageArchiveTables::StageArchiveTables(const char* objectArchive, const char* backgroundArchive)
    : lists{{objTex, kCapacity}, {effTexCommon, kCapacity}, {objTexCommon, kCapacity}, {bgTex, kCapacity}},
      objectTextures{{objectArchive, &lists[0]},
                     {"efftex_common", &lists[1]},
                     {"objtex_common", &lists[2]},
                     {nullptr, nullptr},
                     {nullptr, nullptr}},
      backgroundTextures{{backgroundArchive, &lists[3]}, {nullptr, nullptr}} {}

VxTexlist* StageArchiveTables::LoadedBackgroundList() const {
    VxTexlist* list = backgroundTextures[0].list;
    return list != nullptr && list->textures != nullptr && list->count > 0 ? list : nullptr;
}

void StageArchiveTables::TakeModelArrays(StageFrame* frame, const char* logName, const char* modelArrays,
                                         const char* objectNames, const char* backgroundNames) {
    const TexlistTable table = TakeStageModelArrays(logName, modelArrays);
    frame->objectGroups = table;
    frame->backgroundGroups = table;
    VxTexlist* objectList = TakeStageTextureNames(logName, objectNames);
    objectTextures[0].list = objectList != nullptr ? objectList : &lists[0];
    VxTexlist* backgroundList = TakeStageTextureNames(logName, backgroundNames);
    backgroundTextures[0].list = backgroundList != nullptr ? backgroundList : &lists[3];
}

void StageArchiveTables::Forget(StageFrame* frame) {
    frame->objectGroups = nullptr;
    frame->backgroundGroups = nullptr;
    objectTextures[0].list = &lists[0];
    backgroundTextures[0].list = &lists[3];
}

// ---- The mode

void SelectStageWithLand(int32_t stage, const char* logName, ModeDescriptor* mode) {
    if (LookUpStageLand(stage) == nullptr) {
        char line[96];
        std::snprintf(line, sizeof line, "%s: objLandTable%04d is not in the data module: the stage is refused\n",
                      logName, static_cast<int>(stage));
        win::OutputDebugString(line);
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(mode);
}

// ---- The treasure hunt

void TakeStageHuntHints(int32_t stage, const char* logName) {
    int32_t rows = 0;
    const HuntHintRow* hints = FindStageHuntHintRows(stage, &rows);
    if (hints != nullptr) {
        HuntHintRows = hints;
        HuntHintRowCount = rows;
    } else {
        StageDataSayOnce((std::string(logName) + ": the hint key table is not in the stage data: no hints\n").c_str());
    }
    LoadHuntStageData(stage);
}

void ReleaseStageHuntHints(int32_t stage) {
    ReleaseHuntStageData();
    int32_t rows = 0;
    if (HuntHintRows != nullptr && HuntHintRows == FindStageHuntHintRows(stage, &rows)) {
        HuntHintRows = nullptr;
        HuntHintRowCount = 0;
    }
}

// ---- The frame

void StartPlayerTasks(Task* (&slots)[2], int32_t onePlayer, int32_t twoPlayers,
                      Task* (*start)(int32_t player, int32_t count, Task** ownerSlot)) {
    if (slots[0] != nullptr || slots[1] != nullptr) return;
    const int32_t count = TwoPlayerMode != 0 ? twoPlayers : onePlayer;
    if (PlayerObjectWorks[0] != nullptr) start(0, count, &slots[0]);
    if (PlayerObjectWorks[1] != nullptr) start(1, count, &slots[1]);
}

void FreePlayerTasks(Task* (&slots)[2]) {
    for (Task*& slot : slots) {
        Task* task = slot;
        slot = nullptr;
        if (task != nullptr) FreeTask(task);
    }
}

void PlayTwoPlayerMusicCue(int32_t stage, TwoPlayerMusicCue cue) {
    constexpr int16_t kSequencePlay = 16, kSequenceFadeIn = 7;
    constexpr int32_t kStartPose = 54;
    const ObjectWork* a = PlayerObjectWorks[0];
    const ObjectWork* b = PlayerObjectWorks[1];
    if (SequenceState == kSequencePlay && a != nullptr && b != nullptr && a->action == kStartPose &&
        b->action == kStartPose) {
        if (cue == TwoPlayerMusicCue::Start) {
            FadeInBgm(0);
            if (const char* track = FindStageModuleString(StageModuleData::Music, stage)) RequestBgm(track);
        } else if (cue == TwoPlayerMusicCue::Stop) {
            StopBgm();
        }
    }
    if (SequenceState == kSequenceFadeIn && GetStreamPlayer(kStreamSlotMusic) != nullptr)
        StopStreamPlayer(kStreamSlotMusic);
}

TwoPlayerMusicCue CountdownMusicCue(int32_t countdown, int32_t at) {
    if (countdown == at) return TwoPlayerMusicCue::Start;
    return countdown > at ? TwoPlayerMusicCue::Stop : TwoPlayerMusicCue::Hold;
}

void StartTwoPlayerMusicAtPose(int32_t stage, int32_t phase, int32_t frame) {
    const int32_t nowPhase = PoseEffect2PPhase, nowFrame = PoseEffect2PFrame;
    TwoPlayerMusicCue cue = TwoPlayerMusicCue::Hold;
    if (nowPhase == phase && nowFrame == frame) cue = TwoPlayerMusicCue::Start;
    else if (nowPhase < phase || (nowPhase == phase && nowFrame < frame)) cue = TwoPlayerMusicCue::Stop;
    PlayTwoPlayerMusicCue(stage, cue);
}

// ---- The split screen

bool StageViewHidden() {
    if (HideObjectsMode == 3) return true;
    if (HideObjectsMode == 1 && CurrentViewportIndex != 1) return true;
    if (HideObjectsMode == 2 && CurrentViewportIndex == 1) return true;
    return false;
}

const StageFrame& KeepStageFrame(StageFrame* frame, std::string* motionListName, StageFrame (*make)()) {
    if (frame->logName == nullptr) *frame = make();
    if (frame->motionListSymbol == nullptr) {
        *motionListName = StageModuleDataName(StageModuleData::MotionList, frame->stage);
        frame->motionListSymbol = motionListName->c_str();
    }
    return *frame;
}
