#include "src/stg29/stg29.h"

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/enemy/explosion/explosion.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player_miss.h"
#include "src/sound/adx.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/duel_stage_rows.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/walker_duel_stage.h"
#include "src/stg29/stg29_data.h"

ModeDescriptor Stage29Mode = {
    {'S', 'T', 'G', '2', '9', ' ', ' ', ' '}, ModeKindPlay, Stage29Init, Stage29Free, WalkerDuelExec};

// Direction, the diffuse and the ambient scale, then the colour.
const StageLight kStage29DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

Stage29Data Stage29DataNow = {};

namespace {

// ---- Object list ----

// Rows 0-35 and 37 are the common objects, 36 a cameo figure (the
// placeholder that keeps to its range until the cameos exist), 38 the
// capsule bomb of the machine stages.
const RangedRowSpec kStg29Rows[kStage29ObjectRows] = {
    KORVALE_DUEL_COMMON_ROWS,
    {"E CAMEO", 0x02, 0x0004, 800},
    {"STOPLOCKON", 0x02, 0x0001, 800},
    {"CAPSULEBOMB", 0x02, 0x0001, 300},
};
constexpr int kStg29CameoRow = 36;

ObjectListRow gStg29Rows[kStage29ObjectRows] = {};
ObjectList gStg29ObjectList = {0, nullptr};

TaskCallback Stg29RowLoad(int i) {
    // The common names' "CAPSULEBOMB" is another stage's bomb: row 38 is the
    // machine stages' capsule.
    if (i == kStg29CameoRow) return &PlaceholderObjectExec;
    if (i == kStage29CapsuleBombRow) return &LoadObjectCapsuleBomb;
    return nullptr;
}

void BuildStg29ObjectList() {
    BuildRangedObjectList(kStg29Rows, kStage29ObjectRows, gStg29Rows, &gStg29ObjectList, &Stg29RowLoad);
}

// ---- Texture tables ----

constexpr uint32_t kStg29TexCapacity = 64;
VxTexName gStg29EffTex[kStg29TexCapacity] = {};
VxTexName gStg29ObjTex[kStg29TexCapacity] = {};
VxTexName gStg29RingTex[kStg29TexCapacity] = {};
VxTexName gStg29BgTex[kStg29TexCapacity] = {};
VxTexlist gStg29Lists[4] = {{gStg29EffTex, kStg29TexCapacity},
                            {gStg29ObjTex, kStg29TexCapacity},
                            {gStg29RingTex, kStg29TexCapacity},
                            {gStg29BgTex, kStg29TexCapacity}};
// "efftex_common", "objtex_common", "boss_pwguage_tex" (into the boss gauge's
// list), "objtex_stg29"; no land pair.
TexlistPair gStg29ObjectTextures[5] = {{"efftex_common", &gStg29Lists[0]},
                                       {"objtex_common", &gStg29Lists[1]},
                                       {"boss_pwguage_tex", &BossPowerGaugeTexlist},
                                       {"objtex_stg29", &gStg29Lists[2]},
                                       {nullptr, nullptr}};
TexlistPair gStg29BackgroundTextures[2] = {{"bgtex29", &gStg29Lists[3]}, {nullptr, nullptr}};
// The dome's and the bodies' lists take "bgtex29"'s textures by name.
TexlistGroupEntry gStg29BackgroundGroup[4] = {};
TexlistTableEntry gStg29BackgroundGroups[2] = {gStg29BackgroundGroup, nullptr};

VxTexName gStg29CaptionTex[16] = {};
VxTexlist gStg29Caption = {gStg29CaptionTex, 16};

void Stg29BindTextures(VxTexlist*) {
    // "bgtex29" loads into the stage data's list of its names when there is
    // one, so that the dome's and the bodies' lists take its textures by name.
    VxTexlist* names = Stg29Finds().Texlist(Stg29Data::BackgroundTextureNames, 1);
    gStg29BackgroundTextures[0].list = names != nullptr ? names : &gStg29Lists[3];
    Stage29Data& d = Stage29DataNow;
    d.dome = Stg29Finds().Node(Stg29Data::Dome);
    d.domeTexlist = Stg29Finds().Texlist(Stg29Data::DomeTexlist, 1);
    d.body[0] = Stg29Finds().ChunkNode(Stg29Data::BodyA);
    d.bodyTexlist[0] = Stg29Finds().Texlist(Stg29Data::BodyATexlist, 1);
    d.body[1] = Stg29Finds().ChunkNode(Stg29Data::BodyB);
    d.bodyTexlist[1] = Stg29Finds().Texlist(Stg29Data::BodyBTexlist, 1);
    int n = 0;
    for (VxTexlist* l : {d.domeTexlist, d.bodyTexlist[0], d.bodyTexlist[1]}) {
        bool seen = l == nullptr;
        for (int i = 0; i < n && !seen; ++i) seen = gStg29BackgroundGroup[i].get() == l;
        if (!seen) gStg29BackgroundGroup[n++] = l;
    }
    for (; n < 4; ++n) gStg29BackgroundGroup[n] = nullptr;
}

// ---- Hooks: the walkers' fireball core besides the frame's ----

void Stg29InstallHooks() { InstallWalkerFireballCore(); }

void Stg29ReleaseHooks() { ReleaseWalkerFireballCore(); }

// The ring has no death zone: only the list's end.
const DeathZoneEntry kStg29NoDeathZones[1] = {};

// After the stage hooks: the explosion textures (their "ManTex" holder made
// only when none exists; it stays until the general clean-up), then the
// music: the fade-in and the theme requested (in every play, the demo's too;
// no two-player task).
void Stg29AfterInitStep(int step) {
    if (step != 19) return;
    LoadExplosionTextures();
    FadeInBgm(0);
    RequestBgm(kStage29Music);
}

void Stg29OwnFree() {
    Stage29DataNow = Stage29Data{};
    for (TexlistGroupEntry& l : gStg29BackgroundGroup) l = nullptr;
    gStg29BackgroundTextures[0].list = &gStg29Lists[3];
}

StageFrame Stg29MakeFrame() {
    StageFrame f{};
    f.stage = kStage29Number;
    f.logName = "stg29";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStage29SortQueue;
    f.lightCentreMode = true;
    f.landWithoutTexlist = true;
    f.objectTextures = gStg29ObjectTextures;
    f.landPair = -1;
    f.backgroundTextures = gStg29BackgroundTextures;
    f.backgroundGroups = gStg29BackgroundGroups;
    f.bindTextures = Stg29BindTextures;
    f.setFiles[0] = kStage29SetFiles[0];
    f.setFiles[1] = kStage29SetFiles[1];
    f.setMinimumEntries = kStage29SetMinimum;
    f.objectList = Stage29ObjectList;
    f.defaultLights[0] = &kStage29DefaultLights[0];
    f.defaultLights[1] = &kStage29DefaultLights[1];
    f.lightFile = nullptr;
    // The frame's music step only fades in; the theme follows the stage hooks.
    f.music = StageMusicChoice::Request;
    f.demoTrack = nullptr;
    f.stageTrack = nullptr;
    f.afterInitStep = Stg29AfterInitStep;
    f.backgroundExec = nullptr;
    f.backgroundDisplay = Stage29BgDisplay;
    f.backgroundSortedDisplay = nullptr;
    f.deathZones = kStg29NoDeathZones;
    f.installHooks = Stg29InstallHooks;
    f.releaseHooks = Stg29ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = kStage29FogFile;
    f.fogStartsOff = true;
    f.objectLightManager = false;
    f.messages = kStage29Messages;
    f.bank = nullptr;
    f.seTable = nullptr;
    f.ownFree = Stg29OwnFree;
    return f;
}
StageFrame gStg29Frame = Stg29MakeFrame();

// One body: at its node's position, turned about its model's centre.
void DrawStg29Body(VxObject* node, VxTexlist* list, int32_t turnX, int32_t turnY) {
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    if (list != nullptr) vxSetTexlist(list);
    VxChunkModel* model = node->chunkModel();
    const VxVector at{node->pos[0], node->pos[1], node->pos[2]};
    const VxVector centre{model->center[0], model->center[1], model->center[2]};
    const VxVector back{-centre.x, -centre.y, -centre.z};
    vxTranslateTop(&at);
    vxTranslateTop(&centre);
    if ((turnX & 0xFFFF) != 0) vxRotateXTop(turnX, nullptr);
    if ((turnY & 0xFFFF) != 0) vxRotateYTop(turnY, nullptr);
    vxTranslateTop(&back);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

}  // namespace

const ObjectList* Stage29ObjectList() {
    BuildStg29ObjectList();
    return &gStg29ObjectList;
}
const StageFrame& Stage29Frame() { return gStg29Frame; }

VxTexlist* Stage29CaptionList(int32_t) { return &gStg29Caption; }

void Stage29BgDisplay(Task*) {
    const int32_t viewport = CurrentViewportIndex == 1 ? 1 : 0;
    if (HideObjectsMode == 3 || (HideObjectsMode & (1u << viewport)) != 0) return;
    if (vxPushMatrix() == 0) return;
    const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    const VxView& view = CameraBlocks[cam].view;
    const VxVector eye{view.px, view.py, view.pz};
    vxTranslateTop(&eye);
    const Stage29Data& d = Stage29DataNow;
    if (d.dome != nullptr && vxPushMatrix() != 0) {
        VxTexlist* list = d.domeTexlist != nullptr ? d.domeTexlist : gStg29BackgroundTextures[0].list;
        if (list != nullptr) vxSetTexlist(list);
        const VxVector up{0.0f, kStage29DomeRaise, 0.0f};
        vxTranslateTop(&up);
        vxScaleTop(kStage29DomeScale[0], kStage29DomeScale[1], kStage29DomeScale[2]);
        vxResetChunkDrawState();
        vxWalkObjectTree(d.dome, vxChunkNodeCallback);
        vxPopMatrix();
    }
    const int32_t frame = static_cast<int32_t>(StageFrameCounter);
    DrawStg29Body(d.body[0], d.bodyTexlist[0], frame + kStage29BodyTilt, 2 * frame);
    DrawStg29Body(d.body[1], d.bodyTexlist[1], 2 * frame + kStage29BodyTilt, 4 * frame);
    vxPopMatrix();
}

// (A data module without the ring's land table builds nothing of the frame:
// RunStageInit says so; its land texture list is not needed.)
void Stage29Select() { SetCurrentMode(&Stage29Mode); }

void Stage29Init() {
    LoadWalkerDuelOpponent(kWalkerDuelDome, Stage29CaptionList, "stg29");
    RunStageInit(gStg29Frame);
}

void Stage29Free() { RunStageFree(); }

// Stage 29's entry in the stage list.
extern const StageModule Stg29Module = {.mode = {"stg29", Stage29Select, NoModeEpilog()}};
