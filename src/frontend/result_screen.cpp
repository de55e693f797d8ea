#include "src/frontend/result_screen.h"

#include <cstdio>

#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/player/stage_clear.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"

namespace {

// A line of text centred on x at y, scale 1.
void CentredLine(TextSurface* s, float y, uint32_t color) {
    if (s == nullptr) return;
    const uint32_t shadow = 0xFF000000u;
    const float x = 320.0f - float(s->textWidth) * 0.5f;
    DrawTextSurface(s, &shadow, x + 2.0f, y + 2.0f, 1.0f, 1.0f);
    DrawTextSurface(s, &color, x, y, 1.0f, 1.0f);
}

// ---- Result panel ----

struct ResultPanel {
    Task* task = nullptr;
    int32_t frames = 0;
    TextSurface* lines[5] = {};
};
ResultPanel g_result;

void FreeResultTexts() {
    for (TextSurface*& s : g_result.lines) {
        FreeTextSurface(s);
        s = nullptr;
    }
}

void ResultDestructor(Task* task) {
    if (g_result.task != task) return;
    FreeResultTexts();
    g_result = ResultPanel{};
}

void ResultExec(Task* task) {
    if (++g_result.frames < kResultScreenFrames) return;
    PlayInterruptCode = InterruptFinished;
    KillTaskNextStep(task);
}

void ResultDisplay(Task*) {
    vxBegin2D();
    DrawBlendedRect(120.0f, 120.0f, 520.0f, 340.0f, 0xC0102040u, 0xC0102040u);
    CentredLine(g_result.lines[0], 136.0f, 0xFFFFD040u);
    for (int i = 1; i < 5; ++i) CentredLine(g_result.lines[i], 160.0f + float(i) * 34.0f, 0xFFFFFFFFu);
}

void MakeResultTexts(const char* title) {
    FreeResultTexts();
    char line[64];
    const char* const* labels = FrontEndTexts().resultLabels;
    if (CurrentStage == 70) {
        // The kart course: its total time alone, on the first line.
        g_result.lines[0] = CreateTextSurface(FrontEndTexts().totalTimeTitle, 1, -1, -1);
        std::snprintf(line, sizeof line, "%02d:%02d.%02d", int(LiveCounters.minutes), int(LiveCounters.seconds),
                      int(LiveCounters.frames) * 100 / 60);
        g_result.lines[1] = CreateTextSurface(line, 1, -1, -1);
        return;
    }
    g_result.lines[0] = CreateTextSurface(title, 1, -1, -1);
    std::snprintf(line, sizeof line, "%s  %08d", labels[1], int(LiveCounters.score));
    g_result.lines[1] = CreateTextSurface(line, 1, -1, -1);
    std::snprintf(line, sizeof line, "%s  %03d", labels[2], int(LiveCounters.rings[0]));
    g_result.lines[2] = CreateTextSurface(line, 1, -1, -1);
    std::snprintf(line, sizeof line, "%s  %02d:%02d.%02d", labels[3], int(LiveCounters.minutes),
                  int(LiveCounters.seconds), int(LiveCounters.frames) * 100 / 60);
    g_result.lines[3] = CreateTextSurface(line, 1, -1, -1);
    const int32_t rank = MissionRank >= 0 && MissionRank < kRankCount ? MissionRank : 0;
    std::snprintf(line, sizeof line, "%s  %c", labels[4], kRankLetters[rank]);
    g_result.lines[4] = CreateTextSurface(line, 1, -1, -1);
}

bool OpenPanel(const char* title) {
    if (g_result.task != nullptr) return false;
    Task* task = CreateTask(0, ResultExec, "ResultScreenExec");
    if (task == nullptr) return false;
    g_result.task = task;
    g_result.frames = 0;
    task->destructor = ResultDestructor;
    task->display = ResultDisplay;
    MakeResultTexts(title);
    return true;
}

// ---- Stage-name display ----

struct StageNameDisplay {
    Task* task = nullptr;
    int32_t frames = 0;
    TextSurface* name = nullptr;
    TextSurface* mission = nullptr;
};
StageNameDisplay g_name;

void StageNameDestructor(Task* task) {
    if (g_name.task != task) return;
    FreeTextSurface(g_name.name);
    FreeTextSurface(g_name.mission);
    g_name = StageNameDisplay{};
}

void StageNameExec(Task* task) {
    if (++g_name.frames < kStageNameFrames) return;
    PlayInterruptCode = InterruptStageNameDone;
    KillTaskNextStep(task);
}

void StageNameDisplayDraw(Task*) {
    vxBegin2D();
    DrawBlendedRect(0.0f, 200.0f, 640.0f, 290.0f, 0xC0000000u, 0xC0000000u);
    CentredLine(g_name.name, 214.0f, 0xFFFFE040u);
    CentredLine(g_name.mission, 252.0f, 0xFFFFFFFFu);
}

}  // namespace

void ComputeStageResult() {
    int8_t rank = 0;
    for (int32_t r = 0; r < kRankCount; ++r)
        if (LiveCounters.score >= kRankScores[r]) rank = int8_t(r);
    MissionRank = rank;
}

void StartResultScreen(int32_t player) {
    if (g_result.task != nullptr) return;
    StopBgm();
    StartResultPose(0, player);
    HudClockFlag = 0;
    ComputeStageResult();
    RecordStageResult(LiveCounters.score);
    SaveGameLight(1);
    OpenPanel(FrontEndTexts().resultLabels[0]);
}

void EndResultScreen() {
    if (g_result.task != nullptr) FreeTask(g_result.task);
}

void StartTotalBossScore() {
    const bool last =
        ((StoryNumber == 12 || StoryNumber == 13) && CurrentStage == 42) || (StoryNumber == 14 && CurrentStage == 66);
    if (!last) return;
    HudClockFlag = 0;
    ComputeStageResult();
    OpenPanel("TOTAL");
}

Task* CreateStageNameDisplay() {
    EndStageNameDisplay();
    Task* task = CreateTask(0, StageNameExec, "StageNameDisplayExecutor");
    if (task == nullptr) return nullptr;
    g_name.task = task;
    g_name.frames = 0;
    task->destructor = StageNameDestructor;
    task->display = StageNameDisplayDraw;
    g_name.name = CreateTextSurface(StageName(CurrentStage), 1, -1, -1);
    g_name.mission = CreateTextSurface(MissionText(MissionNumber), 1, -1, -1);
    return task;
}

void EndStageNameDisplay() {
    if (g_name.task != nullptr) FreeTask(g_name.task);
}
