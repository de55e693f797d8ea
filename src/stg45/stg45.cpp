// Stage 45's module and its background: see stg45.h.
#include "src/stg45/stg45.h"

#include <string>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stg45/stg45_data.h"

ModeDescriptor Stg45Mode = {
    {'S', 'T', 'G', '4', '5', ' ', ' ', ' '}, ModeKindPlay, InitStage45, FreeStage45, Stage45Exec};

namespace {

constexpr int32_t kStg45HalfTurn = 0x8000;

StageFrame gStg45Frame{};
std::string gStg45MotionListName;

// ---- Texture table: the stage's archive (76 textures), the common two, the
// desert's fires and the land's list in the nameless pair.

constexpr uint32_t kStg45OwnTextures = 76;
constexpr uint32_t kStg45TexCapacity = 64;
constexpr int kStg45LandPair = 4;
VxTexName gStg45ObjTex[kStg45OwnTextures] = {};
VxTexName gStg45EffTexCommon[kStg45TexCapacity] = {};
VxTexName gStg45ObjTexCommon[kStg45TexCapacity] = {};
VxTexName gStg45Fire[kStg45TexCapacity] = {};
VxTexlist gStg45Lists[4] = {{gStg45ObjTex, kStg45OwnTextures},
                            {gStg45EffTexCommon, kStg45TexCapacity},
                            {gStg45ObjTexCommon, kStg45TexCapacity},
                            {gStg45Fire, kStg45TexCapacity}};
TexlistPair gStg45Textures[6] = {{"objtex_stg45", &gStg45Lists[0]},
                                 {"efftex_common", &gStg45Lists[1]},
                                 {"objtex_common", &gStg45Lists[2]},
                                 {"stg21_fire", &gStg45Lists[3]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};

// The desert's effect table: ids 0 to 7 cues 0 to 7 of slot 5, id 8 cue 0 of
// slot 6 in channel group B.
constexpr int32_t kStg45SeRows = 9;
const SeEntry kStg45SeEntries[kStg45SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {6, 0, 2, 0, 0, 0},
};
const SeTable kStg45SeTable = {kStg45SeRows, kStg45SeEntries};

const char* Stg45Bank() { return "se_ac_so.mlt"; }
const DeathZoneEntry* Stg45DeathZones() { return FindStageDeathZonesOrSay(kStg45Stage, "stg45"); }

// 1: "BgmStart", in every play, with the stage's rule.
void Stg45EarlyTasks() {
    stagecommon::BattleStreamName = kStg45BattleStream;
    stagecommon::BattleMusicPhase = kStg45MusicPhase;
    stagecommon::BattleMusicStep = kStg45MusicStep;
    stagecommon::BattleMusicStopsInLaterPhases = false;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 0, stagecommon::BgmStart, "BgmStart");
    if (task != nullptr && task->objectWork == nullptr) FreeTask(task);
}

constexpr int kStg45HookSlots[] = {kHookRingLoss, kHookItemPanel};

void Stg45AfterInitStep(int step) {
    switch (step) {
        case 15:
            // Player 1's smoke in two-player play (player 0's is the frame's).
            if (TwoPlayerMode != 0 && GroundEffectTasks[kGroundSmoke][1] == nullptr) StartSmoke(1);
            break;
        case 16:
            // After the clip range: the broken-down smoke of player 1 when his
            // work exists (player 0's is the frame's, after the hooks).
            if (PlayerObjectWorks[1] != nullptr && GroundEffectTasks[kGroundBrokenDownSmoke][1] == nullptr)
                StartBrokenDownSmoke(1);
            break;
        case 19:
            // The land is not marked ready here.
            LandReady = 0;
            break;
        default: break;
    }
}

void Stg45OwnFree() {
    stagecommon::BattleStreamName = nullptr;
    stagecommon::BattleMusicPhase = stagecommon::kBattleMusicPhase;
    stagecommon::BattleMusicStep = stagecommon::kBattleMusicStep;
    stagecommon::BattleMusicStopsInLaterPhases = false;
}

StageFrame Stg45MakeFrame() {
    StageFrame f{};
    f.stage = kStg45Stage;
    f.logName = "stg45";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = Stg45EarlyTasks;
    f.objectTextures = gStg45Textures;
    f.landPair = kStg45LandPair;
    f.setFiles[0] = kStg45SetFileS;
    f.setFiles[1] = kStg45SetFileU;
    f.setMinimumEntries = kStg45SetEntries;
    f.objectList = Stg45ObjectList;
    f.lightFile = "stg45_light.bin";
    f.backgroundDisplay = stg45::Stage45BgDisplay;
    f.findDeathZones = Stg45DeathZones;
    f.hookSlots = kStg45HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg45HookSlots / sizeof kStg45HookSlots[0]);
    f.bombFireHook = true;
    f.brokenDownSmoke = true;
    f.smoke = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.clipNear = kStg45ClipNear;
    f.clipFar = kStg45ClipFar;
    f.bank = Stg45Bank;
    f.seTable = &kStg45SeTable;
    f.afterInitStep = Stg45AfterInitStep;
    f.ownFree = Stg45OwnFree;
    return f;
}

VxChunkModel* Stg45Chunk(Stg45Data item) {
    VxObject* node = Stg45Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

}  // namespace

// ---- The background

void stg45::Stage45BgDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    StageItemFinds<Stg45Data>& f = Stg45Finds();
    const uint32_t t = GlobalFrameCounter;
    // 1: the backdrop, its first texture stepping over 32 pictures, posed by
    // its key animation.
    if (VxChunkModel* backdrop = Stg45Chunk(Stg45Data::Backdrop); backdrop != nullptr && vxPushMatrix() != 0) {
        SetChunkFirstTexture(backdrop, (t / 2u) % 32u);
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.1f, 0.0f);
        const auto* animation =
            static_cast<const KeyAnimation*>(f.Record(Stg45Data::BackdropAnimation, sizeof(KeyAnimation)));
        if (animation != nullptr) EvalKeyAnimation(backdrop, t / 2u, animation);
        if (VxTexlist* list = f.Texlist(Stg45Data::BackdropTexlist)) vxSetTexlist(list);
        vxDrawChunkModel(backdrop);
        vxPopMatrix();
    }
    // 2: the sky without fog.
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (VxChunkModel* sky = Stg45Chunk(Stg45Data::Sky)) {
        if (VxTexlist* list = f.Texlist(Stg45Data::SkyTexlist)) vxSetTexlist(list);
        vxDrawChunkModel(sky);
    }
    // 3: the far model at its view-space point, facing the camera, turned
    // half a turn about X.
    if (VxChunkModel* far = Stg45Chunk(Stg45Data::Far); far != nullptr && vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, -3500.0f, 4500.0f, -11000.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
        vxRotateX(m, kStg45HalfTurn);
        if (VxTexlist* list = f.Texlist(Stg45Data::FarTexlist)) vxSetTexlist(list);
        vxDrawChunkModel(far);
        vxPopMatrix();
    }
    // 4: the fog on again.
    vxFogSettings.enable = 1;
    vxApplyFog();
}

// ---- The module

const StageFrame& Stg45Frame() { return KeepStageFrame(&gStg45Frame, &gStg45MotionListName, Stg45MakeFrame); }

void Stg45Select() { SetCurrentMode(&Stg45Mode); }

void InitStage45() {
    Stg45Frame();
    RunStageInit(gStg45Frame);
}

void FreeStage45() { RunStageFree(); }

int32_t Stage45Exec() { return 0; }

namespace {
const StageDataNames kStg45StageDataRow = {kStg45Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0045", nullptr};
}  // namespace

// Stage 45's entry in the stage list.
extern const StageModule Stg45Module = {.mode = {"stg45", Stg45Select, NoModeEpilog()},
                                        .dataNames = &kStg45StageDataRow};
