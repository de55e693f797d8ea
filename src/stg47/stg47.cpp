// Stage 47's module and its background display: see stg47.h.
#include "src/stg47/stg47.h"

#include <iterator>
#include <string>

#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/o_spring.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/desert_compound_loads.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stg47/stg47_data.h"

ModeDescriptor Stg47Mode = {
    {'S', 'T', 'G', '4', '7', ' ', ' ', ' '}, ModeKindPlay, InitStage47, FreeStage47, Stage47Exec};

namespace {

StageFrame gStg47Frame{};
std::string gStg47MotionListName;

// ---- The compound's seven tinted models, under the compound's names.

const void* gStg47FurnishOverride[desert::kCompoundTintCount] = {};
StageDataFinds& Stg47FurnishFinds() {
    static StageDataFinds finds("korvaleStg23", "stage 47", desert::kCompoundTintNames, desert::kCompoundTintCount,
                                gStg47FurnishOverride);
    return finds;
}

// ---- Texture tables: "levupdai_tmtex", the compound's archive, the stage's
// own, the common two, the flowing sand, the compound's containers, the
// land's list; "bgtex47".

constexpr uint32_t kStg47TexCapacity = 64;
constexpr uint32_t kStg47SandPictures = 32;
constexpr int kStg47LandPair = 7;
VxTexName gStg47Names[8][kStg47TexCapacity] = {};
VxTexlist gStg47Lists[8] = {{gStg47Names[0], kStg47TexCapacity}, {gStg47Names[1], kStg47TexCapacity},
                            {gStg47Names[2], kStg47TexCapacity}, {gStg47Names[3], kStg47TexCapacity},
                            {gStg47Names[4], kStg47TexCapacity}, {gStg47Names[5], kStg47SandPictures},
                            {gStg47Names[6], kStg47TexCapacity}, {gStg47Names[7], kStg47TexCapacity}};
TexlistPair gStg47Textures[9] = {{"levupdai_tmtex", &gStg47Lists[0]},
                                 {"objtex_stg23", &gStg47Lists[1]},
                                 {"objtex_stg47", &gStg47Lists[2]},
                                 {"efftex_common", &gStg47Lists[3]},
                                 {"objtex_common", &gStg47Lists[4]},
                                 {"stg21_ryuusa", &gStg47Lists[5]},
                                 {"eggconttex", &gStg47Lists[6]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg47Background[2] = {{"bgtex47", &gStg47Lists[7]}, {nullptr, nullptr}};

// The compound's effect table: ids 0 to 7 cues 0 to 7 of slot 5, id 8 cue 0
// of slot 6 in channel group B.
constexpr int32_t kStg47SeRows = 9;
const SeEntry kStg47SeEntries[kStg47SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {6, 0, 2, 0, 0, 0},
};
const SeTable kStg47SeTable = {kStg47SeRows, kStg47SeEntries};

const StageLight kStg47Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

const char* Stg47Bank() { return kStg47Bank; }

// ---- The stage-wide tasks

uint8_t gStg47LandReadyFound = 0;

void Stg47EarlyTasks() {
    gStg47LandReadyFound = LandReady;
    stagecommon::BattleStreamName = kStg47BattleStream;
    stagecommon::BattleMusicPhase = kStg47MusicPhase;
    stagecommon::BattleMusicStep = kStg47MusicStep;
    stagecommon::BattleMusicStopsInLaterPhases = false;
    CreateTaskWithWorks(kTaskWorkObject, 0, stagecommon::BgmStart, "BgmStart");
}

constexpr int kStg47HookSlots[] = {kHookRingLoss, kHookItemPanel};

// The compound's fog file.
constexpr const char* kStg47FogFile = "stg23_fog.bin";
FogData gStg47Fog = {};

void Stg47AfterInitStep(int step) {
    switch (step) {
        case 12:
            if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
            break;
        case 13:
            // The compound's fog, started switched off (the frame switched the
            // stored fog off already; the task's file is read now).
            StartFogTask(kStg47FogFile, &gStg47Fog);
            vxFogSettings.enable = 0;
            if (vxFogSettings.lock == 0) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
            if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
            break;
        case 19:
            // The land is not marked ready by this stage.
            LandReady = gStg47LandReadyFound;
            break;
        default: break;
    }
}

void Stg47Extras() {
    desert::TintCompoundModels(Stg47FurnishFinds());
    LoadExplosionTextures();
}

float gStg47FoundNear = 0.0f, gStg47FoundFar = 0.0f;

void Stg47OwnFree() {
    stagecommon::BattleStreamName = nullptr;
    stagecommon::BattleMusicPhase = stagecommon::kBattleMusicPhase;
    stagecommon::BattleMusicStep = stagecommon::kBattleMusicStep;
    stagecommon::BattleMusicStopsInLaterPhases = false;
    // Later stages draw to their own far plane.
    vxSetClipRange(-gStg47FoundNear, -gStg47FoundFar);
    gStg47Background[1] = {nullptr, nullptr};
}

StageFrame Stg47MakeFrame() {
    StageFrame f{};
    f.stage = kStg47Stage;
    f.logName = "stg47";
    f.order = StageFrameOrder::Module;
    f.backColourSet = true;
    f.backColours[0] = f.backColours[1] = f.backColours[2] = kStg47BackColour;
    f.earlyTasks = Stg47EarlyTasks;
    f.objectTextures = gStg47Textures;
    f.landPair = kStg47LandPair;
    f.backgroundTextures = gStg47Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg47ObjectList;
    f.defaultLights[0] = &kStg47Lights[0];
    f.defaultLights[1] = &kStg47Lights[1];
    f.lightFile = "stg47_light.bin";
    f.startPaths = StartNoStagePaths;
    f.backgroundDisplay = stg47::Stage47BgDisplay;
    f.hookSlots = kStg47HookSlots;
    f.hookSlotCount = int32_t(std::size(kStg47HookSlots));
    // Slot 10 the bomb fire's glow, when empty.
    f.bombFireHook = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.clipNear = kStg47ClipNear;
    f.clipFar = kStg47ClipFar;
    f.bank = Stg47Bank;
    f.seTable = &kStg47SeTable;
    f.extras = Stg47Extras;
    f.afterInitStep = Stg47AfterInitStep;
    f.ownFree = Stg47OwnFree;
    return f;
}

// ---- The background display

VxChunkModel* Stg47Model(Stg47Data item) { return Stg47Finds().ChunkModel(item); }

VxTexlist* Stg47List(Stg47Data item, VxTexlist* fallback) { return Stg47Finds().TexlistOr(item, fallback); }

const KeyAnimation* Stg47Keys(Stg47Data item, const VxChunkModel* model) {
    return Stg47Finds().FittingKeys(item, model);
}

void Stg47DrawAnimated(Stg47Data model, Stg47Data list, Stg47Data keys, uint32_t time, bool picture, uint32_t frame) {
    VxChunkModel* m = Stg47Model(model);
    if (m == nullptr || vxPushMatrix() == 0) return;
    if (picture) SetChunkFirstTexture(m, stg47::SurfacePicture(frame));
    if (const KeyAnimation* k = Stg47Keys(keys, m)) EvalKeyAnimation(m, time, k);
    vxSetTexlist(Stg47List(list, &gStg47Lists[2]));
    vxDrawChunkModel(m);
    vxPopMatrix();
}

}  // namespace

namespace stg47 {

void Stage47BgDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (VxChunkModel* backdrop = Stg47Model(Stg47Data::Backdrop); backdrop != nullptr && vxPushMatrix() != 0) {
        vxSetTexlist(Stg47List(Stg47Data::BackdropTexlist, &gStg47Lists[7]));
        vxDrawChunkModel(backdrop);
        vxPopMatrix();
    }
    vxFogSettings.enable = 1;
    vxApplyFog();
    const uint32_t t = GlobalFrameCounter;
    Stg47DrawAnimated(Stg47Data::Model2, Stg47Data::Model2Texlist, Stg47Data::Model2Keys, t / 2u, true, t);
    Stg47DrawAnimated(Stg47Data::Model3, Stg47Data::Model3Texlist, Stg47Data::Model3Keys, 2u * t, false, t);
}

}  // namespace stg47

const StageFrame& Stg47Frame() {
    if (gStg47Frame.logName == nullptr) gStg47Frame = Stg47MakeFrame();
    return gStg47Frame;
}

void Stg47Select() { SetCurrentMode(&Stg47Mode); }

void InitStage47() {
    Stg47Frame();
    // The compound's stage motions (86 and 189).
    gStg47MotionListName = StageModuleDataName(StageModuleData::MotionList, kStg47FurnishedBy);
    gStg47Frame.motionListSymbol =
        FindStageData(gStg47MotionListName.c_str()) != nullptr ? gStg47MotionListName.c_str() : nullptr;
    gStg47FoundNear = vxClipNear;
    gStg47FoundFar = vxClipFar;
    RunStageInit(gStg47Frame);
}

void FreeStage47() { RunStageFree(); }

int32_t Stage47Exec() { return 0; }

// Stage 47's entry in the stage list.
extern const StageModule Stg47Module = {.mode = {"stg47", Stg47Select, NoModeEpilog()}};
