#include "src/stg36/stg36.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/o_msger.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/section_rows.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg36/stg36_data.h"

ModeDescriptor Stg36Mode = {
    {'S', 'T', 'G', '3', '6', ' ', ' ', ' '}, ModeKindPlay, InitStage36, FreeStage36, Stage36ExecSetup};

uint8_t Stage36MessageShown[2] = {};
int32_t Stage36StartLoopFrames = 0;
uint32_t Stage36PreviousArea = 0;
Task* Stage36FloorTask = nullptr;

namespace {

constexpr int kStage = 36;
const char* const kStg36Log = "stg36";

// Light A then light B, as stage 34's.
const StageLight kStg36Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// The texture tables: six archives and the land's list (the nameless pair);
// the background's "bgtex36" alone.
constexpr uint32_t kStg36TexCapacity = 64;
VxTexName gStg36Names[7][kStg36TexCapacity] = {};
VxTexlist gStg36Lists[7] = {{gStg36Names[0], kStg36TexCapacity},
                            {gStg36Names[1], kStg36TexCapacity},
                            {gStg36Names[2], kStg36TexCapacity},
                            {gStg36Names[3], kStg36TexCapacity},
                            {gStg36Names[4], 5},
                            {gStg36Names[5], 15},
                            {gStg36Names[6], kStg36TexCapacity}};
TexlistPair gStg36ObjectTextures[9] = {{"objtex_cc_common", &gStg36Lists[0]},
                                       {"objtex_cc_walker", &gStg36Lists[1]},
                                       {"efftex_common", &gStg36Lists[2]},
                                       {"objtex_common", &gStg36Lists[3]},
                                       {"stg36_texpattern", &gStg36Lists[4]},
                                       {"stg36_texpattern2", &gStg36Lists[5]},
                                       {"cc_poison", &gStg36Lists[6]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
constexpr int kStg36ObjectLandPair = 7;
VxTexName gStg36BgNames[7] = {};
VxTexlist gStg36BgList = {gStg36BgNames, 7};
TexlistPair gStg36BgTextures[2] = {{"bgtex36", &gStg36BgList}, {nullptr, nullptr}};

void Stg36ClipTask() { CreateTaskWithWorks(kTaskWorkObject, 0, &Stage36BgClip, "BgClip"); }
const char* Stg36Bank() { return "se_ac_cc_t.mlt"; }
const char* Stg36Track() { return FindStageModuleString(StageModuleData::Music, kStage); }
void Stg36Paths() { StartStagePaths(kStage); }
const DeathZoneEntry* Stg36DeathZones() { return FindStageDeathZones(kStage); }

// The background table is the program's own list: loaded with the object
// table's step and released with it.
void Stg36AfterInit(int step) {
    if (step == 3) LoadTexlistTable(gStg36BgTextures, nullptr);
}
void Stg36AfterFree(int step) {
    if (step == 6) ReleaseTexlistTable(nullptr, gStg36BgTextures);
}

const int kStg36HookSlots[2] = {0, 2};

StageFrame MakeStg36Frame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = kStg36Log;
    f.order = StageFrameOrder::Module;
    f.backColourSet = true;
    f.backColours[0] = f.backColours[1] = f.backColours[2] = 0;
    f.earlyTasks = Stg36ClipTask;
    f.objectTextures = gStg36ObjectTextures;
    f.landPair = kStg36ObjectLandPair;
    f.objectList = Stg36ObjectList;
    f.defaultLights[0] = &kStg36Lights[0];
    f.defaultLights[1] = &kStg36Lights[1];
    f.lightFile = "stg36_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg36Track;
    f.startPaths = Stg36Paths;
    f.backgroundExec = &Stage36BgExec;
    f.backgroundDisplay = &Stage36BgDisplay;
    f.backgroundRelease = &Stage36BgRelease;
    f.findDeathZones = Stg36DeathZones;
    f.noStageMotions = true;
    f.noPlayerRestore = true;
    f.hookSlots = kStg36HookSlots;
    f.hookSlotCount = 2;
    f.bombFireHook = true;
    f.brokenDownSmoke = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = false;
    f.messages = "mh0036";
    f.bank = Stg36Bank;
    f.seTable = &kSectionSeTable;  // the section's loops 20 to 22 among them
    f.afterInitStep = Stg36AfterInit;
    f.afterFreeStep = Stg36AfterFree;
    return f;
}

StageFrame gStg36Frame = MakeStg36Frame();

// The times the exec-setup ran since the init (a retry's new mode task sets
// the stage up again).
int32_t gStg36SetupRuns = 0;

void Stg36ModeTaskExec(Task*) { Stage36Exec(); }

bool Stg36Paused() { return SequenceState == 17; }

}  // namespace

const SeTable* Stg36SeTable() { return &kSectionSeTable; }
const StageFrame& Stg36Frame() { return gStg36Frame; }
void Stg36Select() { SetCurrentMode(&Stg36Mode); }

void InitStage36() {
    gStg36SetupRuns = 0;
    Stage36FloorTask = nullptr;
    Stage36PreviousArea = 0;
    RunStageInit(Stg36Frame());
}

void FreeStage36() { RunStageFree(); }

// ---- Areas ----

uint32_t Stage36AreaAt(float x, float y, float z) {
    if (z < -2140.0f) return 0x200;
    if (z >= -100.0f) return 0x2;
    if (z >= -400.0f) return 0x4;
    if (x >= -450.0f) return 0x8;
    if (z >= -770.0f) return 0x10;
    if (z >= -1020.0f) return y < -487.0f ? 0x400 : 0x20;
    if (x >= -1090.0f) return 0x40;
    if (x < -1890.0f) return 0x100;
    return y < -1200.0f ? 0x800 : 0x80;
}

void Stage36BgClip(Task*) {
    Stage36PreviousArea = LandVisibilityMask[0];
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    LandVisibilityMask[0] = Stage36AreaAt(p->pos.x, p->pos.y, p->pos.z);
}

// ---- The floor piece ----

namespace {

LandObjectNode* Stg36FloorNode(const Task* task) { return reinterpret_cast<LandObjectNode*>(task->spare[0]); }

void Stg36FloorDestructor(Task* task) {
    if (Stage36FloorTask == task) Stage36FloorTask = nullptr;
    LandObjectNode* n = Stg36FloorNode(task);
    if (n == nullptr) return;
    if (n->user != 0) RemoveDynamicCollision(task, &n->node);
    FreeLandObject(n);
    task->spare[0] = 0;
}

}  // namespace

void Stage36FloorExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool solid = !Stg36Paused() && (LandVisibilityMask[0] & kStg36FloorArea) != 0;
    o->flags = uint16_t(solid ? (o->flags | kStg36FloorActive) : (o->flags & ~kStg36FloorActive));
}

Task* CreateStage36Floor() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &Stage36FloorExec, "BgColiExec");
    if (task == nullptr) return nullptr;
    task->destructor = &Stg36FloorDestructor;
    Stage36FloorTask = task;
    const VxObject* templ = Stg36Finds().Node(Stg36Data::FloorTemplate);
    if (templ == nullptr || LandModelOf(templ) == nullptr) return task;  // no piece: nothing is entered
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return task;  // no land node: the floor never exists
    n->node = *templ;
    n->node.flags &= ~1u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->node.pos[0] = kStg36FloorAt.x;
    n->node.pos[1] = kStg36FloorAt.y;
    n->node.pos[2] = kStg36FloorAt.z;
    n->user = 0;
    task->spare[0] = reinterpret_cast<uintptr_t>(n);
    if (AddDynamicCollision(1, task, &n->node) >= 0) n->user = 1;
    return task;
}

// ---- The exec-setup and the ambience ----

int32_t Stage36ExecSetup() {
    if (StageModeTask == nullptr && gStg36SetupRuns > 0) return Stage36Exec();
    ++gStg36SetupRuns;
    CreateStage36Floor();
    if (StageModeTask != nullptr) StageModeTask->exec = &Stg36ModeTaskExec;
    Stage36MessageShown[0] = Stage36MessageShown[1] = 0;
    PlayVoice(0, kStg36OpeningVoice);
    Stage36StartLoopFrames = 0;
    return 0;
}

int32_t Stage36Exec() {
    if (Stg36Paused()) return 0;
    const uint32_t owner = SoundOwnerKey(StageModeTask);
    const uint32_t area = LandVisibilityMask[0];
    if (area == 0x80 || area == 0x800) {
        PlaySoundEffectTimed(kStg36SteadyLoop, owner, 1, kStg36LoopVolume, 10);
    } else {
        PlaySoundEffectTimed(kStg36HumLoop, owner, 1, 0, 10);
        // 136.5333 units a frame: a 480-frame sine period.
        const int32_t angle = int32_t((uint64_t(StageFrameCounter) * 65536u / 480u) & 0xFFFFu);
        SetSoundEffectVolume(crt::FloatToInt(vxSin(angle) * 20.0f + 10.0f), kStg36HumLoop, owner);
    }
    if (Stage36StartLoopFrames < kStg36StartLoopFrames) {
        ++Stage36StartLoopFrames;
        PlaySoundEffectTimed(kStg36StartLoop, owner + 1, 1, kStg36LoopVolume, 10);
    }
    return 0;
}

// ---- The background ----

void Stage36BgExec(Task* task) {
    const uint32_t area = LandVisibilityMask[0];
    if ((area & 0x54) != 0) UpdateFloorGlow(task, StageFrameCounter);
    if (Stage36MessageShown[0] == 0 && (Stage36PreviousArea & 0x4) != 0 && (area & 0x8) != 0) {
        CreateMessenger(1, nullptr, nullptr, 0, kStg36FirstMessage);
        Stage36MessageShown[0] = 1;
    }
    if (Stage36MessageShown[1] == 0 && (Stage36PreviousArea & 0x100) != 0 && (area & 0x200) != 0) {
        CreateMessenger(1, nullptr, nullptr, 0, kStg36SecondMessage);
        Stage36MessageShown[1] = 1;
    }
}

void Stage36BgRelease(Task* task) { FreeFloorGlow(task); }

namespace {

constexpr int kStg36Panels = 46;
constexpr uint32_t kStg36PanelMasks[kStg36Panels] = {
    0x2,   0x2, 0x2,  0x6,   0x6,   0x30,  0x20,  0x420, 0x460, 0x460, 0x460, 0xe,   0xe,   0x30, 0x460, 0x2,
    0x400, 0xe, 0xe,  0x440, 0x440, 0x900, 0x900, 0x1e,  0x1e,  0x1c,  0x18,  0xb00, 0xb00, 0x1e, 0x1c,  0xb00,
    0x300, 0xe, 0x1e, 0x1e,  0x18,  0x18,  0x30,  0x440, 0xc0,  0xc0,  0x900, 0x900, 0x300, 0x20,
};
constexpr uint32_t kStg36TrackMasks[3] = {0xe, 0x440, 0x900};
constexpr uint32_t kStg36PulseGroupMask = 0x300;
constexpr uint32_t kStg36ChaseMasks[5] = {0xffffffffu, 0xffffffffu, 0xc, 0x18, 0x900};
constexpr float kStg36PulseOffsets[3] = {0.0f, 53.33f, 106.67f};

const Stg36Place* Stg36Places(Stg36Data item, uint32_t capacity, uint32_t* count) {
    return static_cast<const Stg36Place*>(Stg36Finds().CountedTable(item, sizeof(Stg36Place), capacity, count));
}

const SectionAnimModel* Stg36Anim(Stg36Data item) {
    return static_cast<const SectionAnimModel*>(Stg36Finds().Record(item, sizeof(SectionAnimModel)));
}

void Stg36Pulses(const SectionAnimModel& rail, int32_t railIndex, uint32_t mask, const Stg36Place& at, uint32_t t) {
    const float cycle = RailPulseCycle(rail.frames);
    for (float offset : kStg36PulseOffsets)
        DrawRailPulse(mask, rail, RailPulseFrame(t, offset, railIndex, cycle), at.at, at.angleY);
}

}  // namespace

void Stage36BgDisplay(Task* task) {
    const uint32_t t = StageFrameCounter;
    const uint32_t area = LandVisibilityMask[0];
    StageItemFinds<Stg36Data>& finds = Stg36Finds();
    // 1. The panels.
    SectionBackdrop b{};
    b.panels = finds.Node(Stg36Data::Panels);
    b.panelAnimations = static_cast<const Ref32<const KeyAnimation>*>(
        finds.Record(Stg36Data::PanelAnimations, sizeof(Ref32<const KeyAnimation>) * kStg36Panels));
    b.panelMasks = kStg36PanelMasks;
    b.panelCount = kStg36Panels;
    b.panelTexlist = finds.Texlist(Stg36Data::PanelTexlist);
    b.hueRamp = static_cast<const uint16_t*>(finds.Record(Stg36Data::HueRamp, sizeof(uint16_t) * kHueRampEntries));
    if (b.panels != nullptr) DrawSectionPanels(b, t);
    // 2. The rail pulses: the tracks of both rails, then the fixed groups.
    uint32_t places = 0;
    const Stg36Place* rails = Stg36Places(Stg36Data::RailPlaces, 6, &places);
    const SectionAnimModel* railModels[2] = {Stg36Anim(Stg36Data::RailA), Stg36Anim(Stg36Data::RailB)};
    if (rails != nullptr) {
        if (VxTexlist* list = finds.Texlist(Stg36Data::RailTexlist)) vxSetTexlist(list);
        for (uint32_t i = 0; i < places; ++i) {
            const uint32_t mask = i < 3 ? kStg36TrackMasks[i] : kStg36PulseGroupMask;
            for (int r = 0; r < 2; ++r)
                if (railModels[r] != nullptr && (i < 3 || r == 0)) Stg36Pulses(*railModels[r], r, mask, rails[i], t);
        }
    }
    // 3. The pool of light under player 0.
    if ((area & 0x54) != 0 && PlayerObjectWorks[0] != nullptr && task->objectWork != nullptr) {
        if (const FloorGlowRecord* record = FloorGlowOf(task))
            DrawFloorGlow(*record, task->objectWork->scale.x, finds.Texlist(Stg36Data::FloorGlowTexlist));
    }
    // 4. The mirrored chases: two always, then one each for their areas.
    uint32_t chaseCount = 0;
    const Stg36Place* chases = Stg36Places(Stg36Data::ChasePlaces, 5, &chaseCount);
    VxObject* groups = finds.Node(Stg36Data::ChaseGroups);
    if (chases != nullptr && groups != nullptr) {
        if (VxTexlist* list = finds.Texlist(Stg36Data::ChaseTexlist)) vxSetTexlist(list);
        for (uint32_t i = 0; i < chaseCount; ++i)
            if ((kStg36ChaseMasks[i] & area) != 0) DrawMirroredChase(groups, chases[i].at, t);
    }
    // 5. The light-blade fans.
    uint32_t fanCount = 0;
    const Stg36Place* fans = Stg36Places(Stg36Data::FanPlaces, 2, &fanCount);
    const SectionAnimModel* blade = Stg36Anim(Stg36Data::FanBlade);
    if (fans != nullptr && blade != nullptr) {
        SectionBeamFan fan{};
        fan.blade = *blade;
        fan.glow = finds.Node(Stg36Data::FanGlow);
        fan.halo = finds.Node(Stg36Data::FanHalo);
        if (VxTexlist* list = finds.Texlist(Stg36Data::BeamTexlist)) vxSetTexlist(list);
        const struct {
            int32_t spread;
            uint32_t mask;
            int32_t passes;
        } kFans[2] = {{90, 0x38, 3}, {-180, 0x440, 4}};
        for (uint32_t i = 0; i < fanCount; ++i) {
            if ((area & kFans[i].mask) == 0 || vxPushMatrix() == 0) continue;
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, fans[i].at.x, fans[i].at.y, fans[i].at.z);
            if (uint16_t(fans[i].angleY) != 0) vxRotateY(m, fans[i].angleY);
            DrawBeamFan(fan, b.hueRamp, kFans[i].spread, kFans[i].mask, t, kFans[i].passes);
            vxPopMatrix();
        }
    }
}

// ---- The stage list's entry ----

namespace {
const StageDataNames kStg36DataRow = {
    36, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0036", nullptr};
}  // namespace

extern const StageModule Stg36Module = {.mode = {"stg36", Stg36Select, NoModeEpilog()}, .dataNames = &kStg36DataRow};
