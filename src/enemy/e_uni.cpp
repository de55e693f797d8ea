// E UNI, the round walker with its satellites: see e_uni.h.
#include "src/enemy/e_uni.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_chunk.h"
#include "src/camera/camera.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

// ---- Textures ----

VxTexName g_uniNames[2] = {{"enemy_01", 0, {}}, {"uni_toge", 0, {}}};
VxTexlist g_uniList = {g_uniNames, 2};
// The orb's body texture first, then its eight glow frames (textures 4 to 11).
VxTexName g_ghoraNames[12] = {{"enemy_01", 0, {}},    {"ghora_body", 0, {}},  {"ghora_face", 0, {}},
                              {"ghora_core", 0, {}},  {"ghora_glow1", 0, {}}, {"ghora_glow2", 0, {}},
                              {"ghora_glow3", 0, {}}, {"ghora_glow4", 0, {}}, {"ghora_glow5", 0, {}},
                              {"ghora_glow6", 0, {}}, {"ghora_glow7", 0, {}}, {"ghora_glow8", 0, {}}};
VxTexlist g_ghoraList = {g_ghoraNames, 12};

// ---- Models ----

// The orb: three upright quads through its centre 60 degrees apart, each a
// textured strip whose u coordinates the display scrolls.
constexpr int kOrbStrips = 3;
constexpr float kOrbRadius = 2.5f;
struct OrbModel {
    int32_t vlist[2 + 12 * 6 + 1];
    int16_t plist[4 + 2 + 3 + kOrbStrips * 13 + 1];
    int16_t baseU[kOrbStrips][4];
    int16_t* u[kOrbStrips][4];  // the u words of each strip's four vertices
    VxChunkModel model;
};

struct UniBodies {
    EnemyBlockModel body[2];
    EnemyBlockModel eyes[2];
    VxObject nodes[2][2];
    VxChunkModel* pieces[2][3];
    EnemyBlockModel spike;
    VxObject spikeNode;
    VxVectorKey spikeKeys[4];
    struct {
        Ref32<void> keys;
        uint32_t count;
    } spikeTrack;
    VxMotion spikeMotion;
    OrbModel orb;
    VxObject orbNode;
};

void UniInitNode(VxObject* node, VxChunkModel* model) {
    std::memset(node, 0, sizeof *node);
    node->model = model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

void BuildOrb(OrbModel* m) {
    int32_t* v = m->vlist;
    *v++ = int32_t(41u | (uint32_t(1 + 12 * 6) << 16));
    *v++ = int32_t(0u | (12u << 16));
    for (int s = 0; s < kOrbStrips; ++s) {
        const float a = float(s) * 3.14159265f / 3.0f;
        const float c = std::cos(a) * kOrbRadius, d = std::sin(a) * kOrbRadius;
        const float corners[4][3] = {
            {-c, kOrbRadius, -d}, {-c, -kOrbRadius, -d}, {c, kOrbRadius, d}, {c, -kOrbRadius, d}};
        for (const auto& corner : corners) {
            const float p[6] = {corner[0], corner[1], corner[2], -std::sin(a), 0.0f, std::cos(a)};
            std::memcpy(v, p, sizeof p);
            v += 6;
        }
    }
    *v++ = 255;
    int16_t* p = m->plist;
    *p++ = int16_t(17 | (4 << 11) | (5 << 8));
    *p++ = 2;
    *p++ = int16_t(kUniOrbColour[2] | (kUniOrbColour[1] << 8));
    *p++ = int16_t(kUniOrbColour[0] | (255 << 8));
    *p++ = 8;  // texture 0 of the list
    *p++ = 0;
    *p++ = 65;
    *p++ = int16_t(1 + kOrbStrips * 13);
    *p++ = kOrbStrips;
    const int16_t us[4] = {0, 0, 255, 255}, vs[4] = {0, 255, 0, 255};
    for (int s = 0; s < kOrbStrips; ++s) {
        *p++ = 4;
        for (int k = 0; k < 4; ++k) {
            *p++ = int16_t(s * 4 + k);
            m->u[s][k] = p;
            m->baseU[s][k] = us[k];
            *p++ = us[k];
            *p++ = vs[k];
        }
    }
    *p++ = 255;
    m->model.vlist = m->vlist;
    m->model.plist = m->plist;
    m->model.center[0] = m->model.center[1] = m->model.center[2] = 0.0f;
    m->model.r = kOrbRadius * 1.5f;
}

UniBodies* UniModels() {
    static UniBodies* bodies = [] {
        static UniBodies b;
        for (int t = 0; t < 2; ++t) {
            const uint8_t* c = kUniBodyColours[t];
            BuildEnemyBlockModel(&b.body[t], {0, 0, 0}, {7, 7, 7}, c[0], c[1], c[2]);
            BuildEnemyBlockModel(&b.eyes[t], {0, 2, 6.5f}, {4, 1.5f, 1}, 20, 20, 20);
            UniInitNode(&b.nodes[t][0], &b.body[t].model);
            UniInitNode(&b.nodes[t][1], &b.eyes[t].model);
            b.nodes[t][0].child = &b.nodes[t][1];
            b.pieces[t][0] = &b.body[t].model;
            b.pieces[t][1] = &b.eyes[t].model;
            b.pieces[t][2] = nullptr;
        }
        BuildEnemyBlockModel(&b.spike, {0, 0, 0}, {1.2f, 3.2f, 1.2f}, kUniSpikeColour[0], kUniSpikeColour[1],
                             kUniSpikeColour[2]);
        UniInitNode(&b.spikeNode, &b.spike.model);
        // The spike's four frames: it stretches and shrinks along its length.
        const float stretch[4] = {1.0f, 1.35f, 1.0f, 0.75f};
        for (uint32_t f = 0; f < 4; ++f) b.spikeKeys[f] = {f, 1.0f, stretch[f], 1.0f};
        b.spikeTrack.keys = &b.spikeKeys[0];
        b.spikeTrack.count = 4;
        b.spikeMotion.nodeData = &b.spikeTrack;
        b.spikeMotion.frameCount = 4;
        b.spikeMotion.type = kVxMotionScale;
        b.spikeMotion.trackInfo = 1;
        BuildOrb(&b.orb);
        UniInitNode(&b.orbNode, &b.orb.model);
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kBodyShape = {0, kShapeSphere, 0x07, 0x21, 0x400, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0};
const CollisionShape kSatelliteShape = {0, kShapeSphere, 0x77, 0x21, 0x800400, {0, 0, 0}, 3.0f, 0, 0, 0, 0, 0};

// The orbit angles (x, y) of satellites 3, 2, 1, 0.
const int32_t kSpikeOrbits[4][2] = {{7168, 8192}, {7168, 40960}, {-7168, 90112}, {-7168, 122880}};
const int32_t kOrbOrbits[4] = {8192, 24576, 40960, 57344};

// The chasing body's sparkle points and directions, in its own frame.
const float kSparkles[6][6] = {
    {2.7f, 3.7f, -5.1f, 0.2f, 0.2f, -0.2f},   {-2.7f, 3.7f, -5.1f, -0.2f, 0.2f, -0.2f},
    {5.6f, -0.1f, -3.2f, 0.4f, 0.0f, -0.2f},  {-5.6f, -0.1f, -3.2f, -0.4f, 0.0f, -0.2f},
    {5.1f, -4.3f, -0.6f, 0.2f, -0.2f, -0.2f}, {-5.1f, -4.3f, -0.6f, -0.2f, -0.2f, -0.2f},
};

const VxSpriteFrame kGlowFrames[12] = {
    {16, 16, 8, 8, 0, 0, 255, 255, 0, 0}, {16, 16, 8, 8, 0, 0, 255, 255, 1, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 2, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 3, 0}, {16, 16, 8, 8, 0, 0, 255, 255, 4, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 5, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 6, 0}, {16, 16, 8, 8, 0, 0, 255, 255, 7, 0},  {16, 16, 8, 8, 0, 0, 255, 255, 8, 0},
    {16, 16, 8, 8, 0, 0, 255, 255, 9, 0}, {16, 16, 8, 8, 0, 0, 255, 255, 10, 0}, {16, 16, 8, 8, 0, 0, 255, 255, 11, 0},
};

// ---- Small helpers ----

EnemyTexHolder* HolderOf(int32_t variant) { return variant == 1 ? &GhoraTexHolder : &UniTexHolder; }

void SetClassMaskBits(Task* task, bool on) {
    ObjectWork* o = task->objectWork;
    if (o->collision == nullptr || o->collision->shapes == nullptr || o->collision->shapeCount < 1) return;
    CollisionShape& s = o->collision->shapes[0];
    s.classMask = uint8_t(on ? (s.classMask | 0x70) : (s.classMask & ~0x70));
}

// Whether a partner of collision class 4 touched the record this frame.
bool HitByClass4(Task* task) {
    const CollisionRecord* r = task->objectWork->collision;
    if (r == nullptr) return false;
    for (int i = 0; i < kCollisionHits; ++i) {
        const CollisionHit& h = r->hits[i];
        if (h.partnerShape == 0xFF || h.partner == nullptr || h.partner->objectWork == nullptr) continue;
        const CollisionRecord* other = h.partner->objectWork->collision;
        if (other != nullptr && other->collisionClass == 4) return true;
    }
    return false;
}

// Whether anything but the body and its satellites touched the satellite's
// record this frame.
bool HitByOther(Task* task, const Task* body) {
    const CollisionRecord* r = task->objectWork->collision;
    if (r == nullptr) return false;
    for (int i = 0; i < kCollisionHits; ++i) {
        const CollisionHit& h = r->hits[i];
        if (h.partnerShape == 0xFF || h.partner == nullptr) continue;
        if (h.partner == body || h.partner->parent == body) continue;
        return true;
    }
    return false;
}

// The source and destination blend codes of the current material.
void SetBlendPair(uint32_t src, uint32_t dst) {
    VxRenderState* rs = vxRenderState;
    if (rs == nullptr) return;
    rs->materialB = (rs->materialB & ~(7u << 29) & ~(7u << 26)) | (src << 29) | (dst << 26);
}

void SayLine(const char* line) { UniCalls.debugLine(line); }

// ---- The body ----

// A new heading toward a random point near home; back to the last position.
void TurnBack(ObjectWork* o, EnemyWork* e) {
    o->action = kUniTurning;
    o->spare = 0;
    const float r = std::sqrt(e->nearRange2);
    const float r1 = crt::Rand01();
    const float r2 = crt::Rand01();
    const float dx = e->home.x + (r1 - 0.5f) * r * 0.2f - o->pos.x;
    const float dz = e->home.z + (r2 - 0.5f) * r * 0.2f - o->pos.z;
    e->targetAngle = (crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) - 0x4000) & 0xFFFF;
    o->pos.x = e->previousPosition.x;
    o->pos.z = e->previousPosition.z;
}

void WalkCheck(Task* task, ObjectWork* o, EnemyWork* e) {
    e->velocity.z = 0.02f;
    if (e->velocity.x > 0.4f) e->velocity.x = 0.4f;
    if ((e->flags & kEnemyAirborne) != 0 || PointDistanceSquared(o->pos, e->home) > e->nearRange2 || HitByClass4(task))
        TurnBack(o, e);
}

void SightCheck(ObjectWork* o, EnemyWork* e) {
    if (PointDistanceSquared(o->pos, e->home) > e->nearRange2) return;
    if (FindPlayerInSight(e, o) != 0) {
        o->action = kUniChasing;
        o->spare = 0;
    }
}

void UniDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return;
    const int32_t variant = EnemyVariant(o);
    o->action = kUniDestroyed;
    UniCalls.countDestructed(UniCalls.spinAttack(task) != 0 ? 200 : 100);
    EnemyDefeated(o, e);
    o->flags |= kUniDestroyedFlag;
    SayLine("E UNI: destroyed\n");
    if ((e->flags & kEnemyCaught) != 0) {
        const int32_t player = DoskCheckedPlayer(e->catcherPlayer);
        if (player >= 0) {
            const VxVector scale = {0.25f, 0.25f, 0.25f};
            UniCalls.createBall(player, UniBodyTree(variant), HolderOf(variant)->list, &scale, nullptr);
        }
    }
}

void UniMoveStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (!WorldFrozen()) {
        float& speed = e->velocity.x;
        float& accel = e->velocity.z;
        if (speed < 0.0f && accel < 0.0f) accel = -accel;
        const float before = speed;
        speed += accel;
        if (before > 0.0f && speed < 0.0f) speed = 0.0f;
        if (speed > 3.4f) speed = 3.4f;
        if (speed < -3.4f) speed = -3.4f;
        e->velocity.y = 0.99f * e->velocity.y - 0.4f;
        const int32_t yaw = o->ang.y & 0xFFFF;
        o->pos.x += vxCos(yaw) * speed;
        o->pos.y += e->velocity.y;
        o->pos.z -= vxSin(yaw) * speed;
    }
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
    UniDamage(task, o, e);
    if (task->child != nullptr) {
        const int32_t period = EnemyVariant(o) == 1 ? 43 : 52;
        e->work5 = int16_t(e->work5 + 1);
        if (e->work5 >= period) {
            e->work5 = 0;
            UniCalls.soundAt(&o->pos, EnemyVariant(o) == 1 ? 0x4009 : 0x4008, EnemySoundOwner(o), 0, 0);
        }
    }
}

void Sparkle(const ObjectWork* o) {
    const float r = crt::Rand01();
    if (!(r < 0.6f)) return;
    const int32_t i = crt::FloatToInt(r * 10.0f);
    if (i < 0 || i > 5) return;
    const float* row = kSparkles[i];
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, (o->ang.y + 0x4000) & 0xFFFF);
    const VxVector point = {row[0], row[1], row[2]};
    VxVector at, dir;
    vxTransformVector(&point, &at, &m);
    at.x += o->pos.x;
    at.y += o->pos.y;
    at.z += o->pos.z;
    const VxVector d = {row[3], row[4], row[5]};
    vxTransformVector(&d, &dir, &m);
    const float n = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (n > 0.0f) {
        dir.x *= 0.4f / n;
        dir.y *= 0.4f / n;
        dir.z *= 0.4f / n;
    }
    UniCalls.snowPowder(&at, &dir, 0.11f);
}

Task* CreateSatellite(Task* body, int32_t variant, int32_t index) {
    Task* t = CreateChildTask(kTaskWorkObject, variant == 1 ? &EnemyUniOrbExec : &EnemyUniSpikeExec, body);
    if (t == nullptr) return nullptr;
    ObjectWork* so = t->objectWork;
    if (so == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    so->pos = body->objectWork->pos;
    EnemyWork* se = AllocEnemyWork(t);
    if (se == nullptr) return nullptr;
    if (CollisionInit(t, &kSatelliteShape, 1, 3) == 0) {
        t->exec = &FreeTask;
        return nullptr;
    }
    so->collision->flags &= uint16_t(~kCollisionNearList);
    CollisionSetRadius(t, 10.0f);
    so->nextAction = uint8_t(index);
    so->scale = {12.0f, 0.0f, 1.0f};
    if (variant == 1) {
        so->ang.x = 0;
        so->ang.y = kOrbOrbits[3 - index];
        se->probeOffset = {0.0f, 0.0f, 0.0f};
        se->ceilingClearance = 3.0f;
        se->wallRadius = 3.0f;
        se->groundOffset = -3.0f;
        se->wallBounce = 0.7f;
        se->groundBounce = 0.5f;
        se->groundFriction = 0.5f;
        se->float7 = 0.7f;
        t->display = &DisplayUniOrb;
    } else {
        so->ang.x = kSpikeOrbits[3 - index][0] & 0xFFFF;
        so->ang.y = kSpikeOrbits[3 - index][1] & 0xFFFF;
        t->display = &DisplayUniSpike;
    }
    se->home = so->pos;
    t->destructor = &EnemyDestructor;
    return t;
}

void UniLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    const int32_t variant = UniVariantOfScale(o->scale.x);
    o->nextAction = uint8_t(variant);
    if (CollisionInit(task, &kBodyShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionSetRadius(task, 5.0f);
    e->flags |= kEnemyEdgeGuard | kEnemyAlignToGround | kEnemyDropsAnimal | kEnemyDeathBurst;
    const float reach = o->scale.z + 80.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    e->velocity.x = 0.0f;
    e->velocity.z = 0.0f;
    e->probeOffset = {0.0f, 10.0f, 0.0f};
    e->ceilingClearance = 12.0f;
    e->wallRadius = 18.0f;
    e->groundOffset = -20.0f;
    e->groundBounce = 0.2f;
    e->groundFriction = 1.0f;
    e->turnStep = 384;
    e->targetAngle = o->ang.y & 0xFFFF;
    e->home = o->pos;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
    if (floor > -1000000.0f) o->pos.y = floor;
    o->ang.x = 0;
    o->ang.z = 0;
    e->motion.object = UniBodyTree(variant);
    o->action = kUniTurning;
    o->spare = 0;
    task->display = &DisplayUni;
    task->destructor = &EnemyDestructor;
    LoadEnemyTexHolder(HolderOf(variant));
    for (int32_t index = 3; index >= 0; --index) CreateSatellite(task, variant, index);
}

// ---- Satellites ----

// The two endings every satellite watches: a destroyed body (a burst) or a
// body being freed. True when the satellite ends.
bool SatelliteEnds(Task* task, ObjectWork* o) {
    Task* body = task->parent;
    if (body == nullptr || body->objectWork == nullptr || body->exec == &FreeTask) {
        task->exec = &FreeTask;
        return true;
    }
    if ((body->objectWork->flags & kUniDestroyedFlag) != 0) {
        UniCalls.explosionParticle(&o->pos, 6.0f);
        if (task->exec == &EnemyUniSpikeExec) SayLine("E UNI: spike burst\n");
        task->exec = &FreeTask;
        return true;
    }
    return false;
}

void PlaceOnOrbit(ObjectWork* o, const ObjectWork* body) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y & 0xFFFF);
    vxRotateX(&m, o->ang.x & 0xFFFF);
    const VxVector out = {0.0f, 0.0f, o->scale.x};
    VxVector at;
    vxTransformVector(&out, &at, &m);
    o->pos = {body->pos.x + at.x, body->pos.y + at.y, body->pos.z + at.z};
}

void DrawLit(void (*draw)(const ObjectWork*), const ObjectWork* o) {
    SetStageLight(8);
    draw(o);
    SetStageLight(StageLightIndexes.objectIndex);
}

}  // namespace

const uint8_t kUniBodyColours[2][3] = {{70, 60, 160}, {170, 220, 250}};
const uint8_t kUniSpikeColour[3] = {70, 240, 60};
const uint8_t kUniOrbColour[3] = {250, 150, 40};
EnemyTexHolder UniTexHolder = {nullptr, "E_UNITEX", &g_uniList};
EnemyTexHolder GhoraTexHolder = {nullptr, "E_GHORATEX", &g_ghoraList};

namespace {
void RealExplosionParticle(const VxVector* p, float size) {
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnExplosionParticle(p, &still, size);
}
void RealSnowPowder(const VxVector* p, const VxVector* v, float size) { SpawnSnowPowder(p, v, size); }
constexpr UniOutsideCalls kRealUniCalls = {
    &PlaySoundEffectAt, &CountDestructedEnemy,  &IsTaskHitBySpinAttack, &SpawnEnemyDebris,
    &CreateEnemyBall,   &RealExplosionParticle, &RealSnowPowder,        &win::OutputDebugString,
};
}  // namespace

UniOutsideCalls UniCalls = kRealUniCalls;
void ResetUniCalls() { UniCalls = kRealUniCalls; }

int32_t UniVariantOfScale(float scaleX) { return crt::FloatToInt(scaleX) == 1 ? 1 : 0; }

VxObject* UniBodyTree(int32_t variant) { return &UniModels()->nodes[variant == 1 ? 1 : 0][0]; }
VxChunkModel* const* UniDebrisPieces(int32_t variant) { return UniModels()->pieces[variant == 1 ? 1 : 0]; }
VxObject* UniSpikeTree() { return &UniModels()->spikeNode; }
VxMotion* UniSpikeMotion() { return &UniModels()->spikeMotion; }
VxObject* UniOrbTree() { return &UniModels()->orbNode; }

void EnemyUniExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action != kUniLoad && CheckRangeOutDefault(task) != 0) return;
    EnemyWork* e = nullptr;
    switch (o->action) {
        case kUniLoad: UniLoad(task, o); return;
        case kUniWalking:
            e = GetEnemyWork(task);
            if (e == nullptr) break;
            WalkCheck(task, o, e);
            SightCheck(o, e);
            UniMoveStep(task, o, e);
            break;
        case kUniTurning:
            e = GetEnemyWork(task);
            if (e == nullptr) break;
            if (!WorldFrozen()) {
                e->velocity.x = 0.0f;
                o->ang.y = ApproachAngle(e->targetAngle, 384, o->ang.y);
                if (int16_t(uint16_t(e->targetAngle - o->ang.y)) < 2048) o->action = kUniWalking;
            }
            SightCheck(o, e);
            UniMoveStep(task, o, e);
            break;
        case kUniChasing: {
            e = GetEnemyWork(task);
            if (e == nullptr) break;
            WalkCheck(task, o, e);
            const int32_t seen = FindPlayerInSight(e, o);
            if (seen != 0) {
                TurnToPlayer(e, seen - 1, o);
            } else {
                o->action = kUniWalking;
                o->spare = 0;
            }
            UniMoveStep(task, o, e);
            Sparkle(o);
            break;
        }
        case kUniDestroyed:
            UniCalls.spawnDebris(o, UniDebrisPieces(EnemyVariant(o)), HolderOf(EnemyVariant(o))->list);
            DestroySetObject(task);
            return;
        default: break;
    }
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    SetClassMaskBits(task, o->action == kUniTurning);
    e->flags &= uint16_t(~kEnemyAirborne);
    if (!WorldFrozen()) EnemySavePosition(e, o);
    CollisionRegister(task);
}

void EnemyUniSpikeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (SatelliteEnds(task, o)) return;
    PlaceOnOrbit(o, task->parent->objectWork);
    o->ang.y = (o->ang.y + 640) & 0xFFFF;
    CollisionRegister(task);
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        const float last = float(UniSpikeMotion()->frameCount) - 1.0f;
        o->scale.y += 0.08f;
        if (o->scale.y >= last) o->scale.y -= last;
    }
}

void EnemyUniOrbExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == 1) {
        // Burst last frame.
        UniCalls.explosionParticle(&o->pos, 6.0f);
        task->exec = &FreeTask;
        return;
    }
    if (SatelliteEnds(task, o)) return;
    const ObjectWork* body = task->parent->objectWork;
    o->scale.x = StepToward(o->scale.x, body->action == kUniChasing ? 50.0f : 12.0f, 0.1f);
    PlaceOnOrbit(o, body);
    o->ang.z = (o->ang.y + 0x4000) & 0xFFFF;
    o->ang.y = (o->ang.y + 384) & 0xFFFF;
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
    if (HitByOther(task, task->parent) || (e->flags & kEnemyTouchingWall) != 0) {
        o->action = 1;
        return;
    }
    e->work6 = int16_t(e->work6 + 24);
    uint32_t glow = uint32_t(o->character) + 1u;
    if (glow == 16u) glow = uint32_t(crt::FloatToInt(176.0f + 48.0f * crt::Rand01() + 16.0f));
    o->character = uint8_t(glow & 0xFFu);
    CollisionRegister(task);
    o->spare = uint16_t(o->spare + 1);
}

void DisplayUni(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action == kUniLoad || o->action == kUniDestroyed) return;
    if (IsPointOutOfCameraView(&o->pos, 30.0f) != 0) return;
    DrawLit(
        [](const ObjectWork* b) {
            vxSetTexlist(HolderOf(EnemyVariant(b))->list);
            if (vxPushMatrix() == 0) return;
            vxTranslateTop(&b->pos);
            const int32_t yaw = b->ang.y & 0xFFFF;
            if (yaw != 0xC000) vxRotateYTop((yaw + 0x4000) & 0xFFFF, nullptr);
            vxDrawChunkObject(UniBodyTree(EnemyVariant(b)));
            vxPopMatrix();
        },
        o);
}

void DisplayUniSpike(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || IsPointOutOfCameraView(&o->pos, 10.0f) != 0) return;
    DrawLit(
        [](const ObjectWork* s) {
            vxSetTexlist(UniTexHolder.list);
            if (vxPushMatrix() == 0) return;
            vxTranslateTop(&s->pos);
            vxDrawMotion(UniSpikeMotion(), UniSpikeTree(), s->scale.y);
            vxPopMatrix();
        },
        o);
}

void DisplayUniOrb(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action != 0) return;
    if (IsPointOutOfCameraView(&o->pos, 10.0f) != 0) return;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    SetStageLight(8);
    vxSetTexlist(GhoraTexHolder.list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        OrbModel& orb = UniModels()->orb;
        const int32_t offsets[kOrbStrips] = {47, 7, 151};
        for (int s = 0; s < kOrbStrips; ++s)
            for (int k = 0; k < 4; ++k) *orb.u[s][k] = int16_t(orb.baseU[s][k] + e->work6 + offsets[s]);
        vxRotateYTop(o->ang.z & 0xFFFF, nullptr);
        vxDrawChunkObject(UniOrbTree());
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
    if (o->character < 16) {
        const VxSprite glow = {o->pos.x, o->pos.y + 2.5f, o->pos.z, 0.18f, 0.18f, 0, GhoraTexHolder.list, kGlowFrames};
        SetBlendPair(4, 1);  // additive: source alpha onto the destination
        vxDrawSprite3D(o->character / 2 + 4, &glow, kVxSpriteTranslucent);
        SetBlendPair(4, 5);
    }
    vxFogSettings.enable = fog;
    vxApplyFog();
}
