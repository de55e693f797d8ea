#include "src/score.h"

#include <cstring>

#include "port/qtx_platform.h"
#include "src/game_flow.h"
#include "src/save_data.h"
#include "src/stage_clear.h"
#include "src/task.h"

GameCountersRecord GameCounters = {};
GameCountersRecord* GameCountersPtr = nullptr;
StageCounters LiveCounters = {};
StageCounters HudCounters = {};
uint32_t StageLogicFrames = 0;

namespace {
bool g_messageSystem = false;
int32_t g_openWindows = 0;
}  // namespace

void ResetStageCounters() {
    std::memset(&LiveCounters, 0, sizeof LiveCounters);
    const int32_t rings = CurrentStage == 66 ? 50 : 0;
    LiveCounters.rings[0] = rings;
    LiveCounters.rings[1] = rings;
    LiveCounters.lives[0] = 4;
    LiveCounters.lives[1] = 4;
    HudCounters = LiveCounters;
}

void ResetRings() {
    LiveCounters.rings[0] = LiveCounters.rings[1] = 0;
    HudCounters.rings[0] = HudCounters.rings[1] = 0;
}

void AddRings(int32_t player, int32_t count) {
    if (player < 0 || player > 1) return;
    int32_t r = LiveCounters.rings[player] + count;
    if (r < 0) r = 0;
    if (r > 999) r = 999;
    LiveCounters.rings[player] = r;
    HudCounters.rings[player] = r;
}

void SetStageTime(int32_t minutes, int32_t seconds, int32_t frames) {
    LiveCounters.minutes = static_cast<uint8_t>(minutes);
    LiveCounters.seconds = static_cast<uint8_t>(seconds);
    LiveCounters.frames = static_cast<uint8_t>(frames);
    HudCounters.minutes = LiveCounters.minutes;
    HudCounters.seconds = LiveCounters.seconds;
    HudCounters.frames = LiveCounters.frames;
}

void ScoreStep() {
    if (LiveCounters.freeze == 0) ++StageLogicFrames;
}

void DisplayScoreHud() {}

void StartMessageSystem() {
    g_messageSystem = true;
    g_openWindows = 0;
}

void StopMessageSystem() {
    g_messageSystem = false;
    g_openWindows = 0;
}

bool MessageSystemRunning() { return g_messageSystem; }

void OpenMessageWindow(int32_t, const char*, int32_t, int32_t) {
    if (g_messageSystem) ++g_openWindows;
}

void CloseAllMessageWindows() { g_openWindows = 0; }

int32_t OpenMessageWindowCount() { return g_openWindows; }

TextSurface* CreateTextSurface(const char*, int32_t, int32_t, int32_t) { return nullptr; }

void FreeTextSurface(TextSurface*) {}

void DrawTextSurfaceBox(TextSurface*) {}

void UnlockAchievement(int32_t number, int32_t user) {
    if (SaveOwnerAccount() != PlatformAccountNumber) return;
    QTXWAchievement::GetInstance()->QueueUnlock(user, number - 1);
}

namespace {

void ResultScreenExec(Task* task) {
    uint32_t frames;
    std::memcpy(&frames, task->userWork->data, 4);
    ++frames;
    std::memcpy(task->userWork->data, &frames, 4);
    if (frames < static_cast<uint32_t>(kResultScreenFrames)) return;
    PlayInterruptCode = 1;
    KillTaskNextStep(task);
}

}  // namespace

void StartResultScreen(int32_t player) {
    StartResultPose(0, player);
    RecordStageResult(LiveCounters.score);
    SaveGameLight(1);
    CreateTaskWithWorks(kTaskWorkUser, 0, ResultScreenExec, "ResultScreenExec");
}
