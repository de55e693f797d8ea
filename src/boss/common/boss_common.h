// What every boss shares: its work record, the power gauge that shows its
// health, the title caption that spells its name, its target point and the
// hint left on a retry.
#pragma once

#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct MoveWork;
struct MotionControl;
struct VxTexlist;

// Sits in the boss task's user-work slot and is freed with the task.
struct BossWork {
    uint32_t word0;
    uint32_t word1;
    MoveWork* move;          // also in the task's velocity-work slot
    MotionControl* motion;   // zeroed area of one MotionControl
    void* extra;             // the boss's own area (AllocBossExtraWork)
    Task* gauge;             // from CreateBossPowerGauge
    Task* second;            // a further task the boss keeps
    VxVector target;
    float health;
};
static_assert(sizeof(BossWork) == 0x2C, "BossWork keeps its 32-bit layout");

struct BossTitleGlyph {
    uint32_t texture;  // global texture number; 0 blank; in the copy 1 = previous + 1, 2 = previous
    int16_t width;
    int16_t height;
    int16_t delay;  // low byte counts
    int16_t textureWidth;
    int16_t textureHeight;
};

struct BossTitleDescriptor {
    BossTitleGlyph* glyphs;
    int16_t count;
    int16_t spacing;
    int16_t delay;
    BossTitleGlyph* subGlyphs;
    int16_t subCount;
    uint8_t flags;  // 1 end after `frames`; 2 keep the scale; 4 keep the glyphs' delays
    int16_t frames;
    VxTexlist* texlist;
    float x;
    float y;
    float scale;
    uint32_t colour;
};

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
