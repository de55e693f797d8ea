// The fortress chimney and stage 54's background chimneys: see
// fortress_chimneys.h.
#include "src/stagecommon/fortress_chimneys.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/stage_skeleton.h"

namespace {

// The items' names after the stage's prefix, in the order of
// FortressChimneyData.
constexpr const char* kChimneyItemNames[] = {
    "Chimney0",        "Chimney1",        "Chimney2",        "Chimney3",        "Chimney4",        "Chimney5",
    "ChimneyTexlist0", "ChimneyTexlist1", "ChimneyTexlist2", "ChimneyTexlist3", "ChimneyTexlist4", "ChimneyTexlist5",
    "Flame0",          "Flame1",          "Flame2",          "Flame3",          "Flame4",          "Flame5",
    "Flame6",          "Flame7",          "Flame8",          "Flame9",          "FlameTexlist0",   "FlameTexlist1",
    "FlameTexlist2",   "FlameTexlist3",   "FlameTexlist4",   "FlameTexlist5",   "FlameTexlist6",   "FlameTexlist7",
    "FlameTexlist8",   "FlameTexlist9",
};
static_assert(std::size(kChimneyItemNames) == kFortressChimneyDataCount, "every item has its name");

constexpr uint8_t kChimneyStageNumbers[kFortressChimneyStages] = {28, 54};
constexpr int32_t kBurstModels[kChimneyBurstFrames] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
constexpr float kChimneyRangeSquared = 168100.0f;  // 410 units without a placement
constexpr uint32_t kPlainChimney = 0xFF505050u;
constexpr uint32_t kPlainChimneyFlame = 0xFFFF6020u;

std::string ChimneyPrefix(int stage) {
    char number[4];
    std::snprintf(number, sizeof number, "%02u", unsigned(kChimneyStageNumbers[stage] % 100u));
    return std::string("korvaleStg") + number + "Chimney";
}

FortressChimneyStage ChimneyStageOf(const Task* task) {
    return task->spare[1] == 1 ? FortressChimneyStage::Stage54 : FortressChimneyStage::Stage28;
}

uint32_t& BurstFrameOf(Task* task) { return TaskSpareWord32(task, 0); }

float ChimneyScale(const ObjectWork* o) { return o->scale.x + 1.0f; }

CollisionShape ChimneyShape() {
    return {0, kShapeCapsule, 0x77, 0x0C, 0xA000u, {0.0f, -190.0f, 0.0f}, 25.0f, 300.0f, 0.0f, 0, 0, 0};
}

VxChunkModel* ChimneyModel(FortressChimneyStage stage, FortressChimneyData item) {
    VxObject* n = FortressChimneyFinds(stage).ChunkNode(item);
    return n != nullptr ? n->chunkModel() : nullptr;
}

void ChimneyTexlist(FortressChimneyStage stage, FortressChimneyData item) {
    if (VxTexlist* list = FortressChimneyFinds(stage).Texlist(item)) vxSetTexlist(list);
}

FortressChimneyData ChimneyItem(FortressChimneyData first, int32_t index) {
    return FortressChimneyData(int(first) + index);
}

// Chimney model `index` (0 idle, 1 to 5 swelling) scaled by s; a plain
// column without the model.
void DrawChimneyBody(FortressChimneyStage stage, int32_t index, float s) {
    ChimneyTexlist(stage, ChimneyItem(FortressChimneyData::ChimneyTexlist0, index));
    if (VxChunkModel* m = ChimneyModel(stage, ChimneyItem(FortressChimneyData::Chimney0, index))) {
        DrawChunkModelUniformScaled(m, s);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 50.0f * s, 0.0f);
    vxDrawPlainBox3D((20.0f + 2.0f * float(index)) * s, 50.0f * s, (20.0f + 2.0f * float(index)) * s, kPlainChimney);
    vxPopMatrix();
}

// Keeps the current matrix's translation and gives it no rotation: the
// flame faces the screen.
void KeepTranslationOnly() {
    VxMatrix* m = vxCurrentMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
}

// Flame model f, additive with the fog off, scaled by s.
void DrawChimneyFlame(FortressChimneyStage stage, int32_t f, float s) {
    KeepTranslationOnly();
    VxTexlist* list = FortressChimneyFinds(stage).Texlist(ChimneyItem(FortressChimneyData::FlameTexlist0, f));
    BeginFlameMaterial(FlameMaterial::LightFogOff, list);
    if (VxChunkModel* m = ChimneyModel(stage, ChimneyItem(FortressChimneyData::Flame0, f))) {
        DrawChunkModelUniformScaled(m, s);
    } else if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 20.0f * s, 0.0f);
        vxDrawPlainBox3D(12.0f * s, 20.0f * s, 0.5f, kPlainChimneyFlame);
        vxPopMatrix();
    }
    EndFlameMaterial(FlameMaterial::LightFogOff);
}

bool FirstPlayerWithin(const VxVector& p, float distance) {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    const float dx = player->pos.x - p.x, dy = player->pos.y - p.y, dz = player->pos.z - p.z;
    return dx * dx + dy * dy + dz * dz < distance * distance;
}

float ChimneyRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kChimneyRangeSquared;
}

void LoadChimney(Task* task, FortressChimneyStage stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, ChimneyRangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    task->spare[1] = uintptr_t(stage);
    BurstFrameOf(task) = 0;
    task->exec = &FortressChimneyExec;
    task->display = &FortressChimneyDisplay;
    task->destructor = &EmptyFunction;
    o->action = 0;
    const float s = ChimneyScale(o);
    CollisionShape shape = ChimneyShape();
    shape.centre.y *= s;
    shape.a *= s;
    shape.b *= s;
    CollisionInit(task, &shape, 1, 4);
}

// Node k of the chain pushed and turned (z, y, x); false when the stack is full.
bool PushBgNode(const VxObject* node) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    if (node->ang[2] != 0) vxRotateZ(m, node->ang[2]);
    if (node->ang[1] != 0) vxRotateY(m, node->ang[1]);
    if (node->ang[0] != 0) vxRotateX(m, node->ang[0]);
    return true;
}

bool BgNodeNearEnough() { return vxCurrentMatrix()->m[2][3] < 100.0f; }

constexpr int32_t kBgChainGuard = 4096;

}  // namespace

const void* FortressChimneyDataOverride[kFortressChimneyStages][kFortressChimneyDataCount] = {};

StageItemFinds<FortressChimneyData>& FortressChimneyFinds(FortressChimneyStage stage) {
    static const std::string prefixes[kFortressChimneyStages] = {ChimneyPrefix(0), ChimneyPrefix(1)};
    static StageItemFinds<FortressChimneyData> finds[kFortressChimneyStages] = {
        {prefixes[0].c_str(), "stage 28 chimney", kChimneyItemNames, kFortressChimneyDataCount,
         FortressChimneyDataOverride[0]},
        {prefixes[1].c_str(), "stage 54 chimney", kChimneyItemNames, kFortressChimneyDataCount,
         FortressChimneyDataOverride[1]},
    };
    return finds[stage == FortressChimneyStage::Stage54 ? 1 : 0];
}

int32_t ChimneyModelOfBurstFrame(int32_t frame) {
    return frame >= 0 && frame < kChimneyBurstFrames ? kBurstModels[frame] : 0;
}

uint32_t ChimneyBgCycleFrame(uint32_t frameCounter, uint32_t k) {
    return (frameCounter + kChimneyBgStagger * k) % kChimneyBgCycle;
}

void LoadFortressChimney28(Task* task) { LoadChimney(task, FortressChimneyStage::Stage28); }
void LoadFortressChimney54(Task* task) { LoadChimney(task, FortressChimneyStage::Stage54); }

uint32_t FortressChimneyBurstFrame(const Task* task) {
    return task != nullptr ? uint32_t(task->spare[0] & 0xFFFFFFFFu) : 0;
}

void FortressChimneyExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, ChimneyRangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    CollisionRegister(task);
    uint32_t& f = BurstFrameOf(task);
    if (o->action == 1 && (StageFrameCounter & 1u) == 0) {
        if (f >= uint32_t(kChimneyBurstFrames - 1)) {
            o->action = 0;
            f = 0;
        } else {
            ++f;
        }
    }
    const VxVector top = {o->pos.x, o->pos.y + kChimneyTopY, o->pos.z};
    if (o->action == 1) {
        if (FirstPlayerWithin(top, kChimneyHearing))
            PlaySoundEffectTimedAt(SoundOwnerKey(task), &top, kChimneyRoarEffect, 1, kChimneyVolume, 15);
    } else {
        const float r = float(crt::rand()) / 32768.0f;
        if (r < kChimneyBurstChance) {
            o->action = 1;
            f = 0;
            if (FirstPlayerWithin(top, kChimneyHearing))
                PlaySoundEffectAt(&top, kChimneyBurstEffect, SoundOwnerKey(task), 1, kChimneyVolume);
        }
    }
}

void FortressChimneyDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const FortressChimneyStage stage = ChimneyStageOf(task);
    const float s = ChimneyScale(o);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->action != 1) {
        DrawChimneyBody(stage, 0, s);
    } else {
        const int32_t f = int32_t(FortressChimneyBurstFrame(task) % uint32_t(kChimneyBurstFrames));
        // The matrix stays scaled: the flame stands 110 s above the base.
        vxScale(m, s, s, s);
        DrawChimneyBody(stage, kBurstModels[f], 1.0f);
        vxTranslate(m, 0.0f, kChimneyFlameUp, 0.0f);
        DrawChimneyFlame(stage, f, s);
    }
    vxPopMatrix();
}

void ChimneyBgExec(Task* task) { CollisionRegister(task); }

int32_t CreateChimneyBgTasks(FortressChimneyStage stage, VxObject* chain) {
    int32_t made = 0;
    int32_t guard = 0;
    for (VxObject* node = chain; node != nullptr && guard < kBgChainGuard; node = node->sibling.get(), ++guard) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ChimneyBgExec, "ChimneyBGExec");
        if (t == nullptr) continue;
        if (t->objectWork == nullptr) {
            FreeTask(t);
            continue;
        }
        ObjectWork* o = t->objectWork;
        o->pos = {node->pos[0], node->pos[1], node->pos[2]};
        o->ang = {node->ang[0], node->ang[1], node->ang[2]};
        o->scale = {kChimneyBgScale, kChimneyBgScale, kChimneyBgScale};
        t->spare[1] = uintptr_t(stage);
        CollisionShape shape = ChimneyShape();
        shape.centre.y *= 3.0f;
        shape.a *= 3.3f;
        shape.b *= 3.0f;
        CollisionInit(t, &shape, 1, 4);
        ++made;
    }
    return made;
}

void DrawChimneyBgModels(FortressChimneyStage stage, VxObject* chain) {
    uint32_t k = 0;
    for (VxObject* node = chain; node != nullptr && k < uint32_t(kBgChainGuard); node = node->sibling.get(), ++k) {
        if (!PushBgNode(node)) return;
        if (BgNodeNearEnough()) {
            const uint32_t f = ChimneyBgCycleFrame(StageFrameCounter, k);
            DrawChimneyBody(stage, f < uint32_t(kChimneyBurstFrames) ? kBurstModels[f] : 0, kChimneyBgScale);
        }
        vxPopMatrix();
    }
}

void DrawChimneyBgFlames(FortressChimneyStage stage, VxObject* chain) {
    uint32_t k = 0;
    for (VxObject* node = chain; node != nullptr && k < uint32_t(kBgChainGuard); node = node->sibling.get(), ++k) {
        if (!PushBgNode(node)) return;
        vxTranslate(vxCurrentMatrix(), 0.0f, kChimneyBgFlameUp, 0.0f);
        const uint32_t f = ChimneyBgCycleFrame(StageFrameCounter, k);
        if (BgNodeNearEnough() && f < uint32_t(kChimneyBurstFrames))
            DrawChimneyFlame(stage, int32_t(f), kChimneyBgScale);
        vxPopMatrix();
    }
}
