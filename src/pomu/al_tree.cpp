// Growing trees: the plot, sprout, young, grown, withering and dead states of
// a garden's tree plots and the garden's own trees, their water, life, fruit
// and sway, and the write-back into the garden save's tree records.
#include "src/pomu/al_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_water.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

const void* GardenTreeModelOverride[kTreeModelCount] = {};

namespace {

constexpr const char* kAlTreeSource = "al_tree.cpp";
constexpr int32_t kAlTreeLevel = 2;
constexpr int32_t kAlTreeCollisionClass = 5;
constexpr int32_t kAlTreeGrabKind = 13;
constexpr uint16_t kAlTreeGrabFlags = 0x0840;  // what the grabbable contact kind adds
constexpr float kAlTreeLowering = 1.1f;

// Water, growth and life.
constexpr int32_t kAlTreeWaterFull = 10000;
constexpr int32_t kAlTreeWaterAfterSprout = 6000;
constexpr int32_t kAlTreeThirsty = 6000;
constexpr int32_t kAlTreeWellWatered = 5000;
constexpr int32_t kAlTreeDry = 2001;
constexpr int32_t kAlTreeSproutGain = 100;
constexpr int32_t kAlTreeSproutPeriod = 61;
constexpr int32_t kAlTreeWaterLoss = 14;
constexpr int32_t kAlTreeYoungPeriod = 16;
constexpr int32_t kAlTreeGrownPeriod = 111;
constexpr float kAlTreeGrowWet = 0.00005f;
constexpr float kAlTreeGrowDry = 0.00002f;
constexpr int32_t kAlTreeLifeFirstKind = 15000;
constexpr int32_t kAlTreeLifeOther = 6000;
constexpr int32_t kAlTreeSproutingFrames = 181;
constexpr int32_t kAlTreeAppearFrames = 201;
constexpr int32_t kAlTreeDeadFrames = 18001;
constexpr float kAlTreeAppearStart = 0.1f;
constexpr float kAlTreeWitherStep = 0.01f;
constexpr float kAlTreeFadeStep = 0.01f;

// Fruit.
constexpr float kAlTreeRipen = 0.00005f;
constexpr float kAlTreeRipeCap = 2.0f;
constexpr float kAlTreeWaterRipen = 0.6f;
constexpr float kAlTreeCatchUp = 0.08f;
constexpr float kAlTreeDropRipe = 0.9f;
constexpr float kAlTreeOverRipe = 1.9f;
constexpr float kAlTreeOverRipeChance = 0.002f;
constexpr int32_t kAlTreeLiveFruitLimit = 10;
constexpr int32_t kAlTreeGardenFruitLimit = 40;
constexpr float kAlTreeStoreSlack = 0.0005f;

// Shakes and sway.
constexpr float kAlTreeShakeStart = 0.95f;
constexpr float kAlTreeShakeEnd = 0.1f;
constexpr float kAlTreeStill = 0.01f;
constexpr int32_t kAlTreeShakeReturn = 1024;
constexpr uint32_t kAlTreeShaking = 0x1;
constexpr float kAlTreeSwayStart = 0.0f;

// Sounds.
constexpr int32_t kAlTreeSoundGrown = 4116;
constexpr int32_t kAlTreeSoundShake = 4104;
constexpr int32_t kAlTreeSoundDrop = 4105;

// Shape indexes.
enum AlTreeShape : int32_t {
    kAlTreePresence = 0,
    kAlTreeTrunk = 1,
    kAlTreeCanopy = 2,
    kAlTreeFreePlot = 3,
    kAlTreeWaterCatch = 4,
    kAlTreeThirst = 5,
    kAlTreeYoungTrunk = 6,
    kAlTreeCrown = 7,
    kAlTreeYoungCrown = 8,
};

const CollisionShape kAlTreeShapeTable[kTreeShapes] = {
    {0, kShapeCylinder, 0x70, 0, 0x2000 | kShapeDisabled, {0.0f, 16.0f, 0.0f}, 8.0f, 16.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0, 0x208000 | kShapeDisabled, {0.0f, 14.0f, 0.0f}, 2.0f, 14.0f, 0.0f, 0, 0, 0},
    {kTreeShapeCanopy,
     kShapeCylinder,
     0x70,
     0,
     0x3C8000 | kShapeDisabled,
     {0.0f, 15.0f, 0.0f},
     12.0f,
     15.0f,
     0.0f,
     0,
     0,
     0},
    {kTreeShapeFreePlot,
     kShapeSphere,
     0x70,
     0,
     0x3C8000 | kShapeDisabled,
     {0.0f, 0.0f, 0.0f},
     30.0f,
     0.0f,
     0.0f,
     0,
     0,
     0},
    {0, kShapeSphere, 0x70, 0, 0x248000 | kShapeDisabled, {0.0f, 0.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0},
    {kTreeShapeThirsty,
     kShapeSphere,
     0x70,
     0,
     0x3C8000 | kShapeDisabled,
     {0.0f, 0.0f, 0.0f},
     20.0f,
     0.0f,
     0.0f,
     0,
     0,
     0},
    {0, kShapeCylinder, 0x77, 0, 0x20A000 | kShapeDisabled, {0.0f, 5.0f, 0.0f}, 0.4f, 5.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0x8000 | kShapeDisabled, {0.0f, 28.0f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0x8000 | kShapeDisabled, {0.0f, 10.0f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
};

// Where the three fruit hang in a grown tree (tree space, before the heading).
const VxVector kAlTreeFruitPoints[kTreeFruitSlots] = {
    {0.0f, 21.0f, 5.0f}, {4.33f, 22.5f, -2.5f}, {-4.33f, 20.0f, -2.5f}};
constexpr float kAlTreeFruitBelow = 1.5f;

// ---- The models ----

const char* const* AlTreeModelNames() {
    static const char* names[kTreeModelCount] = {};
    static bool built = false;
    if (!built) {
        for (int32_t i = 0; i < kTreeModelCount; ++i) names[i] = GardenTreeModelName(i);
        built = true;
    }
    return names;
}

StageDataFinds& AlTreeFinds() {
    static StageDataFinds finds("", "the garden trees", AlTreeModelNames(), kTreeModelCount, GardenTreeModelOverride);
    return finds;
}

const char* const* AlTreeFruitNames() {
    static const char* names[kFruitKinds] = {};
    static bool built = false;
    if (!built) {
        for (int32_t k = 0; k < kFruitKinds; ++k) names[k] = GardenItemModelName(GardenItemModel::Fruit, k);
        built = true;
    }
    return names;
}

StageDataFinds& AlTreeFruitFinds() {
    static StageDataFinds finds("", "the fruit on trees", AlTreeFruitNames(), kFruitKinds,
                                GardenItemModelOverride + kItemModelFruitFirst);
    return finds;
}

VxChunkModel* AlTreePlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

void AlTreeDrawNode(VxObject* node, float plainSize) {
    vxResetChunkDrawState();
    if (node != nullptr) {
        AL_DrawObjectTreePlain(node);
    } else if (vxPushMatrix() != 0) {
        vxScale(vxCurrentMatrix(), plainSize, plainSize, plainSize);
        vxDrawChunkModel(AlTreePlainShape());
        vxPopMatrix();
    }
}

// ---- Shapes, state and small steps ----

void AlTreeAllShapesOff(Task* task) {
    for (int32_t i = 0; i < kTreeShapes; ++i) CollisionDisableShape(task, i);
}

void AlTreeEnter(AlTreeWork* t, uint8_t state) {
    t->object.action = state;
    t->frames = 0;
}

// True on every period-th frame counted in the state.
bool AlTreeEvery(const AlTreeWork* t, int32_t period) { return t->frames % period == 0; }

// A watering field caught by shape 4 this frame.
bool AlTreeWatered(Task* task) { return AL_FindTouchingTask(task, kAlTreeWaterCatch, kFieldWatered) != nullptr; }

void AlTreeSound(AlTreeWork* t, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&t->object.pos, effect, SoundOwnerKey(t), 0, 0);
}

float AlTreeSpring(AlTreeWork* t, float value) {
    t->appearSpeed = (1.0f - value) * 0.15f + t->appearSpeed;
    value += t->appearSpeed;
    t->appearSpeed *= 0.85f;
    return value;
}

// The ripeness byte: times 50, truncated. A ripeness read back from its byte
// (times 0.01 or 0.02) can lie a float step below the whole number it came
// from; half a thousandth keeps such a value on its number, so a garden tree's
// fruit is stored as it was read.
int32_t AlTreeStoredRipeness(float ripeness) {
    const float scaled = ripeness * 50.0f;
    return crt::FloatToInt(scaled + (scaled < 0.0f ? -kAlTreeStoreSlack : kAlTreeStoreSlack));
}

int32_t AlTreeDropCountdown() { return 11 + crt::FloatToInt(crt::Rand01() * 14.0f); }

// The model set of the kind (young, grown, withered); the garden tree's
// own model in the first place.
void AlTreeFindModels(AlTreeWork* t) {
    StageDataFinds& finds = AlTreeFinds();
    t->models[0] = t->models[1] = t->models[2] = nullptr;
    if (t->kind == kTreeKindGarden) {
        if (t->gardenId >= 1 && t->gardenId <= 3)
            t->models[0] = finds.ChunkNode(kTreeModelGardenFirst + t->gardenId - 1);
        return;
    }
    if (t->kind < 1 || t->kind > kTreeSeedKinds) return;
    for (int32_t i = 0; i < 3; ++i) t->models[i] = finds.ChunkNode(kTreeModelKindFirst + (t->kind - 1) * 3 + i);
}

void AlTreeFreeInstance(AlTreeWork* t) {
    if (t->instance != nullptr) AL_FreeChunkTree(t->instance);
    t->instance = nullptr;
}

// The young tree's copy of the kind's first model, blended to the growth.
void AlTreeBuildInstance(AlTreeWork* t) {
    AlTreeFreeInstance(t);
    AlTreeFindModels(t);
    if (t->kind == kTreeKindGarden || t->models[0] == nullptr) return;
    t->instance = AL_CopyChunkTree(t->models[0]);
}

void AlTreeBlend(AlTreeWork* t, int32_t from, float amount) {
    if (t->instance == nullptr || t->models[from] == nullptr || t->models[from + 1] == nullptr) return;
    AL_BlendObjectTree(t->models[from], t->models[from + 1], t->instance, amount);
}

void AlTreeEnableGrown(Task* task) {
    AlTreeAllShapesOff(task);
    for (int32_t n : {kAlTreePresence, kAlTreeTrunk, kAlTreeCanopy, kAlTreeCrown}) CollisionEnableShape(task, n);
    SetObjectContactKind(task->objectWork, kAlTreeGrabKind);
}

void AlTreeBecomeGrown(Task* task, AlTreeWork* t) {
    t->growth = 1.0f;
    t->stage = kTreeStageGrown;
    for (AlTreeFruitSlot& f : t->fruit) {
        f.ripeness = f.target = -0.3f * crt::Rand01();
        f.countdown = AlTreeDropCountdown();
    }
    AlTreeEnableGrown(task);
    t->thirstShown = 0;
    t->life = t->kind == 1 ? kAlTreeLifeFirstKind : kAlTreeLifeOther;
    AlTreeBlend(t, 0, 1.0f);
    AlTreeEnter(t, kTreeGrown);
}

// Shapes 4 and 5 go on once the water falls below the thirst mark, until the
// tree is watered again.
void AlTreeShowThirst(Task* task, AlTreeWork* t) {
    if (t->water >= kAlTreeThirsty || t->thirstShown != 0) return;
    CollisionEnableShape(task, kAlTreeWaterCatch);
    CollisionEnableShape(task, kAlTreeThirst);
    t->thirstShown = 1;
}

void AlTreeTakeWater(Task* task, AlTreeWork* t) {
    t->water = kAlTreeWaterFull;
    CollisionDisableShape(task, kAlTreeWaterCatch);
    CollisionDisableShape(task, kAlTreeThirst);
    t->thirstShown = 0;
}

void AlTreeLoseWater(AlTreeWork* t) { t->water = t->water > kAlTreeWaterLoss ? t->water - kAlTreeWaterLoss : 0; }

int32_t AlTreeTurnToward(int32_t angle, int32_t goal, int32_t step) {
    const int32_t d = int32_t(int16_t(uint16_t(goal - angle)));
    if (std::abs(d) <= step) return goal;
    return d > 0 ? angle + step : angle - step;
}

// The point of the slot's fruit in the world (1.5 below its hanging point).
VxVector AlTreeFruitPoint(const AlTreeWork* t, int32_t slot) {
    const VxVector& p = kAlTreeFruitPoints[slot];
    const float s = vxSin(t->object.ang.y), c = vxCos(t->object.ang.y);
    return {t->object.pos.x + p.x * c + p.z * s, t->object.pos.y + p.y - kAlTreeFruitBelow,
            t->object.pos.z - p.x * s + p.z * c};
}

int32_t AlTreeFruitKind(const AlTreeWork* t) {
    if (t->kind != kTreeKindGarden) return t->kind + 2;
    return t->gardenId >= 1 && t->gardenId <= 3 ? t->gardenId - 1 : 0;
}

void AlTreeDropFruit(AlTreeWork* t, AlTreeFruitSlot& f, int32_t slot) {
    f.countdown = AlTreeDropCountdown();
    f.ripeness = f.target = -0.3f * crt::Rand01();
    VxVector v = {0.03f * vxSin(t->shakeDirection), 0.0f, 0.03f * vxCos(t->shakeDirection)};
    v.x += (0.5f - crt::Rand01()) * 0.01f;
    v.z += (0.5f - crt::Rand01()) * 0.01f;
    if (crt::Rand01() < 0.5f) v = {-v.x, v.y, -v.z};
    const VxVector at = AlTreeFruitPoint(t, slot);
    const int32_t heading = crt::FloatToInt(crt::Rand01() * 65536.0f);
    ALO_CreateFruit(AlTreeFruitKind(t), &at, heading, &v, AL_GetFreeItemEntry(kAlwFruit));
    AL_Say("garden: tree drops fruit %d at frame %u at (%.1f, %.1f, %.1f)\n", int(AlTreeFruitKind(t)),
           unsigned(GlobalFrameCounter), double(at.x), double(at.y), double(at.z));
    AlTreeSound(t, kAlTreeSoundDrop);
}

// The push the tree received this frame (players swinging on it, others
// leaning on it); it is cleared once read.
float AlTreeTakePush(Task* task, int32_t* heading) {
    if (task->velocityWork == nullptr) return 0.0f;
    VxVector& push = PlayerVelocityOf(task->velocityWork)->push;
    const float s = std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z);
    *heading = crt::FloatToInt(std::atan2(push.x, push.z) * kRadiansToAngleF);
    push = {0.0f, 0.0f, 0.0f};
    return s;
}

void AlTreeGrownStep(Task* task, AlTreeWork* t) {
    // 1. Water.
    t->wateredNow = 0;
    if (AlTreeWatered(task)) {
        AlTreeTakeWater(task, t);
        t->wateredNow = 1;
    }
    // 2. Life and water loss.
    if (AlTreeEvery(t, kAlTreeGrownPeriod)) {
        t->life -= t->water > kAlTreeWellWatered ? 1 : t->water >= kAlTreeDry ? 2 : 3;
        AlTreeLoseWater(t);
        if (t->stage == kTreeStageGrown && t->life < 1) {
            t->stage = kTreeStageEmpty;
            t->life = 0;
            // The withering blends from the grown model to the withered one.
            t->growth = 0.0f;
            AlTreeEnter(t, kTreeWithering);
            return;
        }
    }
    AlTreeShowThirst(task, t);
    // 3. Shake.
    int32_t pushHeading = 0;
    const float s = AlTreeTakePush(task, &pushHeading);
    if (s < kAlTreeStill) t->shakeDirection = AlTreeTurnToward(t->shakeDirection, 0, kAlTreeShakeReturn);
    else t->shakeDirection = 0x4000 - pushHeading;
    t->shakeStrength = s;
    bool shakeEvent = false;
    if (s > kAlTreeShakeStart) t->shakeFlags |= kAlTreeShaking;
    if ((t->shakeFlags & kAlTreeShaking) != 0 && s < kAlTreeShakeEnd) {
        t->shakeFlags &= ~kAlTreeShaking;
        shakeEvent = true;
        if (AL_AreaSteady()) PlaySoundEffectTimedAt(SoundOwnerKey(t), &t->object.pos, kAlTreeSoundShake, 1, -15, 60);
    }
    // 4. Ripening and regrowth.
    bool mayRegrow = false, regrowAsked = false;
    for (AlTreeFruitSlot& f : t->fruit) {
        if (f.ripeness >= 0.0f) {
            f.ripeness = std::fmin(f.ripeness + kAlTreeRipen, kAlTreeRipeCap);
            if (f.target < f.ripeness) f.target = f.ripeness;
            if (t->wateredNow != 0 && f.target < 1.0f) f.target = std::fmin(f.target + kAlTreeWaterRipen, 1.0f);
            if (f.ripeness < f.target) f.ripeness = std::fmin(f.ripeness + kAlTreeCatchUp, kAlTreeRipeCap);
        } else {
            if (!regrowAsked) {
                regrowAsked = true;
                mayRegrow = ALW_Count(kAlwFruit) < kAlTreeLiveFruitLimit &&
                            AL_CountSavedItems(kAlwFruit) < kAlTreeGardenFruitLimit;
            }
            if (mayRegrow) f.ripeness += kAlTreeRipen;
        }
    }
    // 5. Drops.
    for (int32_t i = 0; i < kTreeFruitSlots; ++i) {
        AlTreeFruitSlot& f = t->fruit[i];
        if (!(f.ripeness > kAlTreeDropRipe)) continue;
        bool drop = false;
        if (shakeEvent && --f.countdown <= 0) drop = true;
        if (!drop && f.ripeness > kAlTreeOverRipe && AlTreeEvery(t, 10) && crt::Rand01() < kAlTreeOverRipeChance)
            drop = true;
        if (drop) AlTreeDropFruit(t, f, i);
    }
    // 6. Sway.
    t->swayAmplitude[0] += 0.9f * s;
    if (t->swayAmplitude[0] > 14.0f) t->swayAmplitude[0] = kAlTreeSwayStart;
    t->swayPhase[0] += 1824;
    t->swayAmplitude[0] *= 0.98f;
    t->swayAmplitude[1] = std::fmin(t->swayAmplitude[1] + 0.3f * s, 6.0f);
    t->swayPhase[1] += 1536;
    t->swayAmplitude[1] *= 0.986f;
}

void AlTreeStep(Task* task, AlTreeWork* t) {
    ALW_Entry* entry = ALW_EntryOf(task);
    switch (t->object.action) {
        case kTreePlot:
            if (entry != nullptr && entry->message == kTreePlantEvent) {
                entry->message = 0;
                const int32_t seed = entry->word2;
                if (seed < 0 || seed >= kTreeSeedKinds) break;
                t->kind = uint8_t(seed + 1);
                CollisionDisableShape(task, kAlTreeFreePlot);
                CollisionEnableShape(task, kAlTreeWaterCatch);
                CollisionEnableShape(task, kAlTreeThirst);
                t->water = 0;
                t->stage = kTreeStageSprout;
                AlTreeEnter(t, kTreeSprout);
            }
            break;
        case kTreeSprout:
            ++t->frames;
            if (AlTreeWatered(task)) t->water = kAlTreeWaterFull;
            else if (AlTreeEvery(t, kAlTreeSproutPeriod)) t->water += kAlTreeSproutGain;
            if (t->water >= kAlTreeWaterFull) {
                t->water = kAlTreeWaterAfterSprout;
                CollisionDisableShape(task, kAlTreeWaterCatch);
                t->stage = kTreeStageYoung;
                t->growth = 0.0f;
                AlTreeEnter(t, kTreeSprouting);
            }
            break;
        case kTreeSprouting:
            if (++t->frames >= kAlTreeSproutingFrames) {
                AlTreeBuildInstance(t);
                AlTreeBlend(t, 0, t->growth);
                CollisionEnableShape(task, kAlTreeYoungTrunk);
                t->appearScale = kAlTreeAppearStart;
                t->appearSpeed = 0.0f;
                AlTreeEnter(t, kTreeAppearing);
            }
            break;
        case kTreeAppearing:
            t->appearScale = AlTreeSpring(t, t->appearScale);
            if (++t->frames >= kAlTreeAppearFrames) {
                t->appearScale = 1.0f;
                t->water = kAlTreeWaterFull;
                t->thirstShown = 0;
                CollisionEnableShape(task, kAlTreeYoungCrown);
                AlTreeEnter(t, kTreeYoung);
            }
            break;
        case kTreeYoung:
            if (AlTreeWatered(task)) {
                AlTreeTakeWater(task, t);
                AlTreeEnter(t, kTreeWateredYoung);
                break;
            }
            ++t->frames;
            if (AlTreeEvery(t, kAlTreeYoungPeriod)) AlTreeLoseWater(t);
            t->growth += t->water <= kAlTreeWellWatered ? kAlTreeGrowDry : kAlTreeGrowWet;
            AlTreeShowThirst(task, t);
            AlTreeBlend(t, 0, std::fmin(t->growth, 1.0f));
            if (t->growth >= 1.0f) AlTreeBecomeGrown(task, t);
            break;
        case kTreeWateredYoung:
            if (++t->frames >= kAlTreeSproutingFrames) {
                AlTreeSound(t, kAlTreeSoundGrown);
                t->appearSpeed = 0.0f;
                AlTreeEnter(t, kTreeGrowing);
            }
            break;
        case kTreeGrowing:
            t->growth = AlTreeSpring(t, t->growth);
            AlTreeBlend(t, 0, std::fmin(t->growth, 1.0f));
            if (++t->frames >= kAlTreeAppearFrames) AlTreeBecomeGrown(task, t);
            break;
        case kTreeGrown:
            ++t->frames;
            AlTreeGrownStep(task, t);
            break;
        case kTreeWithering:
            t->growth += kAlTreeWitherStep;
            AlTreeBlend(t, 1, std::fmin(t->growth, 1.0f));
            if (t->growth > 1.0f) AlTreeEnter(t, kTreeDead);
            break;
        case kTreeDead:
            if (++t->frames >= kAlTreeDeadFrames) {
                t->appearScale = 1.0f;
                AlTreeEnter(t, kTreeFading);
            }
            break;
        case kTreeFading:
            t->appearScale -= kAlTreeFadeStep;
            if (t->appearScale < 0.0f) {
                AlTreeAllShapesOff(task);
                CollisionEnableShape(task, kAlTreeFreePlot);
                t->object.kind = 0;
                t->object.flags &= uint16_t(~kAlTreeGrabFlags);
                AlTreeFreeInstance(t);
                t->kind = 0;
                t->stage = kTreeStageEmpty;
                t->growth = 0.0f;
                t->water = 0;
                AlTreeEnter(t, kTreePlot);
            }
            break;
        default: break;
    }
}

// ---- Display ----

void AlTreeDrawFruit(AlTreeWork* t) {
    const int32_t kind = AlTreeFruitKind(t);
    VxObject* node = kind >= 0 && kind < kFruitKinds ? AlTreeFruitFinds().ChunkNode(kind) : nullptr;
    for (int32_t i = 0; i < kTreeFruitSlots; ++i) {
        const float r = t->fruit[i].ripeness;
        if (!(r > 0.0f)) continue;
        const float size = std::fmin(r, 1.0f);
        const VxVector p = kAlTreeFruitPoints[i];
        if (vxPushMatrix() == 0) continue;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, p.x, p.y, p.z);
        vxScale(m, size, size, size);
        AlTreeDrawNode(node, 0.8f);
        vxPopMatrix();
    }
}

}  // namespace

// ---- Creation ----

Task* ALO_CreateGrowTree(GardenTreeRecord* record, const VxVector* position) {
    if (record == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkVelocity, kAlTreeLevel, ALO_GrowTreeExecutor, "ALO_GrowTreeExecutor");
    if (task == nullptr) return nullptr;
    auto* t = static_cast<AlTreeWork*>(CallocTagged(1, sizeof(AlTreeWork), kAlTreeSource, __LINE__));
    if (t == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = &t->object;
    task->display = ALO_GrowTreeDisplay;
    task->destructor = ALO_GrowTreeDestructor;
    CollisionInit(task, kAlTreeShapeTable, kTreeShapes, kAlTreeCollisionClass);
    t->record = record;
    t->kind = record->kind;
    uint8_t stage = record->growth;
    if (stage == 4) stage = kTreeStageEmpty;
    if (t->kind == 0) stage = kTreeStageEmpty;
    if (t->kind == kTreeKindGarden) stage = kTreeStageGarden;
    t->stage = stage;
    t->water = int32_t(record->treeValue) * 100;
    if (position != nullptr) t->object.pos = {position->x, position->y - kAlTreeLowering, position->z};
    t->object.ang.y = int32_t(record->angleAndValue >> 4) * 4096;
    t->object.scale = {1.0f, 1.0f, 1.0f};
    t->appearScale = 1.0f;
    t->swayAmplitude[0] = kAlTreeSwayStart;
    switch (stage) {
        case kTreeStageEmpty:
            t->kind = 0;
            CollisionEnableShape(task, kAlTreeFreePlot);
            AlTreeEnter(t, kTreePlot);
            break;
        case kTreeStageSprout:
            CollisionEnableShape(task, kAlTreeWaterCatch);
            AlTreeEnter(t, kTreeSprout);
            break;
        case kTreeStageYoung:
            CollisionEnableShape(task, kAlTreeYoungTrunk);
            CollisionEnableShape(task, kAlTreeYoungCrown);
            t->growth = float(record->stateValue) * 0.01f;
            AlTreeBuildInstance(t);
            AlTreeBlend(t, 0, std::fmin(t->growth, 1.0f));
            AlTreeEnter(t, kTreeYoung);
            break;
        default: {
            // A grown tree, or the garden's own.
            const bool garden = stage == kTreeStageGarden;
            AlTreeEnableGrown(task);
            t->growth = 1.0f;
            t->life = int32_t(record->stateValue) * 100;
            const float unit = garden ? 0.02f : 0.01f;
            for (int32_t i = 0; i < kTreeFruitSlots; ++i) {
                AlTreeFruitSlot& f = t->fruit[i];
                f.ripeness = f.target = float(int8_t(record->fruit[i])) * unit;
                f.countdown = AlTreeDropCountdown();
            }
            if (garden) {
                t->gardenId = AL_CurrentArea;
                t->water = kAlTreeWaterFull;
                AlTreeFindModels(t);
            } else {
                AlTreeBuildInstance(t);
                AlTreeBlend(t, 0, 1.0f);
            }
            AlTreeEnter(t, kTreeGrown);
            break;
        }
    }
    ALW_Register(kAlwPlot, task, 0, nullptr);
    return task;
}

AlTreeWork* AL_TreeWorkOf(Task* task) {
    return task != nullptr && task->exec == ALO_GrowTreeExecutor && task->objectWork != nullptr
               ? reinterpret_cast<AlTreeWork*>(task->objectWork)
               : nullptr;
}

void ALO_GrowTreeExecutor(Task* task) {
    AlTreeWork* t = AL_TreeWorkOf(task);
    if (t == nullptr) return;
    AlTreeStep(task, t);
    CollisionRegister(task);
}

void ALO_GrowTreeDestructor(Task* task) {
    if (AlTreeWork* t = AL_TreeWorkOf(task)) AlTreeFreeInstance(t);
    ALO_CommonDestructor(task);
}

void ALO_StoreGrowTree(Task* task) {
    AlTreeWork* t = AL_TreeWorkOf(task);
    if (t == nullptr || t->record == nullptr) return;
    GardenTreeRecord* r = t->record;
    r->kind = t->kind;
    if (t->stage == kTreeStageYoung) r->stateValue = uint8_t(crt::FloatToInt(t->growth * 100.0f));
    else if (t->stage == kTreeStageGrown || t->stage == kTreeStageGarden) r->stateValue = uint8_t(t->life / 100);
    else r->stateValue = 0;
    r->growth = t->stage;
    r->treeValue = uint8_t(t->water / 100);
    r->angleAndValue = uint8_t(((t->object.ang.y >> 12) & 0xF) << 4);
    for (int32_t i = 0; i < kTreeFruitSlots; ++i)
        r->fruit[i] = uint8_t(int8_t(AlTreeStoredRipeness(t->fruit[i].ripeness)));
}

void AL_CountTreesByStage(int32_t counts[kTreeStages]) {
    for (int32_t i = 0; i < kTreeStages; ++i) counts[i] = 0;
    const GardenRecord* g = AL_GetCurrentGarden();
    for (int32_t n = 0; n < kGardenTreeCount; ++n) {
        const GardenTreeRecord* r = &g->trees[n];
        int32_t stage = r->growth;
        // A live tree of this record counts by its present stage.
        for (int32_t i = 0; i < ALW_Capacity(kAlwPlot); ++i) {
            const ALW_Entry* e = ALW_EntryAt(kAlwPlot, i);
            const AlTreeWork* t = e != nullptr ? AL_TreeWorkOf(e->task) : nullptr;
            if (t != nullptr && t->record == r) {
                stage = t->stage;
                break;
            }
        }
        if (r->kind == 0 && stage != kTreeStageEmpty) stage = kTreeStageEmpty;
        if (stage >= 0 && stage < kTreeStages) ++counts[stage];
    }
}

// ---- Display ----

void ALO_GrowTreeDisplay(Task* task) {
    AlTreeWork* t = AL_TreeWorkOf(task);
    if (t == nullptr) return;
    const uint8_t state = t->object.action;
    if (state == kTreePlot) return;
    if (vxPushMatrix() == 0) return;
    SetStageLight(StageLightIndexes.objectIndex);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, t->object.pos.x, t->object.pos.y, t->object.pos.z);
    if (t->object.ang.y != 0) vxRotateY(m, t->object.ang.y);
    if (state == kTreeSprout || state == kTreeSprouting) {
        const int32_t sprout = t->kind >= 1 && t->kind <= kTreeSeedKinds ? kTreeModelSproutFirst + t->kind - 1 : -1;
        AlTreeDrawNode(sprout >= 0 ? AlTreeFinds().ChunkNode(sprout) : nullptr, 1.0f);
    } else {
        const float scale = state == kTreeAppearing || state == kTreeFading ? t->appearScale : 1.0f;
        if (state >= kTreeYoung) {
            // The sway bends the tree away from the shake's direction.
            const float bend = t->swayAmplitude[0] * vxSin(t->swayPhase[0]) +
                               t->swayAmplitude[1] * vxSin(t->swayPhase[1]) + 6.0f * t->shakeStrength;
            const int32_t tilt = crt::FloatToInt(bend * kDegreesToAngle5PlacesF);
            const int32_t across = t->shakeDirection - t->object.ang.y;
            vxRotateY(m, across);
            vxRotateX(m, tilt);
            vxRotateY(m, -across);
        }
        vxScale(m, scale, scale, scale);
        const bool dead = state == kTreeDead || state == kTreeFading;
        if (dead) AL_DrawAlphaOffset = -0.5f;
        VxObject* tree = t->kind == kTreeKindGarden ? t->models[0] : t->instance;
        AlTreeDrawNode(tree, 3.0f);
        AL_DrawAlphaOffset = 0.0f;
        if (state == kTreeGrown) AlTreeDrawFruit(t);
    }
    SetStageLight(StageLightIndexes.defaultIndex);
    vxPopMatrix();
}
