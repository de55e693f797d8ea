// E VIRLA, the hovering gun robot: see e_virla.h.
#include "src/enemy/e_virla.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/capture_bullet.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_laser.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

// ---- Textures ----

VxTexName g_virlaNames[6] = {{"enemy2", 0, {}},      {"enemy_01", 0, {}},  {"gun01", 0, {}},
                             {"gun_logo001", 0, {}}, {"gun_num04", 0, {}}, {"enemy7", 0, {}}};
VxTexlist g_virlaList = {g_virlaNames, 6};

// ---- Body ----

// Model space: +z is the robot's forward (the display turns the model by the
// heading + 0x4000), so a point (x, y, z) of the robot's own frame (x forward,
// z to its side) lies at (-z, y, x) in the model.
struct VirlaBody {
    EnemyBlockModel blocks[kVirlaNodeCount + 2];  // the nodes' models, then the two side pods
    VxObject nodes[kVirlaNodeCount + 2];
    VxChunkModel* pieces[4][8];
    VxMotion motions[4];  // A to D
    EnemyMotionEntry table[9];
    int16_t eyePattern[4];
    KeyAnimation eyeAnimation;
};

constexpr int32_t kPodLeft = kVirlaNodeCount;
constexpr int32_t kPodRight = kVirlaNodeCount + 1;

VirlaBody* VirlaModels() {
    static VirlaBody* body = [] {
        static VirlaBody b;
        const uint8_t* c = kVirlaBodyColour;
        BuildEnemyBlockModel(&b.blocks[kVirlaNodeBody], {0, 15, 0}, {7, 8, 7}, c[0], c[1], c[2]);
        // The rotor: a bar about the node's origin, so that turning the node spins it.
        BuildEnemyBlockModel(&b.blocks[kVirlaNodeRotor], {0, 0, 0}, {14, 1, 2.5f}, 150, 150, 160);
        BuildEnemyBlockModel(&b.blocks[kVirlaNodeEye], {0, 19, 7.5f}, {2.5f, 1.5f, 1}, 255, 30, 30);
        // The guns sit 16 below their drawn height: the node is put at gun height - 16.
        const uint8_t* g = kVirlaGunColours[3];
        BuildEnemyBlockModel(&b.blocks[kVirlaNodeBulletGun], {0, 30, 8}, {1.5f, 1.5f, 5.5f}, g[0], g[1], g[2]);
        g = kVirlaGunColours[2];
        BuildEnemyBlockModel(&b.blocks[kVirlaNodeCaptureGun], {0, 29, 7}, {3, 3, 4.5f}, g[0], g[1], g[2]);
        g = kVirlaGunColours[1];
        BuildEnemyBlockModel(&b.blocks[kVirlaNodeLaserGun], {0, 30, 8}, {1.2f, 1.2f, 6.5f}, g[0], g[1], g[2]);
        BuildEnemyBlockModel(&b.blocks[kPodLeft], {-13, 12, -6}, {4, 4, 5}, c[0] / 2, c[1] / 2, c[2] / 2);
        BuildEnemyBlockModel(&b.blocks[kPodRight], {13, 12, -6}, {4, 4, 5}, c[0] / 2, c[1] / 2, c[2] / 2);
        for (int i = 0; i < kVirlaNodeCount + 2; ++i) InitEnemyModelNode(&b.nodes[i], &b.blocks[i].model, 0, 0, 0);
        b.nodes[kVirlaNodeRotor].pos[1] = 30.0f;
        b.nodes[kVirlaNodeRotor].pos[2] = -15.0f;
        // The body is the root; the rotor, the eye, the three guns and the pods its children.
        b.nodes[kVirlaNodeBody].child = &b.nodes[kVirlaNodeRotor];
        b.nodes[kVirlaNodeRotor].sibling = &b.nodes[kVirlaNodeEye];
        b.nodes[kVirlaNodeEye].sibling = &b.nodes[kVirlaNodeBulletGun];
        b.nodes[kVirlaNodeBulletGun].sibling = &b.nodes[kVirlaNodeCaptureGun];
        b.nodes[kVirlaNodeCaptureGun].sibling = &b.nodes[kVirlaNodeLaserGun];
        b.nodes[kVirlaNodeLaserGun].sibling = &b.nodes[kPodLeft];
        b.nodes[kPodLeft].sibling = &b.nodes[kPodRight];
        // Debris: the frame (body, rotor, eye, pods) and the weapon group's gun.
        const int32_t guns[4] = {-1, kVirlaNodeLaserGun, kVirlaNodeCaptureGun, kVirlaNodeBulletGun};
        for (int group = 0; group < 4; ++group) {
            int n = 0;
            for (int node : {int(kVirlaNodeBody), int(kVirlaNodeRotor), int(kVirlaNodeEye), kPodLeft, kPodRight})
                b.pieces[group][n++] = &b.blocks[node].model;
            if (guns[group] >= 0) b.pieces[group][n++] = &b.blocks[guns[group]].model;
            while (n < 8) b.pieces[group][n++] = nullptr;
        }
        const uint32_t frames[4] = {4, 4, 3, 4};
        for (int i = 0; i < 4; ++i) b.motions[i] = {nullptr, frames[i], 0, 0};
        VxMotion* A = &b.motions[0];
        VxMotion* B = &b.motions[1];
        VxMotion* C = &b.motions[2];
        VxMotion* D = &b.motions[3];
        b.table[0] = {A, 3, 0, 0.0625f, 0.12f};
        b.table[1] = {B, 10, 1, 0.0625f, 0.15f};
        b.table[2] = {B, 4, 0, 1.0f, 0.2f};
        b.table[3] = {A, 3, 3, 0.125f, 0.12f};
        b.table[4] = {A, 4, 0, 1.0f, 0.15f};
        b.table[5] = {A, 10, 5, 1.0f, 0.1f};
        b.table[6] = {C, 4, 7, 0.25f, 0.1f};
        b.table[7] = {D, 3, 7, 1.0f, 0.12f};
        b.table[8] = {C, 6, 0, 0.25f, 0.1f};
        // The eye pulses: its material's blue-green word steps through 160
        // values and back (the red stays), one step a frame.
        const int16_t* plist = b.blocks[kVirlaNodeEye].model.plist.get();
        b.eyePattern[0] = 1;
        b.eyePattern[1] = 2;  // the word after the material header: blue | green << 8
        b.eyePattern[2] = plist[2];
        b.eyePattern[3] = 160;
        b.eyeAnimation = {kKeyAnimPingPong, 0, 1, nullptr, nullptr, nullptr, b.eyePattern};
        return &b;
    }();
    return body;
}

// ---- Collision ----

const CollisionShape kVirlaShapes[4] = {
    {0, kShapeCylinder, 0x07, 0x21, 0x400, {-15.0f, 30.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x07, 0x21, 0x8400, {0.0f, 15.0f, 0.0f}, 6.0f, 8.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x400, {-6.0f, 12.0f, 13.0f}, 9.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x400, {-6.0f, 12.0f, -13.0f}, 9.0f, 0.0f, 0.0f, 0, 0, 0},
};

// ---- Small helpers ----

int32_t VirlaType(const ObjectWork* o) { return o->nextAction; }
bool BulletType(int32_t t) { return t == 1 || t == 2 || t == 6 || t == 7; }
bool LaserType(int32_t t) { return t == 3 || t == 8; }
bool CaptureType(int32_t t) { return t == 4 || t == 9; }

int32_t VirlaHeadingChange(int32_t before, int32_t after) {
    const int32_t d = int16_t(uint16_t(after - before));
    return d < 0 ? -d : d;
}

void SetState(ObjectWork* o, uint8_t state) {
    if (o->action == state) return;
    o->action = state;
    char line[48];
    std::snprintf(line, sizeof line, "E VIRLA: state %d\n", int(state));
    win::OutputDebugString(line);
}

// The band's lower and upper ends (scale y may be negative).
float BandLow(const ObjectWork* o, const EnemyWork* e) {
    return o->scale.y < 0.0f ? e->home.y + o->scale.y : e->home.y;
}
float BandHigh(const ObjectWork* o, const EnemyWork* e) {
    return o->scale.y < 0.0f ? e->home.y : e->home.y + o->scale.y;
}
// Keeps y inside the band; true when it had to be moved.
bool KeepInBand(ObjectWork* o, const EnemyWork* e) {
    const float low = BandLow(o, e), high = BandHigh(o, e);
    if (o->pos.y < low) {
        o->pos.y = low;
        return true;
    }
    if (o->pos.y > high) {
        o->pos.y = high;
        return true;
    }
    return false;
}

// The seen player (0 or 1 with records), or -1.
int32_t SeenPlayer(const EnemyWork* e) {
    const int32_t found = FindPlayerNearHome(e);
    return found == 1 || found == 2 ? DoskCheckedPlayer(found - 1) : -1;
}

// Sight: flag 0x2000 by FindPlayerNearHome.
void VirlaSight(ObjectWork* o, const EnemyWork* e) { SetObjectWorkFlag(o, kVirlaSeesPlayer, SeenPlayer(e) >= 0); }
bool VirlaSees(const ObjectWork* o) { return (o->flags & kVirlaSeesPlayer) != 0; }

void VirlaCheckTerritory(ObjectWork* o, const EnemyWork* e) {
    const float dx = o->pos.x - e->home.x, dz = o->pos.z - e->home.z;
    const float r = o->scale.z + 80.0f;
    SetObjectWorkFlag(o, kVirlaOutside, dx * dx + dz * dz > r * r);
}

// The nearest player's number when it is 0 or 1 with records, else -1.
int32_t VirlaNearestPlayer(const ObjectWork* o) { return DoskCheckedPlayer(GetNearestPlayer(&o->pos)); }

bool NearestPlayerHeld(const ObjectWork* o) {
    const int32_t p = VirlaNearestPlayer(o);
    return p >= 0 && PlayerObjectWorks[p]->action == 38;
}

// The target of the vertical speed for a height difference d, and its step
// (the hover step's gentle middle steps; the walk's are all 0.05).
float ChaseTarget(float d) {
    if (d < -5.0f) return -2.0f;
    if (d < 0.0f) return -0.5f;
    if (d <= 18.0f) return 0.5f;
    return 2.0f;
}

// The vertical speed of the hover and rise steps: toward the seen player's height.
void HoverChase(ObjectWork* o, EnemyWork* e) {
    const int32_t p = VirlaSees(o) ? SeenPlayer(e) : -1;
    if (p < 0) {
        e->velocity.y = StepToward(e->velocity.y, 0.0f, 0.05f);
        return;
    }
    const float d = PlayerObjectWorks[p]->pos.y - o->pos.y;
    if (d == 0.0f) return;
    const bool steep = d < -5.0f || d > 18.0f;
    e->velocity.y = StepToward(e->velocity.y, ChaseTarget(d), steep ? 0.05f : 0.02f);
}

void Dust(const ObjectWork* o) {
    VxVector at = {-15.0f, 0.0f, 0.0f};
    LocalToWorldPoint(o, &at);
    GunRobotCalls.smokeRing(&at, 2.5f, 19.0f, 2);
}

// Moves by the velocity held in the facing frame.
void VirlaMoveInFacing(ObjectWork* o, const EnemyWork* e) {
    const int32_t h = o->ang.y & 0xFFFF;
    const float s = vxSin(h), c = vxCos(h);
    o->pos.x += c * e->velocity.x + s * e->velocity.z;
    o->pos.y += e->velocity.y;
    o->pos.z += c * e->velocity.z - s * e->velocity.x;
}

void MoveWalk(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    if (GunRobotCalls.playerTouch(task) != 0) {
        e->velocity.x = -2.0f;
    } else {
        e->velocity.x += e->acceleration.x;
        if (e->acceleration.x <= 0.0f && std::fabs(e->velocity.x) <= std::fabs(e->acceleration.x)) e->velocity.x = 0.0f;
        e->velocity.z += e->acceleration.z;
        if (e->velocity.x < -2.0f) e->velocity.x = -2.0f;
        if (e->velocity.x > 2.0f) e->velocity.x = 2.0f;
    }
    VirlaMoveInFacing(o, e);
    KeepInBand(o, e);
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
    const int32_t p = VirlaSees(o) ? SeenPlayer(e) : -1;
    if (p >= 0) {
        const float d = PlayerObjectWorks[p]->pos.y - o->pos.y;
        if (d != 0.0f) e->velocity.y = StepToward(e->velocity.y, ChaseTarget(d), 0.05f);
    } else {
        e->velocity.y = StepToward(e->velocity.y, 0.0f, 0.05f);
    }
    LeashToHomeFlat(o, e, o->scale.z + 80.0f);
    if ((e->flags & kEnemyOnGround) != 0 && (o->flags & kVirlaDust) != 0) Dust(o);
}

void MoveHover(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    o->pos.y += e->velocity.y;
    KeepInBand(o, e);
    HoverChase(o, e);
    if ((o->flags & kVirlaDust) != 0 && o->pos.y <= BandLow(o, e)) Dust(o);
}

// 1 once the robot has been put on the far end of its band.
int32_t MoveRise(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen() || !VirlaSees(o)) return 0;
    o->pos.y += e->velocity.y;
    const float end = e->home.y + o->scale.y;
    if (KeepInBand(o, e) && o->pos.y == end) return 1;
    HoverChase(o, e);
    return 0;
}

void AdjustGunHeight(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    const int32_t p = VirlaNearestPlayer(o);
    if (p < 0) return;
    VxVector muzzle = {11.4f, e->float1 + 13.0f, 0.0f};
    LocalToWorldPoint(o, &muzzle);
    const float d = PlayerObjectWorks[p]->pos.y - muzzle.y;
    if (std::fabs(d) < 1.0f) return;
    float goal = d + e->float1;
    if (goal < 0.0f) goal = 0.0f;
    if (goal > 9.0f) goal = 9.0f;
    e->float1 = StepToward(e->float1, goal, 0.2f);
}

// The shot velocity: (speed, 0, 0) turned by the heading and the pitch toward
// the nearest player's first shape centre (within +-0x3000).
VxVector AimShot(const ObjectWork* o, const EnemyWork* e, const VxVector& muzzle) {
    int32_t pitch = 0;
    const int32_t p = VirlaNearestPlayer(o);
    if (p >= 0) {
        const ObjectWork* player = PlayerObjectWorks[p];
        const VxVector centre = EnemyPlayerCentre(player);
        const VxVector d = {centre.x - muzzle.x, centre.y - muzzle.y, centre.z - muzzle.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (distance > 1e-6f) {
            float s = d.y / distance;
            s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
            pitch = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
            if (pitch > 0x3000) pitch = 0x3000;
            if (pitch < -0x3000) pitch = -0x3000;
        }
    }
    const int32_t h = o->ang.y & 0xFFFF;
    const float cp = vxCos(pitch & 0xFFFF), sp = vxSin(pitch & 0xFFFF);
    const float speed = e->float0;
    return {speed * cp * vxCos(h), speed * sp, -speed * cp * vxSin(h)};
}

VxVector VirlaMuzzle(const ObjectWork* o, float x, float y) {
    VxVector m = {x, y, 0.0f};
    LocalToWorldPoint(o, &m);
    return m;
}

void VirlaFireBullet(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t t = VirlaType(o);
    const VxVector muzzle =
        (t == 2 || t == 7) ? VirlaMuzzle(o, 11.4f, 13.0f) : VirlaMuzzle(o, 13.4f, e->float1 + 14.0f);
    const VxVector v = AimShot(o, e, muzzle);
    GunRobotCalls.fireBullet(task, &v, e->counter, &muzzle);
}

void VirlaFireLaser(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzle = VirlaMuzzle(o, 14.4f, e->float1 + 14.0f);
    const VxVector v = AimShot(o, e, muzzle);
    GunRobotCalls.createLaser(task, &muzzle, float(e->subKind), &v);
}

void AimLaser(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzle = VirlaMuzzle(o, 14.4f, e->float1 + 14.0f);
    const VxVector v = AimShot(o, e, muzzle);
    GunRobotCalls.aimLaser(task, &muzzle, &v);
}

void VirlaFireCapture(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzle = VirlaMuzzle(o, 11.4f, e->float1 + 13.0f);
    const VxVector v = AimShot(o, e, muzzle);
    GunRobotCalls.fireCapture(task, &muzzle, &v);
}

// 1 when the robot was destroyed this frame.
int32_t VirlaCheckDefeat(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return 0;
    SetState(o, kVirlaDefeated);
    const VxVector offset = {20.0f, -22.0f, 0.0f};
    WreckEnemy(
        task, o, e, 200,
        {VirlaModelTree(), VirlaDebrisPieces(VirlaWeaponGroup(VirlaType(o))), VirlaTexHolder.list, 0.09f, &offset},
        GunRobotCalls);
    win::OutputDebugString("E VIRLA: destroyed\n");
    return 1;
}

bool VirlaPlaying(const EnemyWork* e, int32_t row) { return e->motion.current == row; }
// The controller takes a row request (it holds requests while it blends).
bool VirlaTakesRequest(const EnemyWork* e) { return e->motion.mode != 2; }
bool FiringWindow(const EnemyWork* e) {
    return VirlaPlaying(e, 4) && e->motion.mode != 2 && e->motion.frame >= 0.9f && e->motion.frame < 1.05f;
}

// The burst cycle of the bullet and capture types.
void BurstCycle(Task* task, ObjectWork* o, EnemyWork* e, bool capture) {
    if (!VirlaSees(o)) {
        o->spare = 0;
        o->character = 0;
        return;
    }
    if (int32_t(o->spare) <= e->timer) return;
    if (VirlaPlaying(e, 0) || VirlaPlaying(e, 3)) {
        e->motion.requested = 4;
    } else if (FiringWindow(e)) {
        if (capture) {
            VirlaFireCapture(task, o, e);
            o->character = e->subKind;
        } else {
            VirlaFireBullet(task, o, e);
            o->character = uint8_t(o->character + 1);
        }
        if (o->character >= e->subKind) {
            o->character = 0;
            o->spare = 0;
            e->timer = 120;
        }
    }
}

void StandStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t t = VirlaType(o);
    VirlaSight(o, e);
    if (VirlaPlaying(e, 0) || VirlaPlaying(e, 3)) {
        const int32_t before = o->ang.y;
        TurnByRequest(o, e);
        e->motion.requested = VirlaHeadingChange(before, o->ang.y) >= 32 ? 3 : 0;
    }
    MoveHover(o, e);
    AdjustGunHeight(o, e);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (CaptureType(t) && NearestPlayerHeld(o)) {
        SetState(o, kVirlaRoaming);
        o->spare = 0;
    } else if (t == 1 || t == 4 || t == 6 || t == 9) {
        if ((o->flags & kCaptureParentCaught) != 0) {
            SetObjectWorkFlag(o, kCaptureParentCaught, false);
            o->spare = 0;
            e->timer = 120;
        }
        BurstCycle(task, o, e, CaptureType(t));
    } else if (LaserType(t)) {
        if (!VirlaSees(o)) {
            o->spare = 0;
            SetObjectWorkFlag(o, kLaserParentCharging, false);
        } else if ((o->flags & kLaserParentCharging) != 0) {
            SetObjectWorkFlag(o, kLaserParentCharging, false);
            AimLaser(task, o, e);
        } else if (o->spare > uint16_t(e->timer)) {
            // The laser goes with its row: not while a blend holds the
            // request back (the turn's row choice would replace the request
            // the next frame and the laser would be fired again).
            if ((VirlaPlaying(e, 0) || VirlaPlaying(e, 3)) && VirlaTakesRequest(e)) {
                e->motion.requested = 5;
                VirlaFireLaser(task, o, e);
            } else if (VirlaPlaying(e, 5)) {
                e->motion.requested = 4;
                o->spare = 0;
            }
        }
    }
    VirlaCheckDefeat(task, o, e);
}

// Types 0 and 5: start moving while a player is seen, stop when none is.
void MotionChoice(const ObjectWork* o, EnemyWork* e) {
    const bool moving = VirlaPlaying(e, 6) || VirlaPlaying(e, 7);
    if (VirlaSees(o) && !moving) e->motion.requested = 6;
    if (!VirlaSees(o) && moving) e->motion.requested = 8;
}

void WalkStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t t = VirlaType(o);
    VirlaCheckTerritory(o, e);
    VirlaSight(o, e);
    const int32_t before = o->ang.y;
    TurnByRequest(o, e);
    if (VirlaHeadingChange(before, o->ang.y) > 128 && e->velocity.x > 0.4f) e->velocity.x *= 0.9f;
    if ((o->flags & kVirlaOutside) != 0) e->acceleration.x = 0.1f;
    else if (VirlaSees(o)) e->acceleration.x = e->velocity.x < -0.4f ? 0.02f : 0.1f;
    else e->acceleration.x = -0.1f;
    MoveWalk(task, o, e);
    AdjustGunHeight(o, e);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (t == 0 || t == 5) MotionChoice(o, e);
    if (CaptureType(t) && NearestPlayerHeld(o)) {
        if (t == 4) {
            MotionChoice(o, e);
        } else {
            SetState(o, kVirlaStanding);
            o->spare = 0;
            if (VirlaPlaying(e, 6) || VirlaPlaying(e, 7)) e->motion.requested = 8;
        }
    } else if (t == 2 || t == 7) {
        BurstCycle(task, o, e, false);
    }
    VirlaCheckDefeat(task, o, e);
}

void RiseStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t t = VirlaType(o);
    VirlaSight(o, e);
    TurnByRequest(o, e);
    if (MoveRise(o, e) != 0) SetState(o, t == 5 || t == 7 ? kVirlaRoaming : kVirlaStanding);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    VirlaCheckDefeat(task, o, e);
}

void VirlaJets(Task* task, const ObjectWork* o) {
    const VxVector points[2] = {{-16.6f, 13.2f, 13.5f}, {-16.6f, 13.2f, -13.5f}};
    for (const VxVector& local : points) {
        VxVector p = local, v = {-0.7f, 0.0f, 0.0f};
        LocalToWorldPoint(o, &p);
        LocalToWorldVector(o, &v);
        GunRobotCalls.createJet(task, &p, 0, &v);
    }
}

void VirlaLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    const int32_t t = VirlaTypeOfAngle(o->ang.x);
    o->nextAction = uint8_t(t);
    if ((o->ang.x & 0x10) != 0) o->flags |= kVirlaDust;
    e->counter = (o->ang.x & 0x20) != 0 ? 0 : 1;
    if (CollisionInit(task, kVirlaShapes, 4, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionCalcRadius(task);
    e->float0 = o->scale.x;
    if (BulletType(t)) {
        e->subKind = uint8_t(o->ang.z & 0xFF);
        e->timer = 60;
        LoadEnemyBulletTextures();
    } else if (LaserType(t)) {
        e->subKind = uint8_t((o->ang.x >> 8) & 0xFF);
        e->timer = int16_t(uint16_t(o->ang.z & 0xFFFF));
        LoadEnemyLaserTextures();
    } else if (CaptureType(t)) {
        e->timer = 180;
        LoadCapturingBulletTextures();
    }
    o->ang.x = 0;
    o->ang.z = 0;
    uint8_t state = kVirlaStanding;
    if (t == 0 || t == 2) state = kVirlaRoaming;
    else if (t >= 5) state = kVirlaArriving;
    e->velocity = {2.0f, 0.0f, 0.0f};
    e->turnStep = 768;
    e->sightAngle = 29127;
    const float r = o->scale.z + 80.0f;
    e->sightRange2 = r * r;
    e->nearRange2 = r * r;
    e->groundBounce = 0.0f;
    e->groundFriction = 0.9999f;
    e->groundOffset = -7.0f;
    e->wallRadius = 25.0f;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    // The two floats behind the wall turn step (the probe point's x and y
    // until the first probe).
    e->probe.point.x = 20.0f;
    e->probe.point.y = 1.0f;
    e->motion.table = VirlaMotionTable();
    e->motion.object = VirlaModelTree();
    e->motion.requested = 0;
    UpdateEnemyMotion(&e->motion);
    task->display = &DisplayEnemyVirla;
    task->destructor = &EnemyTaskSoundDestructor;
    LoadEnemyJetTextures();
    GunRobotCalls.holdSoundOnTask(task, 0x4010, 8);
    LoadEnemyTexHolder(&VirlaTexHolder);
    SetState(o, state);
}

uint8_t RealSound(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset) {
    return PlaySoundEffect(effect, owner, priority, volumeOffset);
}
int32_t VirlaRealPlayerTouch(Task* task) {
    CollisionResetHitIterator();
    return CollisionNextPlayerHit(task) != nullptr ? 1 : 0;
}
int32_t RealWasHit(Task* task) { return CollisionWasHit(task) != 0 ? 1 : 0; }
int32_t RealHitPlayerNumber(Task* task) {
    CollisionResetHitIterator();
    const Task* partner = CollisionNextPlayerHitTask(task);
    return partner != nullptr ? GetPlayerNumberOfTask(partner) : -1;
}
int32_t RealOtherTouch(Task* task) {
    const int32_t count = CollisionGetHitCount(task);
    for (int32_t i = 0; i < count; ++i) {
        const CollisionHit* hit = CollisionGetHit(task, i);
        if (hit != nullptr && hit->partner != nullptr && GetPlayerNumberOfTask(hit->partner) < 0) return 1;
    }
    return 0;
}
void RealSmokeRing(const VxVector* centre, float radius, float size, int32_t count) {
    SpawnSmokePuffRing(centre, radius, size, count);
}

constexpr GunRobotOutsideCalls kRealGunRobotCalls = {
    &HoldSoundEffectOnTask,
    &PlaySoundEffectAt,
    &RealSound,
    &Vibrate,
    &KnockPlayerBack,
    &CountDestructedEnemy,
    &IsTaskHitBySpinAttack,
    &FireEnemyBullet,
    &CreateEnemyLaser,
    &AimEnemyLaser,
    &FireCapturingBullet,
    &SpawnEnemyDebris,
    &CreateEnemyBall,
    &CreateEnemyJet,
    &CreateEnemyLight,
    &RealSmokeRing,
    &VirlaRealPlayerTouch,
    &RealWasHit,
    &RealHitPlayerNumber,
    &RealOtherTouch,
};

}  // namespace

const uint8_t kVirlaBodyColour[3] = {40, 170, 160};
const uint8_t kVirlaGunColours[4][3] = {{0, 0, 0}, {230, 60, 200}, {240, 200, 40}, {80, 80, 90}};

EnemyTexHolder VirlaTexHolder = {nullptr, "E_VIRLATEX", &g_virlaList};

GunRobotOutsideCalls GunRobotCalls = kRealGunRobotCalls;
void ResetGunRobotCalls() { GunRobotCalls = kRealGunRobotCalls; }

int32_t VirlaTypeOfAngle(int32_t angleX) {
    const int32_t t = angleX & 0xF;
    return t <= 9 ? t : 0;
}

int32_t VirlaWeaponGroup(int32_t type) {
    if (LaserType(type)) return 1;
    if (CaptureType(type)) return 2;
    if (BulletType(type)) return 3;
    return 0;
}

VxObject* VirlaModelTree() { return &VirlaModels()->nodes[kVirlaNodeBody]; }
VxObject* VirlaNode(int32_t role) {
    if (role < 0 || role >= kVirlaNodeCount) role = 0;
    return &VirlaModels()->nodes[role];
}
VxChunkModel* VirlaEyeModel() { return &VirlaModels()->blocks[kVirlaNodeEye].model; }
const KeyAnimation* VirlaEyeAnimation() { return &VirlaModels()->eyeAnimation; }
VxChunkModel* const* VirlaDebrisPieces(int32_t group) {
    if (group < 0 || group > 3) group = 0;
    return VirlaModels()->pieces[group];
}
const EnemyMotionEntry* VirlaMotionTable() { return VirlaModels()->table; }

void ReleaseEnemyVirlaTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyVirlaExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    if (o->action == kVirlaLoad || e == nullptr) {
        if (e == nullptr) VirlaLoad(task, o);
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kVirlaStanding: StandStep(task, o, e); break;
        case kVirlaRoaming:
            WalkStep(task, o, e);
            if (VirlaPlaying(e, 7)) VirlaJets(task, o);
            break;
        case kVirlaArriving: RiseStep(task, o, e); break;
        case kVirlaDefeated:
        case kVirlaLeaving:
            o->action = kVirlaLeaving;
            DestroySetObject(task);
            return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
        e->work5 = int16_t(e->work5 + 1);
        e->work6 = int16_t(uint16_t(e->work6) + 4096u);
    }
    if (o->action != kVirlaDefeated) CollisionRegister(task);
}

void DisplayEnemyVirla(Task* task) {
    const ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action == kVirlaLoad) return;
    if (IsPointOutOfCameraView(&o->pos, 40.0f) != 0) return;
    VirlaBody* b = VirlaModels();
    SetStageLight(8);
    const int32_t group = VirlaWeaponGroup(VirlaType(o));
    const int32_t shown = group == 1   ? kVirlaNodeLaserGun
                          : group == 2 ? kVirlaNodeCaptureGun
                          : group == 3 ? kVirlaNodeBulletGun
                                       : -1;
    for (int32_t node : {int32_t(kVirlaNodeBulletGun), int32_t(kVirlaNodeCaptureGun), int32_t(kVirlaNodeLaserGun)}) {
        VxObject& n = b->nodes[node];
        if (node == shown) {
            n.flags &= ~uint32_t(kVxNodeNoDraw | kVxNodeNoChildren);
            n.pos[1] = e->float1 - 16.0f;
        } else {
            n.flags |= kVxNodeNoDraw | kVxNodeNoChildren;
        }
    }
    b->nodes[kVirlaNodeRotor].ang[1] = uint16_t(e->work6);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
        if (turn != 0) vxRotateYTop(turn, nullptr);
        vxSetTexlist(VirlaTexHolder.list);
        EvalKeyAnimation(VirlaEyeModel(), uint32_t(uint16_t(e->work5)), VirlaEyeAnimation());
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
