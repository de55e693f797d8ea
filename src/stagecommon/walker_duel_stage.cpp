// The walker duel stages' shared opening and exec: see walker_duel_stage.h.
#include "src/stagecommon/walker_duel_stage.h"

#include <string>

#include "platform/win_debug.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_ground.h"
#include "src/object/o_itembox.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/stage_clear.h"

Task* LoadWalkerDuelOpponent(const WalkerDuelStage& stage, WalkerCaptionList captionList, const char* logName) {
    Task* opponent = nullptr;
    if (PlayerCharacter[0] == kWalkerDuelScientist) opponent = LoadWalkerFerrin(1);
    else if (PlayerCharacter[0] == kWalkerDuelFox) opponent = LoadWalkerGrimbolt(1);
    if (opponent == nullptr || PlayerTasks[1] == nullptr || PlayerObjectWorks[1] == nullptr) return nullptr;
    const std::string line = std::string(logName) + (PlayerCharacter[0] == kWalkerDuelScientist
                                                         ? ": the fox pilot's walker comes as the rival\n"
                                                         : ": the scientist's walker comes as the rival\n");
    win::OutputDebugString(line.c_str());
    PlacePlayerAtStart(1);
    PlayerObjectWorks[1]->kind = kWalkerDuelRivalKind;
    PlayerControlEnabled[1] = 0;
    Task* control = CreateWalkerDuelControl(stage, captionList);
    // Each walker's broken-down smoke, unless one runs.
    for (int32_t player = 0; player < 2; ++player)
        if (GroundEffectTasks[kGroundBrokenDownSmoke][player] == nullptr) StartBrokenDownSmoke(player);
    return control;
}

namespace {
// The opponent's health at the last step (below 0: not known yet).
float g_walkerDuelLastHealth = -1.0f;
bool g_walkerDuelHitSaid = false;
}  // namespace

int32_t WalkerDuelExec() {
    ObjectWork* o = StageModeTask != nullptr ? StageModeTask->objectWork : nullptr;
    if (o == nullptr) return 0;
    const PlayerWork* rival = PlayerObjectWorks[1] != nullptr ? PlayerWorks[1] : nullptr;
    if (o->action == 0) {
        g_walkerDuelLastHealth = -1.0f;
        g_walkerDuelHitSaid = false;
    }
    if (rival != nullptr) {
        if (g_walkerDuelLastHealth >= 0.0f && rival->health < g_walkerDuelLastHealth)
            SayOnce(g_walkerDuelHitSaid, "walker duel: the opponent is hit: its health falls (step " +
                                             std::to_string(StageFrameCounter) + ")\n");
        g_walkerDuelLastHealth = rival->health;
    }
    if (o->action == 0) {
        const CameraBossPointRequest request{&o->pos, 50.0f, 50.0f, 10, 1, 0, 0.5f, 20.0f, 0};
        CameraStartBossPoint(0, &request);
        o->action = 1;
    } else if (const ObjectWork* opponent = PlayerObjectWorks[1]) {
        o->pos = opponent->pos;
        o->pos.y += kWalkerDuelCameraRaise;
    }
    return 0;
}

namespace {
void (*gWalkerFireballCore)(float, float) = nullptr;
}  // namespace

void InstallWalkerFireballCore() {
    gWalkerFireballCore = nullptr;
    if (FireballDrawHook != nullptr) return;
    gWalkerFireballCore = &DrawBombFireball;
    FireballDrawHook = gWalkerFireballCore;
}

void ReleaseWalkerFireballCore() {
    if (gWalkerFireballCore != nullptr && FireballDrawHook == gWalkerFireballCore) FireballDrawHook = nullptr;
    gWalkerFireballCore = nullptr;
}
