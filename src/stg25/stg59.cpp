#include "src/stg25/stg59.h"

#include <cstring>
#include <string>

#include "port/render/frame_end.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/stage_module.h"
#include "src/object/stage_lights.h"
#include "src/player/player_miss.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg25/stg25.h"
#include "src/stg25/stg25_draw.h"
#include "src/kernel/texture.h"

ModeDescriptor Stg59Mode = {
    {'S', 'T', 'G', '2', '5', ' ', ' ', ' '}, ModeKindPlay, InitStage59, FreeStage59, Stage25Exec};

const StageLight kStage59DefaultLights[2] = {
    {{0.2f, -1.0f, 0.3f}, 0.75f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.2f, -1.0f, 0.3f}, 0.75f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

const HuntHintRow Stage59HintTable[kStage25HintRows + 1] = {
    {0, 0, {0, 1, 2}},    {0, 1, {3, 4, 5}},    {0, 2, {6, 7, 8}},    {0, 3, {9, 10, 11}},  {0, 4, {12, 13, 14}},
    {0, 5, {15, 16, 17}}, {0, 6, {18, 19, 20}}, {0, 7, {21, 22, 23}}, {1, 0, {24, 25, 26}}, {1, 1, {27, 28, 29}},
    {1, 2, {30, 31, 32}}, {1, 3, {33, 34, 35}}, {1, 4, {36, 37, 38}}, {1, 5, {39, 40, 41}}, {1, 6, {42, 43, 44}},
    {1, 7, {45, 46, 47}}, {-1, 0, {0, 0, 0}},
};

namespace {

constexpr int kStage59 = 59;
// The sound bank, the music, the motions and the routes are stage 25's.
constexpr int kSharedStage = 25;

ObjectListRow gStage59Rows[kStage25ObjectRows] = {};
ObjectList gStage59ObjectList = {0, nullptr};

// The texture tables: stage 25's archives, bound to stage 59's own lists.
Stage25TextureTables gStage59Tables;

const DeathZoneEntry* Stage59DeathZones() { return FindStageDeathZones(kStage59); }

void Stage59Extras() { RunStage25Extras(kSharedStage, &Stage59FogDisplay, &Stage59FogRecord, 2, Stage59HintTable); }
void Stage59OwnFree() { FreeStage25Extras(Stage59HintTable); }

std::string gStage59MotionListName;

StageFrame MakeStage59Frame() {
    StageFrame f = Stage25CommonFrame(gStage59Tables);
    f.stage = kStage59;
    f.logName = "stg59";
    f.landPair = kStage25TexturePacks;
    f.backgroundTexlistSymbol = "texlist_bgtex59";
    f.backgroundLandPair = 1;
    f.objectList = Stage59ObjectList;
    f.defaultLights[0] = &kStage59DefaultLights[0];
    f.defaultLights[1] = &kStage59DefaultLights[1];
    f.lightFile = "stg59_light.bin";
    f.backgroundExec = &Stage59BgExec;
    f.backgroundDisplay = &Stage59BgDisplay;
    f.findDeathZones = Stage59DeathZones;
    f.seTable = Stage25SeTable();
    f.extras = Stage59Extras;
    f.ownFree = Stage59OwnFree;
    return f;
}

StageFrame gStage59Frame = MakeStage59Frame();

}  // namespace

const ObjectList* Stage59ObjectList() {
    if (gStage59ObjectList.rows == nullptr) {
        BuildStage25ObjectRows(gStage59Rows, true);
        gStage59ObjectList = {kStage25ObjectRows, gStage59Rows};
    }
    return &gStage59ObjectList;
}

const StageFrame& Stage59Frame() {
    PrepareStage25Frame(gStage59Tables, gStage59MotionListName, gStage59Frame);
    return gStage59Frame;
}

void SelectStage59Mode() { SetCurrentMode(&Stg59Mode); }

void InitStage59() {
    vxSetBackColorAverage(0, 0, 0);
    LoadStage25DrawData(true);
    RunStageInit(Stage59Frame());
}

void FreeStage59() { RunStageFree(); }

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its death zones (its music is StageModuleData::Music of stage 25).
const StageDataNames kStage59DataRow = {
    59, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0059", nullptr};
}  // namespace

// Stage 59's entry in the stage list.
extern const StageModule Stg59Module = {.mode = {"stg59", SelectStage59Mode, NoModeEpilog()},
                                        .dataNames = &kStage59DataRow};
