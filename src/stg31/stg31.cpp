// Stage 31's module: see stg31.h.
#include "src/stg31/stg31.h"

#include <cmath>
#include <cstring>
#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_water.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg31/stg31_data.h"

namespace stg31 {

ModeDescriptor Stg31Mode = {
    {'S', 'T', 'G', '3', '1', ' ', ' ', ' '}, ModeKindPlay, InitStage31, FreeStage31, ExecStage31};

// Light A for entries 0, 2 and 3, light B for entry 1.
const StageLight kStage31DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

Task* Stage31BgTask = nullptr;

const char* const kStage31BackgroundTextureNames[kStage31BackgroundTextures] = {
    "bg31_tone",       "bg31_sky1",       "bg31_sky2",       "landtx31_uv01",   "landtx31_ani001",
    "landtx31_ani002", "landtx31_ani003", "landtx31_ani004", "landtx31_ani005",
};
Task* Stage31ObjSetManTask = nullptr;

namespace {

constexpr int kStage = 31;
constexpr const char* kLog = "stg31";

// ---- Effect table: ids 0x00 and 0x01, cues 0 and 1 of slot 5 (the spike
// hit, the bridge's collapse) ----

const SeEntry kSeRows31[kStage31SeRows] = {{5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}};
const SeTable kSeTable31 = {kStage31SeRows, kSeRows31};

// ---- Texture tables ----

constexpr uint32_t kObjTextures31 = 5, kBgTextures31 = kStage31BackgroundTextures, kTexCapacity31 = 64;
VxTexName gObjTex31[kObjTextures31] = {};
VxTexName gEffTex31[kTexCapacity31] = {};
VxTexName gComTex31[kTexCapacity31] = {};
// "bgtex31" keeps its nine names, so that the backdrop's, the "_uv" and the
// "_ani" lists find theirs (names of ours).
VxTexName gBgTex31[kBgTextures31] = {
    {kStage31BackgroundTextureNames[0], 0, {}}, {kStage31BackgroundTextureNames[1], 0, {}},
    {kStage31BackgroundTextureNames[2], 0, {}}, {kStage31BackgroundTextureNames[3], 0, {}},
    {kStage31BackgroundTextureNames[4], 0, {}}, {kStage31BackgroundTextureNames[5], 0, {}},
    {kStage31BackgroundTextureNames[6], 0, {}}, {kStage31BackgroundTextureNames[7], 0, {}},
    {kStage31BackgroundTextureNames[8], 0, {}},
};
VxTexlist gLists31[4] = {
    {gObjTex31, kObjTextures31}, {gEffTex31, kTexCapacity31}, {gComTex31, kTexCapacity31}, {gBgTex31, kBgTextures31}};
constexpr int kLandPair31 = 3;
// "objtex_stg31", "efftex_common", "objtex_common", the ground's list (bound
// only), then the end.
TexlistPair gObjectTextures31[5] = {{"objtex_stg31", &gLists31[0]},
                                    {"efftex_common", &gLists31[1]},
                                    {"objtex_common", &gLists31[2]},
                                    {nullptr, nullptr},
                                    {nullptr, nullptr}};
TexlistPair gBackgroundTextures31[2] = {{"bgtex31", &gLists31[3]}, {nullptr, nullptr}};

// The object table's model lists: every texture-list item of the stage's
// data (the background's two aside); the background's: its two lists, then
// the "_uv" and the "_ani" lists (a missing one is left out).
constexpr int kBoundMost31 = 64;
TexlistGroupEntry gObjectGroup31[kBoundMost31 + 1] = {};
TexlistTableEntry gObjectGroups31[2] = {gObjectGroup31, nullptr};
TexlistGroupEntry gBackgroundGroup31[5] = {};
TexlistTableEntry gBackgroundGroups31[2] = {gBackgroundGroup31, nullptr};

// The two land tables the background draws and their lists, as the init took
// them.
struct BgTables31 {
    LandTable* ani = nullptr;
    LandTable* uv = nullptr;
    VxTexlist* aniList = nullptr;
    VxTexlist* uvList = nullptr;
};
BgTables31 gBg31;

bool NamesTexlist31(const char* name) { return name != nullptr && std::strstr(name, "Texlist") != nullptr; }

bool ListInData31(const VxTexlist* list) {
    return list != nullptr && InsideDataModule(list, sizeof *list) && list->count > 0 && list->count <= 0x10000u &&
           InsideDataModule(list->textures, sizeof(VxTexName) * list->count);
}

void BindTextures31(VxTexlist*) {
    gBg31 = {};
    // The stage pack's textures are matched by their names: the pack loads
    // into the data module's list of its names when the module has one, else
    // into the stage's own unnamed list (no list binds then).
    auto* named = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_objtex_stg31"));
    gObjectTextures31[0].list = ListInData31(named) ? named : &gLists31[0];
    gBg31.ani = TakeStageLandSet(kLog, "objLandTable0031_ani");
    gBg31.uv = TakeStageLandSet(kLog, "objLandTable0031_uv");
    gBg31.aniList = TakeStageTexlist(kLog, "texlist_landtx31_ani", "its flip-book draws untextured");
    gBg31.uvList = TakeStageTexlist(kLog, "texlist_landtx31_uv", "its land draws untextured");
    StageItemFinds<Stg31Data>& finds = Stg31Finds();
    StageDataFinds& any = finds;
    int n = 0;
    for (auto& l : gObjectGroup31) l = nullptr;
    for (int32_t i = 0; i < kStg31DataCount && n < kBoundMost31; ++i) {
        if (i == int32_t(Stg31Data::BackdropTexlist3) || i == int32_t(Stg31Data::BackdropTexlist1)) continue;
        if (!NamesTexlist31(any.Name(i))) continue;
        VxTexlist* list = any.Texlist(i, 1);
        if (list == nullptr) continue;
        bool bound = false;
        for (int k = 0; k < n && !bound; ++k) bound = gObjectGroup31[k].get() == list;
        if (!bound) gObjectGroup31[n++] = list;
    }
    int b = 0;
    for (auto& l : gBackgroundGroup31) l = nullptr;
    for (VxTexlist* list : {finds.Texlist(Stg31Data::BackdropTexlist3, 1),
                            finds.Texlist(Stg31Data::BackdropTexlist1, 1), gBg31.uvList, gBg31.aniList})
        if (list != nullptr && list->count > 0) gBackgroundGroup31[b++] = list;
}

const char* StageTrack31() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank31() { return StageBankName(kStage); }
void StartPaths31() { StartStagePaths(kStage); }
const DeathZoneEntry* DeathZones31() { return FindStageDeathZonesOrSay(kStage, kLog); }

// ---- The common hooks besides the frame's ring loss and item panel: the
// water splash, with its textures ----

constexpr int kHookSlots31[] = {kHookWaterSurface};
StageHookFill gHooks31{};
bool gSplashLoaded31 = false;
void InstallHooks31() {
    FillStageObjectHooks(&gHooks31, kHookSlots31, int(sizeof kHookSlots31 / sizeof kHookSlots31[0]));
    LoadSplashTextures();
    gSplashLoaded31 = true;
}
void ReleaseHooks31() {
    ReleaseStageObjectHooks(&gHooks31);
    if (gSplashLoaded31) vxReleaseTexlist(&SplashTexlist);
    gSplashLoaded31 = false;
}

void SwitchFog31(uint8_t enable) {
    vxFogSettings.enable = enable;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// The stage reads no fog file: its fog step switches the stored fog on.
void AfterInitStep31(int step) {
    if (step == 16) SwitchFog31(1);
}

void Extras31() {
    // The queued land lit by its nearest point lights (the queue flag).
    if (StageFrameNow.land != nullptr) LandPointLightMode = 1;
    if (Task* bg = StageFrameNow.backgroundTask) Stage31BgTask = bg;
}

void OwnFree31() {
    gBg31 = {};
    gObjectTextures31[0].list = &gLists31[0];
    for (auto& l : gObjectGroup31) l = nullptr;
    for (auto& l : gBackgroundGroup31) l = nullptr;
    gObjectTextures31[kLandPair31] = {nullptr, nullptr};
}

StageFrame MakeFrame31() {
    StageFrame f{};
    f.order = StageFrameOrder::Skeleton;
    f.stage = kStage;
    f.logName = kLog;
    f.sortQueueCapacity = kStage31SortQueue;
    f.runWithoutLand = true;
    f.bindTextures = BindTextures31;
    f.objectTextures = gObjectTextures31;
    f.landPair = kLandPair31;
    f.objectGroups = gObjectGroups31;
    f.backgroundTextures = gBackgroundTextures31;
    f.backgroundGroups = gBackgroundGroups31;
    f.setMinimumEntries = 2048;
    f.objectList = Stage31ObjectList;
    f.defaultLights[0] = &kStage31DefaultLights[0];
    f.defaultLights[1] = &kStage31DefaultLights[1];
    f.lightFile = "stg31_light.bin";
    f.lightFileGcForm = true;
    f.music = StageMusicChoice::SetAndPlay;
    f.stageTrack = StageTrack31;
    f.startPaths = StartPaths31;
    f.backgroundDisplay = Stage31BgDisplay;
    f.backgroundRelease = Stage31BgDestructor;
    f.findDeathZones = DeathZones31;
    f.installHooks = InstallHooks31;
    f.releaseHooks = ReleaseHooks31;
    f.fog = StageFogChoice::None;
    f.afterInitStep = AfterInitStep31;
    f.messages = "mh0031";
    f.hintBoxes = "bh0031";
    f.bank = Bank31;
    f.seTable = &kSeTable31;
    f.extras = Extras31;
    f.ownFree = OwnFree31;
    return f;
}
StageFrame gFrame31 = MakeFrame31();

// ---- The background ----

VxObject* BackdropNode31(int i) { return Stg31Finds().MeshNode(Stg31Data(int(Stg31Data::Backdrop0) + i)); }

void UseList31(Stg31Data item) {
    if (VxTexlist* list = Stg31Finds().Texlist(item, 1)) vxSetTexlist(list);
}

// The "_ani" table drawn with picture k of its list alone. The table's own
// list is put back after the draw, so that its later users find it as it
// was. The one-picture list outlives the call: the draws bound to it may be
// flushed later in the pass.
VxTexlist gAniOne31 = {nullptr, 0};
void DrawAni31(uint32_t f) {
    LandTable* table = gBg31.ani;
    if (table == nullptr) return;
    const int32_t k = Stage31AniPicture(f);
    VxTexlist* const kept = table->texlist.get();
    gAniOne31 = {nullptr, 0};
    if (gBg31.aniList != nullptr && uint32_t(k) < gBg31.aniList->count) gAniOne31 = {gBg31.aniList->textures + k, 1};
    table->texlist = &gAniOne31;
    DrawLandTableEntries(table);
    table->texlist = kept;
}

// ---- The loop carriers' plain values ----

template <class Slot>
uint32_t SlotBits(Slot* slot) {
    return uint32_t(reinterpret_cast<uintptr_t>(slot));
}
template <class Slot>
Slot* BitsSlot(uint32_t bits) {
    return reinterpret_cast<Slot*>(uintptr_t(bits));
}
float FloatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
uint32_t BitsOfFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

void SetCarrierValues(Task* task, int32_t segment, float speed, float place) {
    task->velocityWork = BitsSlot<PlayerVelocityWork>(uint32_t(segment));
    task->auxWork = BitsSlot<TaskAuxWork>(BitsOfFloat(speed));
    task->userWork = BitsSlot<TaskUserWork>(BitsOfFloat(place));
}

VxVector Unit31(const VxVector& a, const VxVector& b) {
    VxVector d{a.x - b.x, a.y - b.y, a.z - b.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l > 0.0f) d = {d.x / l, d.y / l, d.z / l};
    return d;
}

bool PlayerThere31(int p) { return p >= 0 && p < 2 && PlayerTasks[p] != nullptr && PlayerObjectWorks[p] != nullptr; }

// The loops as the stage data gives them: three kind-0 paths whose points
// lie in the data module.
PathRecord gLoops31[kStage31Loops] = {};
bool gLoopsTaken31 = false;

void TakeLoops31() {
    gLoopsTaken31 = true;
    for (auto& l : gLoops31) l = PathRecord{};
    StageItemFinds<Stg31Data>& finds = Stg31Finds();
    const auto* rows =
        static_cast<const PathRecord*>(finds.Record(Stg31Data::LoopPaths, sizeof(PathRecord) * kStage31Loops));
    if (rows == nullptr) return;
    const bool own = finds.Overridden(Stg31Data::LoopPaths) != nullptr;
    for (int i = 0; i < kStage31Loops; ++i) {
        const PathRecord& r = rows[i];
        const bool sound = (r.kind & 0x7FFF) == 0 && r.count >= 2 && r.points != nullptr &&
                           (own || InsideDataModule(r.points.get(), sizeof(VxVector) * size_t(r.count)));
        if (sound) gLoops31[i] = r;
        else finds.SayMissing(Stg31Data::LoopPaths, "three loops of kind 0 whose points lie in the data module");
    }
}

}  // namespace

// ---- Interfaces ----

const SeTable* Stage31SeTable() { return &kSeTable31; }
const StageFrame& Stage31Frame() { return gFrame31; }

void SelectStage31Mode() { SetCurrentMode(&Stg31Mode); }

void InitStage31() {
    // The loops are taken again from the data module now loaded; the tasks'
    // pointers are cleared by their destructors.
    gLoopsTaken31 = false;
    RunStageInit(gFrame31);
}

void FreeStage31() {
    RunStageFree();
    gLoopsTaken31 = false;
}

int32_t ExecStage31() {
    if (Stage31ObjSetManTask != nullptr) return 0;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjSetManExec, "ObjSetManExec");
    if (task == nullptr) return 0;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return 0;
    }
    Stage31ObjSetManTask = task;
    task->destructor = Stage31ObjSetManDestructor;
    ObjSetManExec(task);
    return 0;
}

void Stage31ObjSetManDestructor(Task* task) {
    if (Stage31ObjSetManTask == task) Stage31ObjSetManTask = nullptr;
}

const PathRecord* Stage31LoopPath(int loop) {
    if (!gLoopsTaken31) TakeLoops31();
    if (loop < 0 || loop >= kStage31Loops || gLoops31[loop].count < 2) return nullptr;
    return &gLoops31[loop];
}

void ObjSetManExec(Task* task) {
    if (task->child != nullptr) return;
    for (int i = 0; i < kStage31Loops; ++i) {
        Task* carrier = CreateChildTask(kTaskWorkObject, &CreateLoopCarrier, task);
        if (carrier == nullptr) continue;
        carrier->spare[1] = reinterpret_cast<uintptr_t>(Stage31LoopPath(i));
    }
}

void CreateLoopCarrier(Task* task) {
    task->exec = &LoopCarrierExec;
    task->display = &EmptyFunction;
    task->destructor = &ClearTaskWorkSlots;
    SetCarrierValues(task, 0, 0.0f, 0.0f);
}

int32_t LoopCarrierSegment(const Task* task) { return int32_t(SlotBits(task->velocityWork)); }
float LoopCarrierSpeed(const Task* task) { return FloatOfBits(SlotBits(task->auxWork)); }
float LoopCarrierPlace(const Task* task) { return FloatOfBits(SlotBits(task->userWork)); }
const PathRecord* LoopCarrierPath(const Task* task) { return reinterpret_cast<const PathRecord*>(task->spare[1]); }

void LoopCarrierExec(Task* task) {
    ObjectWork* o = task->objectWork;
    const PathRecord* path = LoopCarrierPath(task);
    if (o == nullptr || path == nullptr || path->count < 2) return;
    const auto* p = static_cast<const VxVector*>(path->points.get());
    const int32_t n = path->count;
    const VxVector start = Unit31(p[0], p[1]);
    if (o->action == kLoopCarrying) {
        const int player = o->character;
        if (!PlayerThere31(player)) {
            // The carried player is gone: the ride ends.
            o->action = kLoopWaiting;
            o->spare = kLoopCoolDown;
            return;
        }
        int32_t segment = LoopCarrierSegment(task);
        float place = LoopCarrierPlace(task);
        float speed = LoopCarrierSpeed(task);
        VxVector at{};
        const int32_t off = AdvanceAlongPath(path, &segment, &place, -speed, &at);
        speed = std::fmin(speed + kLoopSpeedStep, kLoopTopSpeed);
        SetCarrierValues(task, segment, speed, place);
        if (off == 0) {
            SetPlayerPosition(player, at.x, at.y, at.z);
            return;
        }
        RequestPlayerAction(player, 15, 0);
        SetPlayerVelocity(player, kLoopThrow * start.x, kLoopThrow * start.y, kLoopThrow * start.z);
        o->action = kLoopWaiting;
        o->spare = kLoopCoolDown;
        return;
    }
    const int32_t near = IsPlayerNearPoint(&p[n - 1], kLoopMouth);
    if (near != 0) {
        if (o->spare != 0) {
            o->spare = kLoopMouthHold;
        } else {
            o->character = uint8_t(near - 1);
            o->action = kLoopCarrying;
            SetCarrierValues(task, n - 2, 0.0f, 1.0f);
            RequestPlayerAction(near - 1, 10, 11);
        }
    }
    if (o->spare != 0) --o->spare;
}

int16_t Stage31BackdropScrollV(uint32_t f) { return int16_t(((-5 * int64_t(f)) % 512 + 512) % 512); }
int16_t Stage31LandScrollV(uint32_t f) { return int16_t(((-10 * int64_t(f)) % 512 + 512) % 512); }
int32_t Stage31AniPicture(uint32_t f) { return int32_t((f / 10u) % 5u); }

void Stage31BgDestructor(Task* task) {
    if (Stage31BgTask == task) Stage31BgTask = nullptr;
}

void Stage31BgDisplay(Task*) {
    const uint32_t f = StageFrameCounter;
    SwitchFog31(0);
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    const VxVector eye = camera != nullptr ? camera->eye : VxVector{0.0f, 0.0f, 0.0f};
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), eye.x, 0.0f, eye.z);
        if (vxPushMatrix()) {
            const int32_t turn = int32_t((6u * f) & 0xFFFFu);
            if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
            UseList31(Stg31Data::BackdropTexlist1);
            for (int i = 0; i < kStage31BackdropTurning; ++i)
                if (VxObject* node = BackdropNode31(i)) epDrawObject(node);
            vxPopMatrix();
        }
        UseList31(Stg31Data::BackdropTexlist3);
        if (VxObject* node = BackdropNode31(kStage31BackdropTurning)) epDrawObject(node);
        UseList31(Stg31Data::BackdropTexlist1);
        const int16_t v = Stage31BackdropScrollV(f);
        for (int i = kStage31BackdropTurning + 1; i < kStage31BackdropObjects; ++i)
            if (VxObject* node = BackdropNode31(i)) epDrawObjectUVOffset(node, 0, v);
        vxPopMatrix();
    }
    DrawAni31(f);
    SwitchFog31(1);
    DrawLandTableUVOffset(gBg31.uv, Stage31LandScrollV(f));
}

}  // namespace stg31

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h: its two death zones and its one path.
namespace {
const StageDataNames kStg31DataRow = {
    31, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleStg31DeathZones", nullptr};
const StagePathNames kStg31PathRow = {31, "korvaleStg31Paths", {}};
}  // namespace

// Stage 31's entry in the stage list.
extern const StageModule Stg31Module = {
    .mode = {"stg31", stg31::SelectStage31Mode, NoModeEpilog()}, .dataNames = &kStg31DataRow, .paths = &kStg31PathRow};
