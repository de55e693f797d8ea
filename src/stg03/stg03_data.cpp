#include "src/stg03/stg03_data.h"

#include <cstdio>
#include <map>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

// The items' names after "korvaleStg03", in the order of Stg03Data.
constexpr const char* kStg03ItemNames[kStg03DataCount] = {
    "ModelArrays",
    "ObjectTextureNames",
    "SkyModel",
    "WaterModel",
    "WaterGroup",
    "MoteTexlist",
    "Visibility",
    "TreeASolid",
    "TreeAModel",
    "TreeBSolid",
    "TreeBModel",
    "TreeCSolid",
    "TreeCModel",
    "TreeABTexlist",
    "TreeCTexlist",
    "Stage4TreeDModel",
    "Stage4TreeEModel",
    "Stage4TreeDETexlist",
    "Platform0Solid",
    "Platform0Model",
    "Platform1Solid",
    "Platform1Model",
    "Platform2Solid",
    "Platform2Model",
    "PlatformTexlist",
    "PlatformBoxTexlist",
    "LogSolid",
    "LogModel",
    "LogTexlist",
    "Stage4Platform0Solid",
    "Stage4Platform0Model",
    "Stage4Platform1Solid",
    "Stage4Platform1Model",
    "Stage4Platform2Solid",
    "Stage4Platform2Model",
    "Stage4LogSolid",
    "Stage4LogModel",
    "Stage4LogTexlist",
    "CliffPiece0Solid",
    "CliffPiece1Solid",
    "CliffPiece2Solid",
    "CliffPiece3Solid",
    "CliffPiece4Solid",
    "CliffPiece5Solid",
    "CliffPiece0Tree",
    "CliffPiece1Tree",
    "CliffPiece2Tree",
    "CliffPiece3Tree",
    "CliffPiece4Tree",
    "CliffPiece5Tree",
    "CliffPiece0Texlist",
    "CliffPiece1Texlist",
    "CliffPiece2Texlist",
    "CliffPiece3Texlist",
    "CliffPiece4Texlist",
    "CliffPiece5Texlist",
    "VinePiece",
    "VineTexlist",
    "FruitModel",
    "FruitTexlist",
    "YokoTutaBase",
    "YokoTutaVine",
    "YokoTutaEnd",
    "YokoTutaTexlist",
    "TateTutaBase",
    "TateTutaVine",
    "TateTutaEnd",
    "TateTutaTexlist",
    "Plant0Model",
    "Plant1Model",
    "Plant2Model",
    "Plant3Model",
    "Plant4Model",
    "Plant5Model",
    "Plant6Model",
    "Plant7Model",
    "Plant8Model",
    "Plant9Model",
    "Plant10Model",
    "Plant11Model",
    "Plant12Model",
    "Plant13Model",
    "Plant14Model",
    "Plant15Model",
    "Plant16Model",
    "Plant17Model",
    "Plant0Texlist",
    "Plant1Texlist",
    "Plant2Texlist",
    "Plant3Texlist",
    "Plant4Texlist",
    "Plant5Texlist",
    "Plant6Texlist",
    "Plant7Texlist",
    "Plant8Texlist",
    "Plant9Texlist",
    "Plant10Texlist",
    "Plant11Texlist",
    "Plant12Texlist",
    "Plant13Texlist",
    "Plant14Texlist",
    "Plant15Texlist",
    "Plant16Texlist",
    "Plant17Texlist",
    "Stage4Plant0Model",
    "Stage4Plant1Model",
    "Stage4Plant2Model",
    "Stage4Plant3Model",
    "Stage4Plant4Model",
    "Stage4Plant5Model",
    "Stage4Plant6Model",
    "Stage4Plant7Model",
    "Stage4Plant8Model",
    "Stage4Plant9Model",
    "Stage4Plant10Model",
    "Stage4Plant11Model",
    "Stage4Plant12Model",
    "Stage4Plant13Model",
    "Stage4Plant14Model",
    "Stage4Plant15Model",
    "Stage4Plant0Texlist",
    "Stage4Plant1Texlist",
    "Stage4Plant2Texlist",
    "Stage4Plant3Texlist",
    "Stage4Plant4Texlist",
    "Stage4Plant5Texlist",
    "Stage4Plant6Texlist",
    "Stage4Plant7Texlist",
    "Stage4Plant8Texlist",
    "Stage4Plant9Texlist",
    "Stage4Plant10Texlist",
    "Stage4Plant11Texlist",
    "Stage4Plant12Texlist",
    "Stage4Plant13Texlist",
    "Stage4Plant14Texlist",
    "Stage4Plant15Texlist",
    "CreatureBody",
    "CreatureWing0",
    "CreatureWing1",
    "CreatureTexlist",
    "SignModel",
    "SignTexlist",
    "Sign2Model",
    "Sign2Texlist",
    "FenceModel",
    "FenceTexlist",
    "TestWoodModel",
    "TestWoodTexlist",
    "TestTree",
    "TestTexlist",
};

}  // namespace

const void* Stg03DataOverride[kStg03DataCount] = {};

namespace {

StageDataFinds& Stg03Finds() {
    static StageDataFinds finds("korvaleStg03", "stage 3", kStg03ItemNames, kStg03DataCount, Stg03DataOverride);
    return finds;
}

}  // namespace

void Stg03SayOnce(const char* line) { StageDataSayOnce(line); }

const char* Stg03DataName(Stg03Data data) { return Stg03Finds().Name(int(data)); }
VxObject* Stg03Node(Stg03Data data) { return Stg03Finds().Node(int(data)); }
VxObject* Stg03MeshNode(Stg03Data data) { return Stg03Finds().MeshNode(int(data)); }

VxMeshModel* Stg03Mesh(Stg03Data data) {
    VxObject* node = Stg03MeshNode(data);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxTexlist* Stg03Texlist(Stg03Data data, uint32_t least) { return Stg03Finds().Texlist(int(data), least); }
void* Stg03Record(Stg03Data data, uint32_t bytes) { return Stg03Finds().Record(int(data), bytes); }

// The placement manager's rows, in the stage's order: work flags 2 unless
// said, row flags 0 and range 0 (the default range) unless the stage gives
// others.
const Stg03RowSpec kStg03Rows[kStg03ObjectRows] = {
    {"RING   ", "RING", 2, 0x0010, 0},                   // 0
    {"SPRA   ", "SPRA", 2, 0x0001, 360000},              // 1
    {"SPRB   ", "SPRB", 2, 0x0001, 360000},              // 2
    {"KASOKU ", "KASOKU", 2, 0x0001, 360000},            // 3
    {"SAVEPOINT", "SAVEPOINT", 10, 0x0001, 360000},      // 4
    {"SWITCH   ", "SWITCH", 2, 0x0001, 360000},          // 5
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0031, 360000},        // 6
    {"ITEMBOXAIR", "ITEMBOXAIR", 2, 0x0031, 360000},     // 7
    {"IRONBALL2", "IRONBALL2", 2, 0x0001, 4000000},      // 8
    {"ROLTUTA   ", "ROLTUTA", 2, 0x0002, 0},             // 9
    {"BIGJUMP   ", "BIGJUMP", 6, 0x0001, 360000},        // 10
    {"ROCKET   ", "ROCKET", 6, 0x0000, 0},               // 11
    {"E DOSK", "E DOSK", 2, 0x0004, 0},                  // 12
    {"ROLTUTAT ", "ROLTUTAT", 2, 0x0002, 0},             // 13
    {"MODMOD", "MODMOD", 2, 0x0000, 0},                  // 14
    {"SHOUKOU ", "SHOUKOU", 6, 0x0001, 640000},          // 15
    {"GAKE ", "GAKE", 6, 0x0001, 25000000},              // 16
    {"KARAMI ", "KARAMI", 6, 0x0002, 0},                 // 17
    {"TOBOKU ", "TOBOKU", 6, 0x0000, 0},                 // 18
    {"BANGIETUTA ", "BANGIETUTA", 2, 0x0002, 0},         // 19
    {"JP ", "JP", 2, 0x0000, 0},                         // 20
    {"JP_FAR", "JP_FAR", 2, 0x0001, 1960000},            // 21
    {"JO ", "JO", 6, 0x0000, 0},                         // 22
    {"JO_FAR", "JO_FAR", 6, 0x0001, 1960000},            // 23
    {"TESTWOOD", "TESTWOOD", 2, 0x0001, 4000000},        // 24
    {"LIGHT SW", "LIGHT SW", 2, 0x0000, 0},              // 25
    {"TOBOKU_FAR", "TOBOKU_FAR", 6, 0x0001, 640000},     // 26
    {"SHOUKOUK ", "SHOUKOUK", 6, 0x0001, 640000},        // 27
    {"E OLB", "E OLB", 2, 0x0004, 0},                    // 28
    {"E UZ", "E UZ", 2, 0x0004, 0},                      // 29
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0},  // 30
    {"GOALRING", "GOALRING", 2, 0x0001, 360000},         // 31
    {"GEMSTONE", "GEMSTONE", 2, 0x0000, 0},              // 32
    {"BUNCHIN", "BUNCHIN", 6, 0x0000, 0},                // 33
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0},        // 34
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0},        // 35
    {"3SPRING", "3SPRING", 2, 0x0001, 360000},           // 36
    {"DYNAMITE", "DYNAMITE", 2, 0x0000, 0},              // 37
    {"UDREEL", "UDREEL", 2, 0x0000, 0},                  // 38
    {"POMUPIPE", "POMUPIPE", 2, 0x0000, 0},              // 39
    {"ORI", "ORI", 2, 0x0000, 0},                        // 40
    {"CONTWOOD", "CONTWOOD", 2, 0x0001, 360000},         // 41
    {"CONTIRON", "CONTIRON", 2, 0x0001, 360000},         // 42
    {"LEVUPDAI", "LEVUPDAI", 2, 0x0001, 360000},         // 43
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0x0000, 0},  // 44
    {"SKULL", "SKULL", 2, 0x0000, 0},                    // 45
    {"MINIMAL", "MINIMAL", 2, 0x0000, 0},                // 46
    {"WSMMLS", "WSMMLS", 2, 0x0000, 0},                  // 47
    {"PSKULL", "PSKULL", 3, 0x0000, 0},                  // 48
    {"SCHBOX", "SCHBOX", 2, 0x0000, 0},                  // 49
    {"HINTBOX", "HINTBOX", 2, 0x0000, 0},                // 50
    {"BRKDAI", "BRKDAI", 6, 0x0001, 1000000},            // 51
    {"VAZEDID", "VAZEDID", 6, 0x0000, 0},                // 52
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0},          // 53
    {"KDDOOR", "KDDOOR", 6, 0x0000, 0},                  // 54
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0030, 0},            // 55
    {"SOLIDBOX", "SOLIDBOX", 2, 0x0000, 0},              // 56
    {"DMYOBJ", "DMYOBJ", 2, 0x0000, 0},                  // 57
    {"CONTPOMU", "CONTPOMU", 2, 0x0000, 0},              // 58
    {"SOAP SW", "SOAP SW", 2, 0x0000, 0},                // 59
    {"STOPLSD", "STOPLSD", 2, 0x0000, 0},                // 60
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0},                // 61
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0},                // 62
    {"KDSPRING", "KDSPRING", 2, 0x0000, 0},              // 63
    {"KDSPRINGB", "KDSPRINGB", 2, 0x0000, 0},            // 64
    {"EFFOBJ0", "EFFOBJ0", 2, 0x0000, 0},                // 65
    {"SPHERE", "SPHERE", 2, 0x0000, 0},                  // 66
    {"CCYL", "CCYL", 2, 0x0000, 0},                      // 67
    {"CCUBE", "CCUBE", 2, 0x0000, 0},                    // 68
    {"CWALL", "CWALL", 2, 0x0000, 0},                    // 69
    {"CCIRCLE", "CCIRCLE", 2, 0x0000, 0},                // 70
    {"MSGER", "MSGER", 3, 0x0000, 0},                    // 71
    {"MOX THE CAT", "MOX THE CAT", 2, 0x0004, 1000000},  // 72
    {"LINKLINK", "LINKLINK", 2, 0x0000, 0},              // 73
    {"E PATH", "E PATH", 2, 0x0005, 1000000},            // 74
    {"E GOLD", "E GOLD", 2, 0x0004, 0},                  // 75
    {"SAKU", "SAKU", 2, 0x0000, 0},                      // 76
    {"DFLY", "DFLY", 2, 0x0001, 640000},                 // 77
    {"PIC", "PIC", 3, 0x0001, 160000},                   // 78
    {"KAZANI", "KAZANI", 2, 0x0001, 2250000},            // 79
    {"BOXSHOUKOU", "BOXSHOUKOU", 6, 0x0001, 4000000},    // 80
    {"YAJI", "YAJI", 2, 0x0000, 0},                      // 81
    {"YAJI2", "YAJI2", 2, 0x0000, 0},                    // 82
    {"WIND", "WIND", 2, 0x0001, 1000000},                // 83
    {"WIND2", "WIND2", 2, 0x0001, 1000000},              // 84
    {"SWDRNGL", "SWDRNGL", 2, 0x0000, 0},                // 85
    {"SWDRNGC", "SWDRNGC", 2, 0x0000, 0},                // 86
    {"G LIGHT SW", "G LIGHT SW", 2, 0x0001, 1000000},    // 87
    {"TEST", "TEST", 2, 0x0001, 1000000},                // 88
};
