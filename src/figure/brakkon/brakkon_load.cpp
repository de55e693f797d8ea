// The digger family's loaders, motion rows, collision shapes and destructor.
#include <cstring>

#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/commoneffect/breath_bubbles.h"
#include "src/figure/brakkon/brakkon_display.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/memory.h"
#include "src/object/o_ring.h"
#include "src/player/player_effects.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

uint8_t& SunglassesMask = HiddenObjectMask;

namespace {

const char kBrakkonSource[] = "..\\..\\src\\figure\\brakkon\\brakkon_load";

// Row n plays motion slot n on the variant's model slot, mode 3, looping on
// itself, blend 0.25, speed 0.5. The rows the exec names: 0 standing (slow
// blend), 19 the push's start (plays once, then 20, the push: while 19 is
// requested the push brakes the body, so a looping start would never push),
// 24 the bump (plays once, then standing), 106 the wall grab (plays
// once, then 103, holding the wall: a looping grab would keep the climber
// from ever climbing), 211 standing on a kind-25 object. The blows of the
// punch combo (109 and 110, the dash punch's 112 and 113) play once and go
// back to standing: each blow waits for its motion's end (or its last step)
// to end or to chain the next, which a looping row never reaches. So do the
// throws and the set-down of a carried object (49 to 53): their actions end
// when the motion has gone on from them.
template <int16_t Model>
constexpr auto MakeBrakkonRows() {
    struct Rows {
        PlayerMotionRow rows[kBrakkonMotionRowCount];
    } out{};
    for (int n = 0; n < kBrakkonMotionRowCount; ++n) out.rows[n] = {int16_t(n), Model, 3, uint8_t(n), 0.25f, 0.5f};
    out.rows[0].blendSpeed = 0.0625f;
    out.rows[19] = {19, Model, 4, 20, 0.25f, 0.5f};
    out.rows[24] = {24, Model, 4, 0, 0.5f, 0.4f};
    out.rows[106] = {106, Model, 4, 103, 0.25f, 0.5f};
    for (int16_t n : {49, 50, 51, 52, 53, 109, 110, 112, 113}) out.rows[n] = {n, Model, 4, 0, 0.25f, 0.5f};
    return out;
}

constexpr auto kDiggerRows = MakeBrakkonRows<kBrakkonModelSlot>();
constexpr auto kBatRows = MakeBrakkonRows<kVelisseModelSlot>();
constexpr auto kDiggerAltRows = MakeBrakkonRows<kBrakkonAltModelSlot>();
constexpr auto kBatAltRows = MakeBrakkonRows<kVelisseAltModelSlot>();

struct BrakkonVariant {
    int8_t characterId, kind;
    const char* texlist;
    const char* modelList;
    const char* costumeTexlists[3];  // costume 1, 2, any other (null: no costume choice)
    const char* costumeModelLists[3];
    const char* effectTexlist;
    const char* motionList;
    const PlayerMotionRow* rows;
    int16_t lookAt[3];  // -1: no look-at task
    uint32_t firstUpgrade, stage44Upgrade;
};

const BrakkonVariant kVariants[4] = {
    {4,
     kBrakkonKindDigger,
     "BRAKKTEX",
     "BRAKKMDL.PRS",
     {"BBRAKKTEX", "HBRAKKTEX", "XBRAKKTEX"},
     {"BBRAKKMDL.PRS", "HBRAKKMDL.PRS", "XBRAKKMDL.PRS"},
     "K_EFFTEX",
     "BRAKKMTN.PRS",
     kDiggerRows.rows,
     {145, 146, 147},
     kPlayerUpgradeDiggerClaws,
     kPlayerUpgradeDiggerGloves},
    {5,
     kBrakkonKindBat,
     "VELISSETEX",
     "VELISSEMDL.PRS",
     {"BVELISSETEX", "HVELISSETEX", "XVELISSETEX"},
     {"BVELISSEMDL.PRS", "HVELISSEMDL.PRS", "XVELISSEMDL.PRS"},
     "R_EFFTEX",
     "VELISSEMTN.PRS",
     kBatRows.rows,
     {175, 176, 177},
     kPlayerUpgradeBatNails,
     kPlayerUpgradeBatBoots},
    {4,
     kBrakkonKindDiggerAlt,
     "NAVIKTEX",
     "NAVIKMDL.PRS",
     {nullptr, nullptr, nullptr},
     {nullptr, nullptr, nullptr},
     "K_EFFTEX",
     "NAVIKMTN.PRS",
     kDiggerAltRows.rows,
     {486, 487, 488},
     kPlayerUpgradeDiggerClaws,
     kPlayerUpgradeDiggerGloves},
    {5,
     kBrakkonKindBatAlt,
     "SELKO0TEX",
     "SELKO0MDL.PRS",
     {nullptr, nullptr, nullptr},
     {nullptr, nullptr, nullptr},
     "S0_EFFTEX",
     "SELKO0MTN.PRS",
     kBatAltRows.rows,
     {-1, -1, -1},
     kPlayerUpgradeBatNails,
     kPlayerUpgradeBatBoots},
};

void ReleaseBrakkonTexlist(VxTexlist* list) {
    if (list == nullptr) return;
    vxReleaseTexlist(list);
    FreeTexlistBlock(list);
}

// A deformer on the node with the family's factor and phase step; null when
// the node is missing or has no model.
VertexDeformer* MakeDeformer(VxObject* node, uint8_t kind, int32_t parameter, VxObject* target) {
    if (node == nullptr) return nullptr;
    VertexDeformer* d = CreateVertexDeformer(node);
    if (d == nullptr) return nullptr;
    d->kind = kind;
    d->factor = 0.4f;
    d->frequency = parameter;
    d->phaseStep = 1024;
    d->shapeA = target;
    return d;
}

VxObject* FirstChild(int32_t slot) {
    VxObject* node = CharacterModelAt(slot);
    return node != nullptr ? node->child : nullptr;
}

Task* LoadBrakkonVariant(int32_t player, const BrakkonVariant& v) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    // 2. The hunt manager.
    StartTreasureHunt();
    // 3. The task and its works.
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkVelocity, 1, BrakkonTheDigger,
                                     "BrakkonTheDigger");
    if (task == nullptr) return nullptr;
    auto* brakkon = static_cast<BrakkonWork*>(CallocTagged(1, sizeof(BrakkonWork), kBrakkonSource, 150));
    if (brakkon == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(brakkon);
    // 4. Identity.
    PlayerWork* work = &brakkon->player;
    ObjectWork* object = task->objectWork;
    work->playerNumber = int8_t(player);
    work->characterId = v.characterId;
    work->kind = v.kind;
    object->character = uint8_t(v.characterId);
    object->action = 0;
    object->nextAction = 0;
    // 5. The common set-up.
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = BrakkonFree;
    work->motion.requested = 0;
    work->motion.rows = v.rows;
    // 6. Collision: the body's radius from the physics block.
    if (CollisionInit(task, BrakkonCollisionTable, kBrakkonShapeCount, 0) != 0 && object->collision != nullptr &&
        object->collision->shapes != nullptr)
        object->collision->shapes[0].a = work->physics.bodyRadius;
    // 7. Texture and model lists: a costume only in versus play.
    const bool versus = TwoPlayerMode != 0;
    // The selection bytes exist for players 0 and 1 (event slots read none).
    const uint8_t costumeByte = player <= 1 ? CostumeBytes[player] : 0;
    const char* texlist = v.texlist;
    const char* modelList = v.modelList;
    if (versus && costumeByte != 0 && v.costumeTexlists[0] != nullptr) {
        const int costume = costumeByte == 1 ? 1 : costumeByte == 2 ? 2 : 3;
        texlist = v.costumeTexlists[costume - 1];
        modelList = v.costumeModelLists[costume - 1];
        work->costume = int8_t(costume);
    }
    brakkon->texlist = CreateTexlistOrNull(texlist);
    brakkon->modelList = LoadCharacterModelList(modelList);
    // 8. Effects, lives icon, motions.
    brakkon->effectTexlist = CreateTexlistOrNull(v.effectTexlist);
    if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(v.kind);
    brakkon->motionList = LoadCharacterMotionList(v.motionList);
    // 9. A pose for the first frame.
    PlayerMotionControlExec(&work->motion);
    // 10. Look-at.
    if (v.lookAt[0] >= 0)
        StartPlayerLookAt(player, CharacterModelAt(v.lookAt[0]), CharacterModelAt(v.lookAt[1]),
                          CharacterModelAt(v.lookAt[2]));
    // 11, 12. Deformers and their previous points.
    switch (v.kind) {
        case kBrakkonKindDigger:
            brakkon->deformerB = MakeDeformer(FirstChild(156), 15, 0, CharacterModelAt(166));
            brakkon->previousB = object->pos;
            break;
        case kBrakkonKindDiggerAlt:
            brakkon->deformerB = MakeDeformer(FirstChild(496), 15, 0, CharacterModelAt(501));
            brakkon->previousB = object->pos;
            break;
        case kBrakkonKindBat: {
            // The costume byte is read here whatever the mode (a stale byte
            // from a versus game drops the second head deformer).
            if (costumeByte == 0) brakkon->deformerA2 = MakeDeformer(FirstChild(174), 14, 12288, FirstChild(174));
            brakkon->deformerA = MakeDeformer(CharacterModelAt(174), 13, 12288, CharacterModelAt(174));
            brakkon->previousA = object->pos;
            if (work->costume != 2) {
                brakkon->deformerB = MakeDeformer(FirstChild(186), 17, 0, FirstChild(186));
                brakkon->previousB = object->pos;
            }
            break;
        }
        default: break;
    }
    // 13. The action window and the breath bubbles.
    if (HudCalls.createActionWindow != nullptr) HudCalls.createActionWindow(player);
    CreateBreathBubbles(player);
    // 14. Callbacks.
    task->display = BrakkonDisplay;
    task->preDisplay = BrakkonDisplayShade;
    if (v.kind == kBrakkonKindBatAlt) task->display3 = VelisseAltDisplayLayer;
    // 15. The wing overlay.
    if (v.kind == kBrakkonKindBat) {
        brakkon->overlayState = 3;
        brakkon->overlayMotion = work->costume == 1 ? 209 : 207;
        brakkon->overlayFrame = 0.0f;
    }
    // 16.
    brakkon->lastDig = {0.0f, 0.0f, 0.0f};
    // 17. Upgrades.
    if (DemoMode != 0) {
        work->upgrades = v.firstUpgrade;
    } else if (versus) {
        work->upgrades = v.firstUpgrade | (CurrentStage == 44 ? v.stage44Upgrade : 0u);
    } else if (player == 1 && CurrentStage == 33) {
        work->upgrades = 0;
    }
    return task;
}

}  // namespace

const PlayerMotionRow* const BrakkonMotionRows = kDiggerRows.rows;
const PlayerMotionRow* const VelisseMotionRows = kBatRows.rows;
const PlayerMotionRow* const BrakkonAltMotionRows = kDiggerAltRows.rows;
const PlayerMotionRow* const VelisseAltMotionRows = kBatAltRows.rows;

// The body (player body, pushing classes 0-2) and four attack spheres, off
// until the family's code places and enables them.
const CollisionShape BrakkonCollisionTable[kBrakkonShapeCount] = {
    {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, 0, 0},
    {0, kShapeSphere, 0x72, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x72, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 4.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x72, 0xE0, 0x430, {0.0f, 0.0f, 0.0f}, 2.75f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x72, 0xED, 0x430, {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f, 0.0f, 0, 0, 0},
};

Task* LoadBrakkon(int32_t player) {
    if (TwoPlayerMode != 0 && player >= 0 && player <= 1 && AltCharacterBytes[player] != 0)
        return LoadBrakkonAlt(player);
    return LoadBrakkonVariant(player, kVariants[0]);
}
Task* LoadVelisse(int32_t player) {
    if (TwoPlayerMode != 0 && player >= 0 && player <= 1 && AltCharacterBytes[player] != 0)
        return LoadVelisseAlt(player);
    return LoadBrakkonVariant(player, kVariants[1]);
}
Task* LoadBrakkonAlt(int32_t player) { return LoadBrakkonVariant(player, kVariants[2]); }
Task* LoadVelisseAlt(int32_t player) { return LoadBrakkonVariant(player, kVariants[3]); }

// Destructor: everything the loader made. The lives icons belong to the HUD,
// which releases them with the stage.
void BrakkonFree(Task* task) {
    auto* brakkon = reinterpret_cast<BrakkonWork*>(task->userWork);
    if (brakkon == nullptr) return;
    for (VertexDeformer** d : {&brakkon->deformerA2, &brakkon->deformerA, &brakkon->deformerB}) {
        if (*d != nullptr) FreeVertexDeformer(0, *d);
        *d = nullptr;
    }
    ReleasePlayerWork(brakkon->player.playerNumber);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(uint32_t(reinterpret_cast<uintptr_t>(task->objectWork)));
    ReleaseBrakkonTexlist(brakkon->texlist);
    brakkon->texlist = nullptr;
    ReleaseBrakkonTexlist(brakkon->effectTexlist);
    brakkon->effectTexlist = nullptr;
    ReleaseCharacterModelList(brakkon->modelList);
    brakkon->modelList = nullptr;
    ReleaseCharacterMotionList(brakkon->motionList);
    brakkon->motionList = nullptr;
}
