#include "src/player/stage_clear.h"

#include <cstring>

#include "port/shell_state.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/player_hooks.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"

RestartPoint RestartPoints[2] = {{0, -1, {}, 0, {}, {}, {}, 0}, {0, -1, {}, 0, {}, {}, {}, 0}};
uint8_t WinnerCharacter = 0;
int16_t MatchWins[2] = {0, 0};

namespace {

constexpr int32_t kVoiceClass = 2;

bool IsFirstOrSecondPlayer(int32_t player) { return player == 0 || player == 1; }
ObjectWork* WorkOf(int32_t player) { return IsFirstOrSecondPlayer(player) ? PlayerObjectWorks[player] : nullptr; }

bool IsDuelStage(int16_t stage) { return stage == 19 || stage == 20 || stage == 29 || stage == 33 || stage == 42; }

// Finds the row of the current stage in a table ended by stage 91.
template <class Row>
const Row* FindRow(const void* table, int16_t stage) {
    for (const Row* row = static_cast<const Row*>(table); row != nullptr && row->stage != kStageTableEnd; ++row) {
        if (row->stage == stage) return row;
    }
    return nullptr;
}

void DisableControl(int32_t player) {
    if (ObjectWork* w = WorkOf(player)) w->flags |= kPlayerFlagNoControl;
}

// End position of a player: the mission-end tables in one-player play on
// ordinary stages for missions 1 and 2, else the end-position table.
void EndPosition(int32_t player, VxVector* position, int32_t* yaw) {
    *position = {0.0f, 0.0f, 0.0f};
    *yaw = 0;
    ObjectWork* w = WorkOf(player);
    if (w == nullptr) return;
    if (TwoPlayerMode == 0 && CurrentStage < 60 && (MissionNumber == 1 || MissionNumber == 2)) {
        if (const auto* row =
                FindRow<TwoPlayerStartRow>(FindStageTable(StageTable::MissionEnds, w->character), CurrentStage)) {
            const int c = MissionNumber - 1;
            *position = {row->position[c][0], row->position[c][1], row->position[c][2]};
            *yaw = row->yaw[c];
            return;
        }
    }
    if (const auto* row =
            FindRow<StartPositionRow>(FindStageTable(StageTable::EndPositions, w->character), CurrentStage)) {
        const int c = TwoPlayerMode != 0 ? 1 + player : 0;
        *position = {row->position[c][0], row->position[c][1], row->position[c][2]};
        *yaw = row->yaw[c];
    }
}

void PlaceAt(ObjectWork* w, const VxVector& position, int32_t yaw) {
    w->pos = position;
    w->ang = {0, yaw, 0};
}

// A player put at a start or restart point starts still: the speeds it built up
// before (a fall while the stage was still loading under the stage-name display,
// or the fall that lost a life) would otherwise carry it on from the new place,
// through the floor when the fall had grown fast enough.
void StopPlayerMotion(int32_t player) {
    if (PlayerWork* work = PlayerWorks[player]) {
        work->localSpeed = {0.0f, 0.0f, 0.0f};
        work->acceleration = {0.0f, 0.0f, 0.0f};
        work->collisionPush = {0.0f, 0.0f, 0.0f};
    }
    if (PlayerVelocityWorks[player] != nullptr) {
        PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[player]);
        v->velocity = {0.0f, 0.0f, 0.0f};
        v->push = {0.0f, 0.0f, 0.0f};
    }
}

// A player put at a new place is never lifted by his first step: the floor
// snap of that step reads the ground probe before the step's collision has
// filled it, and the probe still describes where the player stood before (or
// is the zeroed work's floor at y 0), so a start below that height was pulled
// up to it and fell back for over a hundred frames. The land near a start is
// not collected yet when the stage places its players, so the probe keeps
// its floor unless that floor lies above the new place, where it is lowered
// to the place itself.
void KeepStartBelowProbedFloor(int32_t player) {
    PlayerWork* work = PlayerWorks[player];
    ObjectWork* w = WorkOf(player);
    if (work == nullptr || w == nullptr) return;
    if (work->probes[0].floorHeight > w->pos.y) work->probes[0].floorHeight = w->pos.y;
}

// The frame counter value at which the kart stage last took a life.
uint32_t g_kartLifeFrame = 0xFFFFFFFFu;

}  // namespace

void ClearRestartPoint(int32_t player) {
    if (!IsFirstOrSecondPlayer(player)) return;
    RestartPoint& r = RestartPoints[player];
    r = RestartPoint{};
    r.checkpoint = -1;
    if (KeepCountersOnRestart != 0) {
        r.time[0] = LiveCounters.minutes;
        r.time[1] = LiveCounters.seconds;
        r.time[2] = LiveCounters.frames;
    }
}

void SetRestartPoint(const VxVector* position, const VxAngle3* angles, int32_t player, int32_t checkpoint) {
    if (!IsFirstOrSecondPlayer(player) || position == nullptr || angles == nullptr) return;
    RestartPoint& r = RestartPoints[player];
    if (r.stage != CurrentStage) ClearRestartPoint(player);
    if (r.checkpoint > checkpoint) return;
    r.time[0] = LiveCounters.minutes;
    r.time[1] = LiveCounters.seconds;
    r.time[2] = LiveCounters.frames;
    r.position[0] = position->x;
    r.position[1] = position->y;
    r.position[2] = position->z;
    r.angles[0] = angles->x;
    r.angles[1] = angles->y;
    r.angles[2] = angles->z;
    r.stage = CurrentStage;
    r.checkpoint = static_cast<int16_t>(checkpoint);
    r.gravityAngles[0] = Gravity.angleX;
    r.gravityAngles[1] = Gravity.angleZ;
    r.gravityKind = Gravity.axisCode;
    if (TwoPlayerMode != 0 && (PlayerCharacter[0] == 0 || PlayerCharacter[0] == 1)) RestartPoints[1 - player] = r;
}

void RestoreFromRestartPoint(VxAngle3* angles, int32_t player, VxVector* position) {
    if (!IsFirstOrSecondPlayer(player) || angles == nullptr || position == nullptr) return;
    const RestartPoint& r = RestartPoints[player];
    *position = {r.position[0], r.position[1], r.position[2]};
    *angles = {r.angles[0], r.angles[1], r.angles[2]};
    if (KeepCountersOnRestart == 0 && TwoPlayerMode == 0) {
        SetStageTime(r.time[0], r.time[1], r.time[2]);
        AddRings(player, -LiveCounters.rings[player]);
    }
    const bool insideBox = CurrentStage == 22 && position->x > -10685.0f && position->x < -10674.0f &&
                           position->y > -1021.0f && position->y < -1005.0f && position->z > -2915.0f &&
                           position->z < -2896.0f;
    if (insideBox) {
        SetGravityAngles(0, 0);
        Gravity.axisCode = 3;
    } else {
        SetGravityAngles(r.gravityAngles[0], r.gravityAngles[1]);
        Gravity.axisCode = r.gravityKind;
    }
}

int32_t GetStageStartPosition(int32_t player, VxVector* position, int32_t* yaw) {
    *position = {0.0f, 0.0f, 0.0f};
    *yaw = 0;
    ObjectWork* w = WorkOf(player);
    if (w == nullptr) return 0;
    const auto* row = FindRow<StartPositionRow>(FindStageTable(StageTable::StartPositions, w->character), CurrentStage);
    if (row == nullptr) return 1;
    const int c = (TwoPlayerMode != 0 || IsDuelStage(CurrentStage)) ? 1 + player : 0;
    *position = {row->position[c][0], row->position[c][1], row->position[c][2]};
    *yaw = row->yaw[c];
    return 1;
}

void PlacePlayerAtStart(int32_t player) {
    ObjectWork* w = WorkOf(player);
    if (w == nullptr) return;
    RestartPoint& r = RestartPoints[player];
    if (r.stage != CurrentStage) ClearRestartPoint(player);
    if (r.checkpoint < 0) {
        VxVector position;
        int32_t yaw;
        GetStageStartPosition(player, &position, &yaw);
        if (TwoPlayerMode == 0 && KeepCountersOnRestart == 0) {
            SetStageTime(0, 0, 0);
            ResetRings();
        }
        PlaceAt(w, position, yaw);
    } else {
        RestoreFromRestartPoint(&w->ang, player, &w->pos);
    }
    StopPlayerMotion(player);
    KeepStartBelowProbedFloor(player);
    SetPlayerHistoryPosition(player, &w->pos, 0);
    if (player < 2 && PlayerCalls.resetPlayerLight != nullptr) PlayerCalls.resetPlayerLight(player);
}

void PlacePlayerAtStartKeepCounters(int32_t player) {
    const uint8_t keep = KeepCountersOnRestart;
    KeepCountersOnRestart = 1;
    PlacePlayerAtStart(player);
    KeepCountersOnRestart = keep;
}

void PlacePlayerAt2PStart(int32_t player) {
    ObjectWork* w = WorkOf(player);
    if (w == nullptr) return;
    const auto* row =
        FindRow<TwoPlayerStartRow>(FindStageTable(StageTable::TwoPlayerStarts, w->character), CurrentStage);
    if (row == nullptr) {
        PlacePlayerAtStart(player);
        return;
    }
    PlaceAt(w, {row->position[player][0], row->position[player][1], row->position[player][2]}, row->yaw[player]);
    StopPlayerMotion(player);
    KeepStartBelowProbedFloor(player);
    SetPlayerHistoryPosition(player, &w->pos, 0);
}

void PlacePlayersForStage() {
    if (KeepCountersOnRestart == 0) {
        ResetRings();
        SetStageTime(0, 0, 0);
    }
    for (int32_t player = 0; player < 2; ++player) {
        if (WorkOf(player) == nullptr) continue;
        ReadyPlayerForRestart(player);
        PlacePlayerAtStart(player);
    }
    if (CurrentStage == 70 && g_kartLifeFrame != GlobalFrameCounter) {
        g_kartLifeFrame = GlobalFrameCounter;
        int32_t lives = LiveCounters.lives[0] - 1;
        if (lives > 99) lives = 99;
        LiveCounters.lives[0] = HudCounters.lives[0] = lives;
    }
}

void StageClear(int32_t player) {
    if (StageEnded != 0 || ResultPoseActive != 0) return;
    DisableControl(0);
    if (TwoPlayerMode != 0) DisableControl(1);
    StageIntroActive = 1;
    StageTransitionActive = 1;
    const bool ranked = IsFirstOrSecondPlayer(player);
    if (TwoPlayerMode != 0 && ranked) {
        ++RoundWins[player];
        if (ObjectWork* w = WorkOf(player)) WinnerCharacter = w->character;
    }
    if (ranked && (TwoPlayerMode == 2 || RoundWins[0] >= 2 || RoundWins[1] >= 2)) {
        int32_t wins = MatchWins[player] + 1;
        if (wins < 0) wins = 0;
        if (wins > 999) wins = 999;
        MatchWins[player] = static_cast<int16_t>(wins);
    }
    StageEnded = 1;
    const int32_t camera = ranked ? player : 0;
    if (CurrentStage >= 35 && CurrentStage <= 38) {
        if (MissionNumber == 1 && LiveCounters.rings[0] >= 100) {
            if (FrontEndCalls.startResultScreen != nullptr) FrontEndCalls.startResultScreen(player);
            cameras::PushMode(camera, kCameraModeGoal);
            cameras::SetAdjust(cameras::TopLayer(camera), camera, 0);
        } else {
            PlayInterruptCode = 1;
        }
        return;
    }
    if (FrontEndCalls.startResultScreen != nullptr) FrontEndCalls.startResultScreen(player);
    const int32_t top = cameras::TopLayer(camera);
    if (top < 15) cameras::SetMode(camera, top + 1, kCameraModeGoal);
    cameras::SetAdjust(cameras::TopLayer(camera), camera, 0);
}

void GoalRingReached(int32_t player) {
    (void)player;
    PlayInterruptCode = 7;
    DisableControl(0);
    StageIntroActive = 1;
    StageTransitionActive = 1;
    cameras::SetMode(0, 1, kCameraModeGoal);
}

int32_t ResultPoseVoice(bool twoPlayers, int32_t character, int32_t stage, bool firstWin, int32_t other,
                        int32_t winnerRings, int32_t otherRings, int32_t voiceLanguage) {
    if (!twoPlayers) {
        switch (character) {
            case 0: return stage == 19 ? 1606 : stage == 42 ? 1608 : stage == 60 ? 1605 : stage == 64 ? 1607 : 1593;
            case 1: return stage == 19 ? 1596 : stage == 42 ? 1598 : stage == 61 ? 1594 : stage == 65 ? 1600 : 1552;
            case 4: return stage == 33 ? 1344 : stage == 63 ? 1342 : 1330;
            case 5: return stage == 33 ? 1345 : stage == 62 ? 1343 : 1331;
            case 6: return stage == 20 ? 1715 : 1703;
            case 7: return stage == 20 ? 1642 : 1700;
            case 9: return stage == 66 ? 1610 : 1593;
            case 10: return stage == 66 ? 1602 : 1552;
            default: return -1;
        }
    }
    switch (character) {
        case 0: return firstWin ? 1529 : other == 1 ? 1531 : 1613;
        case 1: return firstWin ? (other != 0 ? 1604 : 1528) : 1530;
        case 4: return firstWin ? 1254 : 1256;
        case 5: return firstWin ? 1255 : 1257;
        case 6: return firstWin ? 1643 : other == 7 ? 1645 : 1715;
        case 7: return firstWin && voiceLanguage == 0 ? 1642 : 1644;
        case 8:
            if (winnerRings <= 100 && otherRings < 20) return firstWin ? 2678 : 2679;
            if (winnerRings <= 100) return firstWin ? 2670 : 2673;
            return firstWin ? 2680 : 2681;
        case 12: return 2712;
        case 13: return 2692;
        case 14: return 2703;
        case 15: return 2716;
        case 16: return 2687;
        default: return -1;
    }
}

void StartResultPose(int32_t unused, int32_t winner) {
    (void)unused;
    if (CurrentStage == 70) return;
    ResultPoseActive = 1;
    const int32_t w = winner >= 2 ? 0 : winner;
    const int32_t other = 1 - w;
    ObjectWork* ww = WorkOf(w);
    ObjectWork* ow = WorkOf(other);
    VxVector position;
    int32_t yaw;
    if (ww != nullptr) {
        EndPosition(w, &position, &yaw);
        PlaceAt(ww, position, yaw);
    }
    if (ow != nullptr) {
        EndPosition(other, &position, &yaw);
        PlaceAt(ow, position, yaw);
    }
    if (winner >= 2) {
        RequestPlayerAction(0, 9, 85);
        RequestPlayerAction(1, 9, 85);
    } else {
        if (ww != nullptr) SetPlayerAction(ww, kPlayerActionScriptedPose);
        if (TwoPlayerMode != 0 && ow != nullptr) SetPlayerAction(ow, kPlayerActionLosingPose);
        else if (CurrentStage == 66 && ow != nullptr) RequestPlayerAction(other, 9, 85);
    }
    for (ObjectWork* p : {ww, ow}) {
        if (p != nullptr) p->flags &= static_cast<uint16_t>(~(kPlayerFlagsGrounded | kPlayerFlagHurt));
    }
    if (TwoPlayerMode != 0 || winner >= 2) PoseEffectActive = 1;
    // The two-player result is shown through camera 0 over the whole window
    // (the next stage start splits the screen again).
    if (TwoPlayerMode != 0) cameras::SetSingleViewport(true);
    if (ww != nullptr && FindStageTable(StageTable::ResultMotions, ww->character) != nullptr) {
        CameraMotionRequest request{};
        request.frameStep = 1.0f;
        request.origin = &ww->pos;
        request.yaw = 0x8000 - ww->ang.y;
        request.motion = static_cast<const VxMotion*>(FindStageTable(StageTable::ResultMotions, ww->character));
        request.flags = kCameraMotionHold | kCameraMotionRotateAboutOrigin;
        cameras::StartMotion(TwoPlayerMode != 0 ? 0 : w, &request);
    }
    if (winner >= 2 || ww == nullptr) return;
    const int32_t voice = ResultPoseVoice(TwoPlayerMode != 0, ww->character, CurrentStage, RoundWins[w] == 1,
                                          ow != nullptr ? ow->character : 0, LiveCounters.rings[w],
                                          LiveCounters.rings[other], VoiceLanguage);
    if (voice >= 0) PlayVoice(kVoiceClass, voice);
}

void CheckRingMission() {
    if (MissionNumber == 1 && TwoPlayerMode == 0 && (CurrentStage <= 60 || CurrentStage == 70) &&
        LiveCounters.rings[0] >= 100 && StageEnded == 0)
        StageClear(0);
}

void ResetStageClearState() {
    for (RestartPoint& r : RestartPoints) {
        r = RestartPoint{};
        r.checkpoint = -1;
    }
    WinnerCharacter = 0;
    g_kartLifeFrame = 0xFFFFFFFFu;
}
