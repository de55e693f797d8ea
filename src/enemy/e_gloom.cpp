// E GLOOM, the floating creature with two segmented arms: see e_gloom.h.
#include "src/enemy/e_gloom.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_gloom_arms.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_laser.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

const char kGloomSource[] = "e_gloom";
constexpr int32_t kGloomWorkLine = 140;

// ---- Textures ----

// Textures 0 to 3 are the fixed skins, 4 to 10 the animated frames the
// materials step through.
VxTexName g_gloomNames[11] = {{"gloom_body", 0, {}},  {"gloom_arm", 0, {}},   {"gloom_blob", 0, {}},
                              {"gloom_flash", 0, {}}, {"gloom_skin0", 0, {}}, {"gloom_skin1", 0, {}},
                              {"gloom_skin2", 0, {}}, {"gloom_skin3", 0, {}}, {"gloom_skin4", 0, {}},
                              {"gloom_skin5", 0, {}}, {"gloom_skin6", 0, {}}};
VxTexlist g_gloomList = {g_gloomNames, 11};

// ---- Models ----

// A block with a texture chunk in its material (the animated skin): the
// texture word is the one every E GLOOM draw rewrites.
struct SkinBlock {
    int32_t vlist[2 + 24 * 6 + 1];
    int16_t plist[4 + 2 + 3 + 6 * 5 + 1];
    VxChunkModel model;
};

constexpr int kMaxSkinWords = 32;
int16_t* g_skinWords[kMaxSkinWords];
int g_skinWordCount = 0;

void BuildSkinBlock(SkinBlock* out, const VxVector& c, const VxVector& h, const uint8_t rgb[3]) {
    // The geometry of the plain block, then the texture chunk put in front of
    // its strips.
    static EnemyBlockModel plain;  // static: its model refers to its lists by 32-bit references
    BuildEnemyBlockModel(&plain, c, h, rgb[0], rgb[1], rgb[2]);
    std::memcpy(out->vlist, plain.vlist, sizeof out->vlist);
    int16_t* p = out->plist;
    for (int i = 0; i < 4; ++i) *p++ = plain.plist[i];
    *p++ = 8;
    if (g_skinWordCount < kMaxSkinWords) g_skinWords[g_skinWordCount++] = p;
    *p++ = 4;
    std::memcpy(p, plain.plist + 4, sizeof(int16_t) * (3 + 6 * 5 + 1));
    out->model = plain.model;
    out->model.vlist = out->vlist;
    out->model.plist = out->plist;
}

void GloomInitNode(VxObject* node, VxChunkModel* model, float x, float y, float z) {
    std::memset(node, 0, sizeof *node);
    node->model = model;
    node->pos[0] = x;
    node->pos[1] = y;
    node->pos[2] = z;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

// A shape motion that breathes the root node's block: key 0 the block as
// built, key 8 squashed (x and z wider, y lower), back at 16.
struct Breath {
    float squashed[24 * 3];
    float plain[24 * 3];
    VxShapeKey keys[3];
    struct {
        Ref32<void> keys;
        uint32_t count;
    } track;
    VxShapeMotion motion;
};

void BuildBreath(Breath* b, const int32_t* vlist, const VxVector& centre, float amount) {
    const float* v = reinterpret_cast<const float*>(vlist + 2);
    for (int i = 0; i < 24; ++i) {
        const float* p = v + i * 6;
        b->plain[i * 3 + 0] = p[0];
        b->plain[i * 3 + 1] = p[1];
        b->plain[i * 3 + 2] = p[2];
        b->squashed[i * 3 + 0] = centre.x + (p[0] - centre.x) * (1.0f + amount);
        b->squashed[i * 3 + 1] = centre.y + (p[1] - centre.y) * (1.0f - amount);
        b->squashed[i * 3 + 2] = centre.z + (p[2] - centre.z) * (1.0f + amount);
    }
    b->keys[0] = {0, b->plain};
    b->keys[1] = {8, b->squashed};
    b->keys[2] = {16, b->plain};
    b->track.keys = &b->keys[0];
    b->track.count = 3;
    b->motion.nodeData = &b->track;
    b->motion.frameCount = 17;
    b->motion.type = kVxMotionVertexShape;
    b->motion.trackInfo = 1;
}

// Nodes after the root take no shape record (only the root breathes).
constexpr uint32_t kNodeUnmorphed = 0x80;

// Arm B's chain is arm A's mirrored (its root's y scale is -1): a turn about
// the chain's z axis swings the two arms opposite ways, so they bend toward a
// target with opposite signs, while a turn about y raises both alike.
constexpr float kArmMirrorA = 1.0f;
constexpr float kArmMirrorB = -1.0f;

struct ArmChain {
    EnemyBlockModel segment[kGloomArmNodes];
    VxObject nodes[kGloomArmNodes + 1];  // 8 segments and the tip
};

struct GloomBodies {
    SkinBlock trunk[kGloomBodyCount];
    SkinBlock head[kGloomBodyCount];
    VxObject root[kGloomBodyCount];
    VxObject headNode[kGloomBodyCount];
    VxObject muzzle[3];   // armed A, armed B, plain A
    ArmChain arms[2][2];  // armed A, armed B; arm A, arm B
    Breath breath[kGloomBodyCount];
    VxChunkModel* pieces[kGloomBodyCount][3];
    EnemyBlockModel flash[2];
    VxObject flashNode[2];
    Breath flashBreath[2];
    SkinBlock blob[2];
    VxObject blobNode[2];
    VxMotion motions[17];
    EnemyMotionEntry table[17];
};

struct BodyShape {
    VxVector trunkCentre, trunkHalf, headCentre, headHalf;
};
// Bodies A (and armed A), B (and armed B), C, D, E; the front is local -x.
const BodyShape kGloomBodyShapes[kGloomBodyCount] = {
    {{-10, 14, 0}, {5, 9, 5}, {-5, 30, 0}, {5, 5, 5}}, {{-10, 14, 0}, {5, 9, 5}, {-5, 30, 0}, {5, 5, 5}},
    {{-5, 13, 0}, {8, 8, 8}, {-2, 25, 0}, {4, 4, 4}},  {{-5, 13, 0}, {8, 8, 8}, {-2, 25, 0}, {4, 4, 4}},
    {{-5, 12, 0}, {9, 10, 9}, {-2, 27, 0}, {5, 4, 5}}, {{-5, 8, 0}, {8, 8, 8}, {-2, 20, 0}, {4, 4, 4}},
    {{-8, 5, 0}, {14, 4, 8}, {-22, 6, 0}, {5, 4, 5}},
};

int MuzzleIndex(int32_t body) { return body == kGloomBodyAArmed ? 0 : (body == kGloomBodyBArmed ? 1 : 2); }

void BuildArm(ArmChain* chain, VxObject** link, float rootX, float rootY, float rootZ, float mirror) {
    for (int i = 0; i < kGloomArmNodes; ++i) {
        const uint8_t* c = kGloomArmColour;
        BuildEnemyBlockModel(&chain->segment[i], {2.5f, 0, 0}, {2.5f, 1.6f, 1.6f}, c[0], c[1], c[2]);
        GloomInitNode(&chain->nodes[i], &chain->segment[i].model, 5.0f, 0, 0);
        if (i > 0) chain->nodes[i - 1].child = &chain->nodes[i];
    }
    GloomInitNode(&chain->nodes[kGloomArmNodes], nullptr, 5.0f, 0, 0);
    chain->nodes[kGloomArmNodes - 1].child = &chain->nodes[kGloomArmNodes];
    // The root turns the chain's +x to the body's front (-x) and its z axis
    // upright, so that the third bend angle swings a segment sideways and the
    // second one raises it.
    VxObject* root = &chain->nodes[0];
    root->pos[0] = rootX;
    root->pos[1] = rootY;
    root->pos[2] = rootZ;
    root->ang[0] = 0x4000;
    root->ang[1] = 0x8000;
    root->scl[1] = mirror;
    for (VxObject& n : chain->nodes) n.flags |= kVxNodeNoMotion | kNodeUnmorphed;
    *link = root;
}

GloomBodies* GloomModels() {
    static GloomBodies* bodies = [] {
        static GloomBodies b;
        for (int body = 0; body < kGloomBodyCount; ++body) {
            const BodyShape& s = kGloomBodyShapes[body];
            BuildSkinBlock(&b.trunk[body], s.trunkCentre, s.trunkHalf, kGloomBodyColours[body]);
            const uint8_t headColour[3] = {uint8_t(kGloomBodyColours[body][0] / 2 + 100),
                                           uint8_t(kGloomBodyColours[body][1] / 2 + 60),
                                           uint8_t(kGloomBodyColours[body][2] / 2 + 100)};
            BuildSkinBlock(&b.head[body], s.headCentre, s.headHalf, headColour);
            GloomInitNode(&b.root[body], &b.trunk[body].model, 0, 0, 0);
            GloomInitNode(&b.headNode[body], &b.head[body].model, 0, 0, 0);
            b.headNode[body].flags |= kVxNodeNoMotion | kNodeUnmorphed;
            b.root[body].child = &b.headNode[body];
            BuildBreath(&b.breath[body], b.trunk[body].vlist, s.trunkCentre, 0.08f);
            b.pieces[body][0] = &b.trunk[body].model;
            b.pieces[body][1] = &b.head[body].model;
            b.pieces[body][2] = nullptr;
        }
        // The muzzle nodes sit at the chest of bodies A and B; the muzzle
        // points are (-6, 0, -1.8) and (-6, 0, 1.8) in their frame.
        const int muzzleBody[3] = {kGloomBodyAArmed, kGloomBodyBArmed, kGloomBodyA};
        for (int m = 0; m < 3; ++m) {
            const int body = muzzleBody[m];
            GloomInitNode(&b.muzzle[m], nullptr, body == kGloomBodyBArmed ? -4.0f : -10.0f,
                          body == kGloomBodyBArmed ? 16.0f : 20.0f, 0);
            b.muzzle[m].flags |= kVxNodeNoMotion | kNodeUnmorphed;
            b.headNode[body].sibling = &b.muzzle[m];
        }
        for (int armed = 0; armed < 2; ++armed) {
            const float x = armed == 0 ? -10.0f : -5.0f, y = armed == 0 ? 20.0f : 16.0f;
            const float side = armed == 0 ? 6.0f : 9.0f;
            VxObject* link = nullptr;
            BuildArm(&b.arms[armed][0], &link, x, y, -side, kArmMirrorA);
            b.muzzle[armed].sibling = link;
            BuildArm(&b.arms[armed][1], &link, x, y, side, kArmMirrorB);
            b.arms[armed][0].nodes[0].sibling = link;
        }
        // The muzzle flash (a small glow) and the blob's flash (the blob's
        // size, where the blob sits); both swell through their shape motion.
        for (int f = 0; f < 2; ++f) {
            const uint8_t* c = kGloomFlashColour;
            const float r = f == 0 ? 1.5f : 4.5f;
            const VxVector centre = {0.0f, f == 0 ? 0.0f : 3.5f, 0.0f};
            BuildEnemyBlockModel(&b.flash[f], centre, {r, r, r}, c[0], c[1], c[2]);
            GloomInitNode(&b.flashNode[f], &b.flash[f].model, 0, 0, 0);
            BuildBreath(&b.flashBreath[f], b.flash[f].vlist, centre, -0.5f);
        }
        for (int set = 0; set < 2; ++set) {
            BuildSkinBlock(&b.blob[set], {0, 3.5f, 0}, {4.5f, 3.5f, 4.5f}, kGloomBlobColours[set]);
            GloomInitNode(&b.blobNode[set], &b.blob[set].model, 0, 0, 0);
        }
        // Motions: still poses of a few frames each (the bodies breathe
        // through their shape motions, the arms are posed by the enemy).
        const uint32_t frames[17] = {4, 4, 4, 4, 4, 4, 4, 4, 17, 6, 4, 4, 4, 4, 5, 4, 5};
        for (int i = 0; i < 17; ++i) b.motions[i] = {nullptr, frames[i], 0, 0};
        struct Row {
            int16_t mode;
            int8_t next;
            float step;
            int motion;
        };
        const Row rows[17] = {{3, 0, 0.10f, 0},   {5, 1, 0.08f, 1},   {5, 2, 0.08f, 2},   {5, 3, 0.08f, 3},
                              {4, 0, 0.08f, 4},   {3, 5, 0.10f, 5},   {5, 6, 0.20f, 6},   {5, 7, 0.08f, 7},
                              {10, 8, 0.50f, 8},  {4, 10, 0.15f, 9},  {3, 10, 0.15f, 10}, {4, 12, 0.10f, 11},
                              {3, 12, 0.07f, 12}, {5, 13, 0.50f, 13}, {4, 15, 0.25f, 14}, {3, 15, 0.12f, 15},
                              {7, 16, 0.25f, 14}};
        for (int i = 0; i < 17; ++i)
            b.table[i] = {&b.motions[rows[i].motion], rows[i].mode, rows[i].next, 1.0f, rows[i].step};
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

CollisionShape ArmShape() {
    return {0, kShapeCapsule, 0x70, 0x2A, 0x580630, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0};
}

struct BodySet {
    VxVector head;
    float headRadius;
    bool sphereBody;
    VxVector body;
    float a, b;
};
const BodySet kBodySets[4] = {
    {{-5, 30, 0}, 7, false, {-10, 14, 0}, 6, 14},
    {{5, -30, 0}, 7, false, {10, -14, 0}, 6, 14},
    {{-2, 25, 0}, 5, true, {-5, 13, 0}, 13, 0},
    {{-5, -30, 0}, 7, false, {-10, -14, 0}, 6, 14},
};

bool InitCollision(Task* task, int32_t set, int32_t count) {
    CollisionShape shapes[kGloomShapeCount];
    const BodySet& s = kBodySets[set];
    shapes[0] = {0, kShapeSphere, 0x77, 0x21, 0x80400, s.head, s.headRadius, 0.0f, 0.0f, 0, 0, 0};
    shapes[1] = {0,        s.sphereBody ? uint8_t(kShapeSphere) : uint8_t(kShapeCylinder),
                 0x77,     uint8_t(set == 2 ? 0x2D : 0x29),
                 0x580400, s.body,
                 s.a,      s.b,
                 0.0f,     0,
                 0,        0};
    for (int i = 2; i < kGloomShapeCount; ++i) shapes[i] = ArmShape();
    return CollisionInit(task, shapes, count, 3) != 0;
}

// ---- Small helpers ----

bool GloomRuns(const EnemyMotionControl& m, int32_t row) { return m.current == row && m.mode >= 3; }

void GloomSay(const char* line) { GloomCalls.debugLine(line); }

uint8_t g_humKey;

// ---- Detection ----

void DetectNearHome(ObjectWork* o, const EnemyWork* e) {
    SetObjectWorkFlag(o, kGloomDetected, FindPlayerNearHome(e) != 0);
}

void GloomDetect(ObjectWork* o, EnemyWork* e) {
    const int32_t v = EnemyVariant(o);
    if (v == 0 || v == 7 || v == 8) DetectNearHome(o, e);
    else EnemyGloomDetect(e, o);
}

// Actions 4, 5, 6 and 8: the height bobs over the raised home.
void GloomHover(ObjectWork* o, const EnemyWork* e) {
    const int32_t phase = int32_t(uint32_t(StageFrameCounter) * 384u + uint32_t(e->work0));
    o->pos.y = float(crt::FloatToInt(o->scale.y)) + e->home.y + 3.0f * vxSin(phase);
}

bool GloomTouching(const ObjectWork* o) {
    if ((o->flags & 0x1) == 0) return false;
    const CollisionRecord* record = o->collision;
    return record != nullptr && record->hits[0].partnerShape != 0xFF;
}

void GloomWanderStep(ObjectWork* o, EnemyWork* e, GloomWork* w) {
    if (WorldFrozen()) return;
    if ((o->flags & kGloomReturnHome) != 0) {
        TurnToHome(e, o);
    } else if ((o->flags & kGloomDetected) != 0) {
        const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
        if (player >= 0) TurnToPlayer(e, player, o);
    } else {
        const int16_t before = w->wanderCountdown;
        w->wanderCountdown = int16_t(before - 1);
        if (before >= 0 && !GloomTouching(o)) {
            o->ang.y = ApproachAngle(e->targetAngle, e->turnStep, o->ang.y);
        } else {
            RandomWanderPoint(e, o);
            const float r = float(crt::rand()) / 32768.0f;
            w->wanderCountdown = int16_t(crt::FloatToInt(60.0f + 180.0f * r));
        }
    }
}

float PlayerDistance(const ObjectWork* o, int32_t player) {
    const ObjectWork* p = PlayerObjectWorks[player];
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Grounded(int32_t player) { return (PlayerObjectWorks[player]->flags & 0x3) != 0; }

// The nearest player is airborne and not a digger or bat in action 59.
bool AirborneTarget(const ObjectWork* o) {
    const int32_t p = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
    if (p < 0 || Grounded(p)) return false;
    const PlayerWork* pw = PlayerWorks[p];
    const int8_t id = pw != nullptr ? pw->characterId : -1;
    return !((id == 4 || id == 5) && PlayerObjectWorks[p]->action == 59);
}

// ---- Damage ----

void Knock(Task* task, ObjectWork* o) {
    const int32_t player = DoskCheckedPlayer(GloomCalls.shapeTouchPlayer(task, 1));
    if (player < 0) return;
    const ObjectWork* p = PlayerObjectWorks[player];
    const float dx = o->pos.x - p->pos.x, dz = o->pos.z - p->pos.z;
    const VxVector speed = {-2.5f, 1.0f, 0.0f};
    const VxAngle3 angles = {0, crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngle2PlacesF), 0};
    GloomCalls.knockBack(&speed, &angles, player, 0);
    GloomCalls.soundAt(&o->pos, 0x4017, EnemySoundOwner(o), 1, 127);
    GloomCalls.vibrate(player, 7, 0, 3);
}

VxObject* GloomBallModel(int32_t variant) {
    if (variant == 8) return GloomModelTree(kGloomBodyE);
    if (variant == 5 || variant == 6 || variant == 9) return GloomModelTree(kGloomBodyB);
    return GloomModelTree(kGloomBodyA);
}

}  // namespace

// The damage check every state ends with: 1 when the enemy was defeated.
bool EnemyGloomCheckDamage(EnemyWork* e, ObjectWork* o, Task* task) {
    bool defeated = false;
    if (EnemyCheckDamage(o, e) != 0) {
        bool ignore = false;
        if (!WorldFrozen()) {
            if ((e->flags & kEnemyCaught) == 0) {
                if (o->kind == kGloomCollapsed && e->heldObject != nullptr && CollisionIsDamaged(task) == 0) {
                    o->flags = uint16_t(o->flags & ~0x0004);
                    e->flags = uint16_t(e->flags & ~kEnemyHitByPlayer);
                    ignore = true;
                }
            } else {
                const int32_t player = DoskCheckedPlayer(e->catcherPlayer);
                if (player >= 0) {
                    const VxVector scale = {0.09f, 0.09f, 0.09f}, offset = {0.0f, -18.0f, 0.0f};
                    GloomCalls.createBall(player, GloomBallModel(EnemyVariant(o)), GloomTexHolder.list, &scale,
                                          &offset);
                }
            }
        }
        if (!ignore) {
            const int32_t spin = GloomCalls.spinAttack(task);
            o->action = kGloomDefeated;
            CollisionDisableShape(task, 0);
            o->spare = 0;
            e->home = o->pos;
            GloomCalls.spawnDebris(o, GloomDebrisPieces(GloomBodyOfVariant(EnemyVariant(o), false)),
                                   GloomTexHolder.list);
            GloomCalls.countDestructed(spin != 0 ? 400 : 200);
            EnemyDefeated(o, e);
            GloomSay("E GLOOM: destroyed\n");
            defeated = true;
        }
    }
    if (EnemyVariant(o) == 5 || o->action == kGloomDormant) Knock(task, o);
    return defeated;
}

// Variants 1 to 4, 6 and 9: players in the watched area (spitters only when
// the nearest player height is within twice the raise).
void EnemyGloomDetect(EnemyWork* e, ObjectWork* o) {
    const int32_t v = EnemyVariant(o);
    if (v == 6 || v == 9) {
        float nearest = 10000000.0f;
        for (int p = 0; p < 2; ++p) {
            if (PlayerObjectWorks[p] == nullptr) continue;
            const float dy = std::fabs(PlayerObjectWorks[p]->pos.y - o->pos.y);
            if (dy < nearest) nearest = dy;
        }
        if (2.0f * (o->pos.y - e->home.y) < nearest) {
            SetObjectWorkFlag(o, kGloomDetected, false);
            return;
        }
    }
    SetObjectWorkFlag(o, kGloomDetected, FindPlayerNearArea(e) != 0);
}

namespace {

void StartArms(ObjectWork* o, EnemyWork* e, GloomWork* w, uint8_t action) {
    o->action = action;
    o->spare = 0;
    ResetGloomArms(o, w);
    const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
    const bool near = player >= 0 && PlayerDistance(o, player) < 100.0f;
    if (action == kGloomArms) e->motion.requested = int8_t(near ? (Grounded(player) ? 3 : 2) : 1);
    else e->motion.requested = int8_t(near ? 7 : 6);
    GloomSay("E GLOOM: arms out\n");
}

// ---- States ----

void GloomWait(Task* task, ObjectWork* o, EnemyWork* e) {
    GloomDetect(o, e);
    o->spare = uint16_t(o->spare + 1);
    const int32_t v = EnemyVariant(o);
    if ((o->flags & kGloomDetected) != 0) {
        if (v == 0 || v == 7 || v == 8) {
            o->action = kGloomWander;
        } else {
            o->action = kGloomTurret;
            e->motion.requested = 8;
        }
        o->spare = uint16_t(e->timer);
    } else if (v == 8) {
        o->action = kGloomDormant;
        e->motion.requested = 13;
    }
    EnemyGloomCheckDamage(e, o, task);
}

void Wander(Task* task, ObjectWork* o, EnemyWork* e, GloomWork* w) {
    DetectNearHome(o, e);
    GloomWanderStep(o, e, w);
    if (EnemyGloomCheckDamage(e, o, task)) {
        DisableGloomArmCollision(o);
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    if (int32_t(o->spare) > e->timer) {
        StartArms(o, e, w, kGloomArms);
    } else if (e->heldObject != nullptr && EnemyVariant(o) == 8 && o->spare > 20) {
        o->action = kGloomDormant;
        e->motion.requested = 13;
    }
}

// Actions 3 and 6: unfold, steer, fold; the volley on the shooting motion's
// near-end event.
void ArmAttack(Task* task, ObjectWork* o, EnemyWork* e, GloomWork* w, bool hover) {
    DetectNearHome(o, e);
    if (hover) GloomHover(o, e);
    if (EnemyGloomCheckDamage(e, o, task)) {
        DisableGloomArmCollision(o);
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    if (o->spare < 71) {
        ExtendGloomArms(w);
        if (o->spare < 45) SteerGloomArms(o, w);
        UpdateGloomArmCollision(o, w);
    } else {
        RetractGloomArms(w);
        UpdateGloomArmCollision(o, w);
        if (w->extension[0][0] <= 0.0f) {
            const bool detected = (o->flags & kGloomDetected) != 0;
            if (hover) o->action = detected ? kGloomHover : kGloomHidden;
            else o->action = detected ? kGloomWander : kGloomWait;
            o->spare = 0;
            DisableGloomArmCollision(o);
            e->motion.requested = int8_t(hover ? 5 : 0);
            return;
        }
    }
    const int32_t far = hover ? 6 : 1, shooting = hover ? 7 : 2;
    if (o->spare < 40 && GloomRuns(e->motion, far) && AirborneTarget(o)) e->motion.requested = int8_t(shooting);
    const bool shoots = hover ? e->motion.current == 7 : (e->motion.current == 2 || e->motion.current == 3);
    if (shoots && (e->motion.events & kEnemyMotionEnding) != 0) FireGloomLasers(task, e, o);
}

void GloomHidden(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyVariant(o) == 5) DetectNearHome(o, e);
    else EnemyGloomDetect(e, o);
    GloomHover(o, e);
    o->spare = uint16_t(o->spare + 1);
    if ((o->flags & kGloomDetected) != 0) {
        if (EnemyVariant(o) == 5) {
            o->action = kGloomHover;
            o->spare = uint16_t(e->timer);
        } else {
            e->motion.object = GloomModelTree(kGloomBodyD);
            e->motion.requested = 9;
            o->action = kGloomSpit;
            if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
            o->spare = 0;
            CollisionDisableShape(task, 1);
            GloomCalls.soundAt(&o->pos, 0x4018, EnemySoundOwner(o), 1, 127);
            if (TwoPlayerMode == 0) GloomCalls.vibrateDecay(0, 3, 20, 128);
            GloomSay("E GLOOM: emerged\n");
        }
    }
    EnemyGloomCheckDamage(e, o, task);
}

void HoverState(Task* task, ObjectWork* o, EnemyWork* e, GloomWork* w) {
    DetectNearHome(o, e);
    GloomWanderStep(o, e, w);
    GloomHover(o, e);
    if (EnemyGloomCheckDamage(e, o, task)) {
        DisableGloomArmCollision(o);
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    if (int32_t(o->spare) > e->timer) StartArms(o, e, w, kGloomHoverArms);
}

void Turret(Task* task, ObjectWork* o, EnemyWork* e) {
    EnemyGloomDetect(e, o);
    if (EnemyGloomCheckDamage(e, o, task) || WorldFrozen()) return;
    const float before = e->motion.frame;
    float frame = before + e->float1 * 16.0f;
    bool wrapped = false;
    while (frame >= 16.0f) {
        frame -= 16.0f;
        wrapped = true;
    }
    while (frame < 0.0f) {
        frame += 16.0f;
        wrapped = true;
    }
    e->motion.frame = frame;
    if (int32_t(o->spare) > e->timer) {
        e->float2 = e->float2 == 0.0f ? 0.5f : e->float2 + 0.5f;
        if (e->float2 > 9.0f) {
            FireGloomLasers(task, e, o);
            o->spare = 0;
            e->float2 = 0.0f;
        }
        return;
    }
    o->spare = uint16_t(o->spare + 1);
    if ((o->flags & kGloomDetected) == 0 && wrapped) {
        o->action = kGloomWait;
        o->spare = 0;
        e->motion.requested = 0;
    }
}

void Spit(Task* task, ObjectWork* o, EnemyWork* e) {
    GloomHover(o, e);
    if (EnemyGloomCheckDamage(e, o, task) || WorldFrozen()) return;
    if (e->motion.current != 10 && e->motion.current != 11) return;
    if (int32_t(o->spare) < e->timer) {
        SpawnGloomBlob(task);
        o->spare = uint16_t(o->spare + 1);
    }
    if (int32_t(o->spare) + 10 >= e->timer && e->motion.current == 10) e->motion.requested = 11;
}

void HeadFollowsMotion(Task* task, ObjectWork* o, const EnemyWork* e) {
    const CollisionRecord* record = o->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 1) return;
    CollisionShape& head = record->shapes[0];
    const int32_t row = e->motion.requested;
    if (row == 14 || row == 16) {
        head.centre.y = 30.0f - e->motion.frame * 1.3f;
        head.strength = uint8_t(head.strength & ~0x0C);
        if (e->motion.frame >= 1.0f) head.strength = uint8_t(head.strength | 0x08);
        o->kind = kGloomCollapsed;
    } else if (row == 15) {
        head.centre.y = 14.4f;
        head.strength = uint8_t((head.strength & ~0x04) | 0x08);
        o->kind = kGloomCollapsed;
    } else {
        head.centre.y = 30.0f;
        head.strength = uint8_t(head.strength & ~0x0C);
        o->kind = 0;
    }
    (void)task;
}

void Dormant(Task* task, ObjectWork* o, EnemyWork* e) {
    DetectNearHome(o, e);
    o->spare = uint16_t(o->spare + 1);
    const bool detected = (o->flags & kGloomDetected) != 0;
    if (!detected || (e->heldObject != nullptr && o->spare < 181)) {
        const int32_t row = e->motion.requested;
        if (row == 13) {
            if (GloomRuns(e->motion, 13) && (e->motion.events & kEnemyMotionEnded) != 0) e->motion.requested = 14;
        } else if (row != 15 && row != 14) {
            e->motion.requested = 14;
        }
        if (!detected) o->spare = 0;
    } else {
        if (e->motion.requested != 16) {
            e->motion.requested = 16;
        } else if (GloomRuns(e->motion, 16) && (e->motion.events & kEnemyMotionEnded) != 0) {
            o->action = kGloomWander;
            o->spare = uint16_t(e->timer);
            e->motion.requested = 0;
        }
    }
    HeadFollowsMotion(task, o, e);
    EnemyGloomCheckDamage(e, o, task);
}

// ---- Set-up ----

void GloomSetup(Task* task, ObjectWork* o) {
    FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = static_cast<TaskUserWork*>(CallocTagged(1, sizeof(GloomWork), kGloomSource, kGloomWorkLine));
    if (task->userWork == nullptr) return;
    GloomWork* w = GetGloomWork(task);
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    task->destructor = &EnemyDestructor;
    const int32_t v = GloomVariantOfScale(o->scale.x);
    o->nextAction = uint8_t(v);
    static const int8_t kSet[10] = {0, 0, 1, 0, 1, 2, 2, 3, 0, 2};
    const bool armed = v == 0 || v == 5 || v == 7 || v == 8;
    if (!InitCollision(task, kSet[v], armed ? kGloomShapeCount : 2)) {
        task->exec = &FreeTask;
        return;
    }
    if (armed) CollisionSetRadius(task, 400.0f);
    const int32_t ax = o->ang.x, az = o->ang.z;
    e->timer = int16_t(uint16_t(az));
    if (v >= 1 && v <= 4) e->float1 = float((ax >> 8) & 0xFF) / 256.0f;
    if (v == 5) e->work0 = ax & 0xFF00;
    bool emerged = false;
    if (v == 6 || v == 9) {
        const float fraction = o->scale.y - float(int32_t(o->scale.y));
        e->timer = int16_t(crt::FloatToInt(std::round(fraction * 100.0f)));
        const float hx = float(int8_t(uint8_t(ax >> 8))), lx = float(ax & 0xFF);
        const float hz = float(int8_t(uint8_t(az >> 8))), lz = float(az & 0xFF);
        w->blobXMax = o->pos.x + 2.0f * hx + 2.0f * lx;
        w->blobXMin = o->pos.x + 2.0f * hx - 2.0f * lx;
        w->blobZMax = o->pos.z + 2.0f * hz + 2.0f * lz;
        w->blobZMin = o->pos.z + 2.0f * hz - 2.0f * lz;
        emerged = task->setEntry != nullptr && task->setEntry->savedByte != 0;
        if (emerged) e->timer = 0;
    }
    e->subKind = uint8_t(ax & 0xFF);
    e->float0 = o->scale.y;
    const int32_t body = GloomBodyOfVariant(v, emerged);
    e->motion.table = GloomMotionTable();
    e->motion.object = GloomModelTree(body);
    if (armed) {
        const int32_t armedBody = v == 5 ? kGloomBodyBArmed : kGloomBodyAArmed;
        w->armRoot[0] = GloomArmRoot(armedBody, 0);
        w->armRoot[1] = GloomArmRoot(armedBody, 1);
    }
    struct First {
        uint8_t action;
        int8_t row;
    };
    static const First kFirst[10] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {4, 5}, {4, 5}, {1, 0}, {9, 15}, {4, 5}};
    o->action = kFirst[v].action;
    e->motion.requested = kFirst[v].row;
    if (emerged) {
        o->action = kGloomSpit;
        e->motion.requested = 12;
    }
    o->ang.x = 0;
    o->ang.z = 0;
    if (v == 1 || v == 3 || v == 6 || v == 9) DecodeAreaOffset(o, e);
    if (v == 2 || v == 4) DecodeAreaOffsetBehind(o, e);
    e->turnStep = 0x200;
    e->sightAngle = 0x71C7;
    e->sightRange2 = 3600.0f;
    const float near = o->scale.z + 60.0f;
    e->nearRange2 = near * near;
    e->home = o->pos;
    if (v == 6 || v == 9) o->pos.y += float(int32_t(o->scale.y));
    else o->scale.y = 0.0f;
    UpdateEnemyMotion(&e->motion);
    w->muzzleA = {0.0f, 30.0f, 0.0f};
    LocalToWorldPoint(o, &w->muzzleA);
    w->muzzleB = w->muzzleA;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    LoadEnemyLaserTextures();
    if (armed) ResetGloomArms(o, w);
    if (v == 6 || v == 9) LoadExplosionTextures();
    task->display = &DisplayEnemyGloom;
    task->destructor = &EnemyDestructor;
    LoadEnemyTexHolder(&GloomTexHolder);
}

// ---- Display helpers ----

void DrawFlashes(float frame) {
    static const VxVector kFlashAt[2] = {{-3.852f, 1.6037f, -1.8111f}, {-3.842f, 1.6178f, 1.7419f}};
    for (const VxVector& at : kFlashAt) {
        if (vxPushMatrix() == 0) return;
        vxTranslateTop(&at);
        vxRotateZTop(10162, nullptr);
        vxRotateYTop(50, nullptr);
        vxRotateXTop(1, nullptr);
        vxDrawShapeMotion(
            nullptr, GloomFlashShapeMotion(0), GloomFlashModel(0), frame,
            [](void* m) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(m)); }, 0);
        vxPopMatrix();
    }
}

void RealCreateExplosion(const VxVector* position, int32_t kind) { CreateExplosion(position, kind); }
int32_t RealBlobHitPlayer(Task* blob) {
    CollisionResetHitIterator();
    Task* partner = CollisionNextPlayerHitTask(blob);
    if (partner == nullptr) {
        CollisionResetHitIterator();
        partner = CollisionNextClass1HitTask(blob);
    }
    return partner != nullptr ? GetPlayerNumberOfTask(partner) : -1;
}
int32_t GloomRealShapeTouchPlayer(Task* task, int32_t shape) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, shape);
    return hit != nullptr && hit->partner != nullptr ? GetPlayerNumberOfTask(hit->partner) : -1;
}

constexpr GloomOutsideCalls kRealGloomCalls = {
    &PlaySoundEffectTimedAt, &PlaySoundEffectAt,
    &PlaySoundEffectOnceAt,  &Vibrate,
    &VibrateDecay,           &KnockPlayerBack,
    &CountDestructedEnemy,   &IsTaskHitBySpinAttack,
    &CreateEnemyLaserShot,   &RealCreateExplosion,
    &SpawnEnemyDebris,       &CreateEnemyBall,
    &BouncePlayerAfterHit,   &AddScore,
    &RealBlobHitPlayer,      &GloomRealShapeTouchPlayer,
    &win::OutputDebugString,
};

}  // namespace

const uint8_t kGloomBodyColours[kGloomBodyCount][3] = {{120, 50, 150}, {120, 50, 150}, {70, 60, 170}, {70, 60, 170},
                                                       {60, 120, 170}, {80, 90, 160},  {130, 50, 110}};
const uint8_t kGloomArmColour[3] = {230, 120, 60};
const uint8_t kGloomBlobColours[2][3] = {{80, 210, 70}, {210, 200, 40}};
const uint8_t kGloomFlashColour[3] = {255, 250, 200};

EnemyTexHolder GloomTexHolder = {nullptr, "E_GLOOMTEX", &g_gloomList};

GloomOutsideCalls GloomCalls = kRealGloomCalls;
void ResetGloomCalls() { GloomCalls = kRealGloomCalls; }

uint32_t GloomHumOwner() { return uint32_t(reinterpret_cast<uintptr_t>(&g_humKey)); }

int32_t GloomVariantOfScale(float scaleX) {
    if (!(scaleX > -1.0f && scaleX < 10.0f)) return 0;
    const int32_t v = crt::FloatToInt(scaleX);
    return v >= 0 && v <= 9 ? v : 0;
}

GloomWork* GetGloomWork(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<GloomWork*>(task->userWork) : nullptr;
}

VxObject* GloomModelTree(int32_t body) {
    if (body < 0 || body >= kGloomBodyCount) body = kGloomBodyA;
    return &GloomModels()->root[body];
}

const VxShapeMotion* GloomShapeMotion(int32_t body) {
    if (body < kGloomBodyB || body >= kGloomBodyCount || body == kGloomBodyBArmed) return nullptr;
    return &GloomModels()->breath[body].motion;
}

VxObject* GloomArmRoot(int32_t body, int32_t arm) {
    if (arm < 0 || arm > 1) return nullptr;
    if (body == kGloomBodyAArmed) return &GloomModels()->arms[0][arm].nodes[0];
    if (body == kGloomBodyBArmed) return &GloomModels()->arms[1][arm].nodes[0];
    return nullptr;
}

VxObject* GloomMuzzleNode(int32_t body) {
    if (body != kGloomBodyAArmed && body != kGloomBodyBArmed && body != kGloomBodyA) return nullptr;
    return &GloomModels()->muzzle[MuzzleIndex(body)];
}

VxObject* GloomFlashModel(int32_t flash) { return &GloomModels()->flashNode[flash == 1 ? 1 : 0]; }
const VxShapeMotion* GloomFlashShapeMotion(int32_t flash) {
    return &GloomModels()->flashBreath[flash == 1 ? 1 : 0].motion;
}
VxObject* GloomBlobModel(int32_t set) { return &GloomModels()->blobNode[set == 1 ? 1 : 0]; }

VxChunkModel* const* GloomDebrisPieces(int32_t body) {
    if (body < 0 || body >= kGloomBodyCount) body = kGloomBodyA;
    return GloomModels()->pieces[body];
}

const EnemyMotionEntry* GloomMotionTable() { return GloomModels()->table; }

int32_t GloomBodyOfVariant(int32_t variant, bool emerged) {
    switch (variant) {
        case 5: return kGloomBodyB;
        case 6:
        case 9: return emerged ? kGloomBodyC : kGloomBodyB;
        default: return kGloomBodyA;
    }
}

void DrawGloomBody(int32_t body, const VxMotion* motion, float frame) {
    VxObject* tree = GloomModelTree(body);
    const VxShapeMotion* shape = GloomShapeMotion(body);
    if (shape == nullptr) {
        vxDrawMotion(motion, tree, frame);
        return;
    }
    vxDrawShapeMotion(
        motion, shape, tree, frame,
        [](void* m) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(m)); }, 0);
}

void SetGloomTextureId(int32_t counter) {
    GloomModels();
    const int16_t id = int16_t(counter / 2 + 4);
    for (int i = 0; i < g_skinWordCount; ++i) *g_skinWords[i] = int16_t((*g_skinWords[i] & ~0x3FFF) | (id & 0x3FFF));
}

uint16_t GloomTextureWord() {
    GloomModels();
    return g_skinWordCount > 0 ? uint16_t(*g_skinWords[0]) : 0;
}

void ReleaseEnemyGloomTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyGloomExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == kGloomLoad) {
        GloomSetup(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    GloomWork* w = GetGloomWork(task);
    if (e == nullptr || w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kGloomWait: GloomWait(task, o, e); break;
        case kGloomWander: Wander(task, o, e, w); break;
        case kGloomArms: ArmAttack(task, o, e, w, false); break;
        case kGloomHidden: GloomHidden(task, o, e); break;
        case kGloomHover: HoverState(task, o, e, w); break;
        case kGloomHoverArms: ArmAttack(task, o, e, w, true); break;
        case kGloomTurret: Turret(task, o, e); break;
        case kGloomSpit: Spit(task, o, e); break;
        case kGloomDormant: Dormant(task, o, e); break;
        case kGloomDefeated:
        case kGloomFreed:
            o->action = kGloomFreed;
            DestroySetObject(task);
            return;
        default: return;
    }
    // The hum, renewed every frame through the one owner key of all E GLOOM
    // (a single channel serves them all); a spitting spitter (action 8) hums
    // 0x4025 louder instead.
    if (o->action != kGloomDefeated && !WorldFrozen()) {
        const bool spitting = o->action == kGloomSpit;
        GloomCalls.soundTimedAt(GloomHumOwner(), &o->pos, spitting ? 0x4025 : 0x4024, 1, spitting ? 127 : 60, 4);
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
        w->textureCounter = uint8_t(w->textureCounter + 1);
        if (w->textureCounter > 12) w->textureCounter = 0;
    }
    CollisionRegister(task);
}

void DisplayEnemyGloom(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    GloomWork* w = GetGloomWork(task);
    if (o == nullptr || e == nullptr || w == nullptr || vxCurrentMatrix() == nullptr) return;
    if (o->action == kGloomLoad || o->action >= kGloomDefeated) return;
    const int32_t v = EnemyVariant(o);
    SetStageLight(9);
    vxSetTexlist(GloomTexHolder.list);
    SetGloomTextureId(w->textureCounter);
    // The node callback turns node origins back into world points through
    // the inverse of the view matrix as it stands before the enemy's own.
    const bool hooked = o->action == kGloomArms || o->action == kGloomHoverArms || o->action == kGloomTurret;
    if (hooked) SetGloomDrawContext(w);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x8000u) & 0xFFFF);
        if (turn != 0) vxRotateYTop(turn, nullptr);
        if (v == 7) {
            vxRotateZTop(0x8000, nullptr);
            vxRotateYTop(0x8000, nullptr);
        }
        if (v == 2 || v == 4) vxRotateZTop(0x8000, nullptr);
        const EnemyMotionControl& m = e->motion;
        const int8_t row = m.current;
        const bool armsOut = o->action == kGloomArms || o->action == kGloomHoverArms;
        const bool blending = m.mode == 2;
        const VxMotion* motion = (m.table != nullptr && row >= 0 && row < 17) ? m.table[row].motion : nullptr;
        if (armsOut) {
            PoseGloomArms(w);
            vxSetMotionNodeHook(&GloomNodeCallback);
            EnemyMotionControl armed = m;
            armed.object = GloomModelTree(v == 5 ? kGloomBodyBArmed : kGloomBodyAArmed);
            DrawEnemyMotion(&armed);
            vxSetMotionNodeHook(nullptr);
        } else if (o->action == kGloomTurret) {
            vxSetMotionNodeHook(&GloomNodeCallback);
            DrawEnemyMotion(&m);
            vxSetMotionNodeHook(nullptr);
        } else if (row >= 14 && row <= 16) {
            DrawGloomBody(kGloomBodyE, motion, blending ? 0.0f : m.frame);
        } else if (v == 5 || v == 6 || v == 9) {
            int32_t body = kGloomBodyB;
            if (m.object == GloomModelTree(kGloomBodyC)) body = kGloomBodyC;
            if (m.object == GloomModelTree(kGloomBodyD)) body = kGloomBodyD;
            DrawGloomBody(body, motion, blending ? 0.0f : m.frame);
        } else {
            DrawEnemyMotion(&m);
        }
        const bool flashing =
            (o->action == kGloomArms && (row == 2 || row == 3)) || (o->action == kGloomHoverArms && row == 7);
        if (flashing && !blending && m.frame >= 0.0f && m.frame < 3.0f) DrawFlashes(3.0f * m.frame);
        if (o->action == kGloomTurret && e->float2 > 0.0f) DrawFlashes(e->float2);
        vxPopMatrix();
    }
    if (hooked) SetGloomDrawContext(nullptr);
    SetStageLight(StageLightIndexes.objectIndex);
}
