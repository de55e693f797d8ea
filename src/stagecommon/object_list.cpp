// Stage object lists from stage data: see object_list.h.
#include "src/stagecommon/object_list.h"

#include <cstring>

#include "src/kernel/memory.h"
#include "src/object/minimal.h"
#include "src/object/o_air_bubbles.h"
#include "src/object/o_bunchin.h"
#include "src/object/o_container.h"
#include "src/object/o_degring_linear.h"
#include "src/object/o_dynamite.h"
#include "src/object/o_effect_source.h"
#include "src/object/o_generic.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_hintbox.h"
#include "src/object/o_ironball.h"
#include "src/object/o_itembox.h"
#include "src/object/o_goal.h"
#include "src/object/o_lens_flare.h"
#include "src/object/o_levelupdai.h"
#include "src/object/o_missile.h"
#include "src/object/o_peddai.h"
#include "src/object/o_pedestal_gimmicks.h"
#include "src/object/o_ring_groups.h"
#include "src/object/o_msger.h"
#include "src/object/o_ring.h"
#include "src/object/o_rocket.h"
#include "src/object/o_spring.h"
#include "src/object/o_savepoint.h"
#include "src/object/o_light.h"
#include "src/object/o_minimal_spot.h"
#include "src/object/o_skull.h"
#include "src/object/o_switch.h"
#include "src/object/o_udreel.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/stagecommon/gravity_cylinder.h"
#include "src/stagecommon/stage_services.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_ghost.h"
#include "src/enemy/e_gloom.h"
#include "src/enemy/e_gold.h"
#include "src/enemy/e_1000.h"
#include "src/enemy/e_batabata.h"
#include "src/enemy/e_beeton.h"
#include "src/enemy/e_path.h"
#include "src/enemy/e_pathgloom.h"
#include "src/enemy/e_pathghost.h"
#include "src/enemy/e_saru.h"
#include "src/enemy/e_shouko.h"
#include "src/enemy/e_uni.h"
#include "src/enemy/e_mox.h"
#include "src/enemy/e_akahige.h"
#include "src/enemy/e_olb.h"
#include "src/enemy/e_pela.h"
#include "src/enemy/e_uz.h"
#include "src/enemy/e_virla.h"

namespace {

constexpr const char* kListSource = "object_list";

// The objects the program has, by the names the lists use.
struct ObjectLoadEntry {
    const char* name;
    TaskCallback load;
};
constexpr ObjectLoadEntry kObjectLoads[] = {
    {"PLACEHOLDER", &PlaceholderObjectExec},
    {"RING", &Ring},
    {"SG_RING", &SGRing},
    {"SGRING", &SGRing},
    {"RING_LINEAR", &RingLinear},
    {"RINGLINE", &RingLinear},
    {"RING_CIRCLE", &RingCircle},
    {"RINGCIRC", &RingCircle},
    {"LEVELUPDAI", &LevUpDai},
    {"LEVUPDAI", &LevUpDai},
    {"GEMSTONE", &ObjectGemstone},
    {"GEMSTONE_F", &ObjectGemstone},
    {"HINTBOX", &HintBox},
    {"SCHBOX", &SearchBox},
    {"searchbox", &SearchBox},
    {"SG_SEARCHBOX", &SearchBox2P},
    {"SGSCHBOX", &SearchBox2P},
    {"PEDDAI", &Peddai},
    {"PDWARPHOLE", &PedestalWarpHole},
    {"PDDOOR", &PedestalDoor},
    {"DOORT", &PedestalDoorFlat},
    {"PDASIBA", &PedestalScaffold},
    {"PDITEMBOX", &PedestalItemBox},
    {"PDSPRING", &PedestalSpring},
    {"PDSPRINGB", &PedestalSpringB},
    {"PDDRNGL", &PedestalRingLine},
    {"PDDRNGC", &PedestalRingCircle},
    {"SWDRNGL", &SwitchRingLine},
    {"SWDRNGC", &SwitchRingCircle},
    {"ITEMBOX", &ItemBox},
    {"ITEMBOX2_B", &ItemBox2B},
    {"ITEMBOXAIR", &ItemBoxAir},
    {"itemboxair", &ItemBoxAir},
    {"SG_ITEMBOX", &SGItemBox},
    {"SGITEMBOX", &SGItemBox},
    {"ITEMBOXBALLOON", &ItemBoxBalloon},
    {"BALLOON", &ItemBoxBalloon},
    {"ITEMBOXBAL GEN", &ItemBoxBalloonGenerator},
    {"MSGER", &ObjectMessenger},
    {"MSGER_F", &ObjectMessenger},
    {"GOALRING", &GoalRing},
    {"SPRA", &SpringA},
    {"SPRINGA", &SpringA},
    {"SPRB", &SpringB},
    {"SPRINGB", &SpringB},
    {"3SPRING", &ThreeSpring},
    {"KASOKU", &DashPanel},
    {"BIGJUMP", &BigJump},
    {"SG_SPRA", &SGSpringA},
    {"SGSPRING", &SGSpringA},
    {"SG_SPRB", &SGSpringB},
    {"SGSPRINGB", &SGSpringB},
    {"SAVEPOINT", &SavePoint},
    {"SWITCH", &Switch},
    {"SWITCH   ", &Switch},
    {"SOAP SW", &TriggerVolume},
    {"LIGHT SW", &LightZone},
    {"LIGHT SW F", &LightZone},
    {"CONTWOOD", &ObjectContWood},
    {"CONTIRON", &ObjectContIron},
    {"CONTPOMU", &ObjectContPomu},
    {"ORI", &ObjectOri},
    {"MINIMAL", &Minimal},
    {"minimal", &Minimal},
    {"DYNAMITE", &ObjectDynamite},
    {"UDREEL", &ObjectUdReel},
    {"ROCKETMISSSILE", &ObjectMissileLauncher},
    {"MISSSILE", &ObjectMissileLauncher},
    {"ROCKET", &ObjectRocketLauncher},
    {"ROCKETK", &ObjectRocketLauncher},
    {"IRONBALL2", &ObjectIronBall2},
    {"BUNCHIN", &ObjectBunchin},
    {"EFLENSF0", &InitLensFlareObject},
    {"EFFOBJ0", &ObjectEffObj0},
    {"BUBBLE", &ObjectBubble},
    {"BUBBLES", &ObjectBubbles},
    {"SKULL", &StillSkull},
    {"DMY SKULL", &StillSkull},
    {"PSKULL", &PlacedSkull},
    {"KSKULL", &KnockSkull},
    {"POMUPIPE", &PomuPipe},
    {"pomupipe", &PomuPipe},
    {"WSMMLS", &AnimalSpot},
    {"SSS", &SlidingBlock},
    {"STOPLSD", &StopLsd},
    {"STOPLOCKON", &StopLockOn},
    {"SPHERE", &CollisionOnlySphere},
    {"C_SPHERE", &CollisionOnlySphere},
    {"CCYL", &CollisionOnlyCylinder},
    {"G CYL", &LoadObjectGCyl},
    {"C_CYL", &CollisionOnlyCylinder},
    {"CCUBE", &CollisionOnlyCube},
    {"C_CUBE", &CollisionOnlyCube},
    {"CWALL", &CollisionOnlyWall},
    {"WALL_PLANE", &CollisionOnlyWall},
    {"CCIRCLE", &CollisionOnlyCircle},
    {"SOLIDBOX", &SolidBox},
    {"LINKLINK", &LinkLink},
    {"DMYOBJ", &DummyObject},
    {"MODMOD", &ObjectModMod},
    {"SAMPLE S", &SampleObjectS},
    {"SAMPLE M", &SampleObjectM},
    {"SAMPLE L", &SampleObjectL},
    {"SAMPLE U", &SampleObjectU},
    {"SAMPLESW", &SampleObjectSW},
    {"E DOSK", &EDosk},
    {"E DOSK_F", &EDosk},
    {"E DOSK_N", &EDosk},
    {"E GOLD", &EGold},
    {"MOX THE CAT", &EMox},
    {"E VIRLA", &EnemyVirlaExec},
    {"E VIRLA_F", &EnemyVirlaExec},
    {"E VIRLA_N", &EnemyVirlaExec},
    {"E UZ", &EnemyUzExec},
    {"E UZ_F", &EnemyUzExec},
    {"E UZ_N", &EnemyUzExec},
    {"E OLB", &EnemyOlbExec},
    {"E OLB_F", &EnemyOlbExec},
    {"E OLB_N", &EnemyOlbExec},
    {"E PELA", &EnemyNamieExec},
    {"E PELA_F", &EnemyNamieExec},
    {"E PELA_N", &EnemyNamieExec},
    {"E AKAHIGE", &EnemyAkahigeExec},
    {"E UNI", &EnemyUniExec},
    {"E SARU", &EnemySaruExec},
    {"E SHOUKO", &EnemyShoukoExec},
    {"E SW SHOUKO", &LoadEnemyShoukoSwitch},
    {"E SW SHOUKOC", &LoadEnemyShoukoSwitch},
    {"E PATH", &EPath},
    {"E 1000", &EnemyE1000Exec},
    {"E BEETON", &EnemyBeetonExec},
    {"E BATABATA", &EnemyBatabataExec},
    {"E GHOST", &EnemyGhostExec},
    {"E PATHGHOST", &EnemyPathGhostExec},
    {"E PATHGLOOM", &EnemyPathGloomExec},
    {"E PATHGLOMM", &EnemyPathGloomExec},
    {"E GLOOM", &EnemyGloomExec},
    {"E GLOMM", &EnemyGloomExec},
};

constexpr size_t kNameSize = sizeof(StageObjectRowData::name);

}  // namespace

TaskCallback FindObjectLoadFunction(const char* name) {
    if (name == nullptr) return &PlaceholderObjectExec;
    for (const ObjectLoadEntry& e : kObjectLoads)
        if (std::strcmp(e.name, name) == 0) return e.load;
    // Then the objects the stage modules add (the last stage's kit).
    for (int i = 0; i < StageListCount; ++i) {
        const StageModule* module = StageList[i];
        if (module == nullptr || module->objectLoads == nullptr) continue;
        for (int32_t j = 0; j < module->objectLoadCount; ++j)
            if (std::strcmp(module->objectLoads[j].name, name) == 0) return module->objectLoads[j].load;
    }
    return &PlaceholderObjectExec;
}

void PlaceholderObjectExec(Task* task) { CheckRangeOutDefault(task); }

ObjectList* LoadStageObjectList(int32_t stage) {
    const char* symbol = StageObjectListName(stage);
    if (symbol == nullptr) return nullptr;
    uint32_t count = 0;
    const auto* rows =
        static_cast<const StageObjectRowData*>(FindCountedTable(symbol, kStageObjectRowCapacity, &count));
    if (rows == nullptr) return nullptr;
    // One block: the list, its rows, then each row's name with a NUL.
    const uint32_t bytes = sizeof(ObjectList) + count * (sizeof(ObjectListRow) + kNameSize + 1);
    auto* block = static_cast<uint8_t*>(AllocTagged(bytes, kListSource, 40));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, bytes);
    auto* list = reinterpret_cast<ObjectList*>(block);
    auto* out = reinterpret_cast<ObjectListRow*>(block + sizeof(ObjectList));
    char* names = reinterpret_cast<char*>(out + count);
    for (uint32_t i = 0; i < count; ++i) {
        StageObjectRowData row;
        std::memcpy(&row, rows + i, sizeof row);
        char* name = names + i * (kNameSize + 1);
        std::memcpy(name, row.name, kNameSize);  // the byte after stays NUL
        out[i] = {row.workFlags, row.level, row.flags, row.rangeSquared, FindObjectLoadFunction(name), name};
    }
    list->count = count;
    list->rows = out;
    return list;
}

void FreeStageObjectList(ObjectList* list) {
    if (list != nullptr) FreeTagged(list, kListSource, 64);
}
