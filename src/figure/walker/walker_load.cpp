// The walkers' loaders, motion rows, collision shapes, starting upgrades,
// health gauge and destructor.
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/memory.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

namespace {

const char kWalkerSource[] = "..\\..\\src\\figure\\walker\\walker_load";

// One named row: (row, motion id, mode, next row, blend, step).
struct WalkerNamedRow {
    int16_t row, motion, mode, next;
    float blend, step;
};

// The rows every variant names, by the scientist's walker's motion ids. The
// rows the machine waits out play once and go on (or hold their last frame):
// the wall bump's second half (25), the turn-about (27, then walking), the
// context action 42 (72), the melody actions (82-84), the scripted motion of
// request 25 (56) and the destroyed walker (59 then 60, held).
constexpr WalkerNamedRow kCommonRows[] = {
    {0, 90, 3, 0, 0.0625f, 0.3f},     {6, 91, 11, 6, 0.125f, 0.8f},     {8, 92, 11, 8, 0.125f, 0.5f},
    {10, 93, 11, 10, 0.125f, 0.2f},   {13, 94, 3, 13, 0.125f, 0.5f},    {14, 96, 3, 14, 0.125f, 0.5f},
    {15, 96, 3, 15, 0.125f, 0.5f},    {16, 97, 9, 0, 0.125f, 0.5f},     {17, 98, 4, 0, 0.125f, 0.5f},
    {18, 99, 9, 6, 0.125f, 0.5f},     {22, 97, 9, 0, 0.125f, 0.5f},     {23, 96, 3, 23, 0.125f, 0.5f},
    {24, 103, 4, 25, 0.125f, 0.5f},   {25, 104, 4, 0, 0.125f, 0.5f},    {27, 99, 4, 6, 0.125f, 0.5f},
    {28, 106, 3, 28, 0.125f, 0.5f},   {29, 107, 3, 29, 0.125f, 0.5f},   {56, 110, 6, 56, 0.125f, 0.5f},
    {57, 111, 4, 58, 0.125f, 0.5f},   {58, 111, 6, 58, 0.125f, 0.5f},   {59, 112, 4, 60, 0.125f, 0.5f},
    {60, 113, 6, 60, 0.125f, 0.5f},   {65, 115, 3, 65, 0.125f, 0.5f},   {66, 115, 3, 66, 0.125f, 0.5f},
    {67, 116, 3, 67, 0.125f, 0.5f},   {72, 108, 6, 72, 0.125f, 0.5f},   {74, 96, 3, 74, 0.125f, 0.5f},
    {82, 108, 6, 82, 0.125f, 0.5f},   {83, 108, 6, 83, 0.125f, 0.5f},   {84, 108, 6, 84, 0.125f, 0.5f},
    {121, 121, 3, 121, 0.125f, 0.5f}, {122, 122, 3, 122, 0.125f, 0.5f}, {127, 127, 3, 127, 0.125f, 0.5f},
    {128, 128, 9, 0, 0.125f, 0.5f},   {131, 131, 9, 0, 0.125f, 0.5f},   {132, 132, 9, 0, 0.125f, 0.5f},
    {133, 133, 9, 0, 0.125f, 0.5f},   {135, 135, 6, 135, 0.125f, 0.5f},
};

// The fox pilot's walker's own rows (its running jump, hover, close attack and
// special pose), by their own motion ids.
constexpr WalkerNamedRow kFerrinRows[] = {
    {173, 173, 3, 173, 0.125f, 0.5f}, {174, 174, 3, 174, 0.125f, 0.5f}, {179, 179, 3, 179, 0.125f, 0.5f},
    {180, 180, 9, 0, 0.125f, 0.5f},   {186, 186, 6, 186, 0.125f, 0.5f},
};

// A variant's table on the variant's body. The scientist's walker plays the
// motion ids above; the other variants' motion lists fill their own ranges,
// one id per named row from `base` on (the fox's own rows after the common
// ones). Every row not named plays the standing motion looping on itself.
template <int Count>
struct Rows {
    PlayerMotionRow rows[Count];
};

constexpr int kCommonRowCount = int(sizeof kCommonRows / sizeof kCommonRows[0]);
constexpr int kFerrinRowCountNamed = int(sizeof kFerrinRows / sizeof kFerrinRows[0]);

template <int Count>
constexpr Rows<Count> MakeWalkerRows(int16_t body, int16_t base, bool ferrin) {
    Rows<Count> out{};
    const int16_t stand = base < 0 ? kCommonRows[0].motion : base;
    for (int n = 0; n < Count; ++n) out.rows[n] = {stand, body, 3, uint8_t(n), 0.125f, 0.5f};
    for (int i = 0; i < kCommonRowCount; ++i) {
        const WalkerNamedRow& r = kCommonRows[i];
        if (r.row >= Count) continue;
        const int16_t motion = base < 0 ? r.motion : int16_t(base + i);
        out.rows[r.row] = {motion, body, r.mode, uint8_t(r.next), r.blend, r.step};
    }
    if (ferrin) {
        for (int i = 0; i < kFerrinRowCountNamed; ++i) {
            const WalkerNamedRow& r = kFerrinRows[i];
            if (r.row >= Count) continue;
            out.rows[r.row] = {int16_t(base + kCommonRowCount + i), body, r.mode, uint8_t(r.next), r.blend, r.step};
        }
    }
    return out;
}

// Motion ids: the scientist's walker 90-135, the fox pilot's walker from 140,
// the first alternative from 190, the second from 240 (all below the table's
// 300 slots); 130 is the laser cannon's.
constexpr int16_t kFerrinMotionBase = 140;
constexpr int16_t kFerrinAltMotionBase = 190;
constexpr int16_t kGrimboltAltMotionBase = 240;
static_assert(kFerrinMotionBase + kCommonRowCount + kFerrinRowCountNamed <= kFerrinAltMotionBase, "fox range");
static_assert(kFerrinAltMotionBase + kCommonRowCount + kFerrinRowCountNamed <= kGrimboltAltMotionBase, "alt range");
static_assert(kGrimboltAltMotionBase + kCommonRowCount + kFerrinRowCountNamed <= 300, "the motion table holds 300");
constexpr auto kGrimboltRows = MakeWalkerRows<kWalkerGrimboltRowCount>(kWalkerGrimboltBody, -1, false);
constexpr auto kFerrinRowsTable = MakeWalkerRows<kWalkerFerrinRowCount>(kWalkerFerrinBody, kFerrinMotionBase, true);
constexpr auto kFerrinAltRows =
    MakeWalkerRows<kWalkerFerrinAltRowCount>(kWalkerFerrinAltBody, kFerrinAltMotionBase, true);
constexpr auto kGrimboltAltRows =
    MakeWalkerRows<kWalkerGrimboltAltRowCount>(kWalkerGrimboltAltBody, kGrimboltAltMotionBase, true);

struct WalkerVariant {
    int8_t characterId, kind;
    const char* texlist[2];    // by costume (0, 1)
    const char* modelList[2];  // by costume
    const char* motionList;
    const PlayerMotionRow* rows;
    TaskCallback display, extras;
    bool alternative;
};

const WalkerVariant kGrimbolt = {kWalkerIdGrimbolt,
                                 kWalkerIdGrimbolt,
                                 {"GWALKTEX", "GWALK2TEX"},
                                 {"GWALKMDL.PRS", "GWALK2MDL.PRS"},
                                 "GWALKMTN.PRS",
                                 kGrimboltRows.rows,
                                 DisplayWalkerGrimbolt,
                                 DisplayWalkerGrimboltExtras,
                                 false};
const WalkerVariant kFerrin = {kWalkerIdFerrin,
                               kWalkerIdFerrin,
                               {"FWALKTEX", "FWALK1TEX"},
                               {"FWALKMDL.PRS", "FWALK1MDL.PRS"},
                               "FWALKMTN.PRS",
                               kFerrinRowsTable.rows,
                               DisplayWalkerFerrin,
                               DisplayWalkerFerrinExtras,
                               false};
const WalkerVariant kFerrinAlt = {kWalkerIdFerrin,
                                  kWalkerKindFerrinAlt,
                                  {"PWALKTEX", "PWALKTEX"},
                                  {"PWALKMDL.PRS", "PWALKMDL.PRS"},
                                  "PWALKMTN.PRS",
                                  kFerrinAltRows.rows,
                                  DisplayWalkerFerrinAlt,
                                  DisplayWalkerFerrinAltExtras,
                                  true};
const WalkerVariant kGrimboltAlt = {kWalkerIdGrimbolt,
                                    kWalkerKindGrimboltAlt,
                                    {"RWALKTEX", "RWALKTEX"},
                                    {"RWALKMDL.PRS", "RWALKMDL.PRS"},
                                    "RWALKMTN.PRS",
                                    kGrimboltAltRows.rows,
                                    DisplayWalkerGrimboltAlt,
                                    DisplayWalkerGrimboltAltExtras,
                                    true};

void ReleaseWalkerTexlist(VxTexlist*& list) {
    if (list == nullptr) return;
    vxReleaseTexlist(list);
    FreeTexlistBlock(list);
    list = nullptr;
}

bool AlternativeWanted(int32_t player) {
    return TwoPlayerMode != 0 && player >= 0 && player <= 1 && AltCharacterBytes[player] != 0;
}

// The upgrades the situation starts the walker with; the save's otherwise.
void SetStartingUpgrades(PlayerWork* work, int32_t player) {
    const bool scientist = work->characterId == kWalkerIdGrimbolt;
    if (TwoPlayerMode != 0 || DemoMode != 0) {
        work->upgrades = scientist ? kPlayerUpgradeScientistWalkerJetEngine : kPlayerUpgradeFoxWalkerBooster;
    } else if (player == 1 && CurrentStage == 29) {
        work->upgrades = scientist ? kPlayerUpgradeScientistWalkerJetEngine | kPlayerUpgradeScientistWalkerExtraShield
                                   : kPlayerUpgradeFoxWalkerBooster | kPlayerUpgradeFoxWalkerLaserBlaster;
    } else if (player == 1 && CurrentStage == 20) {
        work->upgrades = 0;
    }
}

Task* LoadWalkerVariant(int32_t player, const WalkerVariant& v) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    // 1. The task and its first three works.
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkVelocity, 1, GrimboltWalker, "GrimboltWalker");
    if (task == nullptr) return nullptr;
    // 2. The walker record, zero-filled.
    auto* walker = static_cast<WalkerWork*>(CallocTagged(1, sizeof(WalkerWork), kWalkerSource, 200));
    if (walker == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(walker);
    PlayerWork* work = &walker->player;
    ObjectWork* object = task->objectWork;
    work->characterId = v.characterId;
    work->kind = v.kind;
    work->playerNumber = int8_t(player);
    object->character = uint8_t(v.characterId);
    object->action = 0;
    object->nextAction = 0;
    work->holdTimer = 0;
    // 3. The common set-up.
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = WalkerDestructor;
    work->motion.requested = 0;
    work->motion.rows = v.rows;
    // 4. The shapes; the body's radius from the physics copy.
    if (CollisionInit(task, WalkerCollisionTable, kWalkerShapeCount, 0) != 0 && object->collision != nullptr &&
        object->collision->shapes != nullptr)
        object->collision->shapes[0].a = work->physics.bodyRadius;
    // 5. Files: a costume only in two-player play (the alternatives have none).
    int costume = 0;
    if (!v.alternative && TwoPlayerMode != 0 && player <= 1 && CostumeBytes[player] == 1) costume = 1;
    work->costume = int8_t(costume);
    if (v.alternative) {
        walker->texlist = CreateTexlistOrNull(v.texlist[0]);
        walker->modelList = LoadCharacterModelList(v.modelList[0]);
        if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(v.kind);
    } else {
        walker->texlist = CreateTexlistOrNull(v.texlist[costume]);
        walker->modelList = LoadCharacterModelList(v.modelList[costume]);
        if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(v.kind);
    }
    walker->commonTexlist = CreateTexlistOrNull("WALKTEX");
    walker->motionList = LoadCharacterMotionList(v.motionList);
    // 6. A pose for the first frame; the action window.
    PlayerMotionControlExec(&work->motion);
    if (HudCalls.createActionWindow != nullptr) HudCalls.createActionWindow(player);
    // 7. The task slots.
    task->display = v.display;
    task->display3 = v.extras;
    task->display5 = DisplayWalkerHealthGauge;
    task->preDisplay = DisplayWalkerShade;
    // 8, 9. Upgrades and the gauge.
    SetStartingUpgrades(work, player);
    walker->hoverStartHeight = kWalkerNoHoverCeiling;
    WalkerSetHealthGauge(walker);
    return task;
}

}  // namespace

const PlayerMotionRow* const WalkerGrimboltMotionRows = kGrimboltRows.rows;
const PlayerMotionRow* const WalkerFerrinMotionRows = kFerrinRowsTable.rows;
const PlayerMotionRow* const WalkerFerrinAltMotionRows = kFerrinAltRows.rows;
const PlayerMotionRow* const WalkerGrimboltAltMotionRows = kGrimboltAltRows.rows;

const CollisionShape WalkerCollisionTable[kWalkerShapeCount] = {
    {0, kShapePlayerBody, 0x07, 0xE0, 0x800420, {0.0f, 1.0f, 0.0f}, 10.0f, 10.0f, 4.0f, 0, 0, 0},
    {0, kShapeSphere, 0x7E, 0xE0, 0x800420, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x7E, 0xE0, 0x800420, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, 0, 0},
    {7, kShapeSphere, 0x7E, 0xEF, 0x800420, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0x08, 0x800420, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0},
};

Task* LoadWalkerGrimbolt(int32_t player) {
    if (AlternativeWanted(player)) return LoadWalkerGrimboltAlt(player);
    return LoadWalkerVariant(player, kGrimbolt);
}
Task* LoadWalkerFerrin(int32_t player) {
    if (AlternativeWanted(player)) return LoadWalkerFerrinAlt(player);
    return LoadWalkerVariant(player, kFerrin);
}
Task* LoadWalkerFerrinAlt(int32_t player) { return LoadWalkerVariant(player, kFerrinAlt); }
Task* LoadWalkerGrimboltAlt(int32_t player) { return LoadWalkerVariant(player, kGrimboltAlt); }

WalkerWork* WalkerOfPlayer(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = PlayerTasks[player];
    const PlayerWork* work = PlayerWorks[player];
    if (task == nullptr || work == nullptr || task->exec != GrimboltWalker) return nullptr;
    if (work->characterId != kWalkerIdGrimbolt && work->characterId != kWalkerIdFerrin) return nullptr;
    return WalkerOf(task);
}

void WalkerSetHealthGauge(WalkerWork* walker) {
    if (walker == nullptr) return;
    PlayerWork* work = &walker->player;
    float full = 10.0f;
    if (CurrentStage == 29 && work->playerNumber == 1) full = 12.0f;
    else if (CurrentStage == 20 && work->playerNumber == 1) full = 10.0f;
    else if (work->characterId == kWalkerIdGrimbolt)
        full = (work->upgrades & kPlayerUpgradeScientistWalkerExtraShield) != 0 ? 12.0f : 10.0f;
    work->health = full;
}

void WalkerSetHealthGauge(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerWorks[player] == nullptr) return;
    const PlayerWork* work = PlayerWorks[player];
    if (work->characterId != kWalkerIdGrimbolt && work->characterId != kWalkerIdFerrin) return;
    WalkerSetHealthGauge(reinterpret_cast<WalkerWork*>(PlayerWorks[player]));
}

// Everything the loader made. The lives icons belong to the HUD, which
// releases them with the stage.
void WalkerDestructor(Task* task) {
    WalkerWork* walker = WalkerOf(task);
    if (walker == nullptr) return;
    ReleasePlayerWork(walker->player.playerNumber);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(uint32_t(reinterpret_cast<uintptr_t>(task->objectWork)));
    ReleaseWalkerTexlist(walker->texlist);
    ReleaseWalkerTexlist(walker->commonTexlist);
    if (walker->modelList != nullptr) ReleaseCharacterModelList(walker->modelList);
    walker->modelList = nullptr;
    if (walker->motionList != nullptr) ReleaseCharacterMotionList(walker->motionList);
    walker->motionList = nullptr;
}
