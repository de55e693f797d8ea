#include "src/stg48/stg48.h"

#include <cmath>
#include <iterator>
#include <string>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/golem/golem.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_tint.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/desert_compound_loads.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stg48/stg48_data.h"

ModeDescriptor Stg48Mode = {
    {'S', 'T', 'G', '4', '8', ' ', ' ', ' '}, ModeKindPlay, Stage48Init, Stage48Free, Stage48Exec};

namespace {

StageFrame gStg48Frame{};
std::string gStg48MotionListName;

// ---- The compound's seven tinted models, under the compound's names.

const void* gStg48FurnishOverride[desert::kCompoundTintCount] = {};
StageDataFinds& Stg48FurnishFinds() {
    static StageDataFinds finds("korvaleStg23", "stage 48", desert::kCompoundTintNames, desert::kCompoundTintCount,
                                gStg48FurnishOverride);
    return finds;
}

// ---- Texture tables: "levupdai_tmtex", the compound's archive, the
// arena's, the common two, the flowing sand, the compound's containers, the
// land's list; "bgtex48" and the land's list again.

constexpr uint32_t kStg48TexCapacity = 64;
constexpr uint32_t kStg48SandPictures = 32;
constexpr int kStg48LandPair = 7;
VxTexName gStg48LevUp[kStg48TexCapacity] = {};
VxTexName gStg48ObjTex23[kStg48TexCapacity] = {};
VxTexName gStg48ObjTex47[kStg48TexCapacity] = {};
VxTexName gStg48EffTexCommon[kStg48TexCapacity] = {};
VxTexName gStg48ObjTexCommon[kStg48TexCapacity] = {};
VxTexName gStg48Sand[kStg48SandPictures] = {};
VxTexName gStg48Containers[kStg48TexCapacity] = {};
VxTexName gStg48BgTex[kStg48TexCapacity] = {};
VxTexlist gStg48Lists[8] = {{gStg48LevUp, kStg48TexCapacity},        {gStg48ObjTex23, kStg48TexCapacity},
                            {gStg48ObjTex47, kStg48TexCapacity},     {gStg48EffTexCommon, kStg48TexCapacity},
                            {gStg48ObjTexCommon, kStg48TexCapacity}, {gStg48Sand, kStg48SandPictures},
                            {gStg48Containers, kStg48TexCapacity},   {gStg48BgTex, kStg48TexCapacity}};
TexlistPair gStg48Textures[9] = {{"levupdai_tmtex", &gStg48Lists[0]},
                                 {"objtex_stg23", &gStg48Lists[1]},
                                 {"objtex_stg47", &gStg48Lists[2]},
                                 {"efftex_common", &gStg48Lists[3]},
                                 {"objtex_common", &gStg48Lists[4]},
                                 {"stg21_ryuusa", &gStg48Lists[5]},
                                 {"objtex_stg23_cont", &gStg48Lists[6]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg48Background[3] = {{"bgtex48", &gStg48Lists[7]}, {nullptr, nullptr}, {nullptr, nullptr}};

// The compound's effect table: ids 0 to 7 cues 0 to 7 of slot 5, id 8 cue 0
// of slot 6 in channel group B.
constexpr int32_t kStg48SeRows = 9;
const SeEntry kStg48SeEntries[kStg48SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {6, 0, 2, 0, 0, 0},
};
const SeTable kStg48SeTable = {kStg48SeRows, kStg48SeEntries};

const StageLight kStg48Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// The compound's bank; the arena's battle stream.
const char* Stg48Bank() { return StageBankName(kStg48FurnishedBy); }
const char* Stg48BattleStream() { return FindStageModuleString(StageModuleData::Music, kStg48Stage); }
const DeathZoneEntry* Stg48DeathZones() { return FindStageDeathZonesOrSay(kStg48Stage, "stg48"); }

// ---- The stage-wide tasks

Task* gStg48MusicTask = nullptr;
Task* gStg48Beacon = nullptr;

void Stg48MusicDestructor(Task* task) {
    if (gStg48MusicTask == task) gStg48MusicTask = nullptr;
}
void Stg48BeaconDestructor(Task* task) {
    if (gStg48Beacon == task) gStg48Beacon = nullptr;
}

void Stg48EarlyTasks() {
    vxSetBackColorAverage(0, 0, 0);
    // "BgmStart" in every play, demos included.
    stagecommon::BattleStreamName = Stg48BattleStream();
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 0, stagecommon::BgmStart, "BgmStart");
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        task = nullptr;
    }
    if (task != nullptr) {
        task->destructor = Stg48MusicDestructor;
        gStg48MusicTask = task;
    }
}

// The land's list goes into the background table's second pair too.
void Stg48BindTextures(VxTexlist* land) { gStg48Background[1] = {nullptr, land}; }

constexpr int kStg48HookSlots[] = {10};
StageHookFill gStg48Hooks{};
void Stg48InstallHooks() { FillStageObjectHooks(&gStg48Hooks, kStg48HookSlots, 1); }
void Stg48ReleaseHooks() { ReleaseStageObjectHooks(&gStg48Hooks); }

float gStg48FoundNear = 0.0f, gStg48FoundFar = 0.0f;
bool gStg48ClipSet = false;

void Stg48AfterInitStep(int step) {
    switch (step) {
        case 12:
            if (Task* bg = StageFrameNow.backgroundTask) bg->display3 = stg48::ArenaLampGlowDisplay;
            if (Task* beacon = CreateTaskWithWorks(kTaskWorkObject, 0, &EmptyFunction, "BgExec2")) {
                beacon->sortedDisplay = stg48::ArenaBeaconDisplay;
                beacon->destructor = Stg48BeaconDestructor;
                gStg48Beacon = beacon;
            }
            break;
        case 15:
            if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
            break;
        case 16:
            // No fog file: off, and held off until the free.
            vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
            vxLockFogOff();
            break;
        case 19:
            if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
            gStg48FoundNear = vxClipNear;
            gStg48FoundFar = vxClipFar;
            gStg48ClipSet = true;
            vxSetClipRange(-kStg48ClipNear, -kStg48ClipFar);
            break;
        default: break;
    }
}

void Stg48Extras() {
    LandReady = 1;
    desert::TintCompoundModels(Stg48FurnishFinds());
    LoadExplosionTextures();
    // The columns' broken segments blow up with the opaque blast.
    desert::SegmentBlast = &CreateGolemExplosion;
}

void Stg48OwnFree() {
    if (desert::SegmentBlast == &CreateGolemExplosion) desert::SegmentBlast = nullptr;
    vxUnlockFog();
    EndStagePlayerMotions();
    if (gStg48ClipSet) vxSetClipRange(-gStg48FoundNear, -gStg48FoundFar);
    gStg48ClipSet = false;
    LandReady = 0;
    gStg48Background[1] = {nullptr, nullptr};
    stagecommon::BattleStreamName = nullptr;
}

StageFrame Stg48MakeFrame() {
    StageFrame f{};
    f.stage = kStg48Stage;
    f.logName = "stg48";
    f.order = StageFrameOrder::Skeleton;
    f.earlyTasks = Stg48EarlyTasks;
    f.drawDistance = kStg48DrawDistance;
    f.objectTextures = gStg48Textures;
    f.landPair = kStg48LandPair;
    f.backgroundTextures = gStg48Background;
    f.bindTextures = Stg48BindTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stg48ObjectList;
    f.defaultLights[0] = &kStg48Lights[0];
    f.defaultLights[1] = &kStg48Lights[1];
    f.lightFile = "stg48_light.bin";
    f.startPaths = StartNoStagePaths;
    f.backgroundDisplay = stg48::ArenaLampDisplay;
    f.findDeathZones = Stg48DeathZones;
    f.installHooks = Stg48InstallHooks;
    f.releaseHooks = Stg48ReleaseHooks;
    f.fog = StageFogChoice::None;
    f.bank = Stg48Bank;
    f.seTable = &kStg48SeTable;
    f.extras = Stg48Extras;
    f.afterInitStep = Stg48AfterInitStep;
    f.ownFree = Stg48OwnFree;
    return f;
}

StageFrame Stg48MakeFrameWithMotions() {
    StageFrame f = Stg48MakeFrame();
    // The compound's stage motions.
    gStg48MotionListName = StageModuleDataName(StageModuleData::MotionList, kStg48FurnishedBy);
    f.motionListSymbol = gStg48MotionListName.c_str();
    return f;
}

// ---- The displays

VxObject* Stg48Node(Stg48Data item) { return Stg48Finds().ChunkNode(item); }

VxTexlist* Stg48List(Stg48Data item, VxTexlist* fallback) { return Stg48Finds().TexlistOr(item, fallback); }

// Frame n of an animated model: the item's node and its siblings, each
// taken only inside the data module (a test's own record as it is).
VxChunkModel* Stg48FrameModel(Stg48Data item, uint32_t n) {
    VxObject* node = Stg48Node(item);
    const bool own = Stg48Finds().Overridden(item) != nullptr;
    for (uint32_t i = 0; i < n && node != nullptr; ++i) {
        node = node->sibling;
        if (node != nullptr && !own &&
            (!InsideDataModule(node, sizeof(VxObject)) ||
             (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxChunkModel)))))
            node = nullptr;
    }
    return node != nullptr ? node->chunkModel() : nullptr;
}

void Stg48Turn(VxMatrix* m, int32_t yaw, int32_t pitch) {
    if (yaw != 0) vxRotateY(m, yaw);
    if (pitch != 0) vxRotateX(m, pitch);
}

void Stg48DrawLamp(float x, int32_t yaw, int32_t pitch) {
    VxObject* node = Stg48Node(Stg48Data::Lamp);
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, 114.0f, -61.0f);
    Stg48Turn(vxCurrentMatrix(), yaw, pitch);
    vxSetTexlist(Stg48List(Stg48Data::LampTexlist, &gStg48Lists[2]));
    vxDrawChunkModel(node->chunkModel());
    vxPopMatrix();
}

void Stg48DrawAnimated(float x, float y, float z, uint32_t frame) {
    VxChunkModel* m = Stg48FrameModel(Stg48Data::Animated, frame);
    if (m == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    vxSetTexlist(Stg48List(Stg48Data::AnimatedTexlist, &gStg48Lists[2]));
    vxDrawChunkModel(m);
    vxPopMatrix();
}

// The cone's coloured copy (words).
constexpr uint32_t kStg48ConeScratchWords = 4096;
int32_t gStg48ConeScratch[kStg48ConeScratchWords];

void Stg48DrawCone(float x, int32_t yaw, int32_t pitch) {
    VxObject* node = Stg48Node(Stg48Data::Cone);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* top = vxCurrentMatrix();
    vxTranslate(top, x, 114.0f, -61.0f);
    Stg48Turn(top, yaw, pitch);
    // Turned about Z by the angle of its view direction.
    const float vx = top->m[0][3], vy = top->m[1][3], vz = top->m[2][3];
    const float len = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (len > 0.0f) {
        const float z = std::fmax(-1.0f, std::fmin(1.0f, vz / len));
        const int32_t roll = crt::FloatToInt(std::acos(z) * kRadiansToAngleF);
        if (roll != 0) vxRotateZ(top, roll);
    }
    vxSetTexlist(Stg48List(Stg48Data::ConeTexlist, &gStg48Lists[2]));
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags = (savedFlags & ~0x220u) | 0x810u;
    const bool coloured = model->vlist != nullptr && (model->vlist[0] & 0xFF) == kVxChunkVertexColorPos;
    if (coloured && TintChunkVertexColours(0x40FFFFFFu, model->vlist, gStg48ConeScratch, kStg48ConeScratchWords) != 0) {
        int32_t* saved = model->vlist;
        model->vlist = gStg48ConeScratch;
        vxDrawChunkModel(model);
        model->vlist = saved;
    } else {
        vxDrawChunkModel(model);
    }
    VxDrawFlags = savedFlags;
    VxChunkBlendWord = 0x2500u;
    VxChunkDirty |= 8;
    vxPopMatrix();
}

}  // namespace

namespace stg48 {

int32_t LampPitch(uint32_t frame) { return crt::FloatToInt(vxSin(int32_t(frame * 64u)) * 3640.0f + 6371.0f); }
int32_t LampSwing(uint32_t frame) { return crt::FloatToInt(vxSin(int32_t(frame * 128u)) * 6371.0f); }

void ArenaLampDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    const uint32_t f = GlobalFrameCounter;
    const int32_t p = LampPitch(f), s = LampSwing(f);
    Stg48DrawLamp(13.0f, s + 3640, p);
    Stg48DrawLamp(-13.0f, s - 3640, p);
    Stg48DrawAnimated(-65.9f, 77.2f, -60.0f, (f / 2u) % 87u);
    Stg48DrawAnimated(68.7f, 68.2f, -59.9f, (f / 2u + 40u) % 87u);
}

void ArenaLampGlowDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    const uint32_t f = GlobalFrameCounter;
    const int32_t p = LampPitch(f), s = LampSwing(f);
    Stg48DrawCone(13.0f, s + 3640, p);
    Stg48DrawCone(-13.0f, s - 3640, p);
}

void ArenaBeaconDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    const uint32_t f = GlobalFrameCounter;
    if (VxChunkModel* m = Stg48FrameModel(Stg48Data::Beacon, (f / 2u) % 60u); m != nullptr && vxPushMatrix() != 0) {
        VxMatrix* top = vxCurrentMatrix();
        vxTranslate(top, -5900.0f, 1540.0f, -9800.0f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) top->m[r][c] = r == c ? 1.0f : 0.0f;
        vxSetTexlist(Stg48List(Stg48Data::BeaconTexlist, &gStg48Lists[7]));
        vxDrawChunkModel(m);
        vxPopMatrix();
    }
    VxObject* fixed = Stg48Node(Stg48Data::BeaconFixed);
    if (fixed != nullptr && fixed->chunkModel() != nullptr && vxPushMatrix() != 0) {
        vxSetTexlist(Stg48List(Stg48Data::BeaconFixedTexlist, &gStg48Lists[7]));
        vxDrawChunkModel(fixed->chunkModel());
        vxPopMatrix();
    }
}

}  // namespace stg48

const SeTable* Stg48SeTable() { return &kStg48SeTable; }

const StageFrame& Stg48Frame() {
    if (gStg48Frame.logName == nullptr) gStg48Frame = Stg48MakeFrameWithMotions();
    return gStg48Frame;
}

void Stg48Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    SelectStageModeIfBuildable(Stg48Frame(), &Stg48Mode);
}

void Stage48Init() {
    Stg48Frame();
    RunStageInit(gStg48Frame);
}

void Stage48Free() { RunStageFree(); }

int32_t Stage48Exec() { return 0; }

namespace {
const StageDataNames kStg48StageDataRow = {kStg48Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0048", nullptr};
}  // namespace

// Stage 48's entry in the stage list.
extern const StageModule Stg48Module = {.mode = {"stg48", Stg48Select, NoModeEpilog()},
                                        .dataNames = &kStg48StageDataRow};
