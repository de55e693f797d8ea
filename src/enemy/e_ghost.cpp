// E GHOST, the see-through wobbling ghost: see e_ghost.h.
#include "src/enemy/e_ghost.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_deform.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kGhostSource = "e_ghost";

// The ObjectWork bit the collision pass sets on a hit (the damage test reads it).
constexpr uint16_t kGhostObjectHitFlag = 0x4;

void GhostSay(const char* line) { GhostCalls.debugLine(line); }

// The visibility has reached -1 (fifty steps of 0.02 land a hair either side).
bool GhostVanished(float visibility) { return visibility <= -0.9999f; }

// ---- Textures ----

VxTexName g_ghostNames[3] = {{"ghost01", 0, {}}, {"ghost02", 0, {}}, {"ghost03", 0, {}}};
VxTexlist g_ghostLists[3] = {{&g_ghostNames[0], 1}, {&g_ghostNames[1], 1}, {&g_ghostNames[2], 1}};
const char* const kGhostArchives[3] = {"E_GHOSTEX", "E_GHOSTEX2", "E_GHOSTEX3"};

// ---- Bodies ----

// A see-through ellipsoid as one chunk model: rings of quads as untextured
// strips, one blended material of the part's colour.
constexpr int kGhostRings = 6;
constexpr int kGhostSegments = 10;
constexpr int kSphereVertices = (kGhostRings + 1) * (kGhostSegments + 1);
struct GhostSphere {
    int32_t vlist[2 + kSphereVertices * 6 + 1];
    int16_t plist[4 + 3 + kGhostRings * (1 + 2 * (kGhostSegments + 1)) + 1];
    VxChunkModel model;
};

void BuildGhostSphere(GhostSphere* out, const VxVector& centre, const VxVector& radii, const uint8_t* rgba) {
    int32_t* v = out->vlist;
    *v++ = int32_t(41u | (uint32_t(1 + 6 * kSphereVertices) << 16));
    *v++ = int32_t(0u | (uint32_t(kSphereVertices) << 16));
    const float pi = 3.14159265f;
    for (int i = 0; i <= kGhostRings; ++i) {
        const float theta = pi * float(i) / float(kGhostRings);
        for (int j = 0; j <= kGhostSegments; ++j) {
            const float phi = 2.0f * pi * float(j % kGhostSegments) / float(kGhostSegments);
            const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            const float f[6] = {
                centre.x + n[0] * radii.x, centre.y + n[1] * radii.y, centre.z + n[2] * radii.z, n[0], n[1], n[2]};
            std::memcpy(v, f, sizeof f);
            v += 6;
        }
    }
    *v++ = 255;
    int16_t* p = out->plist;
    // Source alpha over inverse source alpha.
    *p++ = int16_t(17 | (4 << 11) | (5 << 8));
    *p++ = 2;
    *p++ = int16_t(rgba[2] | (rgba[1] << 8));
    *p++ = int16_t(rgba[0] | (rgba[3] << 8));
    const int perStrip = 2 * (kGhostSegments + 1);
    *p++ = int16_t(64 | (kVxStripBlend << 8));
    *p++ = int16_t(1 + kGhostRings * (1 + perStrip));
    *p++ = int16_t(kGhostRings);
    for (int i = 0; i < kGhostRings; ++i) {
        *p++ = int16_t(perStrip);
        for (int j = 0; j <= kGhostSegments; ++j) {
            *p++ = int16_t((i + 1) * (kGhostSegments + 1) + j);
            *p++ = int16_t(i * (kGhostSegments + 1) + j);
        }
    }
    *p++ = 255;
    out->model.vlist = out->vlist;
    out->model.plist = out->plist;
    out->model.center[0] = centre.x;
    out->model.center[1] = centre.y;
    out->model.center[2] = centre.z;
    const float r =
        radii.x > radii.y ? (radii.x > radii.z ? radii.x : radii.z) : (radii.y > radii.z ? radii.y : radii.z);
    out->model.r = r + std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
}

void GhostInitNode(VxObject* node, VxChunkModel* model, const VxVector& at) {
    std::memset(node, 0, sizeof *node);
    node->model = model;
    node->pos[0] = at.x;
    node->pos[1] = at.y;
    node->pos[2] = at.z;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

struct AngleTrack {
    Ref32<void> keys;
    uint32_t count;
};
struct ShapeTrackData {
    Ref32<void> keys;
    uint32_t count;
};

constexpr int kChaseFrames = 8;
constexpr int kScareFrames = 11;
constexpr int kGrabFrames = 11;
constexpr int kClingFrames = 10;

struct GhostBodies {
    // Lists 1, 2 and common: body, tail (the body's child), arms (the
    // tail's sibling). List 4: one body.
    GhostSphere parts[3][3];
    VxObject nodes[3][3];
    GhostSphere large;
    VxObject largeNode;
    // The scare model (body and raised arms), the cling model (a flat body
    // and its arms), the grab model (one body that flattens round a player).
    GhostSphere scare[2], cling[2], grab;
    VxObject scareNodes[2], clingNodes[2], grabNode;
    // Motions: the chase (three nodes), the scare and cling (two nodes).
    VxAngle3Key chaseKeys[3][4];
    AngleTrack chaseTracks[3];
    VxMotion chase;
    VxAngle3Key scareKeys[2][2];
    AngleTrack scareTracks[2];
    VxMotion scareMotion;
    VxAngle3Key clingKeys[2][3];
    AngleTrack clingTracks[2];
    VxMotion clingMotion;
    // Shape motion 4: the body's vertices at frame 0 and at its end.
    float grabShapes[2][kSphereVertices * 3];
    VxShapeKey grabKeys[2];
    ShapeTrackData grabTrack;
    VxShapeMotion grabShape;
    VxMotion still[2];  // motions 0 and 1: the body unchanged
};

void LinkParts(VxObject* nodes) {
    nodes[0].child = &nodes[1];
    nodes[1].sibling = &nodes[2];
}

GhostBodies* GhostModels() {
    static GhostBodies* bodies = [] {
        static GhostBodies b;
        // Sizes by list: body radii, tail radii and place, arms radii and place.
        struct Shape {
            VxVector body, tail, tailAt, arms, armsAt;
        };
        const Shape shapes[3] = {
            {{4.5f, 4.5f, 4.5f}, {2.0f, 2.0f, 3.5f}, {0, -3.0f, -4.5f}, {5.5f, 1.0f, 1.2f}, {0, -1.0f, 3.0f}},
            {{5.0f, 5.5f, 5.0f}, {2.5f, 2.0f, 4.0f}, {0, -3.5f, -5.0f}, {6.0f, 1.2f, 1.4f}, {0, -1.5f, 3.5f}},
            {{4.5f, 5.0f, 4.5f}, {2.2f, 2.0f, 4.0f}, {0, -3.5f, -4.5f}, {6.0f, 1.0f, 1.2f}, {0, -1.0f, 3.2f}},
        };
        for (int l = 0; l < 3; ++l) {
            const Shape& s = shapes[l];
            BuildGhostSphere(&b.parts[l][0], {0, 0, 0}, s.body, kGhostColours[l]);
            BuildGhostSphere(&b.parts[l][1], {0, 0, 0}, s.tail, kGhostColours[l]);
            BuildGhostSphere(&b.parts[l][2], {0, 0, 0}, s.arms, kGhostColours[l]);
            GhostInitNode(&b.nodes[l][0], &b.parts[l][0].model, {0, 5.0f, 0});
            GhostInitNode(&b.nodes[l][1], &b.parts[l][1].model, s.tailAt);
            GhostInitNode(&b.nodes[l][2], &b.parts[l][2].model, s.armsAt);
            LinkParts(b.nodes[l]);
        }
        BuildGhostSphere(&b.large, {0, 0, 0}, {20.0f, 20.0f, 20.0f}, kGhostColours[3]);
        GhostInitNode(&b.largeNode, &b.large.model, {0, 20.0f, 0});

        BuildGhostSphere(&b.scare[0], {0, 0, 0}, {5.5f, 6.0f, 5.5f}, kGhostColours[4]);
        BuildGhostSphere(&b.scare[1], {0, 0, 0}, {8.0f, 1.5f, 1.5f}, kGhostColours[4]);
        GhostInitNode(&b.scareNodes[0], &b.scare[0].model, {0, 5.0f, 0});
        GhostInitNode(&b.scareNodes[1], &b.scare[1].model, {0, 1.0f, 3.0f});
        b.scareNodes[0].child = &b.scareNodes[1];
        BuildGhostSphere(&b.cling[0], {0, 0, 0}, {4.0f, 6.0f, 2.5f}, kGhostColours[5]);
        BuildGhostSphere(&b.cling[1], {0, 0, 0}, {6.5f, 1.2f, 1.2f}, kGhostColours[5]);
        GhostInitNode(&b.clingNodes[0], &b.cling[0].model, {0, 5.0f, 0});
        GhostInitNode(&b.clingNodes[1], &b.cling[1].model, {0, 0.0f, 2.5f});
        b.clingNodes[0].child = &b.clingNodes[1];
        BuildGhostSphere(&b.grab, {0, 0, 0}, {4.5f, 5.0f, 4.5f}, kGhostColours[6]);
        GhostInitNode(&b.grabNode, &b.grab.model, {0, 5.0f, 0});

        // The chase: the body rolls, the tail wags, the arms reach.
        const int32_t wag[4] = {0, 0x1400, 0, -0x1400};
        for (int k = 0; k < 4; ++k) {
            const uint32_t frame = uint32_t(2 * k);
            b.chaseKeys[0][k] = {frame, 0, 0, wag[k] / 5};
            b.chaseKeys[1][k] = {frame, 0, wag[k], 0};
            b.chaseKeys[2][k] = {frame, wag[k] / 3, 0, 0};
        }
        for (int n = 0; n < 3; ++n) b.chaseTracks[n] = {&b.chaseKeys[n][0], 4};
        b.chase = {&b.chaseTracks[0], kChaseFrames, kVxMotionAngles, 1};
        // The scare: the arms fly up.
        b.scareKeys[0][0] = {0, 0, 0, 0};
        b.scareKeys[0][1] = {kScareFrames - 1, -0x800, 0, 0};
        b.scareKeys[1][0] = {0, 0, 0, 0};
        b.scareKeys[1][1] = {kScareFrames - 1, -0x3000, 0, 0};
        for (int n = 0; n < 2; ++n) b.scareTracks[n] = {&b.scareKeys[n][0], 2};
        b.scareMotion = {&b.scareTracks[0], kScareFrames, kVxMotionAngles, 1};
        // The cling: a slow sway.
        for (int n = 0; n < 2; ++n) {
            b.clingKeys[n][0] = {0, 0, 0, 0};
            b.clingKeys[n][1] = {kClingFrames / 2, 0, 0, n == 0 ? 0x300 : 0x900};
            b.clingKeys[n][2] = {kClingFrames - 1, 0, 0, 0};
            b.clingTracks[n] = {&b.clingKeys[n][0], 3};
        }
        b.clingMotion = {&b.clingTracks[0], kClingFrames, kVxMotionAngles, 1};
        // The grab: the body flattens and widens round the player.
        const float* vertices = reinterpret_cast<const float*>(&b.grab.vlist[2]);
        for (int i = 0; i < kSphereVertices; ++i) {
            const float* s = vertices + i * 6;
            for (int c = 0; c < 3; ++c) b.grabShapes[0][i * 3 + c] = s[c];
            b.grabShapes[1][i * 3 + 0] = s[0] * 1.8f;
            b.grabShapes[1][i * 3 + 1] = s[1] * 0.5f;
            b.grabShapes[1][i * 3 + 2] = s[2] * 1.8f;
        }
        b.grabKeys[0] = {0, &b.grabShapes[0][0]};
        b.grabKeys[1] = {kGrabFrames - 1, &b.grabShapes[1][0]};
        b.grabTrack = {&b.grabKeys[0], 2};
        b.grabShape = {&b.grabTrack, kGrabFrames, kVxMotionVertexShape, 1};
        b.still[0] = {nullptr, 1, 0, 0};
        b.still[1] = {nullptr, 1, 0, 0};
        return &b;
    }();
    return bodies;
}

// ---- Variants ----

struct VariantRow {
    int32_t list;
    uint8_t kind;
    float factor;
    int32_t phaseStep;
    int32_t wave;
    uint8_t firstAction;
};
constexpr VariantRow kVariants[7] = {
    {kGhostList1, 1, 0.9f, 0x4000, 0x1000, kGhostCircle},     {kGhostList2, 0, 0.98f, 0x3000, 0x1400, kGhostAmbush},
    {kGhostListCommon, 0, 0.98f, 0x3000, 0x1400, kGhostWait}, {kGhostListCommon, 0, 0.98f, 0x3000, 0x1400, kGhostWait},
    {kGhostList4, 3, 0.95f, 0x6000, 0x280, kGhostLarge},      {kGhostListCommon, 0, 0.98f, 0x3000, 0x1400, kGhostGuard},
    {kGhostListCommon, 0, 0.9f, 0x3000, 0xBCC, kGhostTrap},
};

const CollisionShape kShapesG1[1] = {
    {0, kShapeSphere, 0x01, 0x20, 0x400, {0.0f, 4.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kShapesG2[1] = {
    {0, kShapeSphere, 0x07, 0x21, 0x400, {0.0f, 5.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kShapesG4[3] = {
    {0, kShapeSphere, 0x07, 0x21, 0x400, {0.0f, 20.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x400, {0.0f, 12.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x400, {0.0f, 5.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kShapesG6[1] = {
    {0, kShapeSphere, 0x07, 0x21, 0x400, {0.0f, 3.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0},
};

// A player number handed on by another object: 0 or 1 with records, else -1.
int32_t GhostCheckedPlayer(int32_t player) {
    if (player != 0 && player != 1) return -1;
    if (PlayerObjectWorks[player] == nullptr || PlayerWorks[player] == nullptr) return -1;
    return player;
}

bool HasCollision(const ObjectWork* o) { return o->collision != nullptr; }

void DisableShape(Task* task, int32_t i) {
    if (HasCollision(task->objectWork)) CollisionDisableShape(task, i);
}
void EnableShape(Task* task, int32_t i) {
    if (HasCollision(task->objectWork)) CollisionEnableShape(task, i);
}

void SetMotion(EnemyWork* e, int8_t motion, float frame = 0.0f) {
    e->motion.requested = motion;
    e->motion.frame = frame;
}

// ---- Steps ----

void GhostLeash(ObjectWork* o, const EnemyWork* e) {
    const float dx = o->pos.x - e->home.x, dy = o->pos.y - e->home.y, dz = o->pos.z - e->home.z;
    const float r = o->scale.z + 100.0f;
    SetObjectWorkFlag(o, kGhostReturnHome, dx * dx + dy * dy + dz * dz > r * r);
}

void GhostMove(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.x += e->acceleration.x;
    e->velocity.z += e->acceleration.z;
    if (o->action == kGhostLarge) e->velocity.x = 0.1f;
    const float top = o->action == kGhostHunt ? 2.5f : 1.0f;
    if (e->velocity.x > top) e->velocity.x = top;
    if (e->velocity.x < 0.2f) e->velocity.x = 0.2f;
    const float s = vxSin(o->ang.y), c = vxCos(o->ang.y);
    const float f = e->velocity.x, side = e->velocity.z;
    o->pos.x += c * f + s * side;
    o->pos.z += c * side - s * f;
    o->pos.y += e->velocity.y;
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
    const LandSurfaceHit& floor = e->probe.hits[kLandMinusY];
    if (e->probe.point.y + e->groundOffset - 2.0f * o->scale.y > floor.value) {
        e->velocity.y -= 0.05f;
        if (e->velocity.y < -2.0f) e->velocity.y = -2.0f;
    } else {
        e->velocity.y *= 0.95f;
        if (std::fabs(e->velocity.y) < 0.1f) e->velocity.y = 0.0f;
    }
}

// The turn toward the request, slowing on sharp turns; the heading change.
int32_t Steer(ObjectWork* o, EnemyWork* e) {
    const int32_t before = o->ang.y;
    TurnByRequest(o, e);
    const int32_t turn = std::abs(SignedAngle16(o->ang.y - before));
    if (turn > 0x80 && e->velocity.x > 0.2f) e->velocity.x *= 0.9f;
    return turn;
}

void PlaceOnPlayer(ObjectWork* o, int32_t player) {
    const ObjectWork* p = PlayerObjectWorks[player];
    const PlayerWork* w = PlayerWorks[player];
    o->ang.x = p->ang.x;
    o->ang.z = p->ang.z;
    o->ang.y = (-p->ang.y) & 0xFFFF;
    VxVector centre = p->pos;
    const CollisionRecord* record = p->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        CollisionShapeCenter(p, &record->shapes[0], &centre);
    // The walkers are larger; every other character (the scientist on foot,
    // id 3, included) takes the small offset and scale.
    const bool walker = w->characterId == 6 || w->characterId == 7;
    const VxVector local = {-6.0253f, walker ? -13.561f : -3.561f, 0.0f};
    o->scale.x = walker ? 7.0f : 2.1f;
    const float s = vxSin(o->ang.y), c = vxCos(o->ang.y);
    o->pos.x = centre.x + c * local.x + s * local.z;
    o->pos.y = centre.y + local.y;
    o->pos.z = centre.z + c * local.z - s * local.x;
}

void ScarePlayer(ObjectWork* o, EnemyWork* e) {
    o->action = kGhostRetreat;
    o->spare = 0;
    SetMotion(e, kGhostMotionScare);
    const int32_t player = GhostCheckedPlayer(GetNearestPlayer(&o->pos));
    if (player >= 0) {
        const ObjectWork* p = PlayerObjectWorks[player];
        const float dx = p->pos.x - o->pos.x, dz = p->pos.z - o->pos.z;
        if (dx != 0.0f || dz != 0.0f)
            o->ang.y = (crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) - 0x4000) & 0xFFFF;
    }
    e->velocity.x = 2.0f;
    GhostCalls.soundAt(&o->pos, 0x4014, 0, 0, 127);
    GhostSay("E GHOST: frighten\n");
    if (player < 0) return;
    ObjectWork* p = PlayerObjectWorks[player];
    PlayerWork* w = PlayerWorks[player];
    if ((p->flags & kPlayerFlagsGrounded) != 0 && p->action < 59) {
        GhostCalls.requestAction(player, 33, 0);
        w->holdTimer = 80;
        switch (w->kind) {
            case 0: GhostCalls.soundAt(&p->pos, 0x300D, 0, 0, 127); break;
            case 1: GhostCalls.voice(2, 0x622); break;
            case 4: GhostCalls.soundAt(&p->pos, 0x300C, 0, 0, 127); break;
            case 5: GhostCalls.soundAt(&p->pos, 0x301D, 0, 0, 127); break;
            case 6: GhostCalls.voice(2, 0x691); break;
            case 7: GhostCalls.voice(2, 0x690); break;
            default: break;
        }
    }
    GhostCalls.vibrateDecay(player, 7, 44, 64);
}

void Defeat(Task* task, ObjectWork* o, EnemyWork* e, int32_t shape, int32_t points) {
    o->action = kGhostFadeOut;
    DisableShape(task, shape);
    o->spare = 0;
    e->home = o->pos;
    if (points > 0) GhostCalls.countDestructed(GhostCalls.spinAttack(task) != 0 ? points * 2 : points);
    EnemyDefeated(o, e);
    GhostSay("E GHOST: destroyed\n");
}

void Puffs(const ObjectWork* o, int32_t count, float offset, float speed) {
    for (int32_t i = 0; i < count; ++i) GhostCalls.smokePuff(&o->pos, offset, speed, 4.0f);
}

// The grab of variant 3; true when the damage check ends here this frame.
bool Grab(Task* task, ObjectWork* o, EnemyWork* e) {
    const CollisionRecord* record = o->collision;
    if (record == nullptr || (record->flags & kCollisionTouched) == 0) return false;
    const int32_t raw = GhostCalls.touchPlayer(task);
    if (raw == -1) return true;
    // Only an existing player 0 or 1 is held.
    const int32_t player = GhostCheckedPlayer(raw);
    if (player < 0) return true;
    GhostCalls.requestAction(player, 22, 0);
    PlayerWorks[player]->holdTimer = 0;
    o->action = kGhostHold;
    o->spare = 0;
    SetMotion(e, kGhostMotionGrab);
    DisableShape(task, 0);
    o->character = uint8_t(player);
    PlaceOnPlayer(o, player);
    GhostCalls.soundAt(&o->pos, 0x4016, 0, 0, 127);
    return true;
}

void GhostCheckDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t variant = EnemyVariant(o);
    if (variant == 3 && Grab(task, o, e)) return;
    // The ambusher has no collision record: nothing reaches it.
    if (!HasCollision(o)) return;
    if (EnemyCheckDamage(o, e) == 0) return;
    GhostWork* g = GhostWorkOf(task);
    switch (o->action) {
        case kGhostLarge:
            o->action = kGhostLargeHurt;
            DisableShape(task, 0);
            EnableShape(task, 1);
            o->spare = 0;
            e->timer = 60;
            o->flags &= ~kGhostObjectHitFlag;
            if (g != nullptr) BuildGhostBody(g, kGhostList2, 0, 0.98f, 0x3000, 0x1400);
            Puffs(o, 12, 20.0f, 1.4f);
            GhostSay("E GHOST: hit 1\n");
            return;
        case kGhostLargeHurt:
            o->flags &= ~kGhostObjectHitFlag;
            if (e->timer > 0) return;
            o->action = kGhostLargeChase;
            DisableShape(task, 1);
            EnableShape(task, 2);
            o->spare = 0;
            e->timer = 60;
            if (g != nullptr) BuildGhostBody(g, kGhostListCommon, 0, 0.98f, 0x3000, 0x1400);
            Puffs(o, 6, 5.0f, 0.9f);
            GhostSay("E GHOST: hit 2\n");
            return;
        case kGhostLargeChase:
            if (e->timer > 0) return;
            GhostSay("E GHOST: hit 3\n");
            Defeat(task, o, e, 2, 300);
            return;
        default:
            if (variant == 4 && e->timer > 0) return;
            Defeat(task, o, e, 0, variant == 2 ? 100 : 0);
            return;
    }
}

// Actions 1, 6, 11, 12.
void Drift(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t variant = EnemyVariant(o);
    GhostLeash(o, e);
    const int32_t found = (variant == 0 || variant == 1) ? FindPlayerInSight(e, o) : FindPlayerNear(e, o);
    SetObjectWorkFlag(o, kGhostDetected, found != 0);
    if (found != 0 && (variant == 2 || variant == 3)) {
        // The pursuit starts next frame; a touch this frame still counts.
        o->action = variant == 2 ? kGhostChase : kGhostHunt;
        SetMotion(e, kGhostMotionChase);
        o->spare = 0;
        GhostCheckDamage(task, o, e);
        return;
    }
    if (e->float3 >= 0.0f) {
        const int32_t turn = Steer(o, e);
        GhostMove(o, e);
        SetMotion(e, turn < 0x400 ? kGhostMotionDrift : kGhostMotionIdle, e->motion.frame);
    }
    o->spare = uint16_t(o->spare + 1);
    if (variant != 3) {
        if (e->float3 < 0.0f) {
            if (!WorldFrozen()) e->float3 += 0.02f;
            DisableShape(task, 0);
        }
        if (e->float3 >= 0.0f && variant != 4) {
            e->float3 = 0.0f;
            EnableShape(task, 0);
        }
    }
    GhostCheckDamage(task, o, e);
}

// The fade after giving up: at -1 the ghost is back home, waiting.
void GiveUp(Task* task, ObjectWork* o, EnemyWork* e, bool chase) {
    DisableShape(task, 0);
    if (!WorldFrozen()) e->float3 -= 0.02f;
    if (!GhostVanished(e->float3)) return;
    e->float3 = -1.0f;
    o->pos = e->home;
    o->action = kGhostWait;
    o->spare = 0;
    SetMotion(e, kGhostMotionIdle);
    if (chase) e->acceleration.x = 0.0f;
}

// Actions 2 and 13 (chase), 7 (hunt).
void Chase(Task* task, ObjectWork* o, EnemyWork* e) {
    SetObjectWorkFlag(o, kGhostReturnHome, false);
    SetObjectWorkFlag(o, kGhostDetected, true);
    Steer(o, e);
    e->acceleration.x = 0.1f;
    GhostMove(o, e);
    const bool hunt = o->action == kGhostHunt;
    if (!hunt) SetMotion(e, e->velocity.x < 0.2f ? kGhostMotionIdle : kGhostMotionDrift, e->motion.frame);
    o->spare = uint16_t(o->spare + 1);
    if ((hunt || o->action == kGhostChase) && o->spare > 600) {
        GiveUp(task, o, e, !hunt);
        if (o->action == kGhostWait) return;
    }
    GhostCheckDamage(task, o, e);
}

void Circle(Task* task, ObjectWork* o, EnemyWork* e) {
    const float r = o->scale.z + 100.0f;
    if (!WorldFrozen()) {
        if (--e->timer <= 0) {
            e->timer = int16_t(crt::FloatToInt(10.0f * float(crt::rand()) / 32768.0f + 300.0f));
            const int32_t pick = crt::FloatToInt(3.0f * float(crt::rand()) / 32768.0f);
            const int32_t speed = r > 0.0f ? crt::FloatToInt(19660.8f / (2.0f * 3.14159265f * r)) : 0;
            e->turnStep = pick == 0 ? speed : pick == 1 ? -speed : 0;
            SetMotion(e, pick == 2 ? kGhostMotionIdle : kGhostMotionDrift, e->motion.frame);
        }
        const int32_t delta = e->turnStep - e->work4;
        e->work4 += delta > 0x40 ? 0x40 : delta < -0x40 ? -0x40 : delta;
        const int32_t offset = e->turnStep > 0 ? 0x4000 : e->turnStep < 0 ? 0xC000 : 0x8000;
        const int32_t want = SignedAngle16(e->work1 + offset - o->ang.y);
        o->ang.y = (o->ang.y + (want > 0x400 ? 0x400 : want < -0x400 ? -0x400 : want)) & 0xFFFF;
        e->work1 = int32_t(uint32_t(e->work1) + uint32_t(e->work4));
        o->pos.x = e->home.x + vxCos(e->work1) * r;
        o->pos.z = e->home.z - vxSin(e->work1) * r;
    }
    if (FindPlayerInSight(e, o) != 0) {
        SetObjectWorkFlag(o, kGhostDetected, true);
        ScarePlayer(o, e);
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    GhostCheckDamage(task, o, e);
}

void Ambush(Task* task, ObjectWork* o, EnemyWork* e) {
    if (FindPlayerInSight(e, o) != 0) {
        SetObjectWorkFlag(o, kGhostDetected, true);
        ScarePlayer(o, e);
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    GhostCheckDamage(task, o, e);
}

void Retreat(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.x *= 0.9f;
    o->pos.x += vxCos(o->ang.y) * e->velocity.x;
    o->pos.z -= vxSin(o->ang.y) * e->velocity.x;
    o->spare = uint16_t(o->spare + 1);
    if (o->spare <= 20) return;
    e->float3 -= 0.04f;
    if (!GhostVanished(e->float3)) return;
    e->float3 = -1.0f;
    const int32_t variant = EnemyVariant(o);
    o->action = variant == 6 ? kGhostFreed : variant == 1 ? kGhostFadeOut : kGhostGone;
    o->spare = 0;
}

void GhostFadeOut(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    if (!GhostVanished(e->float3)) {
        e->float3 -= 0.02f;
        o->scale.y += 0.03f;
        return;
    }
    o->action = kGhostFreed;
    if (task->setEntry != nullptr)
        task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
}

void GhostHold(ObjectWork* o, EnemyWork* e) {
    // A player who left the held action, or whose records went, is free.
    const int32_t player = GhostCheckedPlayer(o->character);
    if (player >= 0 && PlayerObjectWorks[player]->action == 38) {
        PlaceOnPlayer(o, player);
    } else {
        o->action = kGhostReturn;
        o->spare = 0;
        e->acceleration.x = 0.0f;
        SetMotion(e, kGhostMotionLetGo, float(kGrabFrames - 1));
        GhostCalls.soundAt(&o->pos, 0x4015, 0, 0, 127);
        return;
    }
    if ((o->spare & 0x7F) == 0) GhostCalls.vibrateDecay(player, 2, 20, 48);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
}

void Return(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    o->spare = uint16_t(o->spare + 1);
    e->float3 -= 0.02f;
    if (!GhostVanished(e->float3)) return;
    e->float3 = -1.0f;
    o->pos = e->home;
    o->action = kGhostWait;
    SetMotion(e, kGhostMotionIdle);
    e->acceleration.x = 0.0f;
    (void)task;
}

void GhostGuard(Task* task, ObjectWork* o, EnemyWork* e) {
    SetObjectWorkFlag(o, kGhostDetected, FindPlayerNear(e, o) != 0);
    TurnByRequest(o, e);
    o->spare = uint16_t(o->spare + 1);
    GhostCheckDamage(task, o, e);
}

void Trap(Task* task, ObjectWork* o, EnemyWork* e) {
    o->spare = uint16_t(o->spare + 1);
    GhostCheckDamage(task, o, e);
    if (o->action == kGhostFadeOut) ScarePlayer(o, e);
}

// ---- Set-up ----

void GhostSetUp(Task* task, ObjectWork* o) {
    // The body first: without it the ghost waits in action 0.
    auto* g = static_cast<GhostWork*>(CallocTagged(1, sizeof(GhostWork), kGhostSource, 1));
    if (g == nullptr) return;
    FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(g);
    const int32_t variant = GhostVariantOfScale(o->scale.x);
    const VariantRow& row = kVariants[variant];
    EnemyWork* e = (variant == 2 || variant == 4) ? AllocEnemyWorkWithId(task) : AllocEnemyWork(task);
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // From here on every way out gives back the group count and the body.
    task->destructor = &ReleaseEnemyGhost;
    o->nextAction = uint8_t(variant);
    o->ang.x = 0;
    o->ang.z = 0;
    const float sight = o->scale.y + 50.0f;
    o->scale.x = 1.0f;
    o->scale.y = 1.0f;
    e->velocity.x = 1.0f;
    e->float3 = 0.0f;
    e->sightRange2 = sight * sight;
    e->nearRange2 = sight * sight;
    e->turnStep = 0x300;
    e->sightAngle = 29127;
    e->groundOffset = -6.0f;
    e->home = o->pos;
    int32_t collided = 1;
    switch (variant) {
        case 0:
        case 3:
            collided = CollisionInit(task, kShapesG1, 1, 2);
            if (collided != 0) CollisionSetRadius(task, variant == 0 ? 6.0f : 8.0f);
            break;
        case 2:
        case 5:
            collided = CollisionInit(task, kShapesG2, 1, 2);
            if (collided != 0) CollisionSetRadius(task, 8.0f);
            break;
        case 4:
            collided = CollisionInit(task, kShapesG4, 3, 2);
            if (collided != 0) {
                CollisionDisableShape(task, 1);
                CollisionDisableShape(task, 2);
            }
            break;
        case 6: collided = CollisionInit(task, kShapesG6, 1, 3); break;
        default: break;  // the ambusher: no collision record at all
    }
    if (collided == 0) {
        task->exec = &FreeTask;
        return;
    }
    BuildGhostBody(g, row.list, row.kind, row.factor, row.phaseStep, row.wave);
    o->action = row.firstAction;
    o->spare = 0;
    SetMotion(e, variant == 2 ? kGhostMotionChase : kGhostMotionIdle);
    task->display3 = &DisplayEnemyGhost;
    LoadGhostTextures();
}

// ---- Per frame ----

void StepBody(ObjectWork* o, EnemyWork* e, GhostWork* g) {
    const int32_t variant = EnemyVariant(o);
    const int32_t motion = e->motion.requested;
    for (int i = 0; i < 3; ++i) {
        g->parts[i].motion = motion;
        VertexDeformer* d = g->deformers[i];
        if (d == nullptr) continue;
        if (variant == 4) {
            d->kind = motion == kGhostMotionDrift ? 4 : 3;
        } else if (variant == 0) {
            d->kind = motion == kGhostMotionDrift ? 2 : 1;
            if (d->phase >= 0x10000) {
                d->phase &= 0xFFFF;
                GhostCalls.soundTimedAt(EnemySoundOwner(o), &o->pos, 0x4023, 1, 20, 15);
            }
        }
        UpdateVertexDeformer(d);
    }
}

void StepBlink(const ObjectWork* o, EnemyWork* e) {
    if (e->work5 <= 0 && e->work6 <= 0) {
        if (o->action == kGhostLarge) {
            e->work5 = 16;
            e->work6 = int16_t(crt::FloatToInt(300.0f + 120.0f * float(crt::rand()) / 32768.0f));
        } else {
            e->work5 = int16_t(crt::FloatToInt(20.0f + 40.0f * float(crt::rand()) / 32768.0f) & ~7);
            e->work6 = int16_t(crt::FloatToInt(4.0f + 20.0f * float(crt::rand()) / 32768.0f));
        }
    } else if (e->work6 > 0) {
        --e->work6;
    } else {
        --e->work5;
    }
}

void StepMotionFrame(const ObjectWork* o, EnemyWork* e) {
    float& frame = e->motion.frame;
    switch (e->motion.requested) {
        case kGhostMotionScare:
            frame += 0.1f;
            if (frame > float(kScareFrames - 1)) frame = float(kScareFrames - 1);
            return;
        case kGhostMotionGrab:
            frame += 0.1f;
            if (frame >= float(kGrabFrames - 1)) SetMotion(e, kGhostMotionCling);
            return;
        case kGhostMotionCling:
            frame += 0.1f;
            if (frame >= float(kClingFrames)) frame -= float(kClingFrames);
            return;
        case kGhostMotionLetGo:
            frame -= 0.05f;
            if (frame < 0.0f) frame = 0.0f;
            return;
        default:
            if (o->action == kGhostChase || o->action == kGhostLargeHurt || o->action == kGhostLargeChase) {
                frame += 0.2f;
                if (frame >= float(kChaseFrames)) frame -= float(kChaseFrames);
            }
            return;
    }
}

void Dispatch(Task* task, ObjectWork* o, EnemyWork* e) {
    switch (o->action) {
        case kGhostDrift:
        case kGhostWait:
        case kGhostLarge:
        case kGhostLargeHurt: Drift(task, o, e); break;
        case kGhostChase:
        case kGhostLargeChase:
        case kGhostHunt: Chase(task, o, e); break;
        case kGhostCircle: Circle(task, o, e); break;
        case kGhostAmbush: Ambush(task, o, e); break;
        case kGhostRetreat: Retreat(o, e); break;
        case kGhostHold: GhostHold(o, e); break;
        case kGhostReturn: Return(task, o, e); break;
        case kGhostGuard: GhostGuard(task, o, e); break;
        case kGhostTrap: Trap(task, o, e); break;
        case kGhostFadeOut: GhostFadeOut(task, o, e); break;
        default: break;  // 15: gone, idle until the range test frees it
    }
}

// ---- Drawing ----

struct GhostDrawContext {
    const ObjectWork* o;
    const EnemyWork* e;
    const GhostWork* g;
};

int DrawPreTransformedModel(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

void DrawGhostModel(void* context) {
    const auto* c = static_cast<const GhostDrawContext*>(context);
    const ObjectWork* o = c->o;
    const EnemyWork* e = c->e;
    if (vxPushMatrix() == 0) return;
    vxTranslateTop(&o->pos);
    const int32_t heading = (o->ang.y + 0x4000) & 0xFFFF;
    if (heading != 0) vxRotateYTop(heading, nullptr);
    if (o->scale.y != 1.0f) vxScaleTop(1.0f, o->scale.y, 1.0f);
    const int32_t motion = e->motion.requested;
    const float frame = e->motion.frame;
    GhostBodies* b = GhostModels();
    VxObject* root = GhostDeformedRoot(c->g);
    if (motion == kGhostMotionScare) {
        vxDrawMotion(&b->scareMotion, &b->scareNodes[0], frame);
    } else if (motion == kGhostMotionCling) {
        vxDrawMotion(&b->clingMotion, &b->clingNodes[0], frame);
    } else if (motion == kGhostMotionGrab || motion == kGhostMotionLetGo) {
        vxResetChunkDrawState();
        vxDrawShapeMotion(nullptr, &b->grabShape, &b->grabNode, frame, &DrawPreTransformedModel, 0);
    } else if (root != nullptr) {
        const uint8_t a = o->action;
        if (a == kGhostChase || a == kGhostLargeHurt || a == kGhostLargeChase) {
            vxDrawMotion(&b->chase, root, frame);
        } else {
            vxDrawChunkObject(root);
        }
    }
    vxPopMatrix();
}

int32_t RealTouchPlayer(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const CollisionRecord* record = o != nullptr ? o->collision : nullptr;
    if (record == nullptr || (record->flags & kCollisionTouched) == 0 || record->lastPartner == nullptr) return -1;
    return GetPlayerNumberOfTask(record->lastPartner->owner);
}
void RealRequestAction(int32_t player, uint8_t action, int32_t argument) {
    RequestPlayerAction(player, action, argument);
}

constexpr GhostOutsideCalls kRealGhostCalls = {
    &PlaySoundEffectAt, &PlaySoundEffectTimedAt, &VibrateDecay,           &PlayVoice,
    &RealRequestAction, &CountDestructedEnemy,   &IsTaskHitBySpinAttack,  &SpawnSmokePuffRandomDir,
    &CreateEnemyBall,   &RealTouchPlayer,        &win::OutputDebugString,
};

}  // namespace

const uint8_t kGhostColours[7][4] = {
    {170, 200, 255, 150}, {205, 170, 255, 150}, {180, 255, 200, 150}, {240, 240, 250, 150},
    {255, 240, 170, 150}, {255, 190, 220, 150}, {190, 255, 230, 150},
};

GhostTextureHolder GhostTextures = {nullptr, {&g_ghostLists[0], &g_ghostLists[1], &g_ghostLists[2]}};

GhostOutsideCalls GhostCalls = kRealGhostCalls;
void ResetGhostCalls() { GhostCalls = kRealGhostCalls; }

int32_t GhostVariantOfScale(float scaleX) {
    const int32_t v = crt::FloatToInt(scaleX);
    return v >= 0 && v <= 6 ? v : 0;
}

GhostWork* GhostWorkOf(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return nullptr;
    return reinterpret_cast<GhostWork*>(task->userWork);
}

VxObject* GhostBodyListRoot(int32_t list) {
    GhostBodies* b = GhostModels();
    if (list == kGhostList4) return &b->largeNode;
    if (list < 0 || list > 2) list = kGhostListCommon;
    return &b->nodes[list][0];
}

int32_t GhostBodyListParts(int32_t list) { return list == kGhostList4 ? 1 : 3; }

void FreeGhostBody(GhostWork* work) {
    if (work == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        FreeVertexDeformer(0, work->deformers[i]);
        work->deformers[i] = nullptr;
        work->parts[i].node = nullptr;
    }
}

int32_t BuildGhostBody(GhostWork* work, int32_t list, uint8_t kind, float factor, int32_t phaseStep, int32_t wave) {
    if (work == nullptr) return 0;
    FreeGhostBody(work);
    VxObject* root = GhostBodyListRoot(list);
    VxObject* sources[3] = {root, nullptr, nullptr};
    const int32_t parts = GhostBodyListParts(list);
    if (parts == 3) {
        sources[1] = root->child.get();
        sources[2] = sources[1] != nullptr ? sources[1]->sibling.get() : nullptr;
    }
    int32_t made = 0;
    for (int i = 0; i < parts; ++i) {
        VertexDeformer* d = sources[i] != nullptr ? CreateVertexDeformer(sources[i]) : nullptr;
        work->deformers[i] = d;
        if (d == nullptr) continue;
        ++made;
        d->kind = kind;
        d->factor = factor;
        d->phaseStep = phaseStep;
        d->frequency = wave;
        work->parts[i].node = d->copy;
        // The copies are chained among themselves, never into the source list.
        d->copy->child = nullptr;
        d->copy->sibling = nullptr;
    }
    if (work->parts[0].node != nullptr) work->parts[0].node->child = work->parts[1].node;
    if (work->parts[1].node != nullptr) work->parts[1].node->sibling = work->parts[2].node;
    return made == parts ? 1 : 0;
}

VxObject* GhostDeformedRoot(const GhostWork* work) { return work != nullptr ? work->parts[0].node : nullptr; }

const VxMotion* GhostMotion(int32_t motion) {
    GhostBodies* b = GhostModels();
    switch (motion) {
        case kGhostMotionIdle: return &b->still[0];
        case kGhostMotionDrift: return &b->still[1];
        case kGhostMotionChase: return &b->chase;
        case kGhostMotionScare: return &b->scareMotion;
        case kGhostMotionCling: return &b->clingMotion;
        default: return nullptr;
    }
}

VxObject* GhostMotionModel(int32_t motion) {
    GhostBodies* b = GhostModels();
    switch (motion) {
        case kGhostMotionScare: return &b->scareNodes[0];
        case kGhostMotionCling: return &b->clingNodes[0];
        case kGhostMotionGrab:
        case kGhostMotionLetGo: return &b->grabNode;
        default: return nullptr;
    }
}

const VxShapeMotion* GhostGrabShapeMotion() { return &GhostModels()->grabShape; }

int32_t GhostMotionFrames(int32_t motion) {
    switch (motion) {
        case kGhostMotionIdle:
        case kGhostMotionDrift: return 1;
        case kGhostMotionChase: return kChaseFrames;
        case kGhostMotionScare: return kScareFrames;
        case kGhostMotionGrab:
        case kGhostMotionLetGo: return kGrabFrames;
        case kGhostMotionCling: return kClingFrames;
        default: return 0;
    }
}

void LoadGhostTextures() {
    if (GhostTextures.task != nullptr) return;
    Task* task = CreateTask(0, nullptr, "ManTex");
    if (task == nullptr) return;
    for (int i = 0; i < 3; ++i) EnemyCalls.loadTexlist(kGhostArchives[i], GhostTextures.lists[i]);
    task->destructor = &ReleaseEnemyGhostTextures;
    GhostTextures.task = task;
}

void ReleaseEnemyGhostTextures(Task* task) {
    if (task == nullptr || GhostTextures.task != task) return;
    for (VxTexlist* list : GhostTextures.lists)
        if (list != nullptr) EnemyCalls.releaseTexlist(list);
    GhostTextures.task = nullptr;
}

void DrawGhostFaded(float visibility, void (*draw)(void* context), void* context) {
    const uint32_t flags = VxDrawFlags;
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    if (visibility < 0.0f) {
        SetMaterialColorOffset(visibility, 0.0f, 0.0f, 0.0f);
        VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    }
    draw(context);
    VxDrawFlags = flags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
}

void EnemyGhostExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == kGhostSetUp) {
        GhostSetUp(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    GhostWork* g = GhostWorkOf(task);
    if (e == nullptr || g == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // The boss's companion (a child) has neither a range test nor a slot.
    if (task->parent == nullptr && CheckRangeOutDefault(task) != 0) return;
    if (o->action == kGhostFreed) {
        task->exec = &FreeTask;
        return;
    }
    Dispatch(task, o, e);
    if (o->action == kGhostFreed) return;
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        StepBody(o, e, g);
        StepBlink(o, e);
        StepMotionFrame(o, e);
        if (EnemyVariant(o) == 4 && e->timer > 0) --e->timer;
    }
    e->flags &= ~kEnemyAirborne;
    if (HasCollision(o)) CollisionRegister(task);
}

void DisplayEnemyGhost(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    EnemyWork* e = GetEnemyWork(task);
    const GhostWork* g = GhostWorkOf(task);
    if (o == nullptr || e == nullptr || g == nullptr) return;
    if (o->action == kGhostSetUp || o->action == kGhostAmbush) return;
    SetStageLight(9);
    const int32_t motion = e->motion.requested;
    int32_t list = 0;
    if (motion == kGhostMotionIdle || motion == kGhostMotionDrift) {
        const int32_t blink = e->work5;
        list = (blink & 7) >= 5 ? 2 : (blink & 8) != 0 ? 1 : 0;
    }
    vxSetTexlist(GhostTextures.lists[list]);
    GhostDrawContext context = {o, e, g};
    DrawGhostFaded(e->float3, &DrawGhostModel, &context);
    SetStageLight(StageLightIndexes.objectIndex);
}

void ReleaseEnemyGhost(Task* task) {
    if (task == nullptr) return;
    GhostWork* g = GhostWorkOf(task);
    EnemyDestructor(task);
    // The GhostWork itself goes with the user-work slot.
    FreeGhostBody(g);
}
