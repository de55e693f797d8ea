#include "src/stagecommon/props.h"

#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/static_model.h"

namespace {

constexpr int32_t kStage6 = 6;
constexpr int32_t kStage5Models = 8;
// The full-rotation flag's value in the next-action byte.
constexpr uint8_t kFullRotation = 3;
// The pulse phase: 0..59 frames.
constexpr float kPulsePhaseFrames = 60.0f;
// Half sizes of the plain box of a prop without its model.
constexpr float kPlainHalfWidth = 8.0f, kPlainHalfHeight = 10.0f;

// Stage 5's shapes stay in static data and are shared by every prop of a
// kind (the collision pass marks a struck shape's strength in them).
CollisionShape gTimShapes[2] = {
    {0, kShapeCapsule, 0x77, 0, 0, {-20.0f, 13.0f, 0.0f}, 7.0f, 19.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {-9.0f, 0.0f, -1.0f}, 7.0f, 9.0f, 0.0f, 0, 0, 0x4000},
};
CollisionShape gKakasiShapes[1] = {
    {0, kShapeBox, 0x77, 0, 0x780000, {0.0f, 7.0f, 0.0f}, 8.0f, 7.0f, 0.0f, 0, 0, 0},
};
CollisionShape gFencesShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0x780000, {0.0f, 9.0f, 0.0f}, 15.0f, 9.0f, 0.5f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0x780000, {0.0f, 18.0f, 0.0f}, 3.0f, 15.0f, 1.0f, 0, 0, 0},
};
CollisionShape gFenceShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0x780000, {0.0f, 14.0f, 0.0f}, 17.0f, 14.0f, 0.5f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0x780000, {0.0f, 28.0f, 0.0f}, 3.0f, 17.0f, 1.0f, 0, 0, 0},
};
CollisionShape gDeadTreeShapes[1] = {
    {0, kShapeCapsule, 0x77, 0, 0x780000, {2.0f, 23.0f, 0.0f}, 10.0f, 25.0f, 0.0f, 0, 0, 0},
};
CollisionShape gSmallFruitShapes[1] = {
    {0, kShapeSphere, 0x77, 0x24, 0x380400, {0.0f, 7.0f, 0.0f}, 7.5f, 0.0f, 0.0f, 0, 0, 0},
};
CollisionShape gBigFruitShapes[1] = {
    {0, kShapeSphere, 0x77, 0x20, 0x380400, {0.0f, 6.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, 0, 0},
};

struct Stage5Prop {
    int32_t model;
    uint8_t pulse;
    bool fullRotation;
    CollisionShape* shapes;
    int32_t shapeCount;
};
enum class Prop5 { Tim, Kusa, Kakasi, Fences, Fence, DeadTree, SmallFruit, BigFruit };
const Stage5Prop kStage5Props[] = {
    {0, kPropPulseNone, false, gTimShapes, 2},         {1, kPropPulseNone, true, nullptr, 0},
    {2, kPropPulseNone, false, gKakasiShapes, 1},      {3, kPropPulseNone, false, gFencesShapes, 2},
    {4, kPropPulseNone, false, gFenceShapes, 2},       {5, kPropPulseTree, false, gDeadTreeShapes, 1},
    {6, kPropPulseFruit, false, gSmallFruitShapes, 1}, {7, kPropPulseFruit, false, gBigFruitShapes, 1},
};

constexpr const char* kStage5ModelNames[kStage5Models] = {
    "korvaleStg05PropTim",   "korvaleStg05PropKusa",     "korvaleStg05PropKakasi", "korvaleStg05PropFences",
    "korvaleStg05PropFence", "korvaleStg05PropDeadTree", "korvaleStg05PropFruitS", "korvaleStg05PropFruitL",
};
constexpr const char* kStage5TexlistNames[kStage5Models] = {
    "korvaleStg05PropTimTexlist",    "korvaleStg05PropKusaTexlist",   "korvaleStg05PropKakasiTexlist",
    "korvaleStg05PropFencesTexlist", "korvaleStg05PropFenceTexlist",  "korvaleStg05PropDeadTreeTexlist",
    "korvaleStg05PropFruitSTexlist", "korvaleStg05PropFruitLTexlist",
};

// Stage 6's shapes are copied into each prop's record.
const CollisionShape kCrossShapes6[2] = {
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 18.0f, 0.0f}, 9.0f, 18.0f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0, 0, {16.5f, 4.5f, 0.0f}, 6.0f, 12.5f, 0.0f, 0, 0, 0x4000},
};
const CollisionShape kTimShapes6[2] = {
    {0, kShapeCapsule, 0x77, 0, 0, {-20.0f, 13.0f, 0.0f}, 7.0f, 19.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {-9.0f, 0.0f, -1.0f}, 7.0f, 9.0f, 0.0f, 0, 0, 0x4000},
};
const CollisionShape kKakasiShapes6[1] = {
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 7.0f, 0.0f}, 8.0f, 7.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kFenceShapes6[1] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 17.0f, 12.5f, 1.0f, 0, 0, 0},
};
const CollisionShape kDeadTreeShapes6[1] = {
    {0, kShapeCapsule, 0x77, 0, 0, {2.0f, 23.0f, 0.0f}, 10.0f, 25.0f, 0.0f, 0, 0, 0},
};

struct Stage6Prop {
    const char* row;
    const char* model;
    const char* texlist;
    bool fullRotation;
    const CollisionShape* shapes;
    int32_t shapeCount;
};
const Stage6Prop kStage6Props[] = {
    {"RCROSS", "korvaleStg06PropCross", "korvaleStg06PropCrossTexlist", true, kCrossShapes6, 2},
    {"TIM", "korvaleStg06PropTim", "korvaleStg06PropTimTexlist", false, kTimShapes6, 2},
    {"TIMF", "korvaleStg06PropTimF", "korvaleStg06PropTimFTexlist", false, kTimShapes6, 2},
    {"KUSA", "korvaleStg06PropKusa", "korvaleStg06PropKusaTexlist", true, nullptr, 0},
    {"KAKASI", "korvaleStg06PropKakasi", "korvaleStg06PropKakasiTexlist", false, kKakasiShapes6, 1},
    {"FENCE", "korvaleStg06PropFence", "korvaleStg06PropFenceTexlist", false, kFenceShapes6, 1},
    {"WOODEAD", "korvaleStg06PropDeadTree", "korvaleStg06PropDeadTreeTexlist", false, kDeadTreeShapes6, 1},
};

const Stage6Prop* FindStage6Prop(const char* row) {
    if (row == nullptr) return nullptr;
    for (const Stage6Prop& p : kStage6Props)
        if (std::strcmp(p.row, row) == 0) return &p;
    return nullptr;
}

// A model of the stage data by name, or null (said once).
VxMeshModel* PropModel(const char* name, const char* row) {
    const VxObject* node = FindStageModelNode(name);
    if (node != nullptr && node->model != nullptr) return node->meshModel();
    SayOnce(std::string("props: no model ") + (name != nullptr ? name : "?") + " for " + row +
            ", a plain box stands in\n");
    return nullptr;
}

void DrawPlainStage6Prop() {
    DrawCarBox(kPlainHalfWidth, kPlainHalfHeight, kPlainHalfWidth, kPropPlainColour, 0xFFFFFFFFu);
}

void LoadStage5(Task* task, Prop5 which, const char* row) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    const Stage5Prop& p = kStage5Props[static_cast<int>(which)];
    ObjectWork* o = task->objectWork;
    FreeWorkSlotsBeforeBorrowing(task, true);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(static_cast<uintptr_t>(p.model));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(FindStaticModelTexlist(kStage5TexlistNames[p.model]));
    task->userWork = nullptr;
    task->spare[1] = 0;
    o->action = p.pulse;
    o->nextAction = p.fullRotation ? kFullRotation : 0;
    o->character = 0;
    if (p.pulse != kPropPulseNone)
        o->spare = static_cast<uint16_t>(crt::FloatToInt(float(crt::rand()) / 32768.0f * kPulsePhaseFrames));
    task->exec = &SwayPropExec;
    task->display = &SwayPropDisplay;
    task->destructor = &PropDestructor;
    if (p.shapes != nullptr) CollisionInitShared(task, p.shapes, p.shapeCount, 4);
    // The index's model, looked up once: the display draws it (or, when the
    // data lacks it, the plain box; said once).
    task->spare[0] = reinterpret_cast<uintptr_t>(PropModel(kStage5ModelNames[p.model], row));
}

void LoadStage6(Task* task, const char* row) {
    const Stage6Prop* p = FindStage6Prop(row);
    if (p == nullptr) return;
    VxMeshModel* model = task != nullptr && task->objectWork != nullptr ? PropModel(p->model, row) : nullptr;
    if (!StaticModelSetup(task, model, FindStaticModelTexlist(p->texlist))) return;
    task->display = &PlainPropDisplay;
    task->objectWork->nextAction = p->fullRotation ? kFullRotation : 0;
    if (p->shapes != nullptr) CollisionInit(task, p->shapes, p->shapeCount, 4);
}

// Rows both stages know take stage 6's table in stage 6.
void LoadShared(Task* task, Prop5 which, const char* row) {
    if (CurrentStage == kStage6) LoadStage6(task, row);
    else LoadStage5(task, which, row);
}

// Whether a hit's partner is a treasure hunter striking; the player number
// in `player` (only players 0 and 1 count).
bool HunterStrike(const CollisionHit* hit, int32_t* player) {
    if (hit == nullptr || hit->partner == nullptr) return false;
    const int32_t p = GetPlayerNumberOfTask(hit->partner);
    if (p != 0 && p != 1) return false;
    const int32_t character = GetPlayerCharacterOfTask(hit->partner);
    if (character < kPropHunterFirst || character > kPropHunterLast) return false;
    const ObjectWork* body = PlayerObjectWorks[p];
    if (body == nullptr || body->action < kPropStrikeFirstAction || body->action > kPropStrikeLastAction) return false;
    *player = p;
    return true;
}

}  // namespace

// ---- Loads ----

void PropLoadTim(Task* task) { LoadShared(task, Prop5::Tim, "TIM"); }
void PropLoadTimF(Task* task) { LoadStage6(task, "TIMF"); }
void PropLoadKusa(Task* task) { LoadShared(task, Prop5::Kusa, "KUSA"); }
void PropLoadKakasi(Task* task) { LoadShared(task, Prop5::Kakasi, "KAKASI"); }
void PropLoadFence(Task* task) { LoadShared(task, Prop5::Fence, "FENCE"); }
void PropLoadFences(Task* task) { LoadStage5(task, Prop5::Fences, "FENCES"); }
void PropLoadWoodead(Task* task) { LoadShared(task, Prop5::DeadTree, "WOODEAD"); }
void PropLoadPpkSm(Task* task) { LoadStage5(task, Prop5::SmallFruit, "PPK_SM"); }
void PropLoadPpkBg(Task* task) { LoadStage5(task, Prop5::BigFruit, "PPK_BG"); }
void PropLoadRcross(Task* task) { LoadStage6(task, "RCROSS"); }

// ---- Stage 5 ----

int32_t PropModelIndex(const Task* task) {
    return task != nullptr ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(task->velocityWork)) : 0;
}
float PropSwaySpeed(const Task* task) {
    return task != nullptr ? FloatOfWord(reinterpret_cast<uintptr_t>(task->userWork)) : 0.0f;
}
float PropSwayOffset(const Task* task) { return task != nullptr ? FloatOfWord(task->spare[1]) : 0.0f; }
void SetPropSway(Task* task, float speed, float offset) {
    if (task == nullptr) return;
    task->userWork = reinterpret_cast<TaskUserWork*>(WordOfFloat(speed));
    task->spare[1] = WordOfFloat(offset);
}

const char* SwayPropModelName(int32_t index) {
    return index >= 0 && index < kStage5Models ? kStage5ModelNames[index] : nullptr;
}
const char* SwayPropTexlistName(int32_t index) {
    return index >= 0 && index < kStage5Models ? kStage5TexlistNames[index] : nullptr;
}

void SwayPropExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->collision == nullptr) return;
    float speed = PropSwaySpeed(task);
    if ((o->flags & 0x4) != 0) {
        CollisionResetHitIterator();
        int32_t player = -1;
        while (const CollisionHit* hit = CollisionNextPlayerHit(task)) {
            if (!HunterStrike(hit, &player)) continue;
            if (o->character == 0) {
                speed = kPropStrikeSwaySpeed;
                Vibrate(player, kPropStrikeVibrationValue, 0, kPropStrikeVibrationStrength);
                PlaySoundEffect(kPropStrikeEffect, 0, 0, 0);
            }
            o->character = kPropStrikeCoolDown;
        }
        o->flags = static_cast<uint16_t>(o->flags & ~0x4u);
    } else if (o->character > 0) {
        --o->character;
    }
    const float offset = PropSwayOffset(task) + speed;
    speed = speed * kPropSwayDamping - offset * kPropSwayPull;
    SetPropSway(task, speed, offset);
    CollisionRegister(task);
}

bool SwayPropPulseScale(uint8_t kind, uint32_t t, float w, VxVector* out) {
    VxVector scale = {1.0f, 1.0f, 1.0f};
    bool applies = false;
    if (kind == kPropPulseFruit) {
        const float s = vxSin(static_cast<int32_t>((t * kPropFruitPulseStep) & 0xFFFFu));
        const float xz = 1.0f - 0.02f * s + w;
        scale = {xz, 1.0f + 0.04f * s - 0.5f * w, xz};
        applies = true;
    } else if (kind == kPropPulseTree) {
        const float s = vxSin(static_cast<int32_t>((t * kPropTreePulseStep) & 0xFFFFu));
        scale = {1.0f - 0.05f * s + w, 1.0f + 0.05f * s - 0.5f * w, 1.0f + w};
        applies = true;
    }
    if (out != nullptr) *out = scale;
    return applies;
}

void SwayPropDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    auto* model = reinterpret_cast<VxMeshModel*>(task->spare[0]);
    VxMatrix* m = BeginStaticModelDraw(task);
    if (m == nullptr) return;
    VxVector scale;
    if (SwayPropPulseScale(o->action, uint32_t(o->spare) + StageFrameCounter, PropSwayOffset(task), &scale))
        vxScale(m, scale.x, scale.y, scale.z);
    if (model != nullptr) vxDrawMeshModel(model);
    else DrawPlainStage6Prop();
    vxPopMatrix();
}

// ---- Stage 6 ----

const char* PlainPropModelName(const char* row) {
    const Stage6Prop* p = FindStage6Prop(row);
    return p != nullptr ? p->model : nullptr;
}
const char* PlainPropTexlistName(const char* row) {
    const Stage6Prop* p = FindStage6Prop(row);
    return p != nullptr ? p->texlist : nullptr;
}

void PlainPropDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->nextAction != 0) {
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    }
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    VxVector scale;
    if (SwayPropPulseScale(o->action, uint32_t(o->spare) + StageFrameCounter, 0.0f, &scale))
        vxScale(m, scale.x, scale.y, scale.z);
    auto* model = reinterpret_cast<VxMeshModel*>(task->velocityWork);
    if (model != nullptr) epDrawModel(model);
    else DrawPlainStage6Prop();
    vxPopMatrix();
}
