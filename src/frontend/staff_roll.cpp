#include "src/frontend/staff_roll.h"

#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"
#include "src/sound/adx.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/event/mini_event.h"
#include "src/kernel/mode.h"
#include "src/frontend/other_print.h"
#include "src/player/player_input.h"
#include "src/kernel/screen_sprites.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

int32_t StaffRollKind = 0;
float RollOffset = 0.0f;
float RollSpeed = 0.0f;
float RollFrame = 0.0f;
int32_t PictureIndex = 0;
float PictureAlpha = 0.0f;
int32_t RollEndCount = 0;
int32_t StaffRollActive = 0;
Task* StaffRollTask = nullptr;

ModeDescriptor EndingMode = {
    {'E', 'N', 'D', 'I', 'N', 'G', ' ', ' '}, ModeKindScreens, EndingInit, EndingFree, EndingExec};

void EndingProlog() { SetCurrentMode(&EndingMode); }

namespace {

constexpr int32_t kFirstPictureSprite = 109;
constexpr int32_t kFontTwoFirstGlyph = 57;
constexpr float kRowSpacing = 40.0f;
constexpr float kRollLength = 21960.0f;
constexpr float kLineCentre = 440.0f;
constexpr float kScreenBottom = 480.0f;
constexpr float kPictureStep = 1.0f / 60.0f;
// Where the story's pictures are shown, left of the roll.
constexpr float kStoryPictureX = 180.0f;
constexpr float kStoryPictureY = 240.0f;
// With no header in the data module the roll starts just below the screen.
constexpr StaffRollHeader kDefaultHeader{480.0f, 0, 0.0f, 0};

ScreenSprites gStaffRollSprites;
ScreenSprites gStorySprites;

struct RollTables {
    const StaffRollLine* lines = nullptr;
    uint32_t lineCount = 0;
    const StaffRollGlyph* glyphs = nullptr;
    uint32_t glyphCount = 0;
    const StaffRollPictureRow* pictures = nullptr;
    uint32_t pictureCount = 0;
};
RollTables gTables;
int32_t gFrames = 0;

const StaffRollGlyph* FindGlyph(uint8_t code, int32_t font) {
    const uint32_t first = font == 1 ? 0 : kFontTwoFirstGlyph;
    const uint32_t end = font == 1 ? kFontTwoFirstGlyph : kStaffRollGlyphCount;
    for (uint32_t g = first; g < end && g < gTables.glyphCount; ++g)
        if (gTables.glyphs[g].code == code) return &gTables.glyphs[g];
    return nullptr;
}

void FindRollTables() {
    gTables.lines = static_cast<const StaffRollLine*>(
        FindCountedTable(ScreenTableName(ScreenTable::RollLines), kStaffRollLineCapacity, &gTables.lineCount));
    gTables.glyphs = static_cast<const StaffRollGlyph*>(
        FindCountedTable(ScreenTableName(ScreenTable::RollGlyphs), kStaffRollGlyphCount, &gTables.glyphCount));
    gTables.pictures = static_cast<const StaffRollPictureRow*>(
        FindCountedTable(ScreenTableName(ScreenTable::RollPictures), kStaffRollPictureCapacity, &gTables.pictureCount));
}

// The schedule row in force at RollFrame: the last whose start lies below it.
const StaffRollPictureRow* ScheduledPicture() {
    const StaffRollPictureRow* found = nullptr;
    for (uint32_t i = 0; i < gTables.pictureCount; ++i)
        if (static_cast<float>(gTables.pictures[i].startFrame) < RollFrame) found = &gTables.pictures[i];
    return found;
}

void StaffRollExec(Task* task) {
    RollOffset -= RollSpeed;
    RollFrame += 1.0f;
    if (StaffRollKind == 1 || StaffRollKind == 2) {
        if (const StaffRollPictureRow* row = ScheduledPicture()) {
            if (row->picture == PictureIndex) {
                ApproachFloat(&PictureAlpha, 1.0f, kPictureStep);
            } else {
                ApproachFloat(&PictureAlpha, 0.0f, kPictureStep);
                if (PictureAlpha == 0.0f) PictureIndex = row->picture;
            }
        }
    }
    if (RollOffset + kRollLength < -200.0f && ++RollEndCount > 60) {
        StaffRollActive = 0;
        FreeTask(task);
    }
}

void DrawTextRow(const StaffRollLine& line, float y) {
    float xs[sizeof line.text];
    int32_t cells[sizeof line.text];
    const int32_t n = StaffRollGlyphPositions(line.text, line.kind, xs, cells, sizeof line.text);
    for (int32_t i = 0; i < n; ++i)
        if (cells[i] >= 0) DrawScreenSprite(gStaffRollSprites, cells[i], xs[i], y, 1.0f);
}

void StaffRollDisplay(Task*) {
    for (uint32_t i = 0; i < gTables.lineCount; ++i) {
        const StaffRollLine& line = gTables.lines[i];
        if (line.kind == 0) break;
        const float y = static_cast<float>(i) * kRowSpacing + RollOffset;
        if (line.kind == 1 || line.kind == 2) {
            if (y >= -50.0f && y <= kScreenBottom) DrawTextRow(line, y);
        } else if (y >= -280.0f && y <= 760.0f) {
            DrawScreenSprite(gStaffRollSprites, line.kind, kLineCentre, y, 1.0f);
        }
    }
    if (StaffRollKind == 1 || StaffRollKind == 2)
        DrawScreenSprite(gStorySprites, PictureIndex, kStoryPictureX, kStoryPictureY, PictureAlpha);
}

void StaffRollDestructor(Task*) { StaffRollTask = nullptr; }

}  // namespace

int32_t StaffRollGlyphPositions(const char* text, int32_t font, float* xs, int32_t* cells, int32_t capacity) {
    int32_t n = 0;
    float width = 0.0f;
    while (n < capacity && text[n] != '\0') {
        const StaffRollGlyph* g = FindGlyph(static_cast<uint8_t>(text[n]), font);
        cells[n] = g != nullptr ? g->cell : -1;
        xs[n] = width;
        width += g != nullptr ? static_cast<float>(g->width + 2) : 12.0f;
        ++n;
    }
    const float left = kLineCentre - width / 2.0f;
    for (int32_t i = 0; i < n; ++i) xs[i] += left;
    return n;
}

void CentreStaffRollPictures(ScreenSprites* roll) {
    for (uint32_t i = kFirstPictureSprite; i < roll->count; ++i) {
        roll->frames[i].centerX = static_cast<int16_t>(roll->frames[i].width / 2);
        roll->frames[i].centerY = static_cast<int16_t>(roll->frames[i].height / 2);
    }
}

void LoadStaffRoll(int32_t kind) {
    LoadScreenSprites(&gStaffRollSprites, "staffRoll");
    CentreStaffRollPictures(&gStaffRollSprites);
    FindRollTables();
    if (kind == 1) LoadScreenSprites(&gStorySprites, "shotHero");
    else if (kind == 2) LoadScreenSprites(&gStorySprites, "shotDark");
    CentreScreenSprites(&gStorySprites);
    StaffRollKind = kind;
}

void StartStaffRoll() {
    RollSpeed = StoryNumber == 1 ? 2.3004f : 2.1709f;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, StaffRollExec, "starffRollExec");
    if (task != nullptr) {
        task->display = StaffRollDisplay;
        task->destructor = StaffRollDestructor;
    }
    StaffRollTask = task;
    const auto* header = static_cast<const StaffRollHeader*>(FindStageData(ScreenTableName(ScreenTable::RollHeader)));
    const StaffRollHeader& h = header != nullptr ? *header : kDefaultHeader;
    RollOffset = h.startOffset;
    PictureIndex = h.firstPicture;
    PictureAlpha = h.pictureAlpha;
    RollEndCount = h.endCount;
    RollFrame = 0.0f;
    // Without its task the roll has nothing to wait for.
    StaffRollActive = task != nullptr ? 1 : 0;
    char line[96];
    std::snprintf(line, sizeof line, "Staff roll: %u rows, %u story pictures, speed %.4f\n",
                  static_cast<unsigned>(gTables.lineCount), static_cast<unsigned>(gStorySprites.count),
                  static_cast<double>(RollSpeed));
    win::OutputDebugString(line);
}

void FreeStaffRoll() {
    if (StaffRollTask != nullptr) FreeTask(StaffRollTask);
    StaffRollActive = 0;
    ReleaseScreenSprites(&gStaffRollSprites);
    ReleaseScreenSprites(&gStorySprites);
    gTables = RollTables{};
}

void EndingInit() {
    StartScreenModeTasks();
    MiniEventFinished = 0;
    gFrames = 0;
    LoadStaffRoll(StoryNumber == 1 ? 1 : 2);
    StartStaffRoll();
    PlayJingle(EndingSongName(StoryNumber));
}

void EndingFree() {
    StopAllSoundEffects();
    MessageSoundPause = 0;
    MiniEventFinished = 1;
    FreeStaffRoll();
    FreeObjectTasks();
}

int32_t EndingExec() {
    FadeColour = 0;
    MiniEventFinished = 0;
    UpdatePlayerInput();
    // In the 50 Hz pacing every fifth frame runs the levels a second time.
    const int32_t passes = (FrameRateMode == 2 && ++gFrames % 5 == 0) ? 2 : 1;
    for (int32_t pass = 0; pass < passes; ++pass)
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    DisplayAllTasks();
    if (StaffRollActive != 0) return PollReturnToTitleRequest() != 0 ? -2 : 0;
    ++StoryStep;
    MiniEventPending = 1;
    return 1;
}
