// What every boss shares: its work record, the power gauge that shows its
// health, the title caption that spells its name, its target point and the
// hint left on a retry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct MoveWork;
struct MotionControl;
struct VxTexlist;

// Sits in the boss task's user-work slot and is freed with the task.
struct BossWork {
    uint32_t word0;
    uint32_t word1;
    MoveWork* move;         // also in the task's velocity-work slot
    MotionControl* motion;  // zeroed area of one MotionControl
    void* extra;            // the boss's own area (AllocBossExtraWork)
    Task* gauge;            // from CreateBossPowerGauge
    Task* second;           // a further task the boss keeps
    VxVector target;
    float health;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BossWork) == 0x2C, "BossWork keeps its 32-bit layout");

struct BossTitleGlyph {
    uint32_t texture;  // global texture number; 0 blank; in the copy 1 = previous + 1, 2 = previous
    int16_t width;
    int16_t height;
    int16_t delay;  // low byte counts
    int16_t textureWidth;
    int16_t textureHeight;
    int16_t reserved;  // the record's last two bytes, unused (named so that a built record holds no stray bytes)
};
static_assert(sizeof(BossTitleGlyph) == 16, "a glyph record is 16 bytes");

// Stage data (the golem's caption comes from the data module): the 32-bit
// layout in both flavours, its pointers 32-bit references.
struct BossTitleDescriptor {
    Ref32<BossTitleGlyph> glyphs;
    int16_t count;
    int16_t spacing;
    int16_t delay;
    Ref32<BossTitleGlyph> subGlyphs;
    int16_t subCount;
    uint8_t flags;  // 1 end after `frames`; 2 keep the scale; 4 keep the glyphs' delays
    int16_t frames;
    Ref32<VxTexlist> texlist;
    float x;
    float y;
    float scale;
    uint32_t colour;
};
static_assert(sizeof(BossTitleDescriptor) == 44, "a title descriptor is 44 bytes");
static_assert(offsetof(BossTitleDescriptor, subGlyphs) == 12 && offsetof(BossTitleDescriptor, frames) == 20,
              "the title descriptor's fields keep their places");

extern Task* BossTitleTask;
extern VxTexlist* BossTitleTexlist;
extern VxTexlist BossPowerGaugeTexlist;  // the 12 "hyoji_hpbar..." entries

BossWork* CreateBossWork(Task* boss, int32_t withMove);
BossWork* CreateBossWorkWithMove(Task* boss);
void* AllocBossExtraWork(BossWork* work, uint32_t size);
void FreeBossWork(Task* boss);
Task* CreateBossPowerGauge(Task* parent, float* health);
void SetBossTargetPoint(BossWork* work, const VxVector& position, const VxVector& offset);
void CreateBossRetryHint(int32_t hintCount, int32_t player, Task* boss);
Task* CreateBossTitle(Task* parent, const BossTitleDescriptor* descriptor);
int32_t IsBossTitleDismissing();

// ---- Power gauge ----
// The gauge keeps its state in its `ObjectWork`: the action byte is the state
// (0 wait, 1 fill, 2 follow, 3 collapse), the 16-bit word after the flags the
// wait counter, pos.x the shown length in pixels, pos.y the grow step, pos.z
// the drain step and scale.x the maximum read at creation. The watched health
// pointer sits in its user work.
void BossPowerGuageExec(Task* task);
void DisplayBossPowerGauge(Task* task);
// The gauge's state and shown length (-1 and 0 without a gauge record).
int32_t BossPowerGaugeState(const Task* gauge);
float BossPowerGaugeLength(const Task* gauge);
// The anchor of the gauge's right end for the current window (640 x 480 units).
float BossPowerGaugeAnchorX();

// ---- Title caption ----
// The caption's running state in its `ObjectWork`: the action byte counts the
// main-strip glyphs reached, the next-action byte is the delay counter, the
// flags hold 0x200 (hold) and 0x400 (dismissing), the 16-bit word after the
// flags is the timer, ang.x the glyph sound id, pos.x and pos.y the cursor x
// and the top y, scale.x the alpha and scale.y the fade step. The copied
// descriptor (with its own glyph copies) sits in the user-work slot.
constexpr uint16_t kBossTitleHold = 0x200;
constexpr uint16_t kBossTitleDismissing = 0x400;
void BossTitleExec(Task* task);
void BossTitleGlyphExec(Task* task);
void BossTitleSubStripExec(Task* task);
void DisplayBossTitleGlyph(Task* task);
void DisplayBossTitleSubStrip(Task* task);
void FreeBossTitle(Task* task);
// What a boss does to send the caption away: flag 0x400, fade step 0.05 and
// alpha 1.0 (nothing when no caption shows).
void DismissBossTitle();
// The live caption's copied descriptor (null when none).
BossTitleDescriptor* BossTitleRecord();
// The copy of a strip: 1 stands for the previous texture number plus one, 2
// for the previous number; a positive override replaces every delay.
void CopyTitleGlyphs(const BossTitleGlyph* source, BossTitleGlyph* destination, int32_t count, int32_t delayOverride);
// Sum of (width + spacing) x scale over the glyphs; 0 when count < 1.
float MeasureTitleStrip(int32_t count, const BossTitleGlyph* glyphs, int32_t spacing, float scale);
