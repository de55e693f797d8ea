#include "src/kernel/stage_data.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/layout.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_module.h"

namespace {

// Every stage-data name the program looks up in the data module. "%d" is the
// character kind, the stage number or the index the table names.
struct StageTableEntry {
    StageTable table;
    const char* format;
};
constexpr StageTableEntry kStageTables[] = {
    {StageTable::StartPositions, "korvaleStartPositions%d"},
    {StageTable::TwoPlayerStarts, "korvaleTwoPlayerStarts%d"},
    {StageTable::MissionEnds, "korvaleMissionEnds%d"},
    {StageTable::EndPositions, "korvaleEndPositions%d"},
    {StageTable::JointEnds, "korvaleJointEnds"},
    {StageTable::ResultMotions, "korvaleResultMotion%d"},
    {StageTable::PoseEffectModels, "korvalePoseEffect%d"},
    {StageTable::PoseEffectMotions, "korvalePoseEffectMotion%d"},
    {StageTable::PoseCameraMotions, "korvalePoseCamera%d"},
    {StageTable::VersusPoseCameras, "korvaleVersusPoseCamera%d"},
    {StageTable::FluteModels, "korvaleFlute%d"},
    {StageTable::NoteModels, "korvaleFluteNote%d"},
    {StageTable::RailTrickCameras, "korvaleRailTrickCamera%d"},
    {StageTable::HuntHintRows, "korvaleHuntHints%04d"},
    {StageTable::HuntHintFile, "korvaleHuntHintFile%04d"},
    {StageTable::SoundEffects, "korvaleSeTable%d"},
    {StageTable::CommonSoundEffects, "korvaleSeCommon%d"},
    {StageTable::HuntPiecePaths, "korvaleHuntPiecePaths%04d"},
    {StageTable::HuntPieceLook, "korvaleHuntPieceLook%04d"},
    {StageTable::KartSequences, "korvaleKartSequence%d"},
    {StageTable::KartPathNodes, "korvaleKartPathNodes"},
    {StageTable::KartJumpPanel, "korvaleKartJumpPanel%d"},
    {StageTable::KartBackground, "korvaleKartBackground%d"},
    {StageTable::KartTrafficPaths, "korvaleKartTraffic%d"},
    {StageTable::KartCarModels, "korvaleKartCar%d"},
    {StageTable::KartCheckGateCollision, "korvaleKartCheckGate%d"},
};

// What the stage modules leave to the stage data, by stage number.
struct StageModuleDataEntry {
    StageModuleData data;
    const char* format;
};
constexpr StageModuleDataEntry kStageModuleData[] = {
    {StageModuleData::SkyDome, "korvaleSkyDome%04d"},
    {StageModuleData::SkyCloudNear, "korvaleSkyCloudNear%04d"},
    {StageModuleData::SkyCloudFar, "korvaleSkyCloudFar%04d"},
    {StageModuleData::SkyTexlist, "korvaleSkyTexlist%04d"},
    {StageModuleData::DeathZoneModel, "korvaleDeathZoneModel%04d"},
    {StageModuleData::ExtraMotion, "korvaleStageMotion%04d"},
    {StageModuleData::PiecePaths, "korvalePiecePaths%04d"},
    {StageModuleData::Music, "korvaleMusic%04d"},
    {StageModuleData::BankCode, "korvaleBankCode%04d"},
    {StageModuleData::DemoMusic, "korvaleDemoMusic%04d"},
    {StageModuleData::VisibilityPicture, "korvaleVisibilityPicture%04d"},
    {StageModuleData::VisibilityColours, "korvaleVisibilityColours%04d"},
    {StageModuleData::MotionList, "korvaleStageMotions%04d"},
};

// The common objects' models.
struct CommonModelEntry {
    CommonModel model;
    const char* name;
};
constexpr CommonModelEntry kCommonModels[] = {
    {CommonModel::RingNear, "korvaleRingNear"},
    {CommonModel::RingMiddle, "korvaleRingMiddle"},
    {CommonModel::RingFar, "korvaleRingFar"},
    {CommonModel::RingFloorMark, "korvaleRingFloorMark"},
    {CommonModel::HiddenRing, "korvaleHiddenRing"},
    {CommonModel::PedestalBase, "korvalePedestalBase"},
    {CommonModel::PedestalCover, "korvalePedestalCover"},
    {CommonModel::PedestalColumn, "korvalePedestalColumn"},
    {CommonModel::HuntPiece, "korvaleHuntPiece"},
    {CommonModel::SlotPedestal, "korvaleSlotPedestalModel"},
    {CommonModel::HintBox, "korvaleHintBox"},
    {CommonModel::SearchBox, "korvaleSearchBox"},
    {CommonModel::ItemBoxBase, "korvaleItemBoxBase"},
    {CommonModel::ItemBoxShell, "korvaleItemBoxShell"},
    {CommonModel::Balloon, "korvaleBalloon"},
    {CommonModel::Messenger, "korvaleMessenger"},
    {CommonModel::MessengerPropeller, "korvaleMessengerPropeller"},
    {CommonModel::MessengerFace, "korvaleMessengerFace"},
    {CommonModel::MessengerHighlight, "korvaleMessengerHighlight"},
    {CommonModel::MessengerNearDetail, "korvaleMessengerNearDetail"},
    {CommonModel::MessengerFarDetail, "korvaleMessengerFarDetail"},
    {CommonModel::MessengerExtraPart, "korvaleMessengerExtraPart"},
    {CommonModel::GoalRing, "korvaleGoalRing"},
    {CommonModel::GoalSign1, "korvaleGoalSign1"},
    {CommonModel::GoalSign2, "korvaleGoalSign2"},
    {CommonModel::WaterRipple, "korvaleWaterRipple"},
    {CommonModel::WaterCrown, "korvaleWaterCrown"},
    {CommonModel::MissionGoal, "korvaleMissionGoal"},
    {CommonModel::MissionGoalTouched, "korvaleMissionGoalTouched"},
    {CommonModel::MissionGoalGlow1, "korvaleMissionGoalGlow1"},
    {CommonModel::MissionGoalGlow2, "korvaleMissionGoalGlow2"},
    {CommonModel::SpringABase, "korvaleSpringABase"},
    {CommonModel::SpringACoil, "korvaleSpringACoil"},
    {CommonModel::SpringATop, "korvaleSpringATop"},
    {CommonModel::SpringBBase, "korvaleSpringBBase"},
    {CommonModel::SpringBCoil, "korvaleSpringBCoil"},
    {CommonModel::SpringBTop, "korvaleSpringBTop"},
    {CommonModel::ThreeSpringBase, "korvaleThreeSpringBase"},
    {CommonModel::ThreeSpringTop, "korvaleThreeSpringTop"},
    {CommonModel::DashPanel, "korvaleDashPanel"},
    {CommonModel::DashPanelFrame, "korvaleDashPanelFrame"},
    {CommonModel::JumpRamp, "korvaleJumpRamp"},
    {CommonModel::JumpRampArrows, "korvaleJumpRampArrows"},
    {CommonModel::SwitchBase, "korvaleSwitchBase"},
    {CommonModel::SwitchGlow, "korvaleSwitchGlow"},
    {CommonModel::SwitchOrb, "korvaleSwitchOrb"},
    {CommonModel::SavePointGate, "korvaleSavePointGate"},
    {CommonModel::SavePointLamp, "korvaleSavePointLamp"},
    {CommonModel::ContainerWood, "korvaleContainerWood"},
    {CommonModel::ContainerIron, "korvaleContainerIron"},
    {CommonModel::ContainerKey, "korvaleContainerKey"},
    {CommonModel::Cage, "korvaleCage"},
    {CommonModel::PomuKey, "korvalePomuKey"},
    {CommonModel::Skull, "korvaleSkull"},
    {CommonModel::PomuPipe, "korvalePomuPipe"},
    {CommonModel::SolidBox, "korvaleSolidBox"},
    {CommonModel::DynamiteCharge, "korvaleDynamiteCharge"},
    {CommonModel::DynamiteLamp, "korvaleDynamiteLamp"},
    {CommonModel::DynamiteFlash, "korvaleDynamiteFlash"},
    {CommonModel::ReelBody, "korvaleReelBody"},
    {CommonModel::ReelCable, "korvaleReelCable"},
    {CommonModel::ReelHandle, "korvaleReelHandle"},
    {CommonModel::EventEffect0, "korvaleEventEffect0"},
    {CommonModel::EventEffect1, "korvaleEventEffect1"},
    {CommonModel::EventEffect2, "korvaleEventEffect2"},
};

struct CommonObjectDataEntry {
    CommonObjectData data;
    const char* name;
};
constexpr CommonObjectDataEntry kCommonObjectData[] = {
    {CommonObjectData::LandBoxTemplate, "korvaleLandBox"},
    {CommonObjectData::LandCylinderTemplate, "korvaleLandCylinder"},
    {CommonObjectData::LandObjectTexlist, "korvaleLandObjectTexlist"},
    {CommonObjectData::FixedMaterials, "korvaleFixedMaterials"},
    {CommonObjectData::SlotPedestalTemplate, "korvaleSlotPedestal"},
    {CommonObjectData::WaterCrownShape, "korvaleWaterCrownShape"},
    {CommonObjectData::MissionGoalMotion, "korvaleMissionGoalMotion"},
    {CommonObjectData::MissionGoalTouchedMotion, "korvaleMissionGoalTouchedMotion"},
    {CommonObjectData::DashPanelArrowAnimation, "korvaleDashPanelArrowAnimation"},
    {CommonObjectData::JumpRampArrowAnimation, "korvaleJumpRampArrowAnimation"},
    {CommonObjectData::JumpRampTemplate, "korvaleJumpRampTemplate"},
    {CommonObjectData::SkullTexlist, "korvaleSkullTexlist"},
    {CommonObjectData::PomuPipeTexlist, "korvalePomuPipeTexlist"},
    {CommonObjectData::SolidBoxTexlist, "korvaleSolidBoxTexlist"},
};

// The upgrade pedestals' item models, by upgrade-table row (0-27).
constexpr const char* kUpgradeItemModelFormat = "korvaleUpgradeItem%02d";
constexpr int32_t kUpgradeItemRows = 28;

// Whether a node tree lies inside the data module: every node whole, and the
// first bytes of every node's model; a tree of more than 4096 nodes, or deeper
// than 64, is not sound.
bool NodeTreeInsideDataModule(const VxObject* root) {
    constexpr int kMaxNodes = 4096;
    constexpr int kMaxDepth = 64;
    const VxObject* stack[kMaxDepth];
    int depth = 0;
    int visited = 0;
    if (!DataModuleSpan(root).Holds(sizeof(VxObject))) return false;
    stack[depth++] = root;
    while (depth > 0) {
        const VxObject* node = stack[--depth];
        if (++visited > kMaxNodes) return false;
        if (node->model != nullptr && !DataModuleSpan(node->model).Holds(4)) return false;
        for (const VxObject* next : {node->sibling.get(), node->child.get()}) {
            if (next == nullptr) continue;
            if (!DataModuleSpan(next).Holds(sizeof(VxObject)) || depth == kMaxDepth) return false;
            stack[depth++] = next;
        }
    }
    return true;
}

// The node of that name when it lies inside the data module and its tree is
// sound; else null, said once per name.
VxObject* FindSoundNode(const char* name) {
    auto* node = static_cast<VxObject*>(FindStageData(name));
    const DataModuleBytes image = DataModuleImageBytes();
    if (node == nullptr || !image) return nullptr;
    if (!DataModuleSpan(node).Holds(1) || !NodeTreeInsideDataModule(node)) {
        SayOnce(std::string("stage data ") + name + " is not a sound model\n");
        return nullptr;
    }
    return node;
}

}  // namespace

const char* UpgradeItemModelName(int32_t row) {
    static char name[32];
    if (row < 0 || row >= kUpgradeItemRows) return nullptr;
    std::snprintf(name, sizeof name, kUpgradeItemModelFormat, static_cast<int>(row));
    return name;
}

VxObject* FindUpgradeItemModel(int32_t row) {
    const char* name = UpgradeItemModelName(row);
    return name != nullptr ? FindSoundNode(name) : nullptr;
}

const char* StageModuleDataName(StageModuleData data, int32_t stage) {
    static char name[48];
    for (const StageModuleDataEntry& e : kStageModuleData) {
        if (e.data != data) continue;
        std::snprintf(name, sizeof name, e.format, static_cast<int>(stage));
        return name;
    }
    return nullptr;
}

const char* CommonModelName(CommonModel model) {
    for (const CommonModelEntry& e : kCommonModels)
        if (e.model == model) return e.name;
    return nullptr;
}

VxObject* FindCommonModelNode(CommonModel model) { return FindSoundNode(CommonModelName(model)); }

VxChunkModel* FindCommonModel(CommonModel model) {
    VxObject* node = FindSoundNode(CommonModelName(model));
    return node != nullptr ? node->chunkModel() : nullptr;
}

const char* CommonObjectDataName(CommonObjectData data) {
    for (const CommonObjectDataEntry& e : kCommonObjectData)
        if (e.data == data) return e.name;
    return nullptr;
}

const uint8_t* DataModuleImage(size_t* size) {
    const DataModuleBytes image = DataModuleImageBytes();
    *size = image.size;
    return image.data;
}

bool InsideDataModule(const void* p, size_t bytes) { return DataModuleSpan(p).Holds(bytes); }

bool MotionKeysInsideDataModule(const VxMotion* motion, uint32_t nodes) {
    constexpr uint32_t kMaxTracks = 16, kMaxKeys = 1u << 20, kLargestKey = 20;
    const uint32_t tracks = motion->trackInfo & 0xFF3Fu;
    if (tracks == 0 || tracks > kMaxTracks) return false;
    const auto* data = static_cast<const uint8_t*>(motion->nodeData);
    if (data == nullptr || !InsideDataModule(data, size_t(nodes) * tracks * 8u)) return false;
    for (uint32_t i = 0; i < nodes; ++i) {
        const uint8_t* record = data + size_t(i) * tracks * 8u;
        for (uint32_t t = 0; t < tracks; ++t) {
            uint32_t word = 0, count = 0;
            std::memcpy(&word, record + t * 4u, sizeof word);
            std::memcpy(&count, record + tracks * 4u + t * 4u, sizeof count);
            const void* keys = Ref32<const void>::FromWord(word);  // a 32-bit key-array reference
            if (keys == nullptr) continue;
            if (count > kMaxKeys || !InsideDataModule(keys, size_t(count) * kLargestKey)) return false;
        }
    }
    return true;
}

void* FindCommonObjectData(CommonObjectData data, size_t bytes) {
    const char* name = CommonObjectDataName(data);
    void* record = FindStageData(name);
    if (record == nullptr) return nullptr;
    if (!DataModuleSpan(record).Holds(bytes)) {
        SayOnce(std::string("stage data ") + name + " does not fit the data module\n");
        return nullptr;
    }
    return record;
}

// The stages' own rows come from their modules in the stage list: the first
// listed module whose row is for the stage gives it.
const StageDataNames* FindStageDataNames(int32_t stage) {
    for (int i = 0; i < StageListCount; ++i)
        if (const StageDataNames* names = StageList[i]->dataNames; names != nullptr && names->stage == stage)
            return names;
    return nullptr;
}

const char* StageObjectListName(int32_t stage) {
    for (int i = 0; i < StageListCount; ++i)
        if (const StageObjectList* list = StageList[i]->objectList; list != nullptr && list->stage == stage)
            return list->name;
    return nullptr;
}

const StagePathNames* FindStagePathNames(int32_t stage) {
    for (int i = 0; i < StageListCount; ++i)
        if (const StagePathNames* names = StageList[i]->paths; names != nullptr && names->stage == stage) return names;
    return nullptr;
}

void* FindStageData(const char* name) {
    if (name == nullptr) return nullptr;
    void* symbol = QTX_GetDataDllSymbol(name);
    if (symbol == nullptr) {
        SayOnce(std::string("stage data ") + name + " is not in the data module\n");
    }
    return symbol;
}

const char* StageTableName(StageTable table, int32_t kind) {
    static char name[48];
    for (const StageTableEntry& e : kStageTables) {
        if (e.table != table) continue;
        std::snprintf(name, sizeof name, e.format, static_cast<int>(kind));
        return name;
    }
    return "";
}

const void* FindStageTable(StageTable table, int32_t kind) { return FindStageData(StageTableName(table, kind)); }

namespace {

struct ScreenTableEntry {
    ScreenTable table;
    const char* name;
};
constexpr ScreenTableEntry kScreenTables[] = {
    {ScreenTable::RollHeader, "korvaleStaffRollHeader"},
    {ScreenTable::RollLines, "korvaleStaffRollLines"},
    {ScreenTable::RollGlyphs, "korvaleStaffRollGlyphs"},
    {ScreenTable::RollPictures, "korvaleStaffRollPictures"},
};

}  // namespace

const char* ScreenTableName(ScreenTable table) {
    for (const ScreenTableEntry& e : kScreenTables)
        if (e.table == table) return e.name;
    return "";
}

const char* ScreenSpriteTableName(const char* texlist) {
    static char name[64];
    std::snprintf(name, sizeof name, "korvaleSprites_%s", texlist != nullptr ? texlist : "");
    return name;
}

const void* FindCountedTable(const char* name, uint32_t capacity, uint32_t* count) {
    *count = 0;
    const auto* words = static_cast<const uint32_t*>(FindStageData(name));
    if (words == nullptr) return nullptr;
    if (words[0] > capacity) {
        SayOnce(std::string("stage data ") + name + " holds too many rows\n");
        return nullptr;
    }
    *count = words[0];
    return words + 1;
}

const char* EndingSongName(int32_t story) { return story == 1 ? "ending_hero.adx" : "ending_rival.adx"; }

const char* RoadLightDataName(RoadLightData data) {
    switch (data) {
        case RoadLightData::LampModel: return "korvaleRoadLampModel";
        case RoadLightData::LampTexlist: return "korvaleRoadLampTexlist";
        case RoadLightData::GlowTexlist: return "korvaleRoadGlowTexlist";
        case RoadLightData::LightTexlist: return "korvaleRoadLightTexlist";
    }
    return nullptr;
}

const char* IronBarDataName(IronBarData data, int32_t stage) {
    static const char* const kNames[2][2] = {{"korvaleStg13IronBarGlow", "korvaleStg13IronBarLight"},
                                             {"korvaleStg14IronBarGlow", "korvaleStg14IronBarLight"}};
    if (stage != 13 && stage != 14) return nullptr;
    return kNames[stage == 14 ? 1 : 0][data == IronBarData::LightRecord ? 1 : 0];
}

VxObject* FindStageModelNode(const char* name) { return name != nullptr ? FindSoundNode(name) : nullptr; }

namespace {
struct StreetDataEntry {
    StreetData data;
    const char* name;
};
constexpr StreetDataEntry kStreetData[] = {
    {StreetData::Texlist, "korvaleStg13StreetTexlist"},
    {StreetData::BuildingFront, "korvaleStg13StreetBuildingFront"},
    {StreetData::Palm, "korvaleStg13StreetPalm"},
    {StreetData::Slider, "korvaleStg13StreetSlider"},
    {StreetData::Bar, "korvaleStg13StreetBar"},
    {StreetData::FenceShort, "korvaleStg13StreetFenceShort"},
    {StreetData::FenceLong, "korvaleStg13StreetFenceLong"},
    {StreetData::HedgeBlock, "korvaleStg13StreetHedgeBlock"},
    {StreetData::HedgeLand, "korvaleStg13StreetHedgeLand"},
    {StreetData::Lamp, "korvaleStg13StreetLamp"},
    {StreetData::SignBoard, "korvaleStg13StreetSignBoard"},
    {StreetData::MusicStream1, "korvaleStg13MusicStream1"},
    {StreetData::MusicStream2, "korvaleStg13MusicStream2"},
    {StreetData::MusicStream3, "korvaleStg13MusicStream3"},
};
}  // namespace

const char* StreetDataName(StreetData data) {
    for (const StreetDataEntry& e : kStreetData)
        if (e.data == data) return e.name;
    return nullptr;
}

namespace {
struct HammerDataEntry {
    HammerData data;
    const char* name;
};
constexpr HammerDataEntry kHammerData[] = {
    {HammerData::HeadModel, "korvaleHammerHead"},
    {HammerData::HeadTemplate, "korvaleHammerHeadLand"},
    {HammerData::SpinHubModel, "korvaleHammerSpinHub"},
    {HammerData::SpinHeadModel, "korvaleHammerSpinHead"},
    {HammerData::SpinHeadTemplate, "korvaleHammerSpinHeadLand"},
    {HammerData::SpinBaseTemplate, "korvaleHammerSpinBaseLand"},
    {HammerData::PendulumModel, "korvaleHammerPendulum"},
    {HammerData::PendulumHeadTemplate, "korvaleHammerPendulumHeadLand"},
    {HammerData::GlowModel, "korvaleHammerGlow"},
    {HammerData::FloorMarkerModel, "korvaleHammerFloorMarker"},
};
}  // namespace

const char* HammerDataName(HammerData data) {
    for (const HammerDataEntry& e : kHammerData)
        if (e.data == data) return e.name;
    return nullptr;
}

namespace {
struct RoadFurnitureEntry {
    RoadFurnitureData data;
    int32_t stage;
    const char* name;
};
constexpr RoadFurnitureEntry kRoadFurnitureData[] = {
    {RoadFurnitureData::RampModel, 13, "korvaleStg13RampModel"},
    {RoadFurnitureData::RampNode, 13, "korvaleStg13RampNode"},
    {RoadFurnitureData::RampTexlist, 13, "korvaleStg13RampTexlist"},
    {RoadFurnitureData::TreeModel, 13, "korvaleStg13TreeModel"},
    {RoadFurnitureData::TreeTexlist, 13, "korvaleStg13TreeTexlist"},
    {RoadFurnitureData::PosterTexlist, 13, "korvaleStg13PosterTexlist"},
    {RoadFurnitureData::Poster3Texlist, 13, "korvaleStg13Poster3Texlist"},
    {RoadFurnitureData::RampModel, 14, "korvaleStg14RampModel"},
    {RoadFurnitureData::RampNode, 14, "korvaleStg14RampNode"},
    {RoadFurnitureData::RampStripe, 14, "korvaleStg14RampStripe"},
    {RoadFurnitureData::RampTexlist, 14, "korvaleStg14RampTexlist"},
    {RoadFurnitureData::PosterTexlist, 14, "korvaleStg14PosterTexlist"},
    {RoadFurnitureData::TreeModel, 17, "korvaleStg17TreeModel"},
    {RoadFurnitureData::TreeTexlist, 17, "korvaleStg17TreeTexlist"},
};
}  // namespace

const char* RoadFurnitureDataName(RoadFurnitureData data, int32_t stage) {
    for (const RoadFurnitureEntry& e : kRoadFurnitureData)
        if (e.data == data && e.stage == stage) return e.name;
    return nullptr;
}

namespace {
struct TrafficDataEntry {
    TrafficData data;
    const char* format;
};
constexpr TrafficDataEntry kTrafficData[] = {
    {TrafficData::Route, "korvaleTrafficRoute%02d_%02d"},
    {TrafficData::CarModel, "korvaleTrafficCar%02d_%02d"},
};
}  // namespace

const char* TrafficDataName(TrafficData data, int32_t stage, int32_t index) {
    static char name[48];
    for (const TrafficDataEntry& e : kTrafficData) {
        if (e.data != data) continue;
        std::snprintf(name, sizeof name, e.format, static_cast<int>(stage), static_cast<int>(index));
        return name;
    }
    return nullptr;
}

namespace {
// The special models' rows: the tree, then motions 1-4.
constexpr const char* kPomuSpecialModels[21][5] = {
    {"korvalePomuSp00", "korvalePomuSp00M1", "korvalePomuSp00M2", "korvalePomuSp00M3", nullptr},
    {"korvalePomuSp01", "korvalePomuSp01M1", "korvalePomuSp01M2", "korvalePomuSp01M3", nullptr},
    {"korvalePomuSp02", "korvalePomuSp02M1", "korvalePomuSp02M2", "korvalePomuSp02M3", nullptr},
    {"korvalePomuSp03", "korvalePomuSp03M1", "korvalePomuSp03M2", "korvalePomuSp03M3", nullptr},
    {"korvalePomuSp04", "korvalePomuSp04M1", "korvalePomuSp04M2", "korvalePomuSp04M3", nullptr},
    {"korvalePomuSp05", "korvalePomuSp05M1", "korvalePomuSp05M2", "korvalePomuSp05M3", nullptr},
    {"korvalePomuSp06", "korvalePomuSp06M1", "korvalePomuSp06M2", "korvalePomuSp06M3", nullptr},
    {"korvalePomuSp07", "korvalePomuSp07M1", "korvalePomuSp07M2", "korvalePomuSp07M3", nullptr},
    {"korvalePomuSp08", "korvalePomuSp08M1", "korvalePomuSp08M2", "korvalePomuSp08M3", nullptr},
    {"korvalePomuSp09", "korvalePomuSp09M1", "korvalePomuSp09M2", "korvalePomuSp09M3", "korvalePomuSp09M4"},
    {"korvalePomuSp10", "korvalePomuSp10M1", "korvalePomuSp10M2", "korvalePomuSp10M3", "korvalePomuSp10M4"},
    {"korvalePomuSp11", "korvalePomuSp11M1", "korvalePomuSp11M2", "korvalePomuSp11M3", "korvalePomuSp11M4"},
    {"korvalePomuSp12", "korvalePomuSp12M1", "korvalePomuSp12M2", "korvalePomuSp12M3", nullptr},
    {"korvalePomuSp13", "korvalePomuSp13M1", "korvalePomuSp13M2", "korvalePomuSp13M3", nullptr},
    {"korvalePomuSp14", "korvalePomuSp14M1", "korvalePomuSp14M2", "korvalePomuSp14M3", nullptr},
    {"korvalePomuSp15", "korvalePomuSp15M1", "korvalePomuSp15M2", "korvalePomuSp15M3", nullptr},
    {"korvalePomuSp16", "korvalePomuSp16M1", "korvalePomuSp16M2", "korvalePomuSp16M3", nullptr},
    {"korvalePomuSp17", "korvalePomuSp17M1", "korvalePomuSp17M2", "korvalePomuSp17M3", nullptr},
    {"korvalePomuSp18", "korvalePomuSp18M1", "korvalePomuSp18M2", "korvalePomuSp18M3", nullptr},
    {"korvalePomuSp19", "korvalePomuSp19M1", "korvalePomuSp19M2", "korvalePomuSp19M3", nullptr},
    {"korvalePomuSp20", "korvalePomuSp20M1", "korvalePomuSp20M2", "korvalePomuSp20M3", "korvalePomuSp20M4"},
};
}  // namespace

const char* PomuSpecialModelDataName(int32_t row, int32_t item) {
    if (row < 0 || row > 20 || item < 0 || item > 4) return nullptr;
    return kPomuSpecialModels[row][item];
}

const char* GardenItemModelName(GardenItemModel model, int32_t kind) {
    static const char* const kFruit[24] = {
        "korvaleGardenFruit00", "korvaleGardenFruit01", "korvaleGardenFruit02", "korvaleGardenFruit03",
        "korvaleGardenFruit04", "korvaleGardenFruit05", "korvaleGardenFruit06", "korvaleGardenFruit07",
        "korvaleGardenFruit08", "korvaleGardenFruit09", "korvaleGardenFruit10", "korvaleGardenFruit11",
        "korvaleGardenFruit12", "korvaleGardenFruit13", "korvaleGardenFruit14", "korvaleGardenFruit15",
        "korvaleGardenFruit16", "korvaleGardenFruit17", "korvaleGardenFruit18", "korvaleGardenFruit19",
        "korvaleGardenFruit20", "korvaleGardenFruit20", "korvaleGardenFruit22", "korvaleGardenFruit23",
    };
    static const char* const kSeed[7] = {"korvaleGardenSeed0", "korvaleGardenSeed1", "korvaleGardenSeed2",
                                         "korvaleGardenSeed3", "korvaleGardenSeed4", "korvaleGardenSeed5",
                                         "korvaleGardenSeed6"};
    static const char* const kDrive[4] = {"korvaleGardenDrive0", "korvaleGardenDrive1", "korvaleGardenDrive2",
                                          "korvaleGardenDrive3"};
    static const char* const kHeadgear[15] = {
        "object_al_pumpkin_pumpkin",
        "object_al_skullhead_skullhead",
        "object_alo_mask_apple_mask_apple",
        "object_alo_mask_bucket_mask_bucket",
        "object_alo_mask_can_mask_can",
        "object_alo_mask_cdbox_mask_cdbox",
        "object_alo_mask_flowerpot_mask_flowerpot",
        "object_alo_mask_paperbag_mask_paperbag",
        "object_alo_mask_stewpan_mask_stewpan",
        "object_alo_mask_stump_mask_stump",
        "object_alo_mask_wmelon_mask_wmelon",
        "object_al_mask_wool_a_mask_wool_a",
        "object_al_mask_wool_b_mask_wool_b",
        "object_al_mask_wool_c_mask_wool_c",
        "object_alo_mask_teethingring_mask_teethingring",
    };
    switch (model) {
        case GardenItemModel::Fruit: return kind >= 0 && kind < 24 ? kFruit[kind] : nullptr;
        case GardenItemModel::Seed: return kind >= 0 && kind < 7 ? kSeed[kind] : nullptr;
        case GardenItemModel::Drive: return kind >= 0 && kind < 4 ? kDrive[kind] : nullptr;
        case GardenItemModel::Headgear: return kind >= 1 && kind <= 15 ? kHeadgear[kind - 1] : nullptr;
    }
    return nullptr;
}

const char* GardenEggDataName(GardenEggData data) {
    switch (data) {
        case GardenEggData::Egg: return "korvaleGardenEgg";
        case GardenEggData::Hatching: return "korvaleGardenEggHatching";
        case GardenEggData::Broken: return "korvaleGardenEggBroken";
        case GardenEggData::Wobble: return "korvaleGardenEggWobble";
        case GardenEggData::HatchA: return "korvaleGardenEggHatchA";
        case GardenEggData::HatchB: return "korvaleGardenEggHatchB";
    }
    return nullptr;
}

const char* GardenTreeModelName(int32_t item) {
    static const char* const kNames[31] = {
        "korvaleGardenTree1Young", "korvaleGardenTree1Grown", "korvaleGardenTree1Withered",
        "korvaleGardenTree2Young", "korvaleGardenTree2Grown", "korvaleGardenTree2Withered",
        "korvaleGardenTree3Young", "korvaleGardenTree3Grown", "korvaleGardenTree3Withered",
        "korvaleGardenTree4Young", "korvaleGardenTree4Grown", "korvaleGardenTree4Withered",
        "korvaleGardenTree5Young", "korvaleGardenTree5Grown", "korvaleGardenTree5Withered",
        "korvaleGardenTree6Young", "korvaleGardenTree6Grown", "korvaleGardenTree6Withered",
        "korvaleGardenTree7Young", "korvaleGardenTree7Grown", "korvaleGardenTree7Withered",
        "korvaleGardenOwnTree1",   "korvaleGardenOwnTree2",   "korvaleGardenOwnTree3",
        "korvaleGardenSprout1",    "korvaleGardenSprout2",    "korvaleGardenSprout3",
        "korvaleGardenSprout4",    "korvaleGardenSprout5",    "korvaleGardenSprout6",
        "korvaleGardenSprout7",
    };
    return item >= 0 && item < 31 ? kNames[item] : nullptr;
}

const char* GolemDataName(GolemData data, int32_t variant, int32_t index) {
    static char name[48];
    const char* v = variant != 0 ? "GolemE" : "Golem";
    const char* what = nullptr;
    int32_t limit = 0;  // indexed names: index below the limit
    switch (data) {
        case GolemData::FootholdMesh: what = "FootholdMesh"; break;
        case GolemData::FootholdCollision: what = "FootholdCollision"; break;
        case GolemData::FootholdCollision2: what = "FootholdCollision2"; break;
        case GolemData::FootholdCrumbleEven: what = "FootholdCrumbleEven"; break;
        case GolemData::FootholdCrumbleOdd: what = "FootholdCrumbleOdd"; break;
        case GolemData::FootholdCrumbleMotion: what = "FootholdCrumbleMotion"; break;
        case GolemData::FootholdPieces: what = "FootholdPieces"; break;
        case GolemData::FootholdTexlistEven: what = "FootholdTexlistEven"; break;
        case GolemData::FootholdTexlistOdd: what = "FootholdTexlistOdd"; break;
        case GolemData::PlatformModel:
            what = "PlatformModel";
            limit = 6;
            break;
        case GolemData::PlatformTemplate:
            what = "PlatformTemplate";
            limit = 3;
            break;
        case GolemData::PlatformShade: what = "PlatformShade"; break;
        case GolemData::PlatformTexlist: what = "PlatformTexlist"; break;
    }
    if (what == nullptr) return nullptr;
    if (limit > 0) {
        if (index < 0 || index >= limit) return nullptr;
        std::snprintf(name, sizeof name, "korvale%s%s%d", v, what, static_cast<int>(index));
    } else {
        std::snprintf(name, sizeof name, "korvale%s%s", v, what);
    }
    return name;
}

const char* GroundShadeDataName() { return "korvaleCommonGroundShade"; }

namespace {
struct GolemUdreelEntry {
    GolemUdreelData data;
    const char* name;
};
constexpr GolemUdreelEntry kGolemUdreelData[] = {
    {GolemUdreelData::Pulley, "korvaleGolemPulley"},   {GolemUdreelData::PulleyLand, "korvaleGolemPulleyLand"},
    {GolemUdreelData::Rope, "korvaleGolemPulleyRope"}, {GolemUdreelData::HandleA, "korvaleGolemHandleA"},
    {GolemUdreelData::HandleB, "korvaleGolemHandleB"}, {GolemUdreelData::GroundShade, "korvaleGolemGroundShade"},
};
}  // namespace

const char* GolemUdreelDataName(GolemUdreelData data) {
    for (const GolemUdreelEntry& e : kGolemUdreelData)
        if (e.data == data) return e.name;
    return nullptr;
}

const char* GolemArenaDataName(GolemArenaData data) {
    switch (data) {
        case GolemArenaData::Pillar: return "korvaleGolemPillar";
        case GolemArenaData::Quicksand: return "korvaleGolemQuicksand";
        case GolemArenaData::QuicksandAnimation: return "korvaleGolemQuicksandAnim";
        case GolemArenaData::DeathZone: return "korvaleGolemDeathZone";
        case GolemArenaData::SlotMotion: return "korvaleGolemSlotMotion";
    }
    return nullptr;
}

const char* GolemTitleDataName() { return "korvaleGolemTitle"; }

const char* SpaceBackdropDataName(SpaceBackdropData data) {
    static const char* const kNames[] = {"korvaleSpaceTreeA",     "korvaleSpaceNebulaB",    "korvaleSpaceBeltC",
                                         "korvaleSpaceNebulaD",   "korvaleSpaceTreeAList",  "korvaleSpaceNebulaBList",
                                         "korvaleSpaceBeltCList", "korvaleSpaceNebulaDList"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(SpaceBackdropData::Count), "one name a part");
    const int i = int(data);
    return i >= 0 && i < int(SpaceBackdropData::Count) ? kNames[i] : nullptr;
}

const char* DuelDataName(DuelData data) {
    static const char* const kNames[] = {"korvaleDuelDiggerTitleList", "korvaleDuelBatTitleList", "korvaleDuelMachine",
                                         "korvaleDuelMachineMotion", "korvaleDuelUpdraftList"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(DuelData::Count), "one name a datum");
    const int i = int(data);
    return i >= 0 && i < int(DuelData::Count) ? kNames[i] : nullptr;
}

const char* DuelTitleArchiveName(bool digger) { return digger ? "duel_title_digger" : "duel_title_bat"; }

const char* GardenGridDataName(int32_t garden) {
    static const char* const kNames[3] = {"korvaleGardenGrid1", "korvaleGardenGrid2", "korvaleGardenGrid3"};
    return garden >= 1 && garden <= 3 ? kNames[garden - 1] : nullptr;
}

const char* RaceEdgeDataName(int32_t kind, RaceEdgeData item) {
    static const char* const kNames[10][3] = {
        {"korvaleRaceEdgeLeft0", "korvaleRaceEdgeRight0", "korvaleRaceEdgeCount0"},
        {"korvaleRaceEdgeLeft1", "korvaleRaceEdgeRight1", "korvaleRaceEdgeCount1"},
        {"korvaleRaceEdgeLeft2", "korvaleRaceEdgeRight2", "korvaleRaceEdgeCount2"},
        {"korvaleRaceEdgeLeft3", "korvaleRaceEdgeRight3", "korvaleRaceEdgeCount3"},
        {"korvaleRaceEdgeLeft4", "korvaleRaceEdgeRight4", "korvaleRaceEdgeCount4"},
        {"korvaleRaceEdgeLeft5", "korvaleRaceEdgeRight5", "korvaleRaceEdgeCount5"},
        {"korvaleRaceEdgeLeft6", "korvaleRaceEdgeRight6", "korvaleRaceEdgeCount6"},
        {"korvaleRaceEdgeLeft7", "korvaleRaceEdgeRight7", "korvaleRaceEdgeCount7"},
        {"korvaleRaceEdgeLeft8", "korvaleRaceEdgeRight8", "korvaleRaceEdgeCount8"},
        {"korvaleRaceEdgeLeft9", "korvaleRaceEdgeRight9", "korvaleRaceEdgeCount9"},
    };
    if (kind < 0 || kind > 9) return nullptr;
    return kNames[kind][static_cast<int>(item)];
}

const char* KarateJudgeDataName(KarateJudgeData item) {
    static const char* const kNames[5] = {"korvaleKarateJudge", "korvaleKarateJudgeMotionA",
                                          "korvaleKarateJudgeMotionB", "korvaleKarateJudgeMotionC",
                                          "korvaleKarateJudgeMotionD"};
    const int i = static_cast<int>(item);
    return i >= 0 && i < 5 ? kNames[i] : nullptr;
}

const char* KarateDrummerDataName(int32_t drummer, KarateDrummerData item) {
    static const char* const kNames[4][3] = {
        {"korvaleKarateDrummer0", "korvaleKarateDrummer0MotionA", "korvaleKarateDrummer0MotionB"},
        {"korvaleKarateDrummer1", "korvaleKarateDrummer1MotionA", "korvaleKarateDrummer1MotionB"},
        {"korvaleKarateDrummer2", "korvaleKarateDrummer2MotionA", nullptr},
        {"korvaleKarateDrummer3", "korvaleKarateDrummer3MotionA", nullptr},
    };
    const int i = static_cast<int>(item);
    if (drummer < 0 || drummer > 3 || i < 0 || i > 2) return nullptr;
    return kNames[drummer][i];
}

namespace {

// The small animals' names, made once: korvaleGardenAnimal<kind>,
// korvaleGardenAnimal<kind>Motion<n>, korvaleGardenAnimalPart<C|A><kind>_<model>.
struct GardenAnimalNames {
    char model[21][32];
    char motion[21][4][40];
    char part[2][21][13][40];
    GardenAnimalNames() {
        for (int k = 0; k < 21; ++k) {
            std::snprintf(model[k], sizeof model[k], "korvaleGardenAnimal%02d", k);
            for (int m = 0; m < 4; ++m)
                std::snprintf(motion[k][m], sizeof motion[k][m], "korvaleGardenAnimal%02dMotion%d", k, m);
            for (int f = 0; f < 2; ++f)
                for (int i = 0; i < 13; ++i)
                    std::snprintf(part[f][k][i], sizeof part[f][k][i], "korvaleGardenAnimalPart%c%02d_%02d",
                                  f == 0 ? 'C' : 'A', k, i);
        }
    }
};

const GardenAnimalNames& AnimalNames() {
    static const GardenAnimalNames names;
    return names;
}

}  // namespace

const char* GardenAnimalModelName(int32_t kind) { return kind >= 0 && kind < 21 ? AnimalNames().model[kind] : nullptr; }

const char* GardenAnimalMotionName(int32_t kind, int32_t motion) {
    if (kind < 0 || kind >= 21 || motion < 0 || motion >= 4) return nullptr;
    return AnimalNames().motion[kind][motion];
}

const char* GardenAnimalPartName(int32_t form, int32_t kind, int32_t model) {
    if (form < 0 || form > 1 || kind < 0 || kind >= 21 || kind == 15 || kind == 16 || kind == 17) return nullptr;
    if (model < 0 || model >= 13) return nullptr;
    return AnimalNames().part[form][kind][model];
}

const char* GardenMachineModelName() { return "korvaleGardenMachine"; }

const char* GardenMachineShapesName() { return "korvaleGardenMachineShapes"; }

const char* CavePomubotDataName(CavePomubotData item) {
    switch (item) {
        case CavePomubotData::Model: return "korvaleCavePomubot";
        case CavePomubotData::MotionTable: return "korvaleCavePomubotMotions";
    }
    return nullptr;
}

const char* GardenToySkillDataName(GardenToySkillData data) {
    switch (data) {
        case GardenToySkillData::PropA: return "korvaleGardenToyPropA";
        case GardenToySkillData::PropB: return "korvaleGardenToyPropB";
        case GardenToySkillData::PropC: return "korvaleGardenToyPropC";
        case GardenToySkillData::PropD: return "korvaleGardenToyPropD";
        case GardenToySkillData::PropE: return "korvaleGardenToyPropE";
        case GardenToySkillData::BubbleHand1: return "korvaleGardenBubblePropHand1";
        case GardenToySkillData::BubbleHand2: return "korvaleGardenBubblePropHand2";
        case GardenToySkillData::HeldProp: return "korvaleGardenToyHeldProp";
        case GardenToySkillData::Book: return "korvaleGardenBook";
        case GardenToySkillData::BookPages: return "korvaleGardenBookPages";
        case GardenToySkillData::BubbleSprite: return "korvaleGardenBubbleSprite";
        case GardenToySkillData::Count: break;
    }
    return nullptr;
}

const char* GardenPlayToyDataName(GardenPlayToyData data, int32_t garden) {
    static const char* const kBalls[3] = {"korvaleGardenBallNeut", "korvaleGardenBallHero", "korvaleGardenBallDark"};
    switch (data) {
        case GardenPlayToyData::Ball: return garden >= 1 && garden <= 3 ? kBalls[garden - 1] : nullptr;
        case GardenPlayToyData::Box: return "korvaleGardenBox";
        case GardenPlayToyData::BoxLidMotion: return "korvaleGardenBoxLid";
        case GardenPlayToyData::BoxFigure: return "korvaleGardenBoxFigure";
        case GardenPlayToyData::Horse: return "korvaleGardenHorse";
        case GardenPlayToyData::HorseMotionTable: return "korvaleGardenHorseMotions";
    }
    return nullptr;
}

const char* GardenDancePropName(int32_t hand) {
    switch (hand) {
        case 0: return "korvaleGardenDancePropA";
        case 1: return "korvaleGardenDancePropB";
        default: return nullptr;
    }
}

const char* GardenFlowerModelName(int32_t variant) {
    switch (variant) {
        case 0: return "korvaleGardenFlowerA";
        case 1: return "korvaleGardenFlowerB";
        default: return nullptr;
    }
}

const char* GardenDrawingToolName(int32_t hand) {
    switch (hand) {
        case 0: return "korvaleGardenDrawingToolA";
        case 1: return "korvaleGardenDrawingToolB";
        default: return nullptr;
    }
}

const char* GardenTvDataName(GardenTvData data) {
    switch (data) {
        case GardenTvData::Tv: return "korvaleGardenTv";
        case GardenTvData::TvScreen: return "korvaleGardenTvScreen";
        case GardenTvData::Radio: return "korvaleGardenRadio";
    }
    return nullptr;
}

const char* RaceObjectDataName(int32_t item) {
    struct Run {
        const char* base;
        int32_t count;  // 1: the name has no number
    };
    static const Run kRuns[] = {
        {"korvaleRaceBox", 1},
        {"korvaleRaceBoxLidMotion", 1},
        {"korvaleRaceBoxFigure", 1},
        {"korvaleRaceCrab", 1},
        {"korvaleRaceCrabMotion", 2},
        {"korvaleRaceTreeTrunk", 1},
        {"korvaleRaceTreeCrown", 1},
        {"korvaleRaceFruit", 1},
        {"korvaleRacePitfall", 8},
        {"korvaleRaceBoard", 1},
        {"korvaleRaceAskedToy", 4},
        {"korvaleRacePanel", 1},
        {"korvaleRaceToy", 4},
        {"korvaleRaceGuideMotion", 7},
        {"korvaleRaceDecorationNeut", 14},
        {"korvaleRaceDecorationHero", 11},
        {"korvaleRaceDecorationDark", 7},
        {"korvaleRaceLog", 9},
    };
    static std::string names[race_object_data::kCount];
    if (item < 0 || item >= race_object_data::kCount) return nullptr;
    if (names[item].empty()) {
        int32_t first = 0;
        for (const Run& run : kRuns) {
            if (item < first + run.count) {
                names[item] = run.base;
                if (run.count > 1) names[item] += std::to_string(item - first);
                break;
            }
            first += run.count;
        }
    }
    return names[item].c_str();
}

const char* EntranceObjectDataName(EntranceObjectData item) {
    static const char* const kNames[int(EntranceObjectData::Count)] = {
        "korvaleEntranceElevatorFrame", "korvaleEntranceElevatorDoorL", "korvaleEntranceElevatorDoorR",
        "korvaleEntranceElevatorCage",  "korvaleEntranceElevatorSolid", "korvaleEntranceGate",
        "korvaleEntranceGateMotion",    "korvaleEntranceLamp"};
    const int i = int(item);
    return i >= 0 && i < int(EntranceObjectData::Count) ? kNames[i] : nullptr;
}

const char* RaceToyModelName(int32_t garden, int32_t toy) {
    static std::string names[2][16];
    if (garden < 0 || garden > 1 || toy < 0 || toy >= 16) return nullptr;
    std::string& name = names[garden][toy];
    if (name.empty()) name = (garden == 0 ? "korvaleRacePomuToy" : "korvaleRaceGardenToy") + std::to_string(toy);
    return name.c_str();
}

const char* KinderModelDataName(int32_t item) {
    namespace k = kinder_model_data;
    static std::string names[k::kCount];
    if (item < 0 || item >= k::kCount) return nullptr;
    std::string& name = names[item];
    if (!name.empty()) return name.c_str();
    if (item < k::kDoorMotionFirst) name = "korvaleKinderDoor" + std::to_string(item - k::kDoorModelFirst);
    else if (item < k::kClerkModelFirst) name = "korvaleKinderDoorMotion" + std::to_string(item - k::kDoorMotionFirst);
    else if (item < k::kClerkMotionFirst) name = "korvaleKinderClerk" + std::to_string(item - k::kClerkModelFirst);
    else if (item < k::kCounter) name = "korvaleKinderClerkMotion" + std::to_string(item - k::kClerkMotionFirst);
    else if (item == k::kCounter) name = "korvaleKinderCounter";
    else name = "korvaleKinderClassProp" + std::to_string(item - k::kClassPropFirst);
    return name.c_str();
}

const char* KinderIllnessModelName(int32_t illness) {
    static const char* const kNames[6] = {"korvaleKinderIllness0", "korvaleKinderIllness1", "korvaleKinderIllness2",
                                          "korvaleKinderIllness3", "korvaleKinderIllness4", "korvaleKinderIllness5"};
    return illness >= 0 && illness < 6 ? kNames[illness] : nullptr;
}

const char* KinderShopModelDataName(int32_t item) {
    namespace k = kinder_shop_model_data;
    static std::string names[k::kCount];
    if (item < 0 || item >= k::kCount) return nullptr;
    std::string& name = names[item];
    if (!name.empty()) return name.c_str();
    if (item == k::kBackdrop) name = "korvaleKinderShopBackdrop";
    else if (item == k::kBackdropMotion) name = "korvaleKinderShopBackdropMotion";
    else if (item < k::kKeeperMotionFirst)
        name = "korvaleKinderShopKeeper" + std::to_string(item - k::kKeeperModelFirst);
    else if (item < k::kFruitFirst)
        name = "korvaleKinderShopKeeperMotion" + std::to_string(item - k::kKeeperMotionFirst);
    else if (item < k::kSeedFirst) name = "korvaleKinderShopFruit" + std::to_string(item - k::kFruitFirst);
    else if (item < k::kSpecialFirst) name = "korvaleKinderShopSeed" + std::to_string(item - k::kSeedFirst);
    else name = "korvaleKinderShopSpecial" + std::to_string(item - k::kSpecialFirst);
    return name.c_str();
}
