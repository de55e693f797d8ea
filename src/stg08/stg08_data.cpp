#include "src/stg08/stg08_data.h"

#include <string>

#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kItemNames[kStg08DataCount] = {
    "ModelArrays", "ObjectTextureNames", "LightLamp",     "LightGlow",     "LightTexlist", "FanModel",    "FanTexlist",
    "PanelModel",  "PanelTexlist0",      "PanelTexlist1", "PanelTexlist2", "PickModel",    "PickTexlist",
};

// The most textures a list of the stage's objects may hold.
constexpr uint32_t kTexlistMost = 0x10000u;

}  // namespace

const void* Stg08DataOverride[kStg08DataCount] = {};

namespace {

// The items' names, overrides and kept finds; the look-ups by name below say
// their own misses (a plain box stands in for a model).
StageDataFinds& Finds() {
    static StageDataFinds finds("korvaleStg08", "stage 8", kItemNames, kStg08DataCount, Stg08DataOverride);
    return finds;
}

}  // namespace

void Stg08SayOnce(const char* line) { StageDataSayOnce(line); }

const char* Stg08DataName(Stg08Data data) { return Finds().Name(int(data)); }

VxObject* Stg08MeshNodeNamed(const char* name) {
    if (name == nullptr) return nullptr;
    VxObject* node = FindStageModelNode(name);
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, sizeof(VxMeshModel))) {
        Stg08SayOnce((std::string("stage 8: ") + name + " is missing: a plain box stands in\n").c_str());
        return nullptr;
    }
    return node;
}

VxTexlist* Stg08TexlistNamed(const char* name, uint32_t least) {
    if (name == nullptr) return nullptr;
    auto* list = static_cast<VxTexlist*>(FindStageData(name));
    // The count is bounded before it sizes the check, so that a huge count
    // cannot wrap to a small size that passes.
    const bool fits = list != nullptr && InsideDataModule(list, sizeof *list) && list->count >= least &&
                      list->count <= kTexlistMost &&
                      (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
    if (!fits) {
        Stg08SayOnce((std::string("stage 8: ") + name +
                      " is missing or too short: the object draws with the current texture list\n")
                         .c_str());
        return nullptr;
    }
    return list;
}

// Only finds are kept: a miss is looked up again (and said once).
VxObject* Stg08MeshNode(Stg08Data data) {
    const int32_t item = int32_t(data);
    if (const void* node = Finds().Overridden(item)) return static_cast<VxObject*>(const_cast<void*>(node));
    if (void* found = Finds().Kept(item)) return static_cast<VxObject*>(found);
    return static_cast<VxObject*>(Finds().Keep(item, Stg08MeshNodeNamed(Stg08DataName(data))));
}

VxMeshModel* Stg08Mesh(Stg08Data data) {
    VxObject* node = Stg08MeshNode(data);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxTexlist* Stg08Texlist(Stg08Data data, uint32_t least) {
    const int32_t item = int32_t(data);
    if (const void* over = Finds().Overridden(item)) {
        auto* list = static_cast<VxTexlist*>(const_cast<void*>(over));
        return list->count >= least ? list : nullptr;
    }
    if (auto* list = static_cast<VxTexlist*>(Finds().Kept(item))) {
        if (list->count >= least) return list;
    }
    return static_cast<VxTexlist*>(Finds().Keep(item, Stg08TexlistNamed(Stg08DataName(data), least)));
}

// The placement manager's rows: the common objects at the common range of
// 300 (90,000 squared) unless the table below gives another.
const Stg08RowSpec kStg08Rows[kStg08ObjectRows] = {
    {"RING   ", "RING", 2, 0x0001, 90000},
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0021, 90000},
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0021, 90000},
    {"SPRA   ", "SPRA", 2, 0x0001, 90000},
    {"SPRB   ", "SPRB", 2, 0x0001, 90000},
    {"3SPRING", "3SPRING", 2, 0x0001, 90000},
    {"BIGJUMP   ", "BIGJUMP", 6, 0x0001, 90000},
    {"KASOKU ", "KASOKU", 2, 0x0001, 90000},
    {"SAVEPOINT", "SAVEPOINT", 14, 0x0001, 90000},
    {"SWITCH   ", "SWITCH", 2, 0x0001, 90000},
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0031, 90000},
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0031, 90000},
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0031, 90000},
    {"LEVUPDAI", "LEVUPDAI", 2, 0x0001, 90000},
    {"GOALRING", "GOALRING", 2, 0x0001, 90000},
    {"GEMSTONE", "GEMSTONE", 2, 0x0085, 90000},
    {"UDREEL", "UDREEL", 2, 0x0001, 360000},
    {"ORI", "ORI", 2, 0x0001, 250000},
    {"DYNAMITE", "DYNAMITE", 2, 0x0001, 90000},
    {"CONTWOOD", "CONTWOOD", 2, 0x0001, 360000},
    {"CONTIRON", "CONTIRON", 2, 0x0001, 360000},
    {"ROCKET   ", "ROCKET", 6, 0x0001, 90000},
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0x0001, 90000},
    {"SCHBOX", "SCHBOX", 2, 0x0001, 250000},
    {"HINTBOX", "HINTBOX", 2, 0x0001, 90000},
    {"MSGER", "MSGER", 3, 0x0001, 62500},
    {"SSS", "SSS", 3, 0x0001, 90000},
    {"SOLIDBOX", "SOLIDBOX", 2, 0x0001, 360000},
    {"DMYOBJ", "DMYOBJ", 2, 0x0001, 90000},
    {"SOAP SW", "SOAP SW", 2, 0x0001, 90000},
    {"SKULL", "SKULL", 2, 0x0001, 90000},
    {"PSKULL", "PSKULL", 3, 0x0001, 40000},
    {"POMUPIPE", "POMUPIPE", 2, 0x0001, 90000},
    {"MINIMAL", "MINIMAL", 2, 0x0001, 90000},
    {"WSMMLS", "WSMMLS", 2, 0x0001, 90000},
    {"CONTPOMU", "CONTPOMU", 2, 0x0001, 360000},
    {"STOPLSD", "STOPLSD", 2, 0x0001, 90000},
    {"BRKDAI", "BRKDAI", 6, 0x0001, 640000},
    {"VAZEDID", "VAZEDID", 6, 0x0001, 90000},
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0005, 90000},
    {"KDDOOR", "KDDOOR", 6, 0x0001, 90000},
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0031, 90000},
    {"KDDRNGL", "KDDRNGL", 2, 0x0021, 90000},
    {"KDDRNGC", "KDDRNGC", 2, 0x0021, 90000},
    {"KDSPRING", "KDSPRING", 2, 0x0001, 90000},
    {"KDSPRINGB", "KDSPRINGB", 2, 0x0001, 90000},
    {"SPHERE", "SPHERE", 2, 0x0001, 90000},
    {"CCYL", "CCYL", 2, 0x0001, 90000},
    {"CCUBE", "CCUBE", 2, 0x0001, 90000},
    {"CWALL", "CWALL", 2, 0x0001, 90000},
    {"CCIRCLE", "CCIRCLE", 2, 0x0001, 90000},
    {"MODMOD ", "MODMOD", 2, 0x0001, 90000},
    {"EFFOBJ0", "EFFOBJ0", 2, 0x0001, 90000},
    {"EFLENSF0", "EFLENSF0", 2, 0x0002, 90000},
    {"BUNCHIN", "BUNCHIN", 6, 0x0001, 360000},
    {"IRONBALL2", "IRONBALL2", 2, 0x0001, 90000},
    {"E DOSK", "E DOSK", 2, 0x0005, 90000},
    {"E OLB", "E OLB", 2, 0x0005, 90000},
    {"E UZ", "E UZ", 2, 0x0005, 90000},
    {"E VIRLA", "E VIRLA", 2, 0x0005, 90000},
    {"PANELAREA", "PANELAREA", 2, 0x0001, 1000000},
    {"LAZER", "LAZER", 2, 0x0001, 1440000},
    {"TANK", "TANK", 2, 0x0001, 640000},
    {"BOMBE", "BOMBE", 2, 0x0001, 90000},
    {"CASHBOX", "CASHBOX", 6, 0x0005, 90000},
    {"FUN", "FUN", 2, 0x0001, 250000},
    {"WIND", "WIND", 2, 0x0001, 1000000},
    {"REDLAMP", "REDLAMP", 2, 0x0001, 40000},
    {"LIGHT", "LIGHT", 2, 0x0001, 40000},
    {"CONT", "CONT", 6, 0x0001, 640000},
    {"PIC", "PIC", 3, 0x0001, 90000},
    {"FOGSW", "FOGSW", 2, 0x0001, 360000},
    {"MONEY", "MONEY", 2, 0x0001, 90000},
    {"MOX THE CAT", "MOX THE CAT", 2, 0x0005, 90000},
    {"LINKLINK", "LINKLINK", 2, 0x0001, 90000},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0005, 40000},
    {"DOBJF", "DOBJF", 6, 0x0001, 1000000},
    {"WIND2", "WIND2", 2, 0x0001, 1000000},
    {"SG_ITEMBOX", "SG_ITEMBOX", 2, 0x0001, 90000},
    {"SG_RING", "SG_RING", 2, 0x0001, 90000},
    {"SG_SPRA", "SG_SPRA", 2, 0x0001, 90000},
    {"SG_SPRB", "SG_SPRB", 2, 0x0001, 90000},
    {"SG_SEARCHBOX", "SG_SEARCHBOX", 2, 0x0001, 90000},
    {"STAGE", "STAGE", 6, 0x0001, 1000000},
};

const SeEntry kStg08SeRows[kStg08SeRowCount] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 51, 0}, {6, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 1, 0},
};

// {direction, diffuse, ambient, colour}.
const StageLight kStg08DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 0.45f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.43f, 0.5f, {1.0f, 1.0f, 1.0f}},
};
