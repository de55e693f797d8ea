#include "src/stg05/stg05.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_module.h"
#include "src/sound/adx.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/file_ctl.h"
#include "src/land/land.h"
#include "src/kernel/message_window.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_trail.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/scenery_objects.h"
#include "src/stg05/carts.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/game_flow.h"

ModeDescriptor Stg05Mode = {{'S', 'T', 'G', '0', '5', ' ', ' ', ' '}, ModeKindPlay, Stg05Init, Stg05Free, Stg05Exec};

Task* ObjSetManTask = nullptr;
LandTable* Stg05LandTable = nullptr;
void* Stg05SetData = nullptr;
Task* Stg05BgTask = nullptr;
VxObject* Stg05Sky[3] = {};
VxTexlist* Stg05SkyTexlist = nullptr;

// The main light and the second light.
const StageLight kStg05DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 0.3f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.3f, 0.5f, {1.0f, 1.0f, 1.0f}},
};

// Group 0's pieces 0-7 use the hint messages 0-23 in threes; group 1 goes on
// from 24.
const HuntHintRow kStg05PieceHintTable[kStg05PieceHintRows + 1] = {
    {0, 0, {0, 1, 2}},    {0, 1, {3, 4, 5}},    {0, 2, {6, 7, 8}},    {0, 3, {9, 10, 11}},  {0, 4, {12, 13, 14}},
    {0, 5, {15, 16, 17}}, {0, 6, {18, 19, 20}}, {0, 7, {21, 22, 23}}, {1, 0, {24, 25, 26}}, {1, 1, {27, 28, 29}},
    {1, 2, {30, 31, 32}}, {1, 3, {33, 34, 35}}, {1, 4, {36, 37, 38}}, {1, 5, {39, 40, 41}}, {1, 6, {42, 43, 44}},
    {1, 7, {45, 46, 47}}, {-1, 0, {0, 0, 0}},
};

namespace {

constexpr int kStage = 5;
// The sky clouds' blend word: source alpha (4) over inverse source alpha (5).
constexpr uint32_t kSkyBlendWord = 0x2500;
constexpr const char* kLandSymbol = "objLandTable0005";
constexpr const char* kLandTexlistSymbol = "texlist_landtx05";

// ---- Static data

// Ids 0x00-0x04: cues 0-4 of cue-sheet slot 5 (0x02 heard within 800 units);
// id 0x05: cue 0 of slot 6.
const SeEntry kSeRows[6] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 800},
    {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0}, {6, 0, 0, 0, 0, 0},
};
const SeTable kSeTable = {6, kSeRows};

struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
};
// Names with their trailing blanks, as the set files' rows know them.
const RowSpec kRows[kStg05ObjectRows] = {
    {"RING   ", 2, 0x0011, 360000},     {"SPRA   ", 2, 0x0001, 360000},
    {"SPRB   ", 2, 0x0001, 360000},     {"KASOKU ", 2, 0x0001, 360000},
    {"SAVEPOINT", 14, 0x0001, 360000},  {"SWITCH   ", 2, 0x0001, 360000},
    {"ITEMBOX   ", 2, 0x0031, 360000},  {"ITEMBOXAIR   ", 2, 0x0031, 360000},
    {"IRONBALL2", 2, 0x0001, 360000},   {"BIGJUMP   ", 6, 0x0001, 360000},
    {"ROCKET   ", 6, 0x0001, 360000},   {"E VIRLA", 2, 0x0005, 360000},
    {"MODMOD ", 2, 0x0001, 360000},     {"ITEMBOXBALLOON", 2, 0x0031, 360000},
    {"GOALRING", 2, 0x0001, 360000},    {"GEMSTONE", 2, 0x0085, 360000},
    {"BUNCHIN", 6, 0x0001, 360000},     {"RING_LINEAR", 2, 0x0021, 360000},
    {"RING_CIRCLE", 2, 0x0021, 360000}, {"3SPRING", 2, 0x0001, 360000},
    {"DYNAMITE", 2, 0x0001, 360000},    {"UDREEL", 2, 0x0001, 360000},
    {"POMUPIPE", 2, 0x0001, 360000},    {"ORI", 2, 0x0001, 360000},
    {"CONTWOOD", 2, 0x0001, 360000},    {"CONTIRON", 2, 0x0001, 360000},
    {"LEVUPDAI", 2, 0x0001, 360000},    {"ROCKETMISSSILE", 6, 0x0001, 360000},
    {"SKULL", 2, 0x0001, 360000},       {"E OLB", 2, 0x0005, 360000},
    {"E GHOST", 2, 0x0005, 360000},     {"SCHBOX", 2, 0x0001, 360000},
    {"HINTBOX", 2, 0x0001, 360000},     {"BRKDAI", 2, 0x0001, 810000},
    {"SSS", 3, 0x0001, 360000},         {"DRMCN", 2, 0x0001, 360000},
    {"GSTRAIN", 6, 0x0002, 4000000},    {"FIRZIZ", 2, 0x0001, 360000},
    {"PPK_SM", 2, 0x0001, 360000},      {"PPK_BG", 2, 0x0001, 360000},
    {"PPSHED", 2, 0x0001, 360000},      {"GRVSTONE", 6, 0x0001, 360000},
    {"TERMINAL", 6, 0x0002, 4000000},   {"TIM", 2, 0x0001, 360000},
    {"WOODEAD", 2, 0x0001, 360000},     {"FENCE", 2, 0x0001, 1000000},
    {"FENCES", 2, 0x0001, 1000000},     {"SOLIDBOX", 2, 0x0001, 360000},
    {"PUMSASI", 6, 0x0001, 4000000},    {"PUMWALL", 6, 0x0001, 4000000},
    {"KSKULL", 3, 0x0001, 360000},      {"PUMWALL", 6, 0x0001, 4000000},
    {"PICPUM1", 3, 0x0001, 360000},     {"KAKASI", 2, 0x0001, 360000},
    {"KUSA", 2, 0x0001, 360000},        {"MINIMAL", 2, 0x0001, 360000},
    {"WSMMLS", 2, 0x0001, 360000},      {"PSKULL", 3, 0x0001, 360000},
    {"VAZEDID", 6, 0x0001, 640000},     {"KDWARPHOLE", 2, 0x0005, 360000},
    {"KDDOOR", 6, 0x0001, 360000},      {"KDITEMBOX", 2, 0x0031, 360000},
    {"CONTPOMU", 2, 0x0001, 360000},    {"KDDRNGL", 2, 0x0021, 360000},
    {"KDDRNGC", 2, 0x0021, 360000},     {"KDSPRING", 2, 0x0001, 360000},
    {"KDSPRINGB", 2, 0x0001, 360000},   {"EFFOBJ0", 2, 0x0001, 360000},
    {"SPHERE", 2, 0x0001, 360000},      {"CCYL", 2, 0x0001, 360000},
    {"CCUBE", 2, 0x0001, 360000},       {"CWALL", 2, 0x0001, 360000},
    {"CCIRCLE", 2, 0x0001, 360000},     {"MSGER", 3, 0x0001, 360000},
    {"SGSPRING", 2, 0x0001, 360000},    {"SGSPRINGB", 2, 0x0001, 360000},
    {"SGRING", 2, 0x0011, 90000},       {"SGITEMBOX", 2, 0x0031, 90000},
    {"SGSCHBOX", 2, 0x0001, 360000},    {"GEMSTONE_F", 2, 0x0085, 1000000},
    {"MOX THE CAT", 2, 0x0005, 360000}, {"LINKLINK", 2, 0x0001, 360000},
    {"E PATH", 2, 0x0005, 1000000},     {"E GOLD", 2, 0x0005, 0},
    {"GSGATE", 2, 0x0001, 360000},      {"PUMWALL_S", 6, 0x0001, 640000},
    {"FENCE_S", 2, 0x0001, 360000},     {"FENCES_S", 2, 0x0001, 360000},
};

ObjectListRow gRows[kStg05ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

// The load function of a row: the program's object of the name without its
// trailing blanks, or the placeholder that only keeps to its range.
void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStg05ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        char trimmed[32];
        std::snprintf(trimmed, sizeof trimmed, "%s", r.name);
        for (size_t n = std::strlen(trimmed); n > 0 && trimmed[n - 1] == ' '; --n) trimmed[n - 1] = '\0';
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, FindSceneryOrObjectLoadFunction(trimmed), r.name};
    }
    gObjectList = {kStg05ObjectRows, gRows};
}

// The texture tables. The object table's lists take the archives' textures in
// the archives' order; the nameless pair hands the land's list on.
constexpr uint32_t kObjectTexCapacity = 64;
VxTexName gObjTexStg05[kObjectTexCapacity] = {};
VxTexName gEffTexCommon[kObjectTexCapacity] = {};
VxTexName gObjTexCommon[kObjectTexCapacity] = {};
VxTexlist gObjTexlists[3] = {
    {gObjTexStg05, kObjectTexCapacity}, {gEffTexCommon, kObjectTexCapacity}, {gObjTexCommon, kObjectTexCapacity}};
TexlistPair gObjectTexTable[5] = {};
TexlistPair gBgTexTable[2] = {};
bool gTexlistsLoaded = false;

// The death-zone list (one zone; its model from the stage data) and the stage
// motion list (motion 86).
DeathZoneEntry gDeathZones[2] = {};
VxMotion* gStageMotion = nullptr;

// The piece paths handed to the treasure hunt.
HuntPiecePathTable gPiecePaths = {0, nullptr};
constexpr uint32_t kPiecePathCapacity = 5;

// The common object hooks this init filled (the free clears only those that
// still hold them). Slot 7 is never touched.
constexpr int kHookSlots[] = {0, 1, 2, 3, 4, 5, 6, 8};
CommonObjectHook gHooksFilled[kCommonObjectHookCount] = {};

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }
void InitStep(const char* step) { Say(std::string("stg05 init: ") + step + "\n"); }
void FreeStep(const char* step) { Say(std::string("stg05 free: ") + step + "\n"); }

StageHook MessageWindowHook() { return reinterpret_cast<StageHook>(&OpenMessageWindowHook); }

LandTable* LookUpLand() { return static_cast<LandTable*>(QTX_GetDataDllSymbol(kLandSymbol)); }

// A NUL-ended string of the stage data that ends inside the data module, or null.
const char* FindStageString(StageModuleData what) {
    const char* text = static_cast<const char*>(FindStageData(StageModuleDataName(what, kStage)));
    if (text == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(text);
    if (base == nullptr || a < b || a - b >= size) return nullptr;
    if (std::memchr(text, 0, size - (a - b)) == nullptr) return nullptr;
    return text;
}

// The piece paths: a count word and HuntPiecePath rows, each row's points
// inside the data module; a table that does not fit is left out.
const HuntPiecePathTable* FindPiecePaths() {
    uint32_t count = 0;
    const auto* rows = static_cast<const HuntPiecePath*>(
        FindCountedTable(StageModuleDataName(StageModuleData::PiecePaths, kStage), kPiecePathCapacity, &count));
    if (rows == nullptr || count == 0) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base);
    auto inside = [&](const void* p, size_t bytes) {
        const auto a = reinterpret_cast<uintptr_t>(p);
        return base != nullptr && a >= b && a - b <= size && size - (a - b) >= bytes;
    };
    if (!inside(rows, count * sizeof(HuntPiecePath))) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        if (rows[i].count > 0 && !inside(rows[i].points, size_t(rows[i].count) * sizeof(VxVector))) {
            Say("stg05: the piece paths do not fit the data module\n");
            return nullptr;
        }
    }
    gPiecePaths = {int32_t(count), rows};
    return &gPiecePaths;
}

void BgDestructor(Task* task) {
    if (Stg05BgTask == task) Stg05BgTask = nullptr;
}

void FillObjectHooks() {
    for (int slot : kHookSlots) {
        gHooksFilled[slot] = nullptr;
        if (CommonObjectHooks[slot] != nullptr || CommonObjectHookDefaults[slot] == nullptr) continue;
        CommonObjectHooks[slot] = CommonObjectHookDefaults[slot];
        gHooksFilled[slot] = CommonObjectHookDefaults[slot];
    }
}

void ReleaseObjectHooks() {
    for (int slot : kHookSlots) {
        if (gHooksFilled[slot] != nullptr && CommonObjectHooks[slot] == gHooksFilled[slot])
            CommonObjectHooks[slot] = nullptr;
        gHooksFilled[slot] = nullptr;
    }
}

// Fog off with the stored range and colour (unless fog is locked off).
void FogOff() {
    vxFogSettings.enable = 0;
    vxApplyFog();
}

void EndPlayerMotions() {
    for (int p = 0; p < 2; ++p) {
        PlayerWork* work = PlayerWorks[p];
        ObjectWork* object = PlayerObjectWorks[p];
        if (work == nullptr || object == nullptr) continue;
        PlayerMotionControl& control = work->motion;
        if (control.state == 2) {
            if (control.rows != nullptr) control.state = control.rows[control.current].mode;
            FreePlayerMotionBlend(&control);
            ResetPlayerMotionFrame(&control);
        }
        control.flags |= kMotionSkipBlend;
        if (object->action == 54 && TimeStopOwner == p + 1) continue;
        object->action = 0;
        if (PlayerVelocityWorks[p] != nullptr) SetPlayerStandMotion(object, PlayerVelocityWorks[p], work);
    }
}

}  // namespace

const ObjectList* Stg05ObjectList() {
    BuildObjectList();
    return &gObjectList;
}

const SeTable* Stg05SeTable() { return &kSeTable; }

void Stg05Select() {
    // The init writes the land table's draw distance: without the table the
    // stage cannot be entered, as without its mode file.
    if (LookUpLand() == nullptr) {
        Say(std::string("stg05: ") + kLandSymbol + " is not in the data module: the stage is refused\n");
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg05Mode);
}

void Stg05Init() {
    InitStep("Land");
    Stg05LandTable = LookUpLand();
    if (Stg05LandTable != nullptr) {
        Stg05LandTable->drawDistance = kStg05DrawDistance;
        StartLandManagerWithLights(Stg05LandTable);
    } else {
        Say(std::string("stg05: ") + kLandSymbol + " is not in the data module: the stage has no land\n");
    }

    InitStep("Texture lists");
    {
        int n = 0;
        gObjectTexTable[n++] = {"objtex_stg05", &gObjTexlists[0]};
        gObjectTexTable[n++] = {"efftex_common", &gObjTexlists[1]};
        gObjectTexTable[n++] = {"objtex_common", &gObjTexlists[2]};
        // A missing land list ends the table at this pair.
        gObjectTexTable[n++] = {nullptr, static_cast<VxTexlist*>(QTX_GetDataDllSymbol(kLandTexlistSymbol))};
        gObjectTexTable[n] = {nullptr, nullptr};
        LoadTexlistTable(gObjectTexTable, nullptr);
        Stg05SkyTexlist =
            static_cast<VxTexlist*>(FindStageData(StageModuleDataName(StageModuleData::SkyTexlist, kStage)));
        gBgTexTable[0] = {"bgtex05", Stg05SkyTexlist};
        gBgTexTable[1] = {nullptr, nullptr};
        LoadTexlistTable(gBgTexTable, nullptr);
        gTexlistsLoaded = true;
    }

    InitStep("Placement");
    Stg05SetData = LoadSetFile(nullptr, 2048);
    if (LandTable* land = LookUpLand()) land->drawDistance = kStg05DrawDistance;
    CreateSetObject(const_cast<ObjectList*>(Stg05ObjectList()), Stg05SetData);

    InitStep("Cameras");
    LoadStageCameraFiles();

    InitStep("Particles");
    CreateParticleCoreTask();

    InitStep("Lights");
    SetStageLightRecord(0, &kStg05DefaultLights[0]);
    SetStageLightRecord(1, &kStg05DefaultLights[1]);
    SetStageLightRecord(2, &kStg05DefaultLights[0]);
    SetStageLightRecord(3, &kStg05DefaultLights[0]);
    ResetStageLightState();
    LoadStageLights("stg05_light.bin");

    InitStep("Music");
    FadeInBgm(0);
    if (const char* music = FindStageString(StageModuleData::Music)) RequestBgm(music);

    InitStep("Paths");
    static const PathRecord* const kPaths[1] = {nullptr};
    StartManagePath(kPaths);

    InitStep("Background");
    for (int i = 0; i < 3; ++i) {
        static const StageModuleData kLayers[3] = {StageModuleData::SkyDome, StageModuleData::SkyCloudNear,
                                                   StageModuleData::SkyCloudFar};
        Stg05Sky[i] = static_cast<VxObject*>(FindStageData(StageModuleDataName(kLayers[i], kStage)));
    }
    Stg05BgTask = CreateTaskWithWorks(kTaskWorkObject, 0, &EmptyFunction, "BgExec");
    if (Stg05BgTask != nullptr) {
        Stg05BgTask->display = Stg05BgDisplay;
        Stg05BgTask->destructor = BgDestructor;
    }

    InitStep("Death zones");
    gDeathZones[0] = {
        kStg05DeathZoneFlags,
        static_cast<VxObject*>(FindStageData(StageModuleDataName(StageModuleData::DeathZoneModel, kStage)))};
    gDeathZones[1] = {0, nullptr};
    KillPlayerFallingDownStage(gDeathZones);

    InitStep("Stage motions");
    gStageMotion = static_cast<VxMotion*>(FindStageData(StageModuleDataName(StageModuleData::ExtraMotion, kStage)));
    Stg05RegisterMotions();

    InitStep("Object hooks");
    FillObjectHooks();

    InitStep("Fog");
    static FogData fog;
    StartFogTask("stg05_fog.bin", &fog);
    FogOff();

    InitStep("Object lights");
    CreateObjLightManager();

    InitStep("Messages");
    HuntHintRows = kStg05PieceHintTable;
    HuntHintRowCount = kStg05PieceHintRows;
    LoadHintMessages("eh0005");
    HuntPiecePaths = FindPiecePaths();
    LoadStageMessages("mh0005");
    if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0005");

    InitStep("Smoke");
    if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
    if (TwoPlayerMode != 0 && GroundEffectTasks[kGroundSmoke][1] == nullptr) StartSmoke(1);

    InitStep("Stage hooks");
    StageHooks[0] = MessageWindowHook();
    InstallTrailHooks();
    for (int i = 4; i <= 9; ++i) StageHooks[i] = nullptr;

    InitStep("Sound bank");
    const char* code = FindStageString(StageModuleData::BankCode);
    std::string bank;
    if (code != nullptr && std::strlen(code) == 2) bank = std::string("se_ac_") + code + ".mlt";
    LoadStageSoundBank(bank.empty() ? nullptr : bank.c_str(), &kSeTable);
}

void Stg05Free() {
    FreeStep("Hint-box texts");
    FreeHintBoxMessages();

    FreeStep("Messages");
    FreeStageMessages();
    FreeHintMessages();
    HuntPiecePaths = nullptr;
    gPiecePaths = {0, nullptr};
    if (HuntHintRows == kStg05PieceHintTable) {
        HuntHintRows = nullptr;
        HuntHintRowCount = 0;
    }

    FreeStep("Fog");
    ResetFog();
    FogOff();

    FreeStep("Object hooks");
    ReleaseObjectHooks();

    FreeStep("Particles");
    FreeParticleCoreTask();

    FreeStep("Texture lists");
    if (gTexlistsLoaded) {
        ReleaseTexlistTable(nullptr, gObjectTexTable);
        ReleaseTexlistTable(nullptr, gBgTexTable);
        gTexlistsLoaded = false;
    }
    for (TexlistPair& pair : gObjectTexTable) pair = {nullptr, nullptr};
    for (TexlistPair& pair : gBgTexTable) pair = {nullptr, nullptr};

    FreeStep("Placement");
    FreeSetObject();
    FreeSetData(Stg05SetData);
    Stg05SetData = nullptr;

    FreeStep("Land");
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    Stg05LandTable = nullptr;

    FreeStep("Players");
    EndPlayerMotions();

    FreeStep("Stage motions");
    if (gStageMotion != nullptr && CharacterMotionTable[kStg05MotionNumber].motion == gStageMotion) {
        CharacterMotionTable[kStg05MotionNumber].motion = nullptr;
        CharacterMotionTable[kStg05MotionNumber].nodeCount = 0;
    }
    gStageMotion = nullptr;
    Stg05Sky[0] = Stg05Sky[1] = Stg05Sky[2] = nullptr;
    Stg05SkyTexlist = nullptr;
}

void Stg05RegisterMotions() {
    // One row: motion 86 of 62 nodes, into its slot only while the slot is empty.
    if (gStageMotion == nullptr) return;
    CharacterMotionEntry& slot = CharacterMotionTable[kStg05MotionNumber];
    if (slot.motion != nullptr) return;
    slot.nodeCount = kStg05MotionNodes;
    slot.motion = gStageMotion;
}

int32_t Stg05Exec() {
    if (ObjSetManTask != nullptr) return 0;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, ObjSetManExec, "ObjSetManExec");
    if (task == nullptr) return 0;  // tried again next frame
    ObjSetManTask = task;
    task->destructor = ObjSetManDestructor;
    ObjSetManExec(task);
    return 0;
}

void ObjSetManDestructor(Task* task) {
    if (ObjSetManTask == task) ObjSetManTask = nullptr;
}

// One signed counter per player in the task's ObjectWork (bytes 0 and 1):
// 0 armed, 1 to 120 running, -1 spent until the player stands again.
void ObjSetManExec(Task* task) {
    auto* counters = reinterpret_cast<int8_t*>(task->objectWork);
    if (counters == nullptr) return;
    for (int p = 0; p < 2; ++p) {
        if (StageEnded == 1) return;
        ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr || PlayerVelocityWorks[p] == nullptr) continue;
        int8_t& counter = counters[p];
        const float y = object->pos.y;
        if (counter == 0 && y + 1500.0f < 18.0f) {
            counter = 1;
            SetPlayerVelocity(p, 0.0f, 0.0f, 0.0f);
            VibrateDecay(p, 5, 38, 12);
        }
        if (counter >= 1) {
            const int raised = counter + 1;
            if (counter < 10) {
                counter = int8_t(raised);
            } else {
                const float vy = PlayerVelocityOf(PlayerVelocityWorks[p])->velocity.y;
                counter = (raised > 120 || vy < 0.0f) ? int8_t(-1) : int8_t(raised);
            }
            if (counter >= 1) {
                float t = y + 1500.0f + 100.0f;
                if (t < 1.0f) t = 1.0f;
                PushPlayerToAction8(p, 0.0f, 25.0f / t, 0.0f);
            }
        }
        if (counter == -1 && (object->action == 1 || (object->action >= 59 && object->action <= 77))) counter = 0;
    }
}

void Stg05BgDisplay(Task*) {
    if (Stg05Sky[0] == nullptr && Stg05Sky[1] == nullptr && Stg05Sky[2] == nullptr) return;
    FogOff();
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    const uint32_t frame = GlobalFrameCounter;
    // The dome follows the camera over the ground.
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), camera.pos.x, 0.0f, camera.pos.z);
    if (Stg05SkyTexlist != nullptr) vxSetTexlist(Stg05SkyTexlist);
    if (Stg05Sky[0] != nullptr && Stg05Sky[0]->chunkModel() != nullptr) vxDrawChunkModel(Stg05Sky[0]->chunkModel());
    // The cloud layers turn at two and five angle units a frame, blended over it.
    const uint32_t turns[2] = {2u * frame, 5u * frame};
    for (int layer = 1; layer <= 2; ++layer) {
        VxObject* cloud = Stg05Sky[layer];
        if (cloud == nullptr || cloud->chunkModel() == nullptr) continue;
        vxPushMatrix();
        vxRotateY(vxCurrentMatrix(), static_cast<int32_t>(turns[layer - 1] & 0xFFFFu));
        // Alpha blending forced: the blend chunks keep the constant blend word
        // (source alpha over inverse source alpha); the control word and the
        // blend state are put back after the draw.
        const uint32_t drawFlags = VxDrawFlags, blendWord = VxChunkBlendWord;
        const uint8_t forceBlend = VxForceBlend;
        VxDrawFlags |= kVxDrawKeepBlend;
        VxChunkBlendWord = kSkyBlendWord;
        VxForceBlend = 1;
        vxDrawChunkModel(cloud->chunkModel());
        VxForceBlend = forceBlend;
        VxChunkBlendWord = blendWord;
        VxDrawFlags = drawFlags;
        vxPopMatrix();
    }
    vxPopMatrix();
    vxFogSettings.enable = 1;
    vxApplyFog();
}

namespace {

// The objects of this folder the object lists name: the carts, the turntable
// and the cart gates.
const StageObjectLoad kObjectLoads[] = {
    {"GSTRAIN", &CartLoad},
    {"TERMINAL", &TerminalLoad},
    {"GSGATE", &GateLoad},
};

}  // namespace

// Stage 5's entry in the stage list.
extern const StageModule Stg05Module = {.mode = {"stg05", Stg05Select, NoModeEpilog()},
                                        .objectLoads = kObjectLoads,
                                        .objectLoadCount = int32_t(sizeof kObjectLoads / sizeof kObjectLoads[0])};
