#include "src/stg13/stg13.h"

#include <cstring>

#include "port/vx_texlist.h"
#include "src/adx.h"
#include "src/game_flow.h"
#include "src/object/object_list.h"
#include "src/object/stage_lights.h"
#include "src/path_data.h"
#include "src/player.h"
#include "src/player_service.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/player_actions.h"
#include "src/sequence.h"
#include "src/stage_data.h"
#include "src/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/road_fixtures.h"
#include "src/stg13/roadside.h"
#include "src/stg13/truck.h"
#include "src/stagecommon/traffic.h"
#include "src/texture.h"

ModeDescriptor Stg13Mode = {{'S', 'T', 'G', '1', '3', ' ', ' ', ' '}, ModeKindPlay, Stg13Init, Stg13Free, Stg13Exec};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStg13DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

int32_t Stg13MusicCounter = 0;
int32_t Stg13PathCount = 0;

namespace {

constexpr int kStage = 13;

// Ids 0x00-0x0D: cues 0-13 of cue-sheet slot 5; 0x0E-0x11: cues 0, 1, 2 and 4
// of slot 6. 0x0A and 0x0F priority 2; 0x0F and 0x11 channel group B; every
// range the default.
const SeEntry kSeRows[18] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},  {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},  {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},
    {5, 2, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0}, {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {6, 0, 0, 0, 0, 0},
    {6, 2, 2, 0, 1, 0},  {6, 0, 0, 0, 2, 0},  {6, 0, 2, 0, 4, 0},
};
const SeTable kSeTable = {18, kSeRows};

enum class Load : uint8_t { Program, RangeOnly };
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    Load load;
    TaskCallback own = nullptr;  // the stage's own load function, when it has one
};
constexpr Load P = Load::Program, R = Load::RangeOnly;
// Rows 0-58 are the common objects (with the common rows' usual values), the
// enemies and two shared placeholders; the rows from 59 on are the stage's
// own, which only keep to their range until the program has them. The three
// enemy rows whose kinds have no name yet carry names of our own.
const RowSpec kRows[kStg13ObjectRows] = {
    {"RING", 2, 0x0011, 360000, P},
    {"RING_LINEAR", 2, 0x0021, 360000, P},
    {"RING_CIRCLE", 2, 0x0021, 360000, P},
    {"SPRA", 2, 0x0001, 360000, P},
    {"SPRB", 2, 0x0001, 360000, P},
    {"3SPRING", 2, 0x0001, 360000, P},
    {"BIGJUMP", 6, 0x0001, 360000, P},
    {"KASOKU", 2, 0x0001, 360000, P},
    {"SAVEPOINT", 14, 0x0001, 360000, P},
    {"SWITCH", 2, 0x0001, 360000, P},
    {"ITEMBOX", 2, 0x0031, 360000, P},
    {"ITEMBOXAIR", 2, 0x0031, 360000, P},
    {"ITEMBOXBALLOON", 2, 0x0031, 360000, P},
    {"LEVUPDAI", 2, 0x0001, 360000, P},
    {"GOALRING", 2, 0x0001, 360000, P},
    {"GEMSTONE", 2, 0x0085, 360000, P},
    {"UDREEL", 2, 0x0001, 360000, P},
    {"ORI", 2, 0x0001, 360000, P},
    {"DYNAMITE", 2, 0x0001, 360000, P},
    {"CONTWOOD", 2, 0x0001, 360000, P},
    {"CONTIRON", 2, 0x0001, 360000, P},
    {"ROCKET", 6, 0x0001, 360000, P},
    {"ROCKETMISSSILE", 6, 0x0001, 360000, P},
    {"SCHBOX", 2, 0x0001, 360000, P},
    {"HINTBOX", 2, 0x0001, 360000, P},
    {"MSGER", 3, 0x0001, 360000, P},
    {"SSS", 3, 0x0001, 360000, P},
    {"SOLIDBOX", 2, 0x0001, 360000, P},
    {"DMYOBJ", 2, 0x0001, 360000, P},
    {"SOAP SW", 2, 0x0001, 360000, P},
    {"SKULL", 2, 0x0001, 360000, P},
    {"PSKULL", 3, 0x0001, 360000, P},
    {"POMUPIPE", 2, 0x0001, 360000, P},
    {"MINIMAL", 2, 0x0001, 360000, P},
    {"WSMMLS", 2, 0x0001, 360000, P},
    {"CONTPOMU", 2, 0x0001, 360000, P},
    {"STOPLSD", 2, 0x0001, 360000, P},
    {"BRKDAI", 2, 0x0001, 810000, P},
    {"VAZEDID", 6, 0x0001, 640000, P},
    {"KDWARPHOLE", 2, 0x0005, 360000, P},
    {"KDDOOR", 6, 0x0001, 360000, P},
    {"KDITEMBOX", 2, 0x0031, 360000, P},
    {"KDDRNGL", 2, 0x0021, 360000, P},
    {"KDDRNGC", 2, 0x0021, 360000, P},
    {"KDSPRING", 2, 0x0001, 360000, P},
    {"KDSPRINGB", 2, 0x0001, 360000, P},
    {"SPHERE", 2, 0x0001, 360000, P},
    {"CCYL", 2, 0x0001, 360000, P},
    {"CCUBE", 2, 0x0001, 360000, P},
    {"CWALL", 2, 0x0001, 360000, P},
    {"CCIRCLE", 2, 0x0001, 360000, P},
    {"MODMOD", 2, 0x0001, 360000, P},
    {"EFFOBJ0", 2, 0x0001, 360000, P},
    {"EFLENSF0", 2, 0x0001, 360000, P},
    {"BUNCHIN", 6, 0x0001, 360000, P},
    {"IRONBALL2", 2, 0x0001, 360000, P},
    {"E STG13 A", 2, 0x0005, 360000, P},
    {"E STG13 B", 2, 0x0005, 360000, P},
    {"LIGHT SW", 2, 0x0000, 0, R},
    {"BOARDCOL", 0x02, 0, 0, R},
    {"CARMAN", 0x02, 1, 14440000, R, CarManagerLoad},
    {"CARKAZ", 0x02, 1, 490000, R, SingleCarLoad},
    {"TJUMPDAI", 0x06, 1, 1000000, R},
    {"HAMMER", 0x06, 1, 640000, R},
    {"TRUCK", 0x02, 1, 16000000, R, ObjectTruck},
    {"IRONBAR", 0x02, 0, 0, R},
    {"TREEST", 0x02, 1, 1440000, R},
    {"SWDRNGL", 2, 0x0021, 360000, P},
    {"SWDRNGC", 2, 0x0021, 360000, P},
    {"TREESHADOWS", 2, 0x0000, 0, R},
    {"LAMP", 0x02, 1, 1000000, R},
    {"CARMANC", 0x02, 1, 14440000, R, CarManagerAbsoluteLoad},
    {"SIGNS", 0x02, 0, 0, R, ObjectSigns},
    {"SIGNS_F", 0x02, 1, 1000000, R, ObjectSigns},
    {"SBLG", 0x02, 1, 4000000, R},
    {"ROADOBJ", 0x02, 1, 1000000, R, ObjectRoadObj},
    {"PALM", 0x02, 1, 640000, R},
    {"BOARD", 0x03, 1, 640000, R},
    {"CARKAZ_S", 0x02, 1, 490000, R, SingleCarLoad},
    {"SLIDER", 0x02, 0, 0, R},
    {"GREEN_B", 0x06, 0, 0, R},
    {"ADXCHG", 0x02, 2, 0, R},
    {"BAR", 0x02, 1, 640000, R},
    {"FENCES", 0x02, 1, 1000000, R},
    {"FENCEL", 0x02, 1, 1000000, R},
    {"E STG13 C", 2, 0x0005, 360000, P},
    {"SIGNBOARD", 0x02, 1, 1000000, R},
    {"POSTER", 0x02, 1, 1000000, R},
    {"TREESTNB", 0x02, 1, 1000000, R},
    {"POSTER3", 0x02, 1, 1000000, R},
    {"LINKLINK", 2, 0x0001, 360000, P},
    {"E PATH", 2, 0x0005, 1000000, P},
    {"GUIDANCE", 0x02, 0, 0, R},
    {"E GOLD", 2, 0x0005, 0, P},
    {"SARROW", 0x02, 1, 1000000, R, ObjectSarrow},
    {"TRBACK", 0x02, 1, 4000000, R, ObjectTrback},
    {"CARMAN_NEAR", 0x02, 1, 90000, R, CarManagerLoad},
    {"SE_PATCAR", 0x02, 0, 0, R, ObjectSePatcar},
    {"SE_KAZE", 0x02, 1, 4000000, R, ObjectSeKaze13},
    {"POSTERM", 0x02, 1, 1000000, R},
    {"NOINPCOL", 0x02, 1, 1000000, R},
    {"PIC", 0x03, 0, 0, R, ObjectPic13},
};

ObjectListRow gRows[kStg13ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStg13ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        const TaskCallback load = r.own != nullptr             ? r.own
                                  : r.load == Load::Program ? FindObjectLoadFunction(r.name)
                                                            : &PlaceholderObjectExec;
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
    }
    gObjectList = {kStg13ObjectRows, gRows};
}

// The texture tables: the object table's three archives, then the land's
// list; the background's "bgtex13".
constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg13[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gBgTex13[kTexCapacity] = {};
VxTexlist gLists[4] = {{gObjTexStg13, kTexCapacity},
                       {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gBgTex13, kTexCapacity}};
TexlistPair gObjectTextures[5] = {{"objtex_stg13", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex13", &gLists[3]}, {nullptr, nullptr}};

const char* DemoTrack() { return FindStageModuleString(StageModuleData::DemoMusic, kStage); }
const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage); }

// Seventeen rows, the same for one and two players.
constexpr uint32_t kVisibilityRows = 17;
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    uint32_t count = 0;
    const auto* table = static_cast<const LandVisibilityColour*>(
        FindCountedTable(StageModuleDataName(StageModuleData::VisibilityColours, kStage), kVisibilityRows, &count));
    *rows = int32_t(count);
    return count > 0 ? table : nullptr;
}

void StartPaths() { Stg13PathCount = StartStagePaths(kStage); }

// The players leave their stage motions: a blend ends on its row's mode, the
// next motion skips the blend, and the action goes back to standing unless the
// player stands in the time stop he owns.
void EndPlayerMotions() {
    for (int p = 0; p < 2; ++p) {
        PlayerWork* work = PlayerWorks[p];
        ObjectWork* object = PlayerObjectWorks[p];
        if (work == nullptr) continue;
        PlayerMotionControl& control = work->motion;
        if (control.state == 2) {
            if (control.rows != nullptr) control.state = control.rows[control.current].mode;
            FreePlayerMotionBlend(&control);
            ResetPlayerMotionFrame(&control);
        }
        control.flags |= kMotionSkipBlend;
        if (object == nullptr) continue;
        if (object->action == 54 && TimeStopOwner == p + 1) continue;
        object->action = 0;
        if (PlayerVelocityWorks[p] != nullptr) SetPlayerStandMotion(object, PlayerVelocityWorks[p], work);
    }
}

const StageFrame kFrame = [] {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg13";
    f.drawDistance = kStg13DrawDistance;
    f.sortQueueCapacity = kStg13SortQueue;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = {-2625.0f, 0.0f, 17298.434f};
    f.visibilityCell = {34.328358f, 0.0f, 34.412956f};
    f.objectTextures = gObjectTextures;
    f.landPair = 3;
    f.backgroundTextures = gBackgroundTextures;
    f.setMinimumEntries = 2048;
    f.twoPlayerDrawScale = kStg13TwoPlayerDrawScale;
    f.objectList = Stg13ObjectList;
    f.defaultLights[0] = &kStg13DefaultLights[0];
    f.defaultLights[1] = &kStg13DefaultLights[1];
    f.lightFile = "stg13_light.bin";
    f.demoTrack = DemoTrack;
    f.stageTrack = StageTrack;
    f.twoPlayerMusicExec = Stg13BgmStartExec;
    f.musicTaskFirst = true;
    f.startPaths = StartPaths;
    f.motionListSymbol = "header_stg13";
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg13_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0013";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.ownFree = EndPlayerMotions;
    return f;
}();

}  // namespace

const ObjectList* Stg13ObjectList() {
    BuildObjectList();
    return &gObjectList;
}

const SeTable* Stg13SeTable() { return &kSeTable; }
const StageFrame& Stg13Frame() { return kFrame; }

void Stg13Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(kFrame)) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg13Mode);
}

void Stg13Init() {
    Stg13MusicCounter = 0;
    ForgetCarKindModels();  // routes and car models are looked up afresh in this data module
    RunStageInit(kFrame);
    Stg13TakeTruckData();
    Stg13LoadTruckLampTextures();
    Stg13TakeRoadsideData();
}

void Stg13Free() {
    Stg13ForgetTruckData();
    Stg13ForgetRoadsideData();
    RunStageFree();
    ForgetCarKindModels();
    CurrentTruck = nullptr;
}

int32_t Stg13Exec() { return 0; }

void Stg13BgmStartExec(Task*) {
    if (SequenceState == 7) {
        StopBgm();
        Stg13MusicCounter = 0;
        return;
    }
    if (SequenceState != 16) return;
    const ObjectWork* a = PlayerObjectWorks[0];
    const ObjectWork* b = PlayerObjectWorks[1];
    if (a != nullptr && b != nullptr && a->action == 54 && b->action == 54) {
        StopBgm();
        Stg13MusicCounter = 0;
        return;
    }
    const int32_t was = Stg13MusicCounter;
    if (was >= 10) return;
    Stg13MusicCounter = was + 1;
    if (was == 9) {
        FadeInBgm(0);
        if (const char* track = StageTrack()) RequestBgm(track);
    } else if (Stg13MusicCounter < 9) {
        StopBgm();
    }
}
