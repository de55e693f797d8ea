// Stage 56's module and its sky: see stg56.h.
#include "src/stg56/stg56.h"

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/duel_stage_rows.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg56/stg56_data.h"

ModeDescriptor Stage56Mode = {
    {'S', 'T', 'G', '5', '6', ' ', ' ', ' '}, ModeKindPlay, InitStage56, FreeStage56, Stage56Exec};

namespace {

// ---- Object list: the ring's 39 rows (the common objects, a cameo figure
// that only keeps to its range, the lock-on stop and the capsule bomb).

const RangedRowSpec kStg56Rows[kStage56ObjectRows] = {
    KORVALE_DUEL_COMMON_ROWS,
    {"E CAMEO", 0x02, 0x0004, 800},
    {"STOPLOCKON", 0x02, 0x0001, 800},
    {"CAPSULEBOMB", 0x02, 0x0001, 300},
};
constexpr int kStg56CameoRow = 36, kStg56CapsuleBombRow = 38;
ObjectListRow gStg56Rows[kStage56ObjectRows] = {};
ObjectList gStg56ObjectList = {0, nullptr};

TaskCallback Stg56RowLoad(int i) {
    if (i == kStg56CameoRow) return &PlaceholderObjectExec;
    if (i == kStg56CapsuleBombRow) return &LoadObjectCapsuleBomb;
    return nullptr;
}

// ---- Texture tables

constexpr uint32_t kStg56TexCapacity = 64;
VxTexName gStg56Names[4][kStg56TexCapacity] = {};
VxTexlist gStg56Lists[4] = {{gStg56Names[0], kStg56TexCapacity},
                            {gStg56Names[1], kStg56TexCapacity},
                            {gStg56Names[2], kStg56TexCapacity},
                            {gStg56Names[3], kStg56TexCapacity}};
TexlistPair gStg56ObjectTextures[5] = {{"efftex_common", &gStg56Lists[0]},
                                       {"objtex_common", &gStg56Lists[1]},
                                       {"boss_pwguage_tex", &BossPowerGaugeTexlist},
                                       {"objtex_stg29", &gStg56Lists[2]},
                                       {nullptr, nullptr}};
TexlistPair gStg56BackgroundTextures[2] = {{"bgtex29", &gStg56Lists[3]}, {nullptr, nullptr}};

const StageLight kStg56Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// Ids 0 to 7: cues 0 to 7 of cue-sheet slot 5.
const SeEntry kStg56SeEntries[8] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0},
};
const SeTable kStg56SeTable = {8, kStg56SeEntries};

const char* Stg56Track() { return kStage56Music; }
const char* Stg56Bank() { return "se_ac_gf.mlt"; }
// The ring has no death zone: only the list's end.
const DeathZoneEntry kStg56NoDeathZones[1] = {};

FogData gStg56Fog{};
uint8_t gStg56LandReadyFound = 0;

struct Stg56Sky {
    VxObject* dome;
    VxTexlist* domeList;
    VxObject* layer[2];
    VxTexlist* layerList[2];
};
Stg56Sky gStg56Sky{};

void Stg56TakeSky() {
    StageItemFinds<Stg56Data>& f = Stg56Finds();
    gStg56Sky.dome = f.Node(Stg56Data::Sky);
    gStg56Sky.domeList = f.Texlist(Stg56Data::SkyTexlist, 1);
    gStg56Sky.layer[0] = f.ChunkNode(Stg56Data::SkyLayerA);
    gStg56Sky.layerList[0] = f.Texlist(Stg56Data::SkyLayerATexlist, 1);
    gStg56Sky.layer[1] = f.ChunkNode(Stg56Data::SkyLayerB);
    gStg56Sky.layerList[1] = f.Texlist(Stg56Data::SkyLayerBTexlist, 1);
}

void Stg56AfterInitStep(int step) {
    switch (step) {
        case 1: gStg56LandReadyFound = LandReady; break;
        case 2:
            // The sorted land's point lights chosen by height.
            LandHeightLights = 1;
            break;
        case 9: Stg56TakeSky(); break;
        case 13:
            // The fog on with the stored settings, unless it is held.
            StartFogTask("stg29_fog.bin", &gStg56Fog);
            vxFogSettings.enable = 1;
            if (vxFogSettings.lock == 0) vxApplyFog();
            break;
        case 19: LandReady = gStg56LandReadyFound; break;
        default: break;
    }
}

void Stg56OwnFree() {
    gStg56Sky = Stg56Sky{};
    gStg56Fog = FogData{};
}

StageFrame Stg56MakeFrame() {
    StageFrame f{};
    f.stage = kStage56Ground;
    f.logName = "stg56";
    f.order = StageFrameOrder::Module;
    f.backColourSet = true;
    f.backColours[0] = f.backColours[1] = f.backColours[2] = kStage56BackColour;
    f.sortQueueCapacity = 128;
    f.objectTextures = gStg56ObjectTextures;
    f.landPair = -1;
    f.backgroundTextures = gStg56BackgroundTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stage56ObjectList;
    f.defaultLights[0] = &kStg56Lights[0];
    f.defaultLights[1] = &kStg56Lights[1];
    f.lightFile = "stg29_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg56Track;
    f.startPaths = StartNoStagePaths;
    f.backgroundDisplay = Stage56BgDisplay;
    f.deathZones = kStg56NoDeathZones;
    f.noStageMotions = true;
    f.noPlayerRestore = true;
    f.bombFireHook = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0029";
    f.bank = Stg56Bank;
    f.seTable = &kStg56SeTable;
    f.afterInitStep = Stg56AfterInitStep;
    f.ownFree = Stg56OwnFree;
    return f;
}
StageFrame gStg56Frame = Stg56MakeFrame();

// A layer: turned about its model's centre, 2509.28 below the camera.
void DrawStg56Layer(VxObject* node, VxTexlist* list, int32_t turnX, int32_t turnY) {
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    if (list != nullptr) vxSetTexlist(list);
    VxChunkModel* model = node->chunkModel();
    const VxVector drop{0.0f, kStage56LayerDrop, 0.0f};
    const VxVector centre{model->center[0], model->center[1], model->center[2]};
    const VxVector back{-centre.x, -centre.y, -centre.z};
    vxTranslateTop(&drop);
    vxTranslateTop(&centre);
    if ((turnX & 0xFFFF) != 0) vxRotateXTop(turnX, nullptr);
    if ((turnY & 0xFFFF) != 0) vxRotateYTop(turnY, nullptr);
    vxTranslateTop(&back);
    vxResetChunkDrawState();
    vxDrawChunkModel(model);
    vxPopMatrix();
}

}  // namespace

const ObjectList* Stage56ObjectList() {
    BuildRangedObjectList(kStg56Rows, kStage56ObjectRows, gStg56Rows, &gStg56ObjectList, &Stg56RowLoad);
    return &gStg56ObjectList;
}
const StageFrame& Stage56Frame() { return gStg56Frame; }

void Stage56BgDisplay(Task*) {
    if (StageViewHidden() || vxPushMatrix() == 0) return;
    VxTexlist* saved = vxRenderState != nullptr ? vxRenderState->texlist : nullptr;
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    vxTranslateTop(&camera.pos);
    const Stg56Sky& s = gStg56Sky;
    if (s.dome != nullptr && vxPushMatrix() != 0) {
        vxSetTexlist(s.domeList != nullptr ? s.domeList : &gStg56Lists[3]);
        const VxVector up{0.0f, kStage56DomeRaise, 0.0f};
        vxTranslateTop(&up);
        vxScaleTop(1.6f, 1.0f, 1.6f);
        vxResetChunkDrawState();
        vxWalkObjectTree(s.dome, vxChunkNodeCallback);
        vxPopMatrix();
    }
    // The turns in unsigned arithmetic: they wrap with the counter (only
    // their low 16 bits are an angle).
    const uint32_t t = GlobalFrameCounter;
    const uint32_t tilt = uint32_t(kStage56LayerTilt);
    DrawStg56Layer(s.layer[0], s.layerList[0], int32_t(t + tilt), int32_t(2u * t));
    DrawStg56Layer(s.layer[1], s.layerList[1], int32_t(2u * t + tilt), int32_t(4u * t));
    vxPopMatrix();
    if (vxRenderState != nullptr) vxRenderState->texlist = saved;
}

void Stg56Select() { SetCurrentMode(&Stage56Mode); }
void InitStage56() { RunStageInit(gStg56Frame); }
void FreeStage56() { RunStageFree(); }
int32_t Stage56Exec() { return 0; }

// Stage 56's entry in the stage list.
extern const StageModule Stg56Module = {.mode = {"stg56", Stg56Select, NoModeEpilog()}};
