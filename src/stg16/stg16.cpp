#include "src/stg16/stg16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"

ModeDescriptor Stg16Mode = {
    {'S', 'T', 'G', '1', '6', ' ', ' ', ' '}, ModeKindPlay, Stage16Init, Stage16Free, Stage16Exec};

const StageLight kStage16PlayerLightStart = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.437f, {139.0f, 97.0f, 98.0f}};

uint8_t Stage16FloorStates[2] = {};
VxVector Stage16PreviousPositions[2] = {};
float Stage16PreviousHeight = 0.0f;
StageLight Stage16PlayerLightTemplate = kStage16PlayerLightStart;

namespace {

StageFrame gStg16Frame{};
std::string gStg16MotionListName;

// ---- Object list

ObjectListRow gStg16ListRows[kStg16ObjectRows] = {};
ObjectList gStg16ObjectList = {0, nullptr};

// ---- Texture tables: "levupdai_tmtex", the stage's archive, the common two,
// the vortex frames, the land's list; "bgtex16" and the land's list again.

constexpr uint32_t kStg16TexCapacity = 64;
constexpr int kStg16LevUpPair = 0, kStg16ObjPair = 1, kStg16EffPair = 2, kStg16ObjCommonPair = 3, kStg16WindPair = 4,
              kStg16LandPair = 5;
constexpr uint32_t kStg16WindFrames = 16;
VxTexName gStg16LevUp[kStg16TexCapacity] = {};
VxTexName gStg16ObjTex[kStg16TexCapacity] = {};
VxTexName gStg16EffTexCommon[kStg16TexCapacity] = {};
VxTexName gStg16ObjTexCommon[kStg16TexCapacity] = {};
VxTexName gStg16Wind[kStg16WindFrames] = {};
VxTexName gStg16BgTex[kStg16TexCapacity] = {};
VxTexlist gStg16Lists[6] = {{gStg16LevUp, kStg16TexCapacity},        {gStg16ObjTex, kStg16TexCapacity},
                            {gStg16EffTexCommon, kStg16TexCapacity}, {gStg16ObjTexCommon, kStg16TexCapacity},
                            {gStg16Wind, kStg16WindFrames},          {gStg16BgTex, kStg16TexCapacity}};
TexlistPair gStg16Textures[7] = {{"levupdai_tmtex", &gStg16Lists[0]},
                                 {"objtex_stg16", &gStg16Lists[1]},
                                 {"efftex_common", &gStg16Lists[2]},
                                 {"objtex_common", &gStg16Lists[3]},
                                 {"stg16_wind", &gStg16Lists[4]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg16Background[3] = {{"bgtex16", &gStg16Lists[5]}, {nullptr, nullptr}, {nullptr, nullptr}};
static_assert(kStg16LevUpPair == 0 && kStg16ObjPair == 1 && kStg16EffPair == 2 && kStg16ObjCommonPair == 3,
              "the table's order");

// ---- Stage data the frame asks for

// Ids 0 to 10: cues 0 to 10 of cue-sheet slot 5, the caller's priority, no
// flags, the default range.
const SeEntry kStg16SeEntries[kStg16SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0}, {5, 0, 0, 0, 10, 0},
};
const SeTable kStg16SeTable = {kStg16SeRows, kStg16SeEntries};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStg16Lights[2] = {
    {{0.2f, -1.0f, 0.3f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.2f, -1.0f, 0.3f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

const char* Stg16DemoTrack() { return FindStageModuleString(StageModuleData::DemoMusic, kStg16Stage); }
const char* Stg16StageTrack() { return FindStageModuleString(StageModuleData::Music, kStg16Stage); }
const char* Stg16Bank() { return StageBankName(kStg16Stage); }
const DeathZoneEntry* Stg16DeathZones() { return FindStageDeathZones(kStg16Stage); }

// ---- The stage-wide tasks

// A task with an ObjectWork, or none (freed when the work cannot be had).
Task* Stg16WorkTask(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

// 1: the clear colour, then "BgClip" ahead of everything.
void Stg16EarlyTasks() {
    ClearColour = kStg16ClearColour;
    Stg16WorkTask(0, Stage16BgClip, "BgClip");
}

// ---- Hooks: slots 1, 3, 4, 5, 6 from the defaults and slot 8 the flash,
// each only when empty (the frame fills 0 and 2).

constexpr int kStg16HookSlots[] = {kHookSparkle, 3, 4, kHookItemBoxBlast, kHookSkull};
StageHookFill gStg16Hooks{};
CommonObjectHook gStg16FlashFilled = nullptr;

void Stg16InstallHooks() {
    FillStageObjectHooks(&gStg16Hooks, kStg16HookSlots, int(sizeof kStg16HookSlots / sizeof kStg16HookSlots[0]));
    const auto flash = reinterpret_cast<CommonObjectHook>(&CreateFlashKindEx);
    gStg16FlashFilled = nullptr;
    if (CommonObjectHooks[kHookFlash] == nullptr) {
        CommonObjectHooks[kHookFlash] = flash;
        gStg16FlashFilled = flash;
    }
}

void Stg16ReleaseHooks() {
    ReleaseStageObjectHooks(&gStg16Hooks);
    if (gStg16FlashFilled != nullptr && CommonObjectHooks[kHookFlash] == gStg16FlashFilled)
        CommonObjectHooks[kHookFlash] = nullptr;
    gStg16FlashFilled = nullptr;
}

// ---- The background's looks

struct Stg16VortexLook {
    VxObject* node;
    const KeyAnimation* keys;
    const VxMotion* motion;
    const VxShapeMotion* shape;
};
struct Stg16Looks {
    VxObject* sky;
    VxTexlist* skyTexlist;
    Stg16VortexLook vortex[2];
    VxObject* glow;
    VxTexlist* glowTexlist;
};
Stg16Looks gStg16Looks{};

uint32_t CountTreeNodes16(const VxObject* node, uint32_t most) {
    uint32_t n = 0;
    for (const VxObject* s = node; s != nullptr && n < most; s = s->sibling.get()) {
        ++n;
        if (s->child) n += CountTreeNodes16(s->child.get(), most - n);
    }
    return n;
}

// A vortex's motion or shape motion: a test's own record as it is; the data
// module's only when its per-node keys lie in it.
template <typename Record>
const Record* Stg16TakeVortexMotion(Stg16Data item, uint32_t nodes) {
    if (const void* own = Stg16Finds().Overridden(item)) return static_cast<const Record*>(own);
    const auto* m = static_cast<const Record*>(Stg16Finds().Record(item, sizeof(Record)));
    if (m == nullptr) return nullptr;
    const bool sound = m->frameCount != 0 && (m->trackInfo & 0xFF3Fu) != 0 &&
                       MotionKeysInsideDataModule(reinterpret_cast<const VxMotion*>(m), nodes);
    return sound ? m : nullptr;
}

Stg16VortexLook Stg16TakeVortex(Stg16Data model, Stg16Data keys, Stg16Data motion, Stg16Data shape) {
    Stg16VortexLook v{};
    v.node = Stg16Finds().ChunkNode(model);
    if (v.node == nullptr) return v;
    // The key animation writes into the model's strips by the word indexes of
    // its tables, which nothing in the data module bounds: only a program's
    // own animation is taken.
    v.keys = static_cast<const KeyAnimation*>(Stg16Finds().Overridden(keys));
    const uint32_t nodes = CountTreeNodes16(v.node, 256);
    v.motion = Stg16TakeVortexMotion<VxMotion>(motion, nodes);
    v.shape = v.motion != nullptr ? Stg16TakeVortexMotion<VxShapeMotion>(shape, nodes) : nullptr;
    if (v.shape == nullptr)
        StageDataSayOnce("stg16: a vortex has no motion and shape motion in the data module: its tree stands still\n");
    return v;
}

void Stg16TakeLooks() {
    StageItemFinds<Stg16Data>& f = Stg16Finds();
    gStg16Looks.sky = f.ChunkNode(Stg16Data::Sky);
    gStg16Looks.skyTexlist = f.Texlist(Stg16Data::SkyTexlist, 1);
    if (gStg16Looks.skyTexlist == nullptr) gStg16Looks.skyTexlist = &gStg16Lists[5];
    gStg16Looks.vortex[0] = Stg16TakeVortex(Stg16Data::LowerVortex, Stg16Data::LowerVortexKeys,
                                            Stg16Data::LowerVortexMotion, Stg16Data::LowerVortexShape);
    gStg16Looks.vortex[1] = Stg16TakeVortex(Stg16Data::UpperVortex, Stg16Data::UpperVortexKeys,
                                            Stg16Data::UpperVortexMotion, Stg16Data::UpperVortexShape);
    gStg16Looks.glow = f.ChunkNode(Stg16Data::Glow);
    gStg16Looks.glowTexlist = f.Texlist(Stg16Data::GlowTexlist, 1);
    if (gStg16Looks.glowTexlist == nullptr) gStg16Looks.glowTexlist = &gStg16Lists[1];
}

// ---- Steps of the stage's own

void Stg16AfterInitStep(int step) {
    switch (step) {
        case 8:
            // Before the lights' step reads the light file: the player light.
            Stg16WorkTask(1, CalcLightForPlayer, "CalcLightForPlayer");
            break;
        case 12:
            // The background's third pass: the vortices.
            if (Task* bg = StageFrameNow.backgroundTask) bg->display3 = Stage16VortexDisplay;
            Stg16TakeLooks();
            break;
        case 18: {
            // The hunt: its hint table (the first twelve rows) and piece paths.
            TakeStageHuntHints(kStg16Stage, "stg16");
            if (HuntHintRows != nullptr) HuntHintRowCount = std::min(HuntHintRowCount, kStg16HintCount);
            break;
        }
        default: break;
    }
}

// 19 and 21: the players' "SmokeExec" tasks; then the land's masks take over
// (the land display draws, for each viewport, the entries matching its mask).
void Stg16Extras() {
    if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
    if (TwoPlayerMode != 0 && GroundEffectTasks[kGroundSmoke][1] == nullptr) StartSmoke(1);
}

void Stg16OwnFree() {
    ReleaseStageHuntHints(kStg16Stage);
    HuntHintRows = nullptr;
    HuntHintRowCount = -1;
    EndStagePlayerMotions();
    // The masks back to every entry for the modes that follow.
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
    gStg16Looks = Stg16Looks{};
}

StageFrame Stg16MakeFrame() {
    StageFrame f{};
    f.stage = kStg16Stage;
    f.logName = "stg16";
    f.order = StageFrameOrder::Skeleton;
    f.earlyTasks = Stg16EarlyTasks;
    f.objectTextures = gStg16Textures;
    f.landPair = kStg16LandPair;
    f.backgroundTextures = gStg16Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg16ObjectList;
    f.defaultLights[0] = &kStg16Lights[0];
    f.defaultLights[1] = &kStg16Lights[1];
    f.lightFile = "stg16_light.bin";
    // A demo plays the digger's theme; every other play the stage's stream
    // (two-player play too: no music task).
    f.demoTrack = Stg16DemoTrack;
    f.stageTrack = Stg16StageTrack;
    f.backgroundExec = Stage16BgExec;
    f.backgroundDisplay = Stage16SkyDisplay;
    f.findDeathZones = Stg16DeathZones;
    f.installHooks = Stg16InstallHooks;
    f.releaseHooks = Stg16ReleaseHooks;
    f.fog = StageFogChoice::None;
    f.objectLightManager = true;
    f.messages = "mh0016";
    f.hintMessages = "eh0016";
    f.hintBoxes = "bh0016";
    f.bank = Stg16Bank;
    f.seTable = &kStg16SeTable;
    f.extras = Stg16Extras;
    f.afterInitStep = Stg16AfterInitStep;
    f.ownFree = Stg16OwnFree;
    // The land's list goes to the background table's second pair as well.
    f.bindTextures = [](VxTexlist* land) { gStg16Background[1] = {nullptr, land}; };
    return f;
}

// The eye of viewport i's camera, or false.
bool Stg16ViewportEye(int i, VxVector* eye) {
    const CameraState* camera = CameraStates[i];
    if (camera == nullptr) return false;
    *eye = camera->eye;
    return true;
}

float Stg16AxisDistanceSq(const VxVector& p) {
    const float dx = p.x - kStg16AxisX, dz = p.z - kStg16AxisZ;
    return dx * dx + dz * dz;
}

uint8_t Stg16NextFloorState(uint8_t state, float y, float previousY) {
    if (y <= kStg16LowerSwitchHeight) return 1;
    if (y >= kStg16LevelHeight) return 0;
    if (previousY < kStg16LowerSwitchHeight) return 0;
    if (previousY > kStg16LevelHeight) return 1;
    return state;
}

bool Stg16InsideColumnView(int i, const VxVector& player) {
    VxVector eye{};
    if (!Stg16ViewportEye(i, &eye)) return false;
    return eye.y < kStg16InsideEyeHeight && Stg16AxisDistanceSq(player) < kStg16InsidePlayerReachSq &&
           Stg16AxisDistanceSq(eye) > kStg16InsideEyeAwaySq;
}

int Stg16DrawVortexNode(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

void Stg16DrawVortex(const Stg16VortexLook& v, const VxVector& at, int32_t keyTime) {
    if (v.node == nullptr || vxPushMatrix() == 0) return;
    const uint32_t frame = GlobalFrameCounter;
    SetChunkFirstTexture(v.node->chunkModel(), frame % kStg16WindFrames);
    vxSetTexlist(&gStg16Lists[kStg16WindPair]);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, at.y, at.z);
    const int32_t turn = int32_t(uint16_t(uint32_t(kStg16VortexTurnPerFrame) * frame));
    if (turn != 0) vxRotateY(m, turn);
    if (v.keys != nullptr) EvalKeyAnimation(v.node->chunkModel(), uint32_t(keyTime), v.keys);
    vxResetChunkDrawState();
    if (v.shape != nullptr) {
        const float f = float(frame % v.shape->frameCount);
        vxDrawShapeMotion(v.motion, v.shape, v.node, f, &Stg16DrawVortexNode, 0);
    } else {
        vxWalkObjectTree(v.node, vxChunkNodeCallback);
    }
    vxPopMatrix();
}

}  // namespace

uint32_t Stage16MaskFor(bool lower, float x) {
    if (lower) return x < kStg16LowerSplitX ? kStg16MaskLowerNear : kStg16MaskLowerFar;
    if (x < kStg16UpperWestX) return kStg16MaskUpperWest;
    if (x < kStg16UpperEastX) return kStg16MaskUpperMiddle;
    return kStg16MaskUpperEast;
}

void Stage16BgClip(Task*) {
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0;
    for (int i = 0; i < 2; ++i) {
        const ObjectWork* work = PlayerObjectWorks[i];
        if (work == nullptr) continue;
        const VxVector p = work->pos;
        Stage16FloorStates[i] = Stg16NextFloorState(Stage16FloorStates[i], p.y, Stage16PreviousPositions[i].y);
        const bool lower = Stage16FloorStates[i] == 1 || Stg16InsideColumnView(i, p);
        LandVisibilityMask[i] = Stage16MaskFor(lower, p.x);
        Stage16PreviousPositions[i] = p;
    }
}

void CalcLightForPlayer(Task*) {
    const ObjectWork* work = PlayerObjectWorks[0];
    if (work == nullptr) return;
    const VxVector p = work->pos;
    if (p.y < kStg16LevelHeight) {
        const float d = std::sqrt(Stg16AxisDistanceSq(p));
        const float f = std::max(0.0f, (kStg16LightReach - d) / kStg16LightReach);
        const float g = 1.0f - f;
        SetStageLightRecord(kStg16PlayerLightSlot, &Stage16PlayerLightTemplate);
        StageLight& t = Stage16PlayerLightTemplate;
        VxVector dir{p.x - kStg16AxisX, p.y - kStg16LightSourceY, p.z - kStg16AxisZ};
        vxNormalize(&dir);
        t.dir[0] = dir.x, t.dir[1] = dir.y, t.dir[2] = dir.z;
        t.diffuse = f + g;
        t.ambient = 0.1f * f + 0.45f * g;
        t.rgb[0] = t.rgb[1] = 0.85f * f + 0.4f * g;
        t.rgb[2] = f + 0.5f * g;
        SetPlayerLightIndex(0, kStg16PlayerLightSlot);
    } else if (Stage16PreviousHeight < kStg16LevelHeight) {
        SetPlayerLightIndex(0, 0);
    }
    Stage16PreviousHeight = p.y;
}

int32_t Stage16AmbientVolume(float distance) {
    if (distance <= 75.0f) return 125;
    if (distance >= 400.0f) return 0;
    return crt::FloatToInt(125.0f * (400.0f - distance) / 325.0f);
}

void Stage16BgExec(Task* task) {
    const ObjectWork* work = PlayerObjectWorks[0];
    if (task == nullptr || work == nullptr) return;
    const uint32_t key = SoundOwnerKey(task);
    const uint32_t k[7] = {key, key + 1, key + 2, key + 3, key + 4, key + 5, key + 6};
    constexpr int32_t kPriority = 1, kLife = 10;
    const VxVector column{kStg16AxisX, work->pos.y, kStg16AxisZ};
    PlaySoundEffectTimedAt(k[5], &column, kStg16SeColumn, kPriority, 70, kLife);
    VxVector eye{};
    const bool seen = Stg16ViewportEye(CurrentViewportIndex == 1 ? 1 : 0, &eye);
    const bool above = work->pos.y > kStg16LevelHeight;
    const VxVector from = above ? kStg16UpperSoundPoint : kStg16LowerSoundPoint;
    const int32_t volume = seen ? Stage16AmbientVolume(vxDistance(&from, &eye)) : 0;
    if (above) {
        PlaySoundEffectTimed(kStg16SeRoar, k[0], kPriority, 0, kLife);
        SetSoundEffectVolume(volume, -1, k[0]);
        const VxVector wind{200.0f, 650.0f, 0.0f};
        PlaySoundEffectTimedAt(k[1], &wind, kStg16SeUpperWind, kPriority, 75, kLife);
        PlaySoundEffectTimed(kStg16SeUpperAir, k[6], kPriority, 0, kLife);
        SetSoundEffectVolume(70, -1, k[6]);
    } else {
        PlaySoundEffectTimed(kStg16SeRoar, k[2], kPriority, 0, kLife);
        SetSoundEffectVolume(volume, -1, k[2]);
        const VxVector windA{200.0f, 50.0f, 0.0f}, windB{200.0f, 0.0f, 0.0f};
        PlaySoundEffectTimedAt(k[3], &windA, kStg16SeLowerWindA, kPriority, 75, kLife);
        PlaySoundEffectTimedAt(k[4], &windB, kStg16SeLowerWindB, kPriority, 75, kLife);
        PlaySoundEffectTimed(kStg16SeLowerAir, k[6], kPriority, 0, kLife);
        SetSoundEffectVolume(70, -1, k[6]);
    }
}

void Stage16SkyDisplay(Task*) {
    if (StageViewHidden() || gStg16Looks.sky == nullptr || vxPushMatrix() == 0) return;
    vxSetTexlist(gStg16Looks.skyTexlist);
    vxResetChunkDrawState();
    vxWalkObjectTree(gStg16Looks.sky, vxChunkNodeCallback);
    vxPopMatrix();
}

void Stage16VortexDisplay(Task*) {
    if (StageViewHidden()) return;
    const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    VxDrawFlags = (savedFlags & ~kStg16VortexClearBits) | kStg16VortexSetBits;
    VxStripFlagAndMask = kStg16VortexStripAnd;
    VxStripFlagOrMask = kStg16VortexStripOr;
    const int32_t t = int32_t(GlobalFrameCounter);
    Stg16DrawVortex(gStg16Looks.vortex[0], kStg16LowerVortexAt, -4 * t);
    Stg16DrawVortex(gStg16Looks.vortex[1], kStg16UpperVortexAt, 4 * t);
    VxChunkBlendWord = kStg16VortexAfterBlend;
    VxChunkDirty |= 8;
    VxDrawFlags = savedFlags;
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
}

void Stage16Bg2Display(Task* task) {
    if (StageViewHidden() || task == nullptr || task->objectWork == nullptr || gStg16Looks.glow == nullptr ||
        vxPushMatrix() == 0)
        return;
    const VxVector& at = task->objectWork->pos;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxSetTexlist(gStg16Looks.glowTexlist);
    vxResetChunkDrawState();
    vxDrawChunkModel(gStg16Looks.glow->chunkModel());
    vxPopMatrix();
}

const ObjectList* Stg16ObjectList() {
    BuildStageObjectList(&gStg16ObjectList, gStg16ListRows, kStg16Rows, kStg16ObjectRows, kStg16ObjectLoads,
                         kStg16ObjectLoadCount, FindGorgeRowLoad);
    return &gStg16ObjectList;
}

const SeTable* Stg16SeTable() { return &kStg16SeTable; }

const StageFrame& Stg16Frame() { return KeepStageFrame(&gStg16Frame, &gStg16MotionListName, Stg16MakeFrame); }

void Stage16Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    SelectStageModeIfBuildable(Stg16Frame(), &Stg16Mode);
}

void Stage16Init() {
    Stg16Frame();
    RunStageInit(gStg16Frame);
}

void Stage16Free() { RunStageFree(); }

int32_t Stage16Exec() {
    // "Bg2Exec": the glow in the sorted pass, made once (never retried).
    if (Task* task = Stg16WorkTask(2, EmptyFunction, "Bg2Exec")) {
        task->objectWork->pos = kStg16GlowAt;
        task->sortedDisplay = Stage16Bg2Display;
    }
    if (StageModeTask != nullptr) StageModeTask->exec = &EmptyFunction;
    return 0;
}

namespace {
const StageDataNames kStg16StageDataRow = {kStg16Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0016", nullptr};
}  // namespace

// Stage 16's entry in the stage list.
extern const StageModule Stg16Module = {.mode = {"stg16", Stage16Select, NoModeEpilog()},
                                        .objectLoads = kStg16LookupLoads,
                                        .objectLoadCount = kStg16LookupLoadCount,
                                        .dataNames = &kStg16StageDataRow};
