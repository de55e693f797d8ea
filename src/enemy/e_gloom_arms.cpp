// E GLOOM's arms, laser pair and blobs: see e_gloom_arms.h.
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_gloom_arms.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy_motion.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

const char kBlobSource[] = "e_gloom_arms";
constexpr int32_t kBlobWorkLine = 141;

// The centre of the player's first collision shape (its position without
// one); false without a player 0 or 1 with records.
bool GloomArmsPlayerCentre(int32_t player, VxVector* out) {
    if (DoskCheckedPlayer(player) < 0) return false;
    const ObjectWork* p = PlayerObjectWorks[player];
    *out = p->pos;
    const CollisionRecord* record = p->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        CollisionShapeCenter(p, &record->shapes[0], out);
    return true;
}

int32_t GloomArmsToAngle(double radians) { return crt::FloatToInt(float(radians) * kRadiansToAngle2PlacesF); }

// The heading of the step from a to b as the headings of the arm's joints
// are compared (atan2 of the x and z differences).
int32_t Heading(const VxVector& a, const VxVector& b) { return GloomArmsToAngle(std::atan2(b.x - a.x, b.z - a.z)); }

// The yaw that turns +x toward a point (the enemy's facing convention).
int32_t GloomArmsYawToward(const VxVector& from, const VxVector& to) {
    return (GloomArmsToAngle(std::atan2(to.x - from.x, to.z - from.z)) - 0x4000) & 0xFFFF;
}

int32_t GloomArmsAsinAngle(float s) {
    if (!(s >= -1.0f && s <= 1.0f)) s = s > 1.0f ? 1.0f : -1.0f;
    return GloomArmsToAngle(std::asin(s));
}

int32_t GloomArmsToward(int32_t current, int32_t target, int32_t step) {
    int32_t d = int16_t(uint16_t(target - current));
    if (d > step) d = step;
    if (d < -step) d = -step;
    return int16_t(uint16_t(current + d));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

float MoveToward(float v, float target, float step) {
    if (v < target) return v + step > target ? target : v + step;
    if (v > target) return v - step < target ? target : v - step;
    return v;
}

// ---- The draw's context ----

struct GloomDrawContext {
    GloomWork* work = nullptr;
    VxMatrix inverseView{};
};
GloomDrawContext g_draw;

void GloomArmsToWorld(const VxVector& local, VxVector* out) {
    VxVector view;
    vxTransformPoint(vxCurrentMatrix(), &view, &local);
    vxTransformPoint(&g_draw.inverseView, out, &view);
}

int BlobDraw(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

}  // namespace

// ---- Arms ----

void ResetGloomArms(ObjectWork* object, GloomWork* work) {
    if (object == nullptr || work == nullptr) return;
    for (int arm = 0; arm < 2; ++arm) {
        VxObject* node = work->armRoot[arm];
        for (int i = 0; i < kGloomArmNodes && node != nullptr; ++i, node = node->child) {
            work->extension[arm][i] = 0.0f;
            node->scl[0] = 0.0f;
            if (i == 0) {
                work->bend[arm][0] = {node->ang[0], node->ang[1], node->ang[2]};
            } else {
                node->pos[0] = 0.0f;
                node->ang[0] = node->ang[1] = node->ang[2] = 0;
                work->bend[arm][i] = {0, 0, 0};
            }
            node->flags &= ~uint32_t(kVxNodeNoRotate | kVxNodeNoScale);
        }
    }
    float length = 6.0f;
    VxVector centre;
    const int32_t player = GetNearestPlayer(&object->pos);
    if (GloomArmsPlayerCentre(player, &centre)) {
        const float dx = centre.x - object->pos.x, dy = centre.y - object->pos.y, dz = centre.z - object->pos.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float d = d2 < 0.025f ? 0.0f : std::sqrt(d2);
        length = d * 0.3f * 0.2f;
    }
    if (length < 1.0f) length = 1.0f;
    if (length > 6.0f) length = 6.0f;
    work->targetLength[0] = work->targetLength[1] = length;
}

void ExtendGloomArms(GloomWork* work) {
    if (work == nullptr) return;
    for (int arm = 0; arm < 2; ++arm) {
        float* e = work->extension[arm];
        const float length = work->targetLength[arm];
        e[0] = MoveToward(e[0], 1.0f, 0.1f);
        if (e[0] < 1.0f) continue;
        for (int i = 1; i < kGloomArmNodes; ++i) {
            e[i] = MoveToward(e[i], length, length * 0.2f);
            if (e[i] < length) break;
        }
    }
}

void RetractGloomArms(GloomWork* work) {
    if (work == nullptr) return;
    for (int arm = 0; arm < 2; ++arm) {
        float* e = work->extension[arm];
        const float step = work->targetLength[arm] * 0.4f;
        for (int i = kGloomArmNodes - 1; i >= 0; --i) {
            e[i] = MoveToward(e[i], 0.0f, step);
            if (e[i] > 0.0f) break;
        }
    }
}

int32_t GloomArmPitch(float dy, float h) {
    if (!(h > 0.0f)) return 0;  // straight above or below the joint (or level with it)
    const float q = dy / h;
    if (!(std::fabs(q) <= 1.0f)) return 0;
    return GloomArmsToAngle(std::asin(q));
}

void SteerGloomArms(ObjectWork* object, GloomWork* work) {
    if (object == nullptr || work == nullptr) return;
    const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&object->pos));
    VxVector target;
    if (!GloomArmsPlayerCentre(player, &target)) return;
    if (PlayerVelocityWorks[player] != nullptr) {
        const VxVector& v = PlayerVelocityOf(PlayerVelocityWorks[player])->velocity;
        target.x += 12.0f * v.x;
        target.y += 12.0f * v.y;
        target.z += 12.0f * v.z;
    }
    const bool upsideDown = object->nextAction == 7;
    for (int arm = 0; arm < 2; ++arm) {
        const float* e = work->extension[arm];
        const VxVector* j = work->joint[arm];
        for (int k = 1; k <= 6; ++k) {
            if (e[k + 1] <= 0.0f) break;
            if (k == 6 || e[k + 2] <= 0.0f) {
                const int32_t a = Heading(j[k], j[k + 1]), b = Heading(j[k], target);
                int32_t turn = arm == 0 ? a - b : b - a;
                if (upsideDown) turn = -turn;
                VxAngle3& bend = work->bend[arm][k];
                bend.z = Clamp(GloomArmsToward(bend.z, turn, 0x800), -0x1800, 0x1800);
            }
        }
        if (e[2] > 0.0f && e[3] <= 0.0f) {
            const float dx = target.x - j[1].x, dz = target.z - j[1].z;
            float dy = target.y - j[1].y;
            if (upsideDown) dy = -dy;
            const int32_t p = GloomArmPitch(dy, std::sqrt(dx * dx + dz * dz));
            VxAngle3& bend = work->bend[arm][1];
            bend.y = Clamp(GloomArmsToward(bend.y, p, 0x800), -0x2000, 0x2000);
        }
    }
}

void PoseGloomArms(GloomWork* work) {
    if (work == nullptr) return;
    for (int arm = 0; arm < 2; ++arm) {
        VxObject* node = work->armRoot[arm];
        for (int i = 0; i < kGloomArmNodes && node != nullptr; ++i, node = node->child) {
            const float e = work->extension[arm][i];
            if (i == 0) {
                node->scl[0] = e;
            } else if (e >= 1.0f) {
                node->pos[0] = 5.0f * e;
                node->scl[0] = 1.0f;
            } else {
                node->pos[0] = 5.0f;
                node->scl[0] = e;
            }
            // A segment folded to nothing is not drawn (its block would show
            // as a flat square).
            if (e > 0.0f) node->flags &= ~uint32_t(kVxNodeNoDraw);
            else node->flags |= kVxNodeNoDraw;
            const VxAngle3& b = work->bend[arm][i];
            node->ang[0] = b.x;
            node->ang[1] = b.y;
            node->ang[2] = b.z;
        }
    }
}

void UpdateGloomArmCollision(ObjectWork* object, GloomWork* work) {
    if (object == nullptr || work == nullptr) return;
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < kGloomShapeCount) return;
    for (int arm = 0; arm < 2; ++arm) {
        const VxVector* j = work->joint[arm];
        for (int k = 0; k < kGloomArmNodes; ++k) {
            CollisionShape& s = record->shapes[2 + arm * kGloomArmNodes + k];
            const VxVector& a = j[k];
            const VxVector& b = j[k + 1];
            s.centre = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
            s.b = 2.0f * work->extension[arm][k];
            const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            s.angleZ = GloomArmsToAngle(std::atan2(dx, dz));
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            s.angleY = length > 0.0f ? 0x4000 - GloomArmsAsinAngle(dy / length) : 0x4000;
            s.flags &= ~kShapeDisabled;
        }
    }
}

void DisableGloomArmCollision(ObjectWork* object) {
    if (object == nullptr) return;
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < kGloomShapeCount) return;
    for (int i = 2; i < kGloomShapeCount; ++i) record->shapes[i].flags |= kShapeDisabled;
}

void SetGloomDrawContext(GloomWork* work) {
    g_draw.work = work;
    if (work != nullptr && vxCurrentMatrix() != nullptr) vxInvertMatrixTo(vxCurrentMatrix(), &g_draw.inverseView);
}

void GloomNodeCallback(VxObject* node) {
    GloomWork* w = g_draw.work;
    if (w == nullptr || node == nullptr || vxCurrentMatrix() == nullptr) return;
    if (node == GloomMuzzleNode(kGloomBodyAArmed) || node == GloomMuzzleNode(kGloomBodyBArmed) ||
        node == GloomMuzzleNode(kGloomBodyA)) {
        GloomArmsToWorld({-6.0f, 0.0f, -1.8f}, &w->muzzleA);
        GloomArmsToWorld({-6.0f, 0.0f, 1.8f}, &w->muzzleB);
        return;
    }
    for (int arm = 0; arm < 2; ++arm) {
        const VxObject* n = w->armRoot[arm];
        for (int i = 0; i <= kGloomArmNodes && n != nullptr; ++i, n = n->child) {
            if (n == node) {
                GloomArmsToWorld({0.0f, 0.0f, 0.0f}, &w->joint[arm][i]);
                return;
            }
        }
    }
}

// ---- Lasers ----

namespace {

void AimAtNearest(const ObjectWork* o, int32_t* yaw, int32_t* pitch) {
    const int32_t facing = o->ang.y & 0xFFFF;
    *yaw = facing;
    *pitch = 0;
    VxVector c;
    if (!GloomArmsPlayerCentre(GetNearestPlayer(&o->pos), &c)) return;
    const int32_t toward = GloomArmsYawToward(o->pos, c);
    const int32_t d = Clamp(int16_t(uint16_t(toward - facing)), -0x800, 0x800);
    *yaw = (facing + d) & 0xFFFF;
    const float dx = c.x - o->pos.x, dy = c.y - o->pos.y, dz = c.z - o->pos.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    *pitch = distance > 0.0f ? GloomArmsAsinAngle(dy / distance) : 0;
}

}  // namespace

void AimGloomLaserFree(const EnemyWork* enemy, const ObjectWork* object, int32_t* yaw, int32_t* pitch) {
    (void)enemy;
    AimAtNearest(object, yaw, pitch);
    *pitch = Clamp(*pitch, 0, 0x3000);
}

void AimGloomLaserDown(const EnemyWork* enemy, const ObjectWork* object, int32_t* yaw, int32_t* pitch) {
    (void)enemy;
    AimAtNearest(object, yaw, pitch);
    *pitch = Clamp(*pitch, -0x4000, -0x1000);
}

void AimGloomLaserTurret(const EnemyWork* enemy, const ObjectWork* object, int32_t* yaw, int32_t* pitch) {
    const int32_t variant = object->nextAction;
    const int32_t spin = crt::FloatToInt(enemy->motion.frame * 4096.0f);
    if (variant == 2 || variant == 4) *yaw = (object->ang.y + 0x8000 - spin) & 0xFFFF;
    else *yaw = (object->ang.y + spin) & 0xFFFF;
    *pitch = 0;
    if (variant != 1 && variant != 2) return;
    VxVector c;
    if (!GloomArmsPlayerCentre(GetNearestPlayer(&object->pos), &c)) return;
    const float dx = c.x - object->pos.x, dy = c.y - object->pos.y, dz = c.z - object->pos.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > 0.0f) *pitch = Clamp(GloomArmsAsinAngle(dy / distance), -0x2000, 0x2000);
}

void FireGloomLasers(Task* task, EnemyWork* enemy, ObjectWork* object) {
    GloomWork* w = GetGloomWork(task);
    if (task == nullptr || enemy == nullptr || object == nullptr || w == nullptr) return;
    int32_t yaw = 0, pitch = 0;
    if (object->action == kGloomTurret) AimGloomLaserTurret(enemy, object, &yaw, &pitch);
    else if ((enemy->motion.current == 3) != (object->nextAction == 7)) AimGloomLaserDown(enemy, object, &yaw, &pitch);
    else AimGloomLaserFree(enemy, object, &yaw, &pitch);
    const VxVector speed = {enemy->float0, 0.0f, 0.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    vxRotateZ(&m, pitch);
    VxVector velocity;
    vxTransformVector(&speed, &velocity, &m);
    const float length = float(int8_t(enemy->subKind));
    GloomCalls.createLaserShot(task, &w->muzzleA, length, &velocity);
    GloomCalls.createLaserShot(task, &w->muzzleB, length, &velocity);
    GloomCalls.debugLine("E GLOOM: lasers\n");
}

// ---- Blobs ----

namespace {

constexpr CollisionShape kBlobShape = {0,    kShapeSphere, 0x7,  0x21, 0x908400, {0.0f, 0.0f, 0.0f},
                                       5.0f, 0.0f,         0.0f, 0,    0,        0};

struct BlobContext {
    ObjectWork* o;
    GloomBlobWork* b;
    const ObjectWork* parent;
    const EnemyWork* parentEnemy;
    const GloomWork* parentWork;
};

// The blob's frame start: the pop when hit or orphaned. False when the blob
// has gone (or cannot run); the context otherwise.
bool BlobBegin(Task* task, BlobContext* c) {
    if (task == nullptr) return false;
    c->o = task->objectWork;
    c->b = GetGloomBlobWork(task);
    Task* parent = task->parent;
    c->parent = parent != nullptr ? parent->objectWork : nullptr;
    c->parentEnemy = GetEnemyWork(parent);
    c->parentWork = GetGloomWork(parent);
    if (c->o == nullptr || c->b == nullptr || c->parent == nullptr || c->parentEnemy == nullptr ||
        c->parentWork == nullptr) {
        task->exec = &FreeTask;
        return false;
    }
    const bool defeated = c->parent->action == kGloomDefeated;
    if ((c->o->flags & 0x0004) == 0 && !defeated) return true;
    const bool falling = task->exec == &GloomBlobFall;
    task->exec = &FreeTask;
    GloomCalls.createExplosion(&c->o->pos, falling ? 9 : 8);
    const int32_t player = DoskCheckedPlayer(GloomCalls.blobHitPlayer(task));
    if (player >= 0) {
        GloomCalls.bouncePlayer(player);
        GloomCalls.addScore(10);
        GloomCalls.debugLine("E GLOOM: blob popped\n");
    }
    if (defeated) GloomCalls.soundOnceAt(&c->o->pos, 0x8015, EnemySoundOwner(c->parent), 80, 120);
    else GloomCalls.soundAt(&c->o->pos, 0x8015, EnemySoundOwner(c->o), 1, 80);
    return false;
}

void AdvanceTexture(GloomBlobWork* b) {
    b->textureCounter = int16_t(b->textureCounter + 1);
    if (b->textureCounter > 12) b->textureCounter = 0;
}

// Falling and crawling: inside the parent's rectangle, and the draw node.
void BlobPlace(const BlobContext& c) {
    VxVector& p = c.o->pos;
    const GloomWork* w = c.parentWork;
    if (p.x > w->blobXMax) p.x = w->blobXMax;
    if (p.x < w->blobXMin) p.x = w->blobXMin;
    if (p.z > w->blobZMax) p.z = w->blobZMax;
    if (p.z < w->blobZMin) p.z = w->blobZMin;
    VxObject& n = c.b->drawNode;
    n.pos[0] = p.x;
    n.pos[1] = p.y - 6.0f;
    n.pos[2] = p.z;
    n.ang[1] = c.o->ang.y;
}

void SetBlobRadius(Task* task, float radius) {
    CollisionRecord* record = task->objectWork->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0) record->shapes[0].a = radius;
    CollisionSetRadius(task, radius);
}

bool FirstOfRun(const Task* task) {
    const Task* head = task->parent != nullptr ? task->parent->child : nullptr;
    return task == head || task->prev == nullptr || task->prev->display != task->display;
}
bool LastOfRun(const Task* task) {
    const Task* head = task->parent != nullptr ? task->parent->child : nullptr;
    return task->next == head || task->next == nullptr || task->next->display != task->display;
}

void DrawBlob(Task* task, int32_t set) {
    const ObjectWork* o = task->objectWork;
    GloomBlobWork* b = GetGloomBlobWork(task);
    if (o == nullptr || b == nullptr || vxCurrentMatrix() == nullptr) return;
    const bool first = FirstOfRun(task), last = LastOfRun(task);
    if (first) SetStageLight(9);
    vxSetTexlist(GloomTexHolder.list);
    if (vxPushMatrix() != 0) {
        const VxVector at = {b->drawNode.pos[0], b->drawNode.pos[1], b->drawNode.pos[2]};
        vxTranslateTop(&at);
        if (b->drawNode.ang[1] != 0) vxRotateYTop(b->drawNode.ang[1], nullptr);
        if (b->drawNode.ang[0] != 0) vxRotateXTop(b->drawNode.ang[0], nullptr);
        SetGloomTextureId(b->textureCounter);
        if (o->character != 0) {
            vxDrawShapeMotion(nullptr, GloomFlashShapeMotion(1), GloomFlashModel(1), 0.0f, &BlobDraw, 0);
        } else {
            VxObject* model = GloomBlobModel(set);
            BlobDraw(model->model.get());
        }
        vxPopMatrix();
    }
    if (last) SetStageLight(StageLightIndexes.objectIndex);
}

}  // namespace

GloomBlobWork* GetGloomBlobWork(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<GloomBlobWork*>(task->userWork) : nullptr;
}

Task* SpawnGloomBlob(Task* parent) {
    if (parent == nullptr || parent->objectWork == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, &GloomBlobFall, parent);
    if (task == nullptr) return nullptr;
    auto* b = static_cast<GloomBlobWork*>(CallocTagged(1, sizeof(GloomBlobWork), kBlobSource, kBlobWorkLine));
    if (b == nullptr) {
        task->exec = &FreeTask;
        return task;
    }
    FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(b);
    ObjectWork* o = task->objectWork;
    const float vx = 0.5f + crt::Rand01();
    const float vy = 0.5f + crt::Rand01();
    const float vz = 0.5f + crt::Rand01();
    o->pos = parent->objectWork->pos;
    const int32_t yaw = crt::FloatToInt(crt::Rand01() * 65536.0f);
    o->ang.y = yaw;
    b->heading = yaw;
    const VxVector v = {vx, vy, vz};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    vxTransformVector(&v, &b->velocity, &m);
    const int32_t set = parent->objectWork->nextAction == 9 ? 1 : 0;
    b->drawNode = *GloomBlobModel(set);
    b->drawNode.flags &= ~uint32_t(0x3);
    if (CollisionInit(task, &kBlobShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return task;
    }
    CollisionSetRadius(task, 6.0f);
    task->display = set == 1 ? &DisplayGloomBlob2 : &DisplayGloomBlob;
    return task;
}

void GloomBlobFall(Task* task) {
    BlobContext c;
    if (!BlobBegin(task, &c)) return;
    if (!WorldFrozen()) {
        AdvanceTexture(c.b);
        VxVector& p = c.o->pos;
        VxVector& v = c.b->velocity;
        p.x += v.x;
        p.y += v.y;
        p.z += v.z;
        const float floor = c.parentEnemy->home.y + 6.0f;
        if (p.y <= floor) {
            p.y = floor;
            v.y = 0.0f;
            vxNormalize(&v);
            v.x *= 0.35f;
            v.z *= 0.35f;
            task->exec = &GloomBlobCrawl;
        } else {
            v.y -= 0.08f;
            if (v.y < -2.0f) v.y = -2.0f;
        }
        BlobPlace(c);
    }
    CollisionRegister(task);
}

void GloomBlobCrawl(Task* task) {
    BlobContext c;
    if (!BlobBegin(task, &c)) return;
    if (!WorldFrozen()) {
        AdvanceTexture(c.b);
        GloomBlobWork* b = c.b;
        ObjectWork* o = c.o;
        if (b->crawlPhase < 6.0f) {
            o->pos.x += b->velocity.x;
            o->pos.y += b->velocity.y;
            o->pos.z += b->velocity.z;
        } else {
            o->ang.y = ApproachAngle(b->heading, 768, o->ang.y);
            b->velocity.x = vxSin(o->ang.y) * 0.35f;
            b->velocity.z = vxCos(o->ang.y) * 0.35f;
        }
        b->crawlPhase += 0.2f;
        if (b->crawlPhase > 6.0f) b->drawNode.ang[0] = int16_t(uint16_t(b->drawNode.ang[0] + 256));
        else if (b->crawlPhase > 2.0f) b->drawNode.ang[0] = int16_t(uint16_t(b->drawNode.ang[0] - 128));
        else b->drawNode.ang[0] = 0;
        if (b->crawlPhase >= 8.0f) {
            b->crawlPhase -= 8.0f;
            const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
            if (player >= 0) {
                const VxVector& p = PlayerObjectWorks[player]->pos;
                const float dx = p.x - o->pos.x, dy = p.y - o->pos.y, dz = p.z - o->pos.z;
                if (dx * dx + dy * dy + dz * dz < 20.0f * 20.0f) {
                    task->exec = &GloomBlobFuse;
                    o->nextAction = 63;
                    o->spare = 120;
                    CollisionRecord* record = o->collision;
                    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
                        record->shapes[0].classMask = uint8_t(record->shapes[0].classMask | 0x30);
                } else {
                    b->heading = GloomArmsToAngle(std::atan2(dx, dz));
                }
            }
        }
        BlobPlace(c);
    }
    CollisionRegister(task);
}

void GloomBlobFuse(Task* task) {
    BlobContext c;
    if (!BlobBegin(task, &c)) return;
    if (!WorldFrozen()) {
        AdvanceTexture(c.b);
        ObjectWork* o = c.o;
        o->spare = uint16_t(o->spare - 1);
        if (o->spare < o->nextAction) {
            o->character = 1;
            o->nextAction = uint8_t(o->nextAction / 2);
        } else {
            o->character = 0;
        }
        if (o->spare == 0) {
            GloomCalls.createExplosion(&o->pos, 6);
            task->exec = &GloomBlobFade;
            task->display = nullptr;
            CollisionRecord* record = o->collision;
            if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0) {
                record->shapes[0].strength = uint8_t(record->shapes[0].strength | 0x40);
                record->shapes[0].classMask = uint8_t(record->shapes[0].classMask & ~0x02);
            }
            SetBlobRadius(task, 15.0f);
            o->spare = 0;
            GloomCalls.soundAt(&o->pos, 0x4019, EnemySoundOwner(o), 1, 80);
        }
    }
    CollisionRegister(task);
}

void GloomBlobFade(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        if (o->spare > 10) {
            task->exec = &FreeTask;
            return;
        }
    }
    CollisionRegister(task);
}

void DisplayGloomBlob(Task* task) {
    if (task != nullptr) DrawBlob(task, 0);
}

void DisplayGloomBlob2(Task* task) {
    if (task != nullptr) DrawBlob(task, 1);
}
