// The golem's child tasks and drawing: the nine body collision parts (land
// objects that follow motion nodes), the hands' collision, the hero-side head
// glow and weak spot with the throw that follows a strike, the scientist-side
// head collision and chip damage, and the display with its node callback.
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/land/c_colli.h"
#include "src/enemy/explosion/explosion.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"

namespace golem {
namespace {

constexpr float kPartRadii[kBodyParts] = {1000.0f, 400.0f, 500.0f, 500.0f, 400.0f, 500.0f, 500.0f, 400.0f, 1000.0f};
constexpr uint8_t kPartKind = 0x21;
constexpr uint16_t kNearFlag = 0x100;
constexpr uint16_t kHomingTarget = 0x40;
constexpr uint16_t kSpentShot = 0x4;

// Hand collision: one shape, collision class 4.
const CollisionShape kHandShape = {0, kShapeTiltedCylinder, 0x70, 0x22, 0x400, {0, 0, 0}, 6.0f, 6.0f, 0, 0, 0, 0};
// The weak spot: a flat cylinder under a sphere, collision class 2.
const CollisionShape kWeakSpotShapes[2] = {
    {0, kShapeTiltedCylinder, 0x77, 0, 0x2400, {0.0f, -5.0f, 0.0f}, 10.0f, 10.0f, 0, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0x2000, {0.0f, 5.0f, 0.0f}, 15.0f, 0, 0, 0, 0, 0},
};
// The body's own shapes: two flat discs and a capsule on the upper body,
// the capsule alone on the lower.
const CollisionShape kUpperBodyShapes[3] = {
    {0, kShapeTiltedCylinder, 0x77, 0x0c, 0x2000, {0.0f, 47.5f, 0.0f}, 80.0f, 5.0f, 0, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0x0c, 0x2000, {0.0f, 10.0f, 0.0f}, 77.5f, 5.0f, 0, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0x0c, 0x2000, {0.0f, 15.0f, 0.0f}, 70.0f, 95.0f, 0, 0, 0, 0},
};

constexpr int32_t kRightStrike[] = {3, 8, 13, 20, 25, 30, 33, 37, 41};
constexpr int32_t kLeftStrike[] = {5, 10, 15, 18, 23, 28, 33, 37, 41};
constexpr int32_t kTurnStart[] = {44, 47, 50, 53, 56, 59};
constexpr int32_t kTurnSweep[] = {45, 48, 51, 54, 57, 60};

template <size_t N>
bool In(const int32_t (&list)[N], int32_t v) {
    for (int32_t x : list)
        if (x == v) return true;
    return false;
}

int32_t PartIndex(const Task* t) { return static_cast<int32_t>(t->spare[0]); }

// ---- Body collision parts ----

void PartExec(Task* task) {
    if (ObjectFreezeFlag != 0 || GolemWorkPtr == nullptr) return;
    const int32_t i = PartIndex(task);
    if (i < 0 || i >= kBodyParts) return;
    ObjectWork* o = task->objectWork;
    const ObjectWork* p = PlayerObjectWorks[0];
    bool near = false;
    if (p != nullptr) {
        const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
        near = std::sqrt(dx * dx + dy * dy + dz * dz) < kPartRadii[i] + 15.0f;
    }
    if (near) o->flags = static_cast<uint16_t>(o->flags | kNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kNearFlag);
    if (o->collision != nullptr) CollisionRegister(task);
}

// ---- Hands ----

void HandExec(Task* task) {
    if (ObjectFreezeFlag != 0 || GolemWorkPtr == nullptr || CurrentBody == nullptr) return;
    const int hand = static_cast<int>(task->spare[0]);
    const GolemWork* w = GolemWorkPtr;
    ObjectWork* o = task->objectWork;
    const VxMatrix& m = CurrentBody->namedWorld[hand == 0 ? kRightHand : kLeftHand];
    NodePosition(m, &o->pos);
    MatrixAngles(m, &o->ang);
    const MotionControl* c = CurrentBody->motion;
    if (o->collision == nullptr || o->collision->shapes == nullptr || c == nullptr) return;
    CollisionShape& s = o->collision->shapes[0];
    const int32_t n = c->index;
    const bool blending = (c->flags & kMotionCtlBlending) != 0;
    const bool striking = hand == 0 ? In(kRightStrike, n) : In(kLeftStrike, n);
    if (HeroSide(w)) {
        if (striking) {
            s.centre = {10.0f, -35.0f, 0.0f};
            s.a = 45.0f;
            s.b = 30.0f;
            s.angleX = 0;
            s.angleY = 0;
            s.angleZ = 0x4000;
        } else if (!blending && In(kTurnStart, n) && c->frame > 35.0f) {
            s.centre = {10.0f, -60.0f, 0.0f};
            s.a = 60.0f;
            s.b = 15.0f;
            s.angleX = s.angleY = s.angleZ = 0;
        } else if (!blending && In(kTurnSweep, n) && c->frame >= 25.0f && c->frame <= 125.0f) {
            s.centre = {10.0f, -35.0f, 0.0f};
            s.a = 15.0f;
            s.b = 70.0f;
            s.angleX = s.angleY = s.angleZ = 0;
            // Turned to the hand's horizontal direction.
            o->ang.x = 0;
            o->ang.z = 0;
            o->ang.y = DirectionOf(m.m[0][2], m.m[2][2]);
        } else {
            return;
        }
    } else {
        if (striking) {
            s.a = 45.0f;
            s.b = 20.0f;
        } else if (!blending && ((In(kTurnStart, n) && c->frame > 36.0f) ||
                                 (In(kTurnSweep, n) && c->frame >= 25.0f && c->frame <= 125.0f))) {
            s.a = 65.0f;
            s.b = 5.0f;
        } else {
            return;
        }
    }
    CollisionCalcRadius(task);
    CollisionRegister(task);
}

// ---- Head: the hero-side glow, the scientist-side collision ----

struct Glow {
    float alpha;
    int32_t phase;
    int32_t spin;
    float factors[6];  // 0.95-1.05; the last three times 0.9
};
static_assert(sizeof(Glow) <= sizeof(TaskAuxWork), "the glow fits the aux work");

void HeadExec(Task* task) {
    if (ObjectFreezeFlag != 0 || GolemWorkPtr == nullptr || CurrentBody == nullptr) return;
    const GolemWork* w = GolemWorkPtr;
    ObjectWork* o = task->objectWork;
    NodePosition(CurrentBody->namedWorld[kHead], &o->pos);
    const MotionControl* c = CurrentBody->motion;
    if (c == nullptr || o->collision == nullptr || o->collision->shapes == nullptr) return;
    const int32_t n = c->index;
    const bool blending = (c->flags & kMotionCtlBlending) != 0;
    const bool headStrike = !blending && (n == 34 || n == 38 || n == 42);
    if (HeroSide(w) && task->auxWork != nullptr) {
        Glow* g = reinterpret_cast<Glow*>(task->auxWork);
        g->spin = (g->spin + 1024) & 0xFFFF;
        const bool twoHanded = !blending && (n == 33 || n == 37 || n == 41);
        if (twoHanded && c->frame == c->start) {
            PlaySoundEffectForTask(task, 8, 0);
            g->alpha = 0.0f;
            g->phase = 0;
        }
        switch (g->phase) {
            case 0:
                if (twoHanded && c->frame >= 2.0f) g->phase = 1;
                break;
            case 1:
                g->alpha += 0.025f;
                if (g->alpha >= 1.0f) {
                    g->alpha = 1.0f;
                    g->phase = 2;
                }
                break;
            case 2:
                if (headStrike && c->frame >= 22.0f) g->phase = 3;
                break;
            default:
                g->alpha -= 0.05f;
                if (g->alpha <= 0.0f) {
                    g->alpha = 0.0f;
                    g->phase = 0;
                }
                break;
        }
    }
    CollisionShape& s = o->collision->shapes[0];
    s.form = kShapeSphere;
    s.centre = {0.0f, 0.0f, 0.0f};
    s.a = 45.0f;
    if (!headStrike) return;
    CollisionCalcRadius(task);
    CollisionRegister(task);
}

// The glow: the ring model at the head, spinning, in two sizes (3.0 and 6.0
// times its factors and the alpha), additive, the alpha as material alpha.
void HeadGlowDisplay(Task* task) {
    if (task->auxWork == nullptr || CurrentBody == nullptr) return;
    const Glow* g = reinterpret_cast<const Glow*>(task->auxWork);
    if (g->alpha <= 0.0f) return;
    const VxObject* ring = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_stand0_effectring1_effectring1"));
    if (ring == nullptr || !InsideDataModule(ring, sizeof(VxObject)) || ring->model == nullptr) return;
    if (VxTexlist* t = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_stand0_effectring1"))) vxSetTexlist(t);
    const uint32_t savedFlags = VxDrawFlags;
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    SetMaterialColorOffset(g->alpha - 1.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags |= 0x2400u | kVxDrawColorAdd;
    const ObjectWork* o = task->objectWork;
    for (int k = 0; k < 2; ++k) {
        if (vxPushMatrix() == 0) break;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, g->spin);
        const float size = (k == 0 ? 3.0f : 6.0f) * g->alpha;
        vxScale(m, size * g->factors[3 * k], size * g->factors[3 * k + 1], size * g->factors[3 * k + 2]);
        vxDrawChunkModel(ring->chunkModel());
        vxPopMatrix();
    }
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    VxDrawFlags = savedFlags;
}

// ---- Hero-side weak spot and the throw ----

VxVector ThrowLanding() {
    for (int32_t level = 0; level <= 1; ++level) {
        for (int32_t s = 0; s < kGolemSectors; ++s) {
            if (GetFootholdLevel(s) != level) continue;
            const int32_t d = s * kGolemSectorStep;
            return {240.0f * vxSin(d), 200.0f, 240.0f * vxCos(d)};
        }
    }
    return {240.0f, 200.0f, 0.0f};
}

void RequestThrowAction() {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    p->flags = static_cast<uint16_t>(p->flags | kPlayerFlagActionRequest);
    p->nextAction = 15;
    if (PlayerWorks[0] != nullptr) PlayerWorks[0]->localSpeed.x = 0.0f;
}

float PlayerGravity() {
    const float g = PlayerWorks[0] != nullptr ? PlayerWorks[0]->physics.gravity : 0.0f;
    return g > 0.0f && std::isfinite(g) ? g : 0.08f;
}

// Starts the flight from the player's place to the landing point over a peak
// 0.3 x the distance + 20 above the landing. A player already above that
// peak rises 0 (never the root of a negative height).
void StartThrow(Task* task, GolemWork* w) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    RequestThrowAction();
    w->health -= 1.0f;
    w->throwActive = 1;
    w->throwFrame = 0;
    PlayerInputEnabled = 0;
    CreateExplosion(&p->pos, 0);
    PlayGolemSound(CurrentBody->task, 0, 125);
    PlaySoundEffectTimedOnTask(task, 12, 75, 10);
    Vibrate(0, 30, 20, 4);
    const VxVector land = ThrowLanding();
    const float dx = land.x - p->pos.x, dz = land.z - p->pos.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    SetPlayerAngles(0, 0, AngleOfXZ(dx, dz), 0);
    const float peak = land.y + distance * 0.3f + 20.0f;
    float rise = peak - p->pos.y;
    if (!(rise > 0.0f)) rise = 0.0f;
    const float fall = peak - land.y;
    const float g = PlayerGravity();
    w->riseFrames = crt::FloatToInt(std::sqrt(2.0f * rise / g));
    const int32_t fallFrames = crt::FloatToInt(std::sqrt(2.0f * fall / g));
    w->throwFrames = w->riseFrames + fallFrames;
    if (w->throwFrames < 1) w->throwFrames = 1;
    const float frames = static_cast<float>(w->throwFrames);
    w->throwVelocity = {dx / frames, g * static_cast<float>(w->riseFrames), dz / frames};
    LaunchPlayer(0, w->throwVelocity.x, w->throwVelocity.y, w->throwVelocity.z);
}

void StepThrow(GolemWork* w) {
    ++w->throwFrame;
    const float vy = w->throwVelocity.y - PlayerGravity() * static_cast<float>(w->throwFrame);
    if (w->throwFrame == w->riseFrames) RequestThrowAction();
    if (w->throwFrame < w->riseFrames) LaunchPlayer(0, w->throwVelocity.x, vy, w->throwVelocity.z);
    else SetPlayerVelocity(0, w->throwVelocity.x, vy, w->throwVelocity.z);
    if (w->throwFrame >= w->throwFrames) {
        w->throwActive = 0;
        PlayerInputEnabled = 1;
    }
}

void WeakSpotExec(Task* task) {
    if (ObjectFreezeFlag != 0 || GolemWorkPtr == nullptr || CurrentBody == nullptr) return;
    GolemWork* w = GolemWorkPtr;
    ObjectWork* o = task->objectWork;
    VxMatrix m = CurrentBody->namedWorld[kHead];
    const VxVector offset = {0.0f, 105.0f, 10.0f};
    vxTransformPoint(&m, &o->pos, &offset);
    MatrixAngles(m, &o->ang);
    w->weakSpot = o->pos;
    if (o->collision != nullptr) o->collision->flags = static_cast<uint16_t>(o->collision->flags | kHomingTarget);
    if (w->throwActive == 0) {
        if (o->collision != nullptr && (o->collision->flags & kCollisionDamaged) != 0 && w->state != 10) {
            CollisionResetHitIterator();
            if (CollisionNextPlayerHit(task) != nullptr) StartThrow(task, w);
        }
    } else {
        StepThrow(w);
    }
    if (w->throwActive == 0) CollisionRegister(task);
}

// ---- Chip damage (scientist side) ----

// The first unspent shot touching the task this pass, above `minHeight`.
Task* ShotOn(Task* task, float minHeight) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return nullptr;
    const CollisionRecord* r = task->objectWork->collision;
    for (int i = 0; i < kCollisionHits && r->hits[i].partnerShape != 0xFF; ++i) {
        Task* s = r->hits[i].partner;
        if (s == nullptr || s->objectWork == nullptr) continue;
        const ObjectWork* so = s->objectWork;
        if (so->kind != kShotKind || (so->flags & kSpentShot) != 0) continue;
        if (so->pos.y <= minHeight) continue;
        return s;
    }
    return nullptr;
}

void SpendShot(Task* golem, Task* shot) {
    shot->objectWork->flags = static_cast<uint16_t>(shot->objectWork->flags | kSpentShot);
    PlayGolemSound(golem, 11, 25);
    CreateGolemChipSparks(golem, shot->objectWork->pos);
}

// ---- Creation helpers ----

Task* Child(Task* parent, TaskCallback exec, uint32_t works = kTaskWorkObject) {
    return CreateChildTask(works, exec, parent);
}

// The inverse of the view the golem is drawn under, taken at the start of its
// display: node matrices times this are world matrices.
VxMatrix gInverseView = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// The node callback of the golem's draw: records the world matrices of the
// nodes the parts follow, moves the body parts, then draws the node's model.
int NodeCallback(void* model) {
    Body* b = CurrentBody;
    if (b != nullptr && model != nullptr) {
        VxMatrix world;
        vxMultiplyMatrix(&gInverseView, &world, vxCurrentMatrix());
        for (int k = 0; k < kNamedNodes; ++k)
            if (b->named[k] != nullptr && b->named[k]->model == model) b->namedWorld[k] = world;
        for (int i = 0; i < kBodyParts; ++i) {
            if (b->correspondence[i] == nullptr || b->correspondence[i]->model != model) continue;
            LandObjectNode* n = GolemWorkPtr != nullptr ? GolemWorkPtr->parts[i] : nullptr;
            Task* t = b->partTasks[i];
            VxVector pos;
            VxAngle3 ang;
            NodePosition(world, &pos);
            MatrixAngles(world, &ang);
            if (n != nullptr) {
                n->node.pos[0] = pos.x;
                n->node.pos[1] = pos.y;
                n->node.pos[2] = pos.z;
                n->node.ang[0] = ang.x;
                n->node.ang[1] = ang.y;
                n->node.ang[2] = ang.z;
            }
            if (t != nullptr && t->objectWork != nullptr) {
                t->objectWork->pos = pos;
                t->objectWork->ang = ang;
            }
        }
    }
    return model != nullptr ? vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)) : 0;
}

int gNodeCount = 0;

int CountingNodeCallback(void* model) {
    Body* b = CurrentBody;
    if (b != nullptr && gNodeCount < kRecordedNodes) {
        VxMatrix& world = b->nodeWorld[gNodeCount];
        vxMultiplyMatrix(&gInverseView, &world, vxCurrentMatrix());
        b->nodeSeen[gNodeCount] = true;
        // Node 0 carries the body steps (hero side) or the weak points, node 1
        // the head steps.
        const bool hero = GolemWorkPtr != nullptr && HeroSide(GolemWorkPtr);
        if (gNodeCount == 0) {
            if (hero) UpdateBodySteps(world);
            else UpdateWeakPoints(world);
        } else if (gNodeCount == 1 && hero) {
            UpdateHeadSteps(world);
        }
    }
    ++gNodeCount;
    return NodeCallback(model);
}

}  // namespace

bool CreateGolemParts(Task* golem, GolemWork* w) {
    Body* b = CurrentBody;
    const bool hero = HeroSide(w);
    // The hands, then the head.
    for (int hand = 0; hand < 2; ++hand) {
        Task* t = Child(golem, HandExec);
        if (t == nullptr) return false;
        t->spare[0] = static_cast<uint32_t>(hand);
        CollisionShape s = kHandShape;
        if (!hero) s.form = kShapeCylinder;
        if (CollisionInit(t, &s, 1, 4) == 0) return false;
        t->objectWork->collision->shapes[0].a = 45.0f;
        t->objectWork->collision->shapes[0].b = hero ? 30.0f : 20.0f;
        b->hands[hand] = t;
    }
    Task* head = Child(golem, HeadExec, hero ? kTaskWorkObject | kTaskWorkAux : kTaskWorkObject);
    if (head == nullptr) return false;
    if (hero && head->auxWork != nullptr) {
        Glow* g = reinterpret_cast<Glow*>(head->auxWork);
        for (int i = 0; i < 6; ++i) {
            const float r = static_cast<float>(crt::rand()) / 32768.0f;
            g->factors[i] = (0.95f + 0.1f * r) * (i >= 3 ? 0.9f : 1.0f);
        }
        head->display = HeadGlowDisplay;
    }
    CollisionShape hs = kHandShape;
    if (!hero) hs.form = kShapeSphere;
    if (CollisionInit(head, &hs, 1, 4) == 0) return false;
    b->head = head;
    if (hero) {
        Task* weak = Child(golem, WeakSpotExec);
        if (weak == nullptr || CollisionInit(weak, kWeakSpotShapes, 2, 2) == 0) return false;
        b->weakSpot = weak;
    }
    // The nine body parts, land objects in the dynamic collision list.
    for (int i = 0; i < kBodyParts; ++i) {
        Task* t = Child(golem, PartExec);
        if (t == nullptr) return false;
        t->spare[0] = static_cast<uint32_t>(i);
        t->objectWork->kind = kPartKind;
        t->objectWork->pos = golem->objectWork->pos;
        b->partTasks[i] = t;
        LandObjectNode* n = AllocLandObject();
        if (n == nullptr) return false;
        n->node = b->coliTable[i];
        n->node.flags &= ~7u;
        n->node.child = nullptr;
        n->node.sibling = nullptr;
        n->node.pos[0] = golem->objectWork->pos.x;
        n->node.pos[1] = golem->objectWork->pos.y;
        n->node.pos[2] = golem->objectWork->pos.z;
        n->user = 0;
        w->parts[i] = n;
        if (n->node.model != nullptr) {
            AddDynamicCollision(GetLandRadiusClass(kPartRadii[i]) | 0x1u, t, &n->node);
            n->user = 1;
        }
        const VxObject* templ = &b->coliTable[i];
        if (b->upperBody != nullptr && templ == b->upperBody) {
            if (CollisionInit(t, kUpperBodyShapes, 3, 4) == 0) return false;
        } else if (b->lowerBody != nullptr && templ == b->lowerBody) {
            if (CollisionInit(t, &kUpperBodyShapes[2], 1, 4) == 0) return false;
        }
    }
    return true;
}

void FreeBodyParts(Task* golem) {
    GolemWork* w = GolemWorkPtr;
    Body* b = CurrentBody;
    if (w == nullptr || b == nullptr || b->task != golem) return;
    for (int i = 0; i < kBodyParts; ++i) {
        LandObjectNode* n = w->parts[i];
        if (n == nullptr) continue;
        if (n->user != 0) RemoveDynamicCollision(b->partTasks[i], &n->node);
        FreeLandObject(n);
        w->parts[i] = nullptr;
        b->partTasks[i] = nullptr;
    }
}

void ChipDamageTest(Task* golem, GolemWork* w) {
    Body* b = CurrentBody;
    if (b == nullptr) return;
    // Armoured weak points first: 0.075 and three counts each.
    for (int j = 0; j < 3; ++j) {
        if (w->chipCount >= kChipLimit || w->hitLock != 0) return;
        if (GolemWeakChipTarget[j] == 0 || GolemWeakChipCooldown[j] > 0) continue;
        Task* shot = ShotOn(GolemWeakPoints[j], -1.0e30f);
        if (shot == nullptr) continue;
        w->health -= 0.075f;
        w->chipCount += 3;
        GolemWeakChipCooldown[j] = 6;
        w->hitLock = 1;
        SpendShot(golem, shot);
    }
    // Then the body above height 180: 0.025 and one count.
    for (int i = 0; i < kBodyParts; ++i) {
        if (w->chipCount >= kChipLimit || w->hitLock != 0 || w->hitCooldown > 0) return;
        Task* shot = ShotOn(b->partTasks[i], 180.0f);
        if (shot == nullptr) continue;
        w->health -= 0.025f;
        w->chipCount += 1;
        w->hitCooldown = 6;
        w->hitLock = 1;
        SpendShot(golem, shot);
    }
}

void DisplayGolem(Task* golem) {
    Body* b = CurrentBody;
    const GolemWork* w = GolemWorkPtr;
    if (b == nullptr || w == nullptr || b->task != golem || b->model == nullptr || b->motion == nullptr) return;
    if (b->motion->motion == nullptr) return;
    if (vxInvertMatrixTo(vxCurrentMatrix(), &gInverseView) == 0) vxIdentityMatrix(&gInverseView);
    if (vxPushMatrix() == 0) return;
    const ObjectWork* o = golem->objectWork;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + w->bobOffset, o->pos.z);
    vxRotateY(m, w->yaw & 0xFFFF);
    const uint32_t savedFlags = VxDrawFlags;
    if (HeroSide(w)) VxDrawFlags |= 0x2400u;
    // The scientist-side golem reddens while a chip hit's lock holds.
    const bool tinted = !HeroSide(w) && w->hitLock != 0;
    float savedColour[4] = {};
    if (tinted) {
        const float t = static_cast<float>(w->hitCooldown) / 6.0f;
        std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
        SetMaterialColorOffset(1.0f, 1.0f - 0.2f * t, 1.0f - 0.8f * t, 1.0f - 0.8f * t);
        VxDrawFlags |= kVxDrawColorReplace;
    }
    if (b->texlist != nullptr) vxSetTexlist(b->texlist);
    gNodeCount = 0;
    MotionControl* c = b->motion;
    if ((c->flags & kMotionCtlBlending) != 0 && c->motion2 != nullptr) {
        const VxMotionBlend blend{c->motion, c->motion2, c->frame, c->frame2};
        vxDrawMotionBlend(&blend, b->model, c->blendFactor, CountingNodeCallback);
    } else {
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(c->motion, c->frame);
        vxSetMotionModelCallback(CountingNodeCallback);
        vxDrawMotionTree(b->model);
    }
    if (tinted) std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    VxDrawFlags = savedFlags;
    vxPopMatrix();
}

}  // namespace golem
