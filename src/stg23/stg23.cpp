#include "src/stg23/stg23.h"

#include <string>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/boss/golem/golem.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/o_spring.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/desert_compound_loads.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stg23/stg23_data.h"

ModeDescriptor Stg23Mode = {
    {'S', 'T', 'G', '2', '3', ' ', ' ', ' '}, ModeKindPlay, Stage23Init, Stage23Free, Stage23Exec};

const int32_t kStg23MotionIds[kStg23MotionCount] = {86, 189};

namespace stg23 {
uint32_t AreaCode = 2;
}

namespace {

StageFrame gStg23Frame{};
std::string gStg23MotionListName;

// ---- Object list

ObjectListRow gStg23ListRows[kStg23ObjectRows] = {};
ObjectList gStg23ObjectList = {0, nullptr};

// ---- Texture tables: "levupdai_tmtex", the stage's archive, the common two,
// the flowing sand's pictures, the compound's containers, the land's list;
// "bgtex23".

constexpr uint32_t kStg23TexCapacity = 64;
constexpr uint32_t kStg23SandPictures = 32;
constexpr int kStg23SandPair = 4, kStg23LandPair = 6;
VxTexName gStg23LevUp[kStg23TexCapacity] = {};
VxTexName gStg23ObjTex[kStg23TexCapacity] = {};
VxTexName gStg23EffTexCommon[kStg23TexCapacity] = {};
VxTexName gStg23ObjTexCommon[kStg23TexCapacity] = {};
VxTexName gStg23Sand[kStg23SandPictures] = {};
VxTexName gStg23Containers[kStg23TexCapacity] = {};
VxTexName gStg23BgTex[kStg23TexCapacity] = {};
VxTexlist gStg23Lists[7] = {{gStg23LevUp, kStg23TexCapacity},        {gStg23ObjTex, kStg23TexCapacity},
                            {gStg23EffTexCommon, kStg23TexCapacity}, {gStg23ObjTexCommon, kStg23TexCapacity},
                            {gStg23Sand, kStg23SandPictures},        {gStg23Containers, kStg23TexCapacity},
                            {gStg23BgTex, kStg23TexCapacity}};
TexlistPair gStg23Textures[8] = {{"levupdai_tmtex", &gStg23Lists[0]},
                                 {"objtex_stg23", &gStg23Lists[1]},
                                 {"efftex_common", &gStg23Lists[2]},
                                 {"objtex_common", &gStg23Lists[3]},
                                 {"stg21_ryuusa", &gStg23Lists[4]},
                                 {"objtex_stg23_cont", &gStg23Lists[5]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg23Background[2] = {{"bgtex23", &gStg23Lists[6]}, {nullptr, nullptr}};

// ---- Stage data the frame asks for

// Ids 0 to 7: cues 0 to 7 of cue-sheet slot 5; id 8: cue 0 of slot 6 in
// channel group B; the caller's priority, the default range.
const SeEntry kStg23SeEntries[kStg23SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {6, 0, 2, 0, 0, 0},
};
const SeTable kStg23SeTable = {kStg23SeRows, kStg23SeEntries};

// The stage's stream, in demos too.
const char* Stg23StageTrack() { return FindStageModuleString(StageModuleData::Music, kStg23Stage); }
const char* Stg23Bank() { return StageBankName(kStg23Stage); }
const DeathZoneEntry* Stg23DeathZones() { return FindStageDeathZonesOrSay(kStg23Stage, "stg23"); }

// ---- The stage-wide tasks

// A task with an ObjectWork, or none (freed when the work cannot be had).
Task* Stg23WorkTask(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void Stg23EarlyTasks() {
    vxSetBackColorAverage(0, 0, 0);
    stg23::AreaCode = 2;
    Stg23WorkTask(0, stg23::BgClip, "BgClip");
}

// Hook slot 10 (the smoke sprites) besides the frame's 0 and 2, when empty.
constexpr int kStg23HookSlots[] = {10};
StageHookFill gStg23Hooks{};
void Stg23InstallHooks() { FillStageObjectHooks(&gStg23Hooks, kStg23HookSlots, 1); }
void Stg23ReleaseHooks() { ReleaseStageObjectHooks(&gStg23Hooks); }

// The clip range the init found, put back by the free.
float gStg23FoundNear = 0.0f, gStg23FoundFar = 0.0f;
bool gStg23ClipSet = false;

void Stg23AfterInitStep(int step) {
    switch (step) {
        case 15:
            if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
            break;
        case 19:
            if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
            gStg23FoundNear = vxClipNear;
            gStg23FoundFar = vxClipFar;
            gStg23ClipSet = true;
            vxSetClipRange(-kStg23ClipNear, -kStg23ClipFar);
            break;
        default: break;
    }
}

void Stg23Extras() {
    LandReady = 1;
    VxChunkModel* models[kStg23TintModels] = {};
    stg23::TintModels(models);
    TintStageModels(models, kStg23TintModels);
    LoadExplosionTextures();
    // The columns' broken segments blow up with the opaque blast.
    desert::SegmentBlast = &CreateGolemExplosion;
}

void Stg23OwnFree() {
    if (desert::SegmentBlast == &CreateGolemExplosion) desert::SegmentBlast = nullptr;
    EndStagePlayerMotions();
    if (gStg23ClipSet) vxSetClipRange(-gStg23FoundNear, -gStg23FoundFar);
    gStg23ClipSet = false;
    LandReady = 0;
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
}

StageFrame Stg23MakeFrame() {
    StageFrame f{};
    f.stage = kStg23Stage;
    f.logName = "stg23";
    f.order = StageFrameOrder::Skeleton;
    f.earlyTasks = Stg23EarlyTasks;
    // The header's draw distance; its entries with their nearest point
    // lights (the frame's land manager with lights).
    f.drawDistance = kStg23DrawDistance;
    f.objectTextures = gStg23Textures;
    f.landPair = kStg23LandPair;
    f.backgroundTextures = gStg23Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg23ObjectList;
    f.lightFile = "stg23_light.bin";
    f.demoTrack = Stg23StageTrack;
    f.stageTrack = Stg23StageTrack;
    f.startPaths = StartNoStagePaths;
    f.backgroundExec = stg23::BgExec;
    f.backgroundDisplay = stg23::CompoundBackgroundDisplay;
    f.findDeathZones = Stg23DeathZones;
    f.installHooks = Stg23InstallHooks;
    f.releaseHooks = Stg23ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg23_fog.bin";
    f.fogStartsOff = true;
    f.messages = "mh0023";
    f.bank = Stg23Bank;
    f.seTable = &kStg23SeTable;
    f.extras = Stg23Extras;
    f.afterInitStep = Stg23AfterInitStep;
    f.ownFree = Stg23OwnFree;
    return f;
}

// ---- The background

const CameraState* Stg23Camera() { return CameraStates[0]; }

VxChunkModel* Stg23Model(Stg23Data item) { return Stg23Finds().ChunkModel(item); }

// The item's list when it holds pictures, else `fallback`.
VxTexlist* Stg23List(Stg23Data item, VxTexlist* fallback) { return Stg23Finds().TexlistOr(item, fallback); }

// A key animation that fits its model (a test's own record as it is).
const KeyAnimation* Stg23Keys(Stg23Data item, const VxChunkModel* model) {
    return Stg23Finds().FittingKeys(item, model);
}

void Stg23FogOff() {
    if (vxFogSettings.lock == 0) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}
void Stg23FogBack() {
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void Stg23DrawFar(Stg23Data model, Stg23Data list, float x, float y, float z) {
    VxChunkModel* m = Stg23Model(model);
    if (m == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    vxSetTexlist(Stg23List(list, &gStg23Lists[6]));
    vxDrawChunkModel(m);
    vxPopMatrix();
}

// One sand flow and its companion at the current matrix; `backwards` runs
// both key times backwards in unsigned 32-bit arithmetic.
void Stg23DrawFlowPair(int n, uint32_t f, bool backwards) {
    const auto flowItem = Stg23Data(int(Stg23Data::SandFlow1) + n);
    const auto flowKeys = Stg23Data(int(Stg23Data::SandFlowKeys1) + n);
    const auto compItem = Stg23Data(int(Stg23Data::Companion1) + n);
    const auto compKeys = Stg23Data(int(Stg23Data::CompanionKeys1) + n);
    const auto compList = Stg23Data(int(Stg23Data::CompanionTexlist1) + n);
    if (VxChunkModel* flow = Stg23Model(flowItem)) {
        SetChunkFirstTexture(flow, stg23::SandPicture(f));
        const uint32_t t = backwards ? (0u - f) / 2u : f / 2u;
        if (const KeyAnimation* k = Stg23Keys(flowKeys, flow)) EvalKeyAnimation(flow, t, k);
        vxSetTexlist(&gStg23Lists[kStg23SandPair]);
        vxDrawChunkModel(flow);
    }
    if (VxChunkModel* comp = Stg23Model(compItem)) {
        const uint32_t t = backwards ? 0u - f : f;
        if (const KeyAnimation* k = Stg23Keys(compKeys, comp)) EvalKeyAnimation(comp, t, k);
        vxSetTexlist(Stg23List(compList, &gStg23Lists[1]));
        vxDrawChunkModel(comp);
    }
}

// A group: pushed, translated and turned about Y (0: none), the pair drawn.
void Stg23FlowGroup(int n, float x, float y, float z, int32_t turn, uint32_t f, bool backwards = false) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
    Stg23DrawFlowPair(n, f, backwards);
    vxPopMatrix();
}

void Stg23DrawFixed(Stg23Data model, Stg23Data list) {
    VxChunkModel* m = Stg23Model(model);
    if (m == nullptr || vxPushMatrix() == 0) return;
    vxSetTexlist(Stg23List(list, &gStg23Lists[1]));
    vxDrawChunkModel(m);
    vxPopMatrix();
}

bool Stg23AreaIn(uint32_t area, std::initializer_list<uint32_t> areas) {
    for (uint32_t a : areas)
        if (area == a) return true;
    return false;
}

}  // namespace

namespace stg23 {

uint32_t AreaCodeAt(float x, float y, float z) {
    uint32_t code;
    if (y < 500.0f) {
        if (x <= -1050.0f) code = x > -1640.0f ? 8u : x > -3940.0f ? 16u : 32u;
        else code = z > -2050.0f ? 2u : z > -3400.0f ? 4u : 8u;
    } else if (y < 850.0f) {
        code = z > -3820.0f ? 64u : z > -4620.0f ? 128u : 256u;
    } else if (y < 1230.0f) {
        code = x < -3950.0f ? 512u : x < -3180.0f ? 1024u : 2048u;
    } else {
        code = 4096u;
    }
    if (y >= 550.0f && x >= -3770.0f && x < -3180.0f && z >= -5220.0f && z < -4450.0f &&
        !(x < -3710.0f && z < -5120.0f))
        code = 8192u;
    return code;
}

bool InAmbientRegion(float x, float y, float z) {
    if (y < 500.0f) return false;
    if (x <= -3940.0f && z <= -4600.0f) return false;
    if (x >= -3770.0f && z >= -5105.0f) return false;
    if (x >= -3170.0f && z <= -5750.0f) return false;
    if (x >= -3725.0f && z >= -5195.0f) return false;
    return !(z > -3230.0f);
}

void BgClip(Task*) {
    const CameraState* camera = Stg23Camera();
    if (camera == nullptr) return;
    AreaCode = AreaCodeAt(camera->eye.x, camera->eye.y, camera->eye.z);
    LandVisibilityMask[0] = AreaCode;
}

void BgExec(Task* task) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (task == nullptr || p == nullptr) return;
    if (!InAmbientRegion(p->pos.x, p->pos.y, p->pos.z)) return;
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffectTimed(kStg23SeAmbient, owner, 1, 0, kStg23AmbientFrames);
    SetSoundEffectVolume(kStg23AmbientVolume, -1, owner);
}

void CompoundBackgroundDisplay(Task*) {
    if (StageViewHidden()) return;
    const StageTexlistKeep keep;
    const uint32_t f = GlobalFrameCounter;
    const uint32_t a = AreaCode;
    Stg23FogOff();
    if (a == 2u) Stg23DrawFar(Stg23Data::FarPieceA, Stg23Data::FarTexlistA, 0.0f, 0.0f, -4700.0f);
    if ((a & 0x3Eu) != 0) Stg23DrawFar(Stg23Data::FarPieceB, Stg23Data::FarTexlistB, 0.0f, 0.0f, -2250.0f);
    if ((a & 0x3FC0u) != 0) Stg23DrawFar(Stg23Data::FarPieceC, Stg23Data::FarTexlistC, -3000.0f, 0.0f, -5000.0f);
    Stg23FogBack();

    if (a == 1024u) Stg23FlowGroup(0, -3830.0f, 900.0f, -5310.0f, 0, f, true);
    if (Stg23AreaIn(a, {1024u, 2048u})) Stg23FlowGroup(1, -3580.0f, 900.0f, -5785.0f, 0, f);
    if (Stg23AreaIn(a, {16u, 32u, 64u})) Stg23FlowGroup(2, -4095.0f, 220.0f, -3085.0f, 0, f);
    if (Stg23AreaIn(a, {128u, 256u, 512u})) Stg23FlowGroup(2, -4085.0f, 580.0f, -4745.0f, -0x4000, f);
    if (Stg23AreaIn(a, {1024u, 2048u, 4096u})) Stg23FlowGroup(2, -3025.0f, 940.0f, -5785.0f, 0x8000, f);
    if (a == 8192u) {
        Stg23FlowGroup(2, -3625.0f, 580.0f, -4640.0f, -0x4000, f);
        Stg23FlowGroup(2, -3625.0f, 580.0f, -4940.0f, -0x4000, f);
    }
    if (a == 2u) {
        Stg23FlowGroup(3, 0.0f, 0.1f, -1000.0f, 0, f);
        Stg23DrawFixed(Stg23Data::FixedModel4, Stg23Data::FixedTexlist4);
    }
    if (Stg23AreaIn(a, {4u, 8u, 16u, 32u})) {
        Stg23FlowGroup(4, -2000.0f, 0.1f, -1500.0f, 0, f);
        Stg23DrawFixed(Stg23Data::FixedModel5, Stg23Data::FixedTexlist5);
    }
}

void TintModels(VxChunkModel* (&models)[kStg23TintModels]) {
    for (int i = 0; i < kStg23TintModels; ++i) models[i] = Stg23Model(Stg23Data(int(Stg23Data::TintModel1) + i));
}

}  // namespace stg23

const ObjectList* Stg23ObjectList() {
    BuildStageObjectList(&gStg23ObjectList, gStg23ListRows, kStg23Rows, kStg23ObjectRows, desert::kCompoundObjectLoads,
                         desert::kCompoundObjectLoadCount, FindCompoundRowLoad);
    return &gStg23ObjectList;
}

const SeTable* Stg23SeTable() { return &kStg23SeTable; }

const StageFrame& Stg23Frame() { return KeepStageFrame(&gStg23Frame, &gStg23MotionListName, Stg23MakeFrame); }

void Stg23Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    SelectStageModeIfBuildable(Stg23Frame(), &Stg23Mode);
}

namespace {
// The broken parts of each tower and column as last counted: a part broken
// while the stage runs is said once per start in the debug output (parts
// that load broken are no break).
struct Stg23PartsSeen {
    const Task* tower;
    int32_t broken;
};
constexpr int kStg23SeenTowers = 32;
Stg23PartsSeen gStg23Seen[kStg23SeenTowers] = {};
int gStg23SeenCount = 0;
bool gStg23SaidBlock = false, gStg23SaidSegment = false, gStg23SaidPot = false;
// The pots standing at the last count: one that has since ended with its
// placement gone for good broke.
const Task* gStg23Pots[kStg23SeenTowers] = {};
int gStg23PotCount = 0;

int32_t Stg23BrokenParts(Task* tower) {
    const desert::TowerParts* parts = desert::TowerPartsOf(tower);
    int32_t broken = 0;
    for (int32_t i = 0; parts != nullptr && i < parts->count; ++i)
        if (desert::TowerPartBroken(desert::TowerPart(tower, i))) ++broken;
    return broken;
}

bool Stg23WasPot(const Task* t) {
    for (int i = 0; i < gStg23PotCount; ++i)
        if (gStg23Pots[i] == t) return true;
    return false;
}

void Stg23SayBreaks() {
    if (gStg23SaidBlock && gStg23SaidSegment && gStg23SaidPot) return;
    Stg23PartsSeen now[kStg23SeenTowers] = {};
    const Task* pots[kStg23SeenTowers] = {};
    int count = 0, potCount = 0;
    Task* first = TaskLevelHeads[2];
    for (Task* t = first; t != nullptr;) {
        if (t->exec == &desertprops::TsuboExec && potCount < kStg23SeenTowers) pots[potCount++] = t;
        if (!gStg23SaidPot && t->exec == &FreeTask && t->setEntry != nullptr &&
            (t->setEntry->flags & (kSetSlotActive | kSetSlotLoaded)) == 0 && Stg23WasPot(t))
            SayOnce(gStg23SaidPot, "stg23: a pot breaks\n");
        const bool block = t->exec == &desert::ObjectBlockTowerExec;
        if (block || t->exec == &desert::ObjectSegmentColumnExec) {
            const int32_t broken = Stg23BrokenParts(t);
            int32_t before = broken;
            for (int i = 0; i < gStg23SeenCount; ++i)
                if (gStg23Seen[i].tower == t) before = gStg23Seen[i].broken;
            if (broken > before)
                SayOnce(block ? gStg23SaidBlock : gStg23SaidSegment,
                        block ? "stg23: a tower block breaks\n" : "stg23: a column segment breaks\n");
            if (count < kStg23SeenTowers) now[count++] = {t, broken};
        }
        t = t->next;
        if (t == first) break;
    }
    for (int i = 0; i < count; ++i) gStg23Seen[i] = now[i];
    gStg23SeenCount = count;
    for (int i = 0; i < potCount; ++i) gStg23Pots[i] = pots[i];
    gStg23PotCount = potCount;
}
}  // namespace

void Stage23Init() {
    gStg23SeenCount = gStg23PotCount = 0;
    gStg23SaidBlock = gStg23SaidSegment = gStg23SaidPot = false;
    Stg23Frame();
    RunStageInit(gStg23Frame);
}

void Stage23Free() { RunStageFree(); }

int32_t Stage23Exec() {
    Stg23SayBreaks();
    return 0;
}

namespace {
const StageDataNames kStg23StageDataRow = {kStg23Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0023", nullptr};
}  // namespace

// Stage 23's entry in the stage list.
extern const StageModule Stg23Module = {.mode = {"stg23", Stg23Select, NoModeEpilog()},
                                        .dataNames = &kStg23StageDataRow};
