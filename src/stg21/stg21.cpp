#include "src/stg21/stg21.h"

#include <initializer_list>
#include <string>

#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/say_once.h"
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
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stagecommon/turn_platforms.h"
#include "src/stg21/charges.h"
#include "src/stg21/fires.h"
#include "src/stg21/stg21_data.h"

ModeDescriptor Stg21Mode = {
    {'S', 'T', 'G', '2', '1', ' ', ' ', ' '}, ModeKindPlay, Stage21Init, Stage21Free, Stage21Exec};

const int32_t kStg21MotionIds[kStg21MotionCount] = {138, 86};

namespace stg21 {
uint32_t AreaCode = 2;
}

namespace {

StageFrame gStg21Frame{};
std::string gStg21MotionListName;

// ---- Object list

ObjectListRow gStg21ListRows[kStg21ObjectRows] = {};
ObjectList gStg21ObjectList = {0, nullptr};

// ---- Texture tables: "levupdai_tmtex", the stage's archive, the common two,
// the fires, the flowing sand's pictures, the land's list; "bgtex21".

constexpr uint32_t kStg21TexCapacity = 64;
constexpr uint32_t kStg21SandPictures = 32;
constexpr int kStg21SandPair = 5, kStg21LandPair = 6;
VxTexName gStg21LevUp[kStg21TexCapacity] = {};
VxTexName gStg21ObjTex[kStg21TexCapacity] = {};
VxTexName gStg21EffTexCommon[kStg21TexCapacity] = {};
VxTexName gStg21ObjTexCommon[kStg21TexCapacity] = {};
VxTexName gStg21Fire[kStg21TexCapacity] = {};
VxTexName gStg21Sand[kStg21SandPictures] = {};
VxTexName gStg21BgTex[kStg21TexCapacity] = {};
VxTexlist gStg21Lists[7] = {{gStg21LevUp, kStg21TexCapacity},        {gStg21ObjTex, kStg21TexCapacity},
                            {gStg21EffTexCommon, kStg21TexCapacity}, {gStg21ObjTexCommon, kStg21TexCapacity},
                            {gStg21Fire, kStg21TexCapacity},         {gStg21Sand, kStg21SandPictures},
                            {gStg21BgTex, kStg21TexCapacity}};
TexlistPair gStg21Textures[8] = {{"levupdai_tmtex", &gStg21Lists[0]},
                                 {"objtex_stg21", &gStg21Lists[1]},
                                 {"efftex_common", &gStg21Lists[2]},
                                 {"objtex_common", &gStg21Lists[3]},
                                 {"stg21_fire", &gStg21Lists[4]},
                                 {"stg21_ryuusa", &gStg21Lists[5]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg21Background[2] = {{"bgtex21", &gStg21Lists[6]}, {nullptr, nullptr}};

// ---- Stage data the frame asks for

// Ids 0 to 7: cues 0 to 7 of cue-sheet slot 5; id 8: cue 0 of slot 6 in
// channel group B; the caller's priority, the default range.
const SeEntry kStg21SeEntries[kStg21SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {6, 0, 2, 0, 0, 0},
};
const SeTable kStg21SeTable = {kStg21SeRows, kStg21SeEntries};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStg21Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// A demo plays the scientist's theme; every other play the stage's stream.
const char* Stg21DemoTrack() { return FindStageModuleString(StageModuleData::DemoMusic, kStg21Stage); }
const char* Stg21StageTrack() { return FindStageModuleString(StageModuleData::Music, kStg21Stage); }
const char* Stg21Bank() { return StageBankName(kStg21Stage); }
const DeathZoneEntry* Stg21DeathZones() { return FindStageDeathZonesOrSay(kStg21Stage, "stg21"); }

// ---- The stage-wide tasks

// A task with an ObjectWork, or none (freed when the work cannot be had).
Task* Stg21WorkTask(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void Stg21EarlyTasks() {
    // Every start and restart begins with an empty charge table: rows kept
    // from an earlier play would keep their groups of pillars standing.
    stg21::ResetStageDynamiteTable();
    vxSetBackColorAverage(kStg21ClearColour, kStg21ClearColour, kStg21ClearColour);
    stg21::AreaCode = 2;
    Stg21WorkTask(0, stg21::BgClip, "BgClip");
}

// Hook slot 10 (the smoke sprites) besides the frame's 0 and 2, when empty.
constexpr int kStg21HookSlots[] = {10};
StageHookFill gStg21Hooks{};
void Stg21InstallHooks() { FillStageObjectHooks(&gStg21Hooks, kStg21HookSlots, 1); }
void Stg21ReleaseHooks() { ReleaseStageObjectHooks(&gStg21Hooks); }

// The clip range the init found, put back by the free.
float gStg21FoundNear = 0.0f, gStg21FoundFar = 0.0f;
bool gStg21ClipSet = false;

void Stg21AfterInitStep(int step) {
    switch (step) {
        case 8:
            // The red ambient, before the default lights and the light file.
            vxSetAmbientColor(kStg21AmbientR, kStg21AmbientG, kStg21AmbientB);
            break;
        case 15:
            // The two smoke tasks, each when its slot is empty.
            if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
            if (GroundEffectTasks[kGroundSmoke][1] == nullptr) StartSmoke(1);
            break;
        case 19:
            if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
            gStg21FoundNear = vxClipNear;
            gStg21FoundFar = vxClipFar;
            gStg21ClipSet = true;
            vxSetClipRange(-kStg21ClipNear, -kStg21ClipFar);
            break;
        default: break;
    }
}

void Stg21Extras() {
    LandReady = 1;
    VxChunkModel* models[kStg21TintModels] = {};
    stg21::TintModels(models);
    TintStageModels(models, kStg21TintModels);
    LoadExplosionTextures();
}

void Stg21OwnFree() {
    EndStagePlayerMotions();
    if (gStg21ClipSet) vxSetClipRange(-gStg21FoundNear, -gStg21FoundFar);
    gStg21ClipSet = false;
    LandReady = 0;
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
}

StageFrame Stg21MakeFrame() {
    StageFrame f{};
    f.stage = kStg21Stage;
    f.logName = "stg21";
    f.order = StageFrameOrder::Skeleton;
    f.earlyTasks = Stg21EarlyTasks;
    f.drawDistance = kStg21DrawDistance;
    f.objectTextures = gStg21Textures;
    f.landPair = kStg21LandPair;
    f.backgroundTextures = gStg21Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg21ObjectList;
    f.defaultLights[0] = &kStg21Lights[0];
    f.defaultLights[1] = &kStg21Lights[1];
    f.lightFile = "stg21_light.bin";
    f.demoTrack = Stg21DemoTrack;
    f.stageTrack = Stg21StageTrack;
    f.startPaths = StartNoStagePaths;
    f.backgroundExec = stg21::BgExec;
    f.backgroundDisplay = stg21::DesertBackgroundDisplay;
    f.findDeathZones = Stg21DeathZones;
    f.installHooks = Stg21InstallHooks;
    f.releaseHooks = Stg21ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg21_fog.bin";
    f.fogStartsOff = true;
    f.objectLightManager = true;
    f.messages = "mh0021";
    f.bank = Stg21Bank;
    f.seTable = &kStg21SeTable;
    f.extras = Stg21Extras;
    f.afterInitStep = Stg21AfterInitStep;
    f.ownFree = Stg21OwnFree;
    return f;
}

// ---- The background

VxChunkModel* Stg21Model(Stg21Data item) { return Stg21Finds().ChunkModel(item); }

VxTexlist* Stg21List(Stg21Data item, VxTexlist* fallback) { return Stg21Finds().TexlistOr(item, fallback); }

// A key animation that fits its model (a test's own record as it is).
const KeyAnimation* Stg21Keys(Stg21Data item, const VxChunkModel* model) {
    return Stg21Finds().FittingKeys(item, model);
}

void Stg21DrawHere(Stg21Data model, Stg21Data list) {
    VxChunkModel* m = Stg21Model(model);
    if (m == nullptr || vxPushMatrix() == 0) return;
    vxSetTexlist(Stg21List(list, &gStg21Lists[6]));
    vxDrawChunkModel(m);
    vxPopMatrix();
}

// The far disc: at its point, the rotation replaced by the identity there,
// half a turn about X.
void Stg21DrawFarDisc() {
    VxChunkModel* m = Stg21Model(Stg21Data::FarDisc);
    if (m == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* top = vxCurrentMatrix();
    vxTranslate(top, -3500.0f, 4500.0f, -20000.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) top->m[r][c] = r == c ? 1.0f : 0.0f;
    vxRotateX(top, 0x8000);
    vxSetTexlist(Stg21List(Stg21Data::FarDiscTexlist, &gStg21Lists[6]));
    vxDrawChunkModel(m);
    vxPopMatrix();
}

bool Stg21AreaIn(uint32_t area, std::initializer_list<uint32_t> areas) {
    for (uint32_t a : areas)
        if (area == a) return true;
    return false;
}

struct Stg21Flow {
    std::initializer_list<uint32_t> areas;
    bool moved;
    VxVector at;
};

}  // namespace

namespace stg21 {

uint32_t AreaCodeAt(float x, float z) {
    if (z > -1250.0f) return 2u;
    if (z > -1925.0f) return 4u;
    if (z > -2275.0f) return 8u;
    if (z < -5930.0f && x < 3060.0f) return 256u;
    if (x < 2510.0f) return 16u;
    if (z > -4600.0f) return x < 2860.0f ? 32u : 64u;
    return 128u;
}

void BgClip(Task*) {
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    AreaCode = AreaCodeAt(camera->eye.x, camera->eye.z);
    LandVisibilityMask[0] = AreaCode;
}

void BgExec(Task* task) {
    if (task == nullptr) return;
    PlaySoundEffectForTask(task, kStg21SeAmbient, kStg21AmbientVolume);
}

void DesertBackgroundDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    const uint32_t f = GlobalFrameCounter;
    const uint32_t a = AreaCode;
    const bool unlocked = vxFogSettings.lock == 0;
    if (unlocked) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    Stg21DrawHere(Stg21Data::Sky, Stg21Data::SkyTexlist);
    if ((a & 0x3Eu) != 0) Stg21DrawHere(Stg21Data::Sky2, Stg21Data::Sky2Texlist);
    if ((a & 0xC0u) != 0) Stg21DrawHere(Stg21Data::Sky3, Stg21Data::Sky3Texlist);
    Stg21DrawFarDisc();
    if (unlocked) vxApplyFog();

    // The seven sand flows with the flowing-sand pictures.
    static const Stg21Flow kFlows[7] = {
        {{2u, 4u}, true, {0.0f, 0.1f, 0.0f}},
        {{8u}, true, {450.0f, 0.1f, -2200.0f}},
        {{32u}, true, {2585.0f, 0.1f, -3970.0f}},
        {{256u}, true, {2895.0f, 0.1f, -6830.0f}},
        {{32u, 64u, 128u}, true, {3450.0f, 0.1f, -4250.0f}},
        {{8u, 16u}, true, {1000.0f, 0.1f, -3500.0f}},
        {{64u, 128u, 256u}, false, {0.0f, 0.0f, 0.0f}},
    };
    for (int i = 0; i < 7; ++i) {
        const Stg21Flow& flow = kFlows[i];
        if (!Stg21AreaIn(a, flow.areas)) continue;
        VxChunkModel* m = Stg21Model(Stg21Data(int(Stg21Data::SandFlow1) + i));
        if (m == nullptr) continue;
        SetChunkFirstTexture(m, (f / 2u) % 32u);
        if (vxPushMatrix() == 0) continue;
        if (flow.moved) vxTranslate(vxCurrentMatrix(), flow.at.x, flow.at.y, flow.at.z);
        if (const KeyAnimation* k = Stg21Keys(Stg21Data(int(Stg21Data::SandFlowKeys1) + i), m))
            EvalKeyAnimation(m, f / 2u, k);
        vxSetTexlist(&gStg21Lists[kStg21SandPair]);
        vxDrawChunkModel(m);
        vxPopMatrix();
    }

    // The six companions, each with its own pictures and key time F; the
    // third runs with the sixth flow's keys.
    static const Stg21Flow kCompanions[6] = {
        {{2u, 4u}, true, {0.0f, 0.1f, 0.0f}},
        {{32u, 64u, 128u}, false, {}},
        {{8u, 16u}, false, {}},
        {{2u, 4u}, false, {}},
        {{8u, 16u}, false, {}},
        {{32u, 64u, 128u}, false, {}},
    };
    for (int i = 0; i < 6; ++i) {
        const Stg21Flow& c = kCompanions[i];
        if (!Stg21AreaIn(a, c.areas)) continue;
        VxChunkModel* m = Stg21Model(Stg21Data(int(Stg21Data::Companion1) + i));
        if (m == nullptr || vxPushMatrix() == 0) continue;
        if (c.moved) vxTranslate(vxCurrentMatrix(), c.at.x, c.at.y, c.at.z);
        const Stg21Data keys = i == 2 ? Stg21Data::SandFlowKeys6 : Stg21Data(int(Stg21Data::CompanionKeys1) + i);
        if (const KeyAnimation* k = Stg21Keys(keys, m)) EvalKeyAnimation(m, f, k);
        vxSetTexlist(Stg21List(Stg21Data(int(Stg21Data::CompanionTexlist1) + i), &gStg21Lists[1]));
        vxDrawChunkModel(m);
        vxPopMatrix();
    }
}

void TintModels(VxChunkModel* (&models)[kStg21TintModels]) {
    for (int i = 0; i < kStg21TintModels; ++i) models[i] = Stg21Model(Stg21Data(int(Stg21Data::TintModel1) + i));
}

}  // namespace stg21

const ObjectList* Stg21ObjectList() {
    if (gStg21ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg21ObjectList, gStg21ListRows, kStg21Rows, kStg21ObjectRows, kStg21ObjectLoads,
                             kStg21ObjectLoadCount, FindDesertRowLoad);
        // The desert's own charges on the common row: flag 1, range 2100.
        gStg21ListRows[kStg21RowDynamite].flags = 1;
        gStg21ListRows[kStg21RowDynamite].rangeSquared = kStg21DynamiteRangeSquared;
    }
    return &gStg21ObjectList;
}

const SeTable* Stg21SeTable() { return &kStg21SeTable; }

const StageFrame& Stg21Frame() { return KeepStageFrame(&gStg21Frame, &gStg21MotionListName, Stg21MakeFrame); }

void Stg21Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    SelectStageModeIfBuildable(Stg21Frame(), &Stg21Mode);
}

namespace {
// Player 0's first ride on a swinging platform and on the turntable in this
// start, said once each in the debug output.
bool gStg21SaidPlatformRide = false, gStg21SaidTurntableRide = false;

void Stg21SayRides() {
    if (gStg21SaidPlatformRide && gStg21SaidTurntableRide) return;
    const PlayerWork* pw = PlayerWorks[0];
    const ObjectWork* po = PlayerObjectWorks[0];
    if (pw == nullptr || po == nullptr || (po->flags & kPlayerFlagOnGround) == 0 || pw->objectUnder == nullptr) return;
    const Task* under = pw->objectUnder;
    if (under->exec == &desert::ObjectAshibaSwingExec)
        SayOnce(gStg21SaidPlatformRide, "stg21: player 0 rides a swinging platform\n");
    if (under->exec == &desert::ObjectTurntableExec)
        SayOnce(gStg21SaidTurntableRide, "stg21: player 0 rides the turntable\n");
}
}  // namespace

void Stage21Init() {
    gStg21SaidPlatformRide = gStg21SaidTurntableRide = false;
    Stg21Frame();
    RunStageInit(gStg21Frame);
}

void Stage21Free() { RunStageFree(); }

int32_t Stage21Exec() {
    Stg21SayRides();
    return 0;
}

namespace {
const StageDataNames kStg21StageDataRow = {kStg21Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0021", nullptr};
}  // namespace

namespace {
// The desert's objects other stages' lists place, under lookup names of
// their own (the plain names are other stages' objects).
const StageObjectLoad kStg21LookupLoads[] = {
    {"CHIMNEY@21", stg21::ObjectChimney},
    {"FIRE4@21", stg21::ObjectFire4},
    {"TAIMATSU@21", stg21::ObjectTorch},
};
}  // namespace

// Stage 21's entry in the stage list.
extern const StageModule Stg21Module = {.mode = {"stg21", Stg21Select, NoModeEpilog()},
                                        .objectLoads = kStg21LookupLoads,
                                        .objectLoadCount = 3,
                                        .dataNames = &kStg21StageDataRow};
