#include <cstring>

#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_display.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/memory.h"
#include "src/player/player_effects.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

uint8_t StageMotion86Gate = 0;
VxTexlist* VantuStageTexlist = nullptr;

namespace {

const char kVantuSource[] = "..\\..\\src\\figure\\vantu\\vantu_load";

constexpr int kHeroRows = 203;
constexpr int kOtherRows = 249;

// The hero's rows the action machine and the displays name; every other row
// plays its own slot in mode 3, looping on itself, blend 0.25, speed 0.5.
struct VantuNamedRow {
    int16_t row, slot, mode;
    uint8_t next;
    float blend, speed;
};
constexpr VantuNamedRow kHeroNamedRows[] = {
    {0, 0, 3, 0, 0.0625f, 0.1f},      {1, 1, 3, 1, 0.25f, 0.1f},          {6, 6, 11, 6, 0.25f, 3.4f},
    {7, 7, 11, 7, 0.25f, 1.4f},       {8, 8, 11, 8, 0.25f, 0.8f},         {9, 9, 11, 9, 0.25f, 0.6f},
    {10, 10, 10, 10, 0.5f, 0.4f},     {11, 11, 11, 11, 0.25f, 0.2f},      {12, 12, 10, 12, 0.25f, 0.7f},
    {13, 13, 3, 13, 0.25f, 0.4f},     {14, 14, 4, 15, 0.125f, 0.3f},      {15, 15, 3, 15, 0.125f, 0.4f},
    {16, 16, 4, 0, 1.0f, 0.2f},       {17, 17, 4, 0, 1.0f, 0.4f},         {18, 18, 9, 0, 0.25f, 0.3f},
    {19, 19, 4, 20, 0.125f, 0.2f},    {21, 21, 6, 21, 1.0f, 0.1f},        {22, 22, 4, 0, 1.0f, 1.0f},
    {23, 23, 3, 23, 0.0625f, 1.0f},   {24, 24, 4, 25, 0.5f, 0.4f},        {25, 25, 4, 0, 0.0625f, 0.3f},
    {26, 26, 4, 1, 0.0625f, 1.0f},    {27, 27, 4, 0, 1.0f, 0.5f},         {28, 28, 3, 28, 0.0625f, 0.2f},
    {29, 29, 3, 29, 0.0625f, 0.2f},   {30, 30, 3, 30, 0.5f, 1.0f},        {31, 31, 9, 35, 0.125f, 0.2f},
    {33, 33, 6, 33, 0.25f, 0.2f},     {34, 34, 4, 35, 0.5f, 1.0f},        {35, 35, 3, 35, 0.125f, 0.1f},
    {38, 38, 11, 38, 0.5f, 0.5f},     {40, 40, 3, 40, 0.5f, 0.6f},        {42, 42, 3, 42, 0.125f, 0.3f},
    {43, 43, 4, 44, 0.5f, 0.2f},      {44, 44, 3, 44, 0.5f, 0.1f},        {45, 45, 3, 45, 0.5f, 0.1f},
    {46, 46, 4, 47, 0.5f, 0.1f},      {47, 47, 3, 47, 0.5f, 0.3f},        {48, 48, 4, 35, 1.0f, 0.04f},
    {55, 55, 3, 55, 0.125f, 0.3f},    {56, 56, 4, 15, 1.0f, 0.25f},       {57, 57, 4, 58, 0.125f, 0.1f},
    {59, 59, 6, 59, 1.0f, 0.2f},      {65, 65, 4, 66, 0.25f, 1.4f},       {66, 66, 3, 66, 0.25f, 1.0f},
    {67, 67, 4, 68, 0.125f, 0.4f},    {73, 73, 4, 0, 0.25f, 0.3f},        {74, 74, 3, 74, 0.25f, 0.4f},
    {87, 87, 3, 87, 1.0f, 0.5f},      {91, 91, 4, 92, 0.25f, 1.0f},       {92, 92, 4, 93, 0.25f, 1.0f},
    {93, 93, 4, 16, 0.25f, 0.2f},     {94, 94, 9, 0, 0.25f, 0.3f},        {95, 95, 9, 0, 0.25f, 0.3f},
    {96, 96, 4, 97, 0.25f, 1.0f},     {97, 97, 4, 98, 0.25f, 1.0f},       {98, 98, 4, 99, 0.25f, 0.2f},
    {99, 99, 4, 16, 0.25f, 1.0f},     {100, 66, 3, 100, 1.0f, 3.0f},      {101, 101, 6, 67, 0.25f, 0.3f},
    {102, 102, 6, 67, 0.25f, 0.3f},   {103, 103, 6, 67, 0.25f, 0.3f},     {104, 104, 13, 104, 0.25f, 0.3f},
    {108, 108, 13, 108, 0.25f, 0.3f}, {112, 112, 3, 112, 0.25f, 0.3f},    {113, 113, 3, 113, 0.25f, 0.3f},
    {117, 117, 4, 15, 0.125f, 1.0f},  {121, 121, 13, 121, 0.25f, 0.3f},   {122, 122, 13, 122, 0.25f, 0.3f},
    {125, 125, 3, 125, 0.25f, 0.3f},  {126, 126, 3, 126, 0.25f, 0.3f},    {127, 127, 6, 127, 0.25f, 0.4f},
    {128, 128, 4, 129, 0.125f, 0.3f}, {129, 129, 3, 129, 0.125f, 0.4f},   {130, 130, 4, 121, 1.0f, 0.3f},
    {131, 132, 4, 121, 0.25f, 0.3f},  {132, 131, 4, 122, 0.25f, 0.3f},    {133, 133, 4, 130, 1.0f, 1.0f},
    {134, 134, 4, 130, 1.0f, 1.0f},   {135, 135, 4, 130, 0.0625f, 1.25f}, {136, 136, 4, 130, 0.0625f, 1.0f},
    {137, 137, 4, 130, 1.0f, 1.0f},   {138, 138, 4, 130, 0.0625f, 1.25f}, {139, 139, 4, 130, 1.0f, 1.0f},
    {140, 140, 4, 130, 1.0f, 1.0f},   {141, 141, 4, 130, 0.0625f, 1.25f}, {142, 142, 4, 130, 0.0625f, 1.25f},
    {143, 143, 4, 130, 1.0f, 1.0f},   {144, 144, 4, 130, 0.0625f, 1.0f},  {199, 199, 3, 199, 0.25f, 0.2f},
    {200, 200, 3, 200, 0.25f, 0.2f},  {201, 201, 6, 201, 0.125f, 0.8f},   {202, 202, 3, 202, 0.125f, 0.5f},
};

// The variants' own motion slots in place of the hero's.
struct SlotSwap {
    int16_t row, slot;
};
constexpr SlotSwap kRivalSwaps[] = {{0, 169}, {1, 170}, {7, 171}};
constexpr SlotSwap kSprinterSwaps[] = {{0, 203}, {6, 204}, {7, 205}};
constexpr SlotSwap kDoubleSwaps[] = {{7, 222}};

template <int N, int S>
struct MotionTable {
    PlayerMotionRow rows[N];
};

// Row n plays slot n of the variant's model base row, mode 3, next n, blend
// 0.25, speed 0.5; the named rows as the hero's, then the variant's swaps.
template <int N>
void FillMotionRows(PlayerMotionRow (&rows)[N], int16_t modelBase, const SlotSwap* swaps, int swapCount) {
    for (int n = 0; n < N; ++n) rows[n] = {int16_t(n), modelBase, 3, uint8_t(n), 0.25f, 0.5f};
    for (const VantuNamedRow& r : kHeroNamedRows) rows[r.row] = {r.slot, modelBase, r.mode, r.next, r.blend, r.speed};
    // The call (action 42, which stands again at its motion's end) plays once.
    rows[72] = {72, modelBase, 4, 0, 0.25f, 0.3f};
    // The throws (49, 50, 53) and the set-downs (51, 52) play once: their
    // actions end when the motion has changed.
    for (int n = 49; n <= 53; ++n) rows[n] = {int16_t(n), modelBase, 4, 0, 0.25f, 0.5f};
    for (int i = 0; i < swapCount; ++i) rows[swaps[i].row].motionSlot = swaps[i].slot;
}

struct VariantTables {
    PlayerMotionRow hero[kHeroRows];
    PlayerMotionRow rival[kOtherRows];
    PlayerMotionRow sprinter[kOtherRows];
    PlayerMotionRow robot[kOtherRows];
    VariantTables() {
        FillMotionRows(hero, 0, nullptr, 0);
        FillMotionRows(rival, 65, kRivalSwaps, 3);
        FillMotionRows(sprinter, 395, kSprinterSwaps, 3);
        FillMotionRows(robot, 418, kDoubleSwaps, 1);
    }
};
const VariantTables& Tables() {
    static const VariantTables tables;
    return tables;
}

const VantuVariant& VantuVariantRow(int index) {
    static const VantuVariant kVariants[4] = {
        {kVantuKindHero,
         0,
         "VANTUTEX",
         "VANTUMDL.PRS",
         "VANTUMTN.PRS",
         "VANTU1TEX",
         "VANTU1MDL.PRS",
         kHeroRows,
         0,
         {3, 4, 5},
         21,
         18,
         Tables().hero},
        {kVantuKindSprinter,
         0,
         "TAMSKTEX",
         "TAMSKMDL.PRS",
         "TAMSKMTN.PRS",
         nullptr,
         nullptr,
         kOtherRows,
         395,
         {398, 399, 400},
         414,
         18,
         Tables().sprinter},
        {kVantuKindRival,
         1,
         "MORVEKTEX",
         "MORVEKMDL.PRS",
         "MORVEKMTN.PRS",
         "KAZREL1TEX",
         "KAZREL1MDL.PRS",
         kOtherRows,
         65,
         {68, 69, 70},
         86,
         19,
         Tables().rival},
        {kVantuKindDouble,
         1,
         "KLINTORTEX",
         "KLINTORMDL.PRS",
         "KLINTORMTN.PRS",
         nullptr,
         nullptr,
         kOtherRows,
         418,
         {421, 422, 423},
         -1,
         0,
         Tables().robot},
    };
    return kVariants[index];
}

// A texture list of the named archive, or null when it is missing or empty.
// The archive's textures are loaded into the list's entries as it is read; a
// second load of the list would look its entries up by name again, and they
// have none.
VxTexlist* LoadCharacterTexlist(const char* name) {
    VxTexlist* list = CreateTexlistFromFile(name);
    if (list != nullptr && list->count == 0) {
        FreeTexlistBlock(list);
        list = nullptr;
    }
    return list;
}

void ReleaseCharacterTexlist(VxTexlist* list) {
    if (list == nullptr) return;
    vxReleaseTexlist(list);
    FreeTexlistBlock(list);
}

Task* LoadVantuVariant(int32_t player, const VantuVariant& variant) {
    if (player < 0 || player > 1) return nullptr;
    // 1. The task and its works.
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 1, VantuTheSprinter,
                                     "VantuTheSprinter");
    if (task == nullptr) return nullptr;
    auto* vantu = static_cast<VantuWork*>(AllocTagged(sizeof(VantuWork), kVantuSource, 197));
    if (vantu == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    std::memset(vantu, 0, sizeof *vantu);
    task->userWork = reinterpret_cast<TaskUserWork*>(vantu);
    // 4. Identity.
    PlayerWork* work = &vantu->player;
    ObjectWork* object = task->objectWork;
    work->playerNumber = int8_t(player);
    work->characterId = variant.characterId;
    work->kind = variant.kind;
    object->character = uint8_t(variant.characterId);
    object->action = 0;
    object->nextAction = 0;
    work->holdTimer = 0;
    // 5. The common set-up; a failed allocation frees the task.
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = VantuFree;
    work->motion.requested = 0;
    work->motion.rows = variant.motions;
    // 6. Collision: the body shape's a is the working body radius.
    if (CollisionInit(task, VantuCollisionShapes, 2, 0) != 0 && object->collision != nullptr &&
        object->collision->shapes != nullptr)
        object->collision->shapes[0].a = work->physics.bodyRadius;
    // 7. Texture and model lists; costume 1 only in versus play and only for
    // the variants that have one. Costumes above 1 load the default files.
    const bool versus = TwoPlayerMode != 0;
    const bool costume = versus && CostumeBytes[player] == 1 && variant.costumeTexlist != nullptr;
    if (costume) work->costume = 1;
    vantu->texlist = LoadCharacterTexlist(costume ? variant.costumeTexlist : variant.texlist);
    vantu->modelList = LoadCharacterModelList(costume ? variant.costumeModelList : variant.modelList);
    // 8. The lives icon: by id for the hero and the rival, by kind for the
    // alternatives.
    const bool alternative = variant.kind == kVantuKindSprinter || variant.kind == kVantuKindDouble;
    if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(alternative ? variant.kind : variant.characterId);
    // 9. Motions, and one controller step so that motion 0 is set up.
    vantu->motionList = LoadCharacterMotionList(variant.motionList);
    PlayerMotionControlExec(&work->motion);
    // 10. Look-at nodes.
    StartPlayerLookAt(player, CharacterModelAt(variant.lookAtRows[0]), CharacterModelAt(variant.lookAtRows[1]),
                      CharacterModelAt(variant.lookAtRows[2]));
    // 11. The quills.
    if (variant.deformerRow >= 0) {
        VxObject* root = CharacterModelAt(variant.deformerRow);
        if (root != nullptr && root->child != nullptr) {
            vantu->deformer = CreateVertexDeformer(root->child);
            if (vantu->deformer != nullptr) {
                vantu->deformer->kind = variant.deformerKind;
                vantu->deformer->factor = 0.4f;
                vantu->deformer->frequency = 0;
                vantu->deformer->phaseStep = 1024;
                vantu->deformer->shapeA = nullptr;
            }
        }
    }
    // 12, 13. Previous position, the action window, the splash.
    if (variant.kind != kVantuKindDouble) vantu->previousPosition = object->pos;
    if (HudCalls.createActionWindow != nullptr) HudCalls.createActionWindow(player);
    if (variant.kind != kVantuKindDouble) StartVantuWaterSplash(player);
    // 14. Callbacks.
    task->display = VantuDisplay;
    task->preDisplay = VantuDisplayShade;
    task->display3 = variant.kind == kVantuKindRival ? KazrelDisplayEffects : VantuDisplayEffects;
    // 15. Upgrades.
    const uint32_t first = variant.characterId == 0 ? 0x1u : 0x10000u;
    if (DemoMode != 0) {
        work->upgrades = first;
    } else if (versus) {
        work->upgrades = variant.kind == kVantuKindHero || variant.kind == kVantuKindRival ? first : 0;
        StartPosBar2P(player);
    } else if ((CurrentStage == 19 || CurrentStage == 42) && player == 1) {
        work->upgrades = 0;
    }
    // 16. The member's effect textures, once until every task is freed.
    switch (variant.kind) {
        case kVantuKindHero: LoadVantuEffTex(); break;
        case kVantuKindSprinter: LoadTamskEffTex(); break;
        case kVantuKindRival: LoadKazrelEffTex(); break;
        case kVantuKindDouble: LoadRdEffTex(); break;
        default: break;
    }
    return task;
}

}  // namespace

// Body (player body, pushing classes 0-2) and the attack sphere, disabled
// until the combo finishers enable it.
const CollisionShape VantuCollisionShapes[2] = {
    {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, 0, 0},
    {0, kShapeSphere, 0x72, 0xEE, 0x430, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, 0, 0},
};

const VantuVariant* VantuVariantOf(int32_t kind) {
    switch (kind) {
        case kVantuKindHero: return &VantuVariantRow(0);
        case kVantuKindSprinter: return &VantuVariantRow(1);
        case kVantuKindRival: return &VantuVariantRow(2);
        case kVantuKindDouble: return &VantuVariantRow(3);
        default: return nullptr;
    }
}

Task* LoadVantu(int32_t player) {
    if (TwoPlayerMode != 0 && player >= 0 && player <= 1 && AltCharacterBytes[player] != 0) return LoadVantuAlt(player);
    return LoadVantuVariant(player, VantuVariantRow(0));
}
Task* LoadVantuAlt(int32_t player) { return LoadVantuVariant(player, VantuVariantRow(1)); }
Task* LoadKazrel(int32_t player) {
    if (TwoPlayerMode != 0 && player >= 0 && player <= 1 && AltCharacterBytes[player] != 0)
        return LoadKazrelAlt(player);
    return LoadVantuVariant(player, VantuVariantRow(2));
}
Task* LoadKazrelAlt(int32_t player) { return LoadVantuVariant(player, VantuVariantRow(3)); }

void ReleaseVantuStageTexlist() {
    ReleaseCharacterTexlist(VantuStageTexlist);
    VantuStageTexlist = nullptr;
}

// Destructor: everything the loader made. The lives icons belong to the HUD,
// which releases them with the stage.
void VantuFree(Task* task) {
    auto* vantu = reinterpret_cast<VantuWork*>(task->userWork);
    if (vantu == nullptr) return;
    if (vantu->deformer != nullptr) FreeVertexDeformer(0, vantu->deformer);
    vantu->deformer = nullptr;
    ReleasePlayerWork(vantu->player.playerNumber);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(uint32_t(reinterpret_cast<uintptr_t>(task->objectWork)));
    ReleaseCharacterTexlist(vantu->texlist);
    vantu->texlist = nullptr;
    // A release during play on stage 3 keeps the hero's textures loaded for
    // the stage: one list, loaded once and released with the stage.
    if (CurrentStage == 3 && SequenceState == 16 && VantuStageTexlist == nullptr)
        VantuStageTexlist = LoadCharacterTexlist("VANTUTEX");
    ReleaseCharacterModelList(vantu->modelList);
    vantu->modelList = nullptr;
    ReleaseCharacterMotionList(vantu->motionList);
    vantu->motionList = nullptr;
}
