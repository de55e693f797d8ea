// E UZ, the walking and flying gun robot: see e_uz.h.
#include "src/enemy/e_uz.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/enemy/capture_bullet.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_virla.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_laser.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

// ---- Textures ----

VxTexName g_uzNames[5] = {
    {"enemy2", 0, {}}, {"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num02", 0, {}}};
VxTexlist g_uzList = {g_uzNames, 5};

// ---- Bodies ----

// Model space: +z is the robot's forward, so a point (x, y, z) of the robot's
// own frame (x forward, z to its side) lies at (-z, y, x). Each model: the
// torso as the root, its children the legs, the head node and the arm (and
// for B the shield). The head node is turned a quarter about y, so that its
// own -x (where the eye point (-3, 0, 0) lies) looks forward.
constexpr int32_t kUzBlocks = 5;  // torso, legs, head, arm, shield
struct UzModelParts {
    EnemyBlockModel blocks[kUzBlocks];
    VxObject nodes[kUzBlocks];
    VxChunkModel* pieces[kUzBlocks + 1];
};

struct UzBodies {
    UzModelParts models[3];
    VxMotion motions[13];  // A to M
    EnemyMotionEntry table[17];
};

UzBodies* UzModels() {
    static UzBodies* bodies = [] {
        static UzBodies b;
        for (int m = 0; m < 3; ++m) {
            UzModelParts& p = b.models[m];
            const uint8_t* c = kUzBodyColours[m];
            BuildEnemyBlockModel(&p.blocks[0], {0, 20, 0}, {5, 6, 4}, c[0], c[1], c[2]);
            BuildEnemyBlockModel(&p.blocks[1], {0, 7, 0}, {3.5f, 7, 2.5f}, 70, 70, 80);
            // The head about its node at (0, 29, 0); its front (the eye side) at -x.
            BuildEnemyBlockModel(&p.blocks[2], {-0.5f, 0, 0}, {3, 3, 3}, 220, 220, 215);
            if (m == kUzModelA) BuildEnemyBlockModel(&p.blocks[3], {-4.7f, 26.5f, 12}, {1.6f, 1.6f, 8}, 60, 60, 60);
            else BuildEnemyBlockModel(&p.blocks[3], {-4.8f, 22.4f, 12}, {1.2f, 1.2f, 8.4f}, 230, 60, 200);
            int32_t count = 4;
            if (m == kUzModelB) {
                BuildEnemyBlockModel(&p.blocks[4], {3, 21, 8}, {7, 10, 1}, 200, 200, 210);
                count = 5;
            }
            for (int i = 0; i < count; ++i) InitEnemyModelNode(&p.nodes[i], &p.blocks[i].model);
            p.nodes[2].pos[1] = 29.0f;
            p.nodes[2].ang[1] = 0x4000;
            p.nodes[0].child = &p.nodes[1];
            p.nodes[1].sibling = &p.nodes[2];
            p.nodes[2].sibling = &p.nodes[3];
            if (count == 5) p.nodes[3].sibling = &p.nodes[4];
            for (int i = 0; i <= kUzBlocks; ++i) p.pieces[i] = i < count ? &p.blocks[i].model : nullptr;
        }
        // The rising motion (B) lasts long enough for the crouched shape to
        // stand up fully (0.4 a frame from 10 to 25).
        const uint32_t frames[13] = {4, 7, 3, 4, 4, 8, 3, 4, 3, 3, 4, 3, 8};
        for (int i = 0; i < 13; ++i) b.motions[i] = {nullptr, frames[i], 0, 0};
        VxMotion* mo = b.motions;
        b.table[0] = {&mo[0], 4, 3, 1.0f, 0.15f};
        b.table[1] = {&mo[1], 10, 1, 0.125f, 0.17f};
        b.table[2] = {&mo[1], 4, 3, 0.125f, 0.17f};
        b.table[3] = {&mo[2], 3, 3, 0.125f, 0.1f};
        b.table[4] = {&mo[2], 10, 4, 0.125f, 0.1f};
        b.table[5] = {&mo[3], 4, 3, 1.0f, 0.15f};
        b.table[6] = {&mo[4], 3, 6, 0.125f, 0.08f};
        b.table[7] = {&mo[5], 4, 6, 0.125f, 0.16f};
        b.table[8] = {&mo[6], 3, 8, 0.125f, 0.08f};
        b.table[9] = {&mo[6], 10, 9, 0.125f, 0.16f};
        b.table[10] = {&mo[7], 4, 8, 1.0f, 0.16f};
        b.table[11] = {&mo[8], 4, 12, 0.125f, 0.08f};
        b.table[12] = {&mo[9], 10, 12, 1.0f, 0.08f};
        b.table[13] = {&mo[9], 4, 15, 1.0f, 0.15f};
        b.table[14] = {&mo[10], 4, 15, 0.5f, 0.2f};
        b.table[15] = {&mo[11], 3, 15, 0.125f, 0.08f};
        b.table[16] = {&mo[12], 3, 16, 0.125f, 0.16f};
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kUzShapes[2] = {
    {0, kShapeBox, 0x07, 0x21, 0x400, {0.0f, 25.0f, 0.0f}, 3.0f, 6.0f, 7.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x07, 0x21, 0x8400, {0.0f, 10.0f, 0.0f}, 4.0f, 10.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kUzShieldShapes[2] = {
    {0, kShapeBox, 0x77, 0x21, 0x400, {0.0f, 22.0f, 0.0f}, 5.0f, 8.0f, 11.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0x21, 0x8400, {0.0f, 10.0f, 0.0f}, 4.0f, 10.0f, 0.0f, 0, 0, 0},
};

// ---- Small helpers ----

int32_t UzType(const ObjectWork* o) { return o->nextAction; }
bool Flyer(int32_t t) { return t == 1 || t == 3; }

bool UzSees(const ObjectWork* o) { return (o->flags & kEnemyPlayerNear) != 0; }
bool UzPlaying(const EnemyWork* e, int32_t row) { return e->motion.current == row; }
// The controller takes a row request (it holds requests while it blends).
bool UzTakesRequest(const EnemyWork* e) { return e->motion.mode != 2; }

int32_t UzHeadingChange(int32_t before, int32_t after) {
    const int32_t d = int16_t(uint16_t(after - before));
    return d < 0 ? -d : d;
}

void UzApproachAngle(ObjectWork* o, int32_t target, int32_t step) {
    const int32_t d = int16_t(uint16_t(target - o->ang.y));
    const int32_t turn = d > step ? step : (d < -step ? -step : d);
    o->ang.y = (o->ang.y + turn) & 0xFFFF;
}

int32_t UzNearestPlayer(const ObjectWork* o) { return DoskCheckedPlayer(GetNearestPlayer(&o->pos)); }

// The pause counted from: the timer's value when the robot turns to fight
// (pause - 60, not below 0).
uint16_t PauseLess60(const EnemyWork* e) {
    const int32_t v = int32_t(uint16_t(e->timer)) - 60;
    return uint16_t(v < 0 ? 0 : v);
}
bool PauseOver(const ObjectWork* o, const EnemyWork* e) { return o->spare > uint16_t(e->timer); }

void UzSight(ObjectWork* o, const EnemyWork* e) {
    int32_t found = 0;
    switch (o->action) {
        case kUzWaiting:
        case kUzGround:
        case kUzRecovering: found = FindPlayerNearArea(e); break;
        case kUzPatrol:
        case kUzAirAttack: found = FindPlayerNearHome(e); break;
        default: found = FindPlayerNear(e, o); break;
    }
    bool sees = found != 0;
    if (UzType(o) == 5 && e->heldObject != nullptr) {
        const uint8_t a = o->action;
        if (a == kUzWaiting || a == kUzGround || a == kUzPatrol || a == kUzAirAttack || a == kUzRecovering) sees = true;
    }
    SetObjectWorkFlag(o, kEnemyPlayerNear, sees);
}

void UzCheckTerritory(ObjectWork* o, const EnemyWork* e) {
    const float dx = o->pos.x - e->home.x, dz = o->pos.z - e->home.z;
    const float r = o->scale.z + 60.0f;
    SetObjectWorkFlag(o, kEnemyReturnHome, dx * dx + dz * dz > r * r);
}

void UzTurn(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    const int32_t t = UzType(o);
    const int32_t nearest = UzNearestPlayer(o);
    if ((o->flags & kEnemyReturnHome) != 0) {
        --e->work0;
        if (e->work0 > 0) UzApproachAngle(o, e->targetAngle, e->turnStep);
    } else if (UzSees(o) && nearest >= 0) {
        TurnToPlayer(e, nearest, o);
    } else if (Flyer(t)) {
        if (GunRobotCalls.otherTouch(task) != 0) {
            e->work0 = 0;
        } else {
            --e->work0;
            if (e->work0 > 0) UzApproachAngle(o, e->targetAngle, e->turnStep);
        }
    }
    if (e->work0 <= 0) {
        RandomWanderPoint(e, o);
        e->work0 = 60 + 180 * crt::rand() / 32768;
    }
}

void UzMoveInFacing(ObjectWork* o, const EnemyWork* e) {
    const int32_t h = o->ang.y & 0xFFFF;
    const float s = vxSin(h), c = vxCos(h);
    o->pos.x += c * e->velocity.x + s * e->velocity.z;
    o->pos.y += e->velocity.y;
    o->pos.z += c * e->velocity.z - s * e->velocity.x;
}

void UzSurfaceSteps(ObjectWork* o, EnemyWork* e) {
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
}

void MoveFly(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->acceleration.x = e->velocity.x < -0.5f ? 0.01f : 0.1f;
    if (GunRobotCalls.playerTouch(task) != 0) {
        e->velocity.x = -1.0f;
    } else {
        e->velocity.x += e->acceleration.x;
        if (e->acceleration.x <= 0.0f && std::fabs(e->velocity.x) <= std::fabs(e->acceleration.x)) e->velocity.x = 0.0f;
        e->velocity.z += e->acceleration.z;
        if (e->velocity.x < -1.0f) e->velocity.x = -1.0f;
        if (e->velocity.x > 1.0f) e->velocity.x = 1.0f;
    }
    UzMoveInFacing(o, e);
    o->pos.y -= vxSin(e->work8 & 0xFFFF);
    e->work8 = (e->work8 + 768) & 0xFFFF;
    UzSurfaceSteps(o, e);
    o->pos.y += vxSin(e->work8 & 0xFFFF);
    HoverSettle(e, 0.0f);
    LeashToHome(e, o, o->scale.z + 60.0f);
}

void MoveDrop(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    o->pos.y += e->velocity.y;
    UzSurfaceSteps(o, e);
    if (UzPlaying(e, 8)) {
        e->velocity.y -= 0.1f;
        if (e->velocity.y < -3.0f) e->velocity.y = -3.0f;
        if (e->velocity.y > -1.0f) e->velocity.y = -1.0f;
    } else {
        e->velocity.y = 0.0f;
    }
}

void UzJets(const ObjectWork* o) {
    if (WorldFrozen()) return;
    const VxVector points[3][2] = {{{-7.0f, 25.0f, 0.0f}, {-1.2f, -0.3f, 0.0f}},
                                   {{-6.5f, 23.0f, -5.0f}, {-1.0f, -0.7f, -0.5f}},
                                   {{-6.5f, 23.0f, 5.0f}, {-1.0f, -0.7f, 0.5f}}};
    for (const auto& jet : points) {
        VxVector p = jet[0], v = jet[1];
        LocalToWorldPoint(o, &p);
        LocalToWorldVector(o, &v);
        GunRobotCalls.createJet(nullptr, &p, 1, &v);
    }
}

VxVector UzMuzzle(const ObjectWork* o, VxVector local) {
    LocalToWorldPoint(o, &local);
    return local;
}
VxVector UzAim(const ObjectWork* o, const EnemyWork* e, const VxVector& muzzle) {
    VxVector v = {e->float0, 0.0f, 0.0f};
    AimShotAtPlayer(&muzzle, o, &v);
    return v;
}

void UzFireBullet(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzle = UzMuzzle(o, UzType(o) == 1 ? VxVector{22.6f, 23.1f, 3.0f} : VxVector{20.0f, 26.5f, 4.7f});
    const VxVector v = UzAim(o, e, muzzle);
    GunRobotCalls.fireBullet(task, &v, 1, &muzzle);
}
void UzFireLaser(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzle = UzMuzzle(o, UzType(o) == 3 ? VxVector{20.4f, 20.4f, 3.6f} : VxVector{20.4f, 22.4f, 4.8f});
    const VxVector v = UzAim(o, e, muzzle);
    GunRobotCalls.createLaser(task, &muzzle, float(e->subKind), &v);
}
void UzFireCapture(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzle = UzMuzzle(o, {20.0f, 26.5f, 4.7f});
    const VxVector v = UzAim(o, e, muzzle);
    GunRobotCalls.fireCapture(task, &muzzle, &v);
}

// The shield's throw: entry 14, the hit forgotten, a 7-frame recovery.
void ShieldThrow(ObjectWork* o, EnemyWork* e) {
    e->motion.requested = 14;
    o->flags = uint16_t(o->flags & ~0x4u);
    o->spare = 0;
    o->character = 0;
    o->action = kUzRecovering;
    e->flags = uint16_t(e->flags & ~kEnemyHitByPlayer);
}

// 1 when the robot was hit this frame (destroyed or thrown back).
int32_t UzCheckDefeat(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return 0;
    if (WorldFrozen()) return 0;
    const int32_t model = UzModelOfType(UzType(o));
    if ((e->flags & kEnemyCaught) != 0) {
        const VxVector offset = {0.0f, -17.0f, -5.0f};
        GiveCaughtEnemyBall(e, GunRobotCalls.createBall, UzModelTree(model), UzTexHolder.list, 0.12f, &offset);
    } else if (o->kind == kUzShieldKind) {
        const int32_t touched = GunRobotCalls.wasHit(task);
        if (e->heldObject != nullptr && touched == 0) {
            ShieldThrow(o, e);
            return 1;
        }
        // Only an existing player 0 or 1 is thrown back; any other hit destroys.
        const int32_t player = touched != 0 ? DoskCheckedPlayer(GunRobotCalls.hitPlayerNumber(task)) : -1;
        if (player >= 0) {
            const VxVector speed = {-2.5f, 1.0f, 0.0f};
            const VxAngle3 angles = {0, int32_t((uint32_t(o->ang.y) + 0xC000u) & 0xFFFF), 0};
            GunRobotCalls.knockBack(&speed, &angles, player, 0);
            ShieldThrow(o, e);
            GunRobotCalls.soundAt(&o->pos, 0x401F, 0, 0, 10);
            GunRobotCalls.vibrate(player, 7, 0, 3);
            return 1;
        }
    }
    const int32_t spin = GunRobotCalls.spinAttack(task);
    o->action = kUzDefeated;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    GunRobotCalls.spawnDebris(o, UzDebrisPieces(model), UzTexHolder.list);
    const int32_t points = UzType(o) == 5 ? 200 : 100;
    GunRobotCalls.countDestructed(spin != 0 ? 2 * points : points);
    EnemyDefeated(o, e);
    return 1;
}
bool Gone(const ObjectWork* o) { return o->action == kUzDefeated || o->action == kUzRecovering; }

void RemoveRobot(Task* task, const ObjectWork* o) {
    DestroySetObject(task);
    if (UzType(o) == 9 && task->setEntry != nullptr) task->setEntry->flags |= kUzSlotRemoved;
}

void WaitStep(Task* task, ObjectWork* o, EnemyWork* e) {
    UzSight(o, e);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (UzSees(o)) {
        e->motion.requested = 2;
        o->action = kUzGround;
        o->spare = PauseLess60(e);
        GunRobotCalls.soundAt(&o->pos, 0x400C, 0, 0, 110);
    }
    UzCheckDefeat(task, o, e);
}

void GroundStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t t = UzType(o);
    UzSight(o, e);
    if (e->motion.requested == 2 && !WorldFrozen() && o->collision != nullptr && o->collision->shapeCount > 0) {
        VxVector c = o->collision->shapes[0].centre;
        c.y = StepToward(c.y, 25.0f, 0.4f);
        CollisionSetShapeCenter(task, 0, &c);
    }
    if (UzPlaying(e, 3) || UzPlaying(e, 6) || (UzPlaying(e, 5) && e->motion.frame > 1.15f)) {
        const int32_t before = o->ang.y;
        UzTurn(task, o, e);
        e->motion.requested = UzHeadingChange(before, o->ang.y) < 32 ? 3 : 6;
    } else if (UzPlaying(e, 13) || UzPlaying(e, 15) || UzPlaying(e, 16)) {
        const int32_t before = o->ang.y;
        UzTurn(task, o, e);
        e->motion.requested = UzHeadingChange(before, o->ang.y) < 32 ? 15 : 16;
    }
    UzCheckDefeat(task, o, e);
    if (Gone(o)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (t == 5) {
        const bool down = UzPlaying(e, 13) || (o->flags & kLaserParentCharging) != 0;
        o->kind = down ? 0 : kUzShieldKind;
        e->flags = uint16_t(down ? (e->flags | 0x800u) : (e->flags & ~0x800u));
    }
    if ((t == 0 && e->subKind > 0) || t == 4) {
        if ((o->flags & kCaptureParentCaught) != 0) {
            SetObjectWorkFlag(o, kCaptureParentCaught, false);
            o->spare = 0;
        }
        if (!UzSees(o)) {
            o->spare = 0;
            o->character = 0;
        } else if (PauseOver(o, e)) {
            if (UzPlaying(e, 3) || UzPlaying(e, 6)) {
                e->motion.requested = 5;
            } else if (UzPlaying(e, 5) && e->motion.mode != 2 && e->motion.frame >= 1.0f && e->motion.frame < 1.15f) {
                const int32_t nearest = UzNearestPlayer(o);
                const bool held = nearest >= 0 && PlayerObjectWorks[nearest]->action == 38;
                if (t == 4 && !held) {
                    UzFireCapture(task, o, e);
                    o->character = e->subKind;
                } else {
                    UzFireBullet(task, o, e);
                    o->character = uint8_t(o->character + 1);
                }
                if (o->character >= e->subKind) {
                    o->character = 0;
                    o->spare = 0;
                }
            }
        }
    }
    if (t == 2 || t == 5) {
        if (!UzSees(o)) {
            o->spare = 0;
            SetObjectWorkFlag(o, kLaserParentCharging, false);
        } else if ((o->flags & kLaserParentCharging) != 0) {
            SetObjectWorkFlag(o, kLaserParentCharging, false);
        } else if (PauseOver(o, e)) {
            // The laser goes with its row: not while a blend holds the
            // request back (the turn's row choice would replace it the next
            // frame and the laser would be fired again).
            if ((UzPlaying(e, 3) || UzPlaying(e, 6)) && UzTakesRequest(e)) {
                e->motion.requested = 4;
                UzFireLaser(task, o, e);
            } else if (UzPlaying(e, 15) || UzPlaying(e, 16)) {
                e->motion.requested = 11;
            } else if (UzPlaying(e, 11)) {
                if ((e->motion.events & (kEnemyMotionEnding | kEnemyMotionEnded)) != 0) UzFireLaser(task, o, e);
            } else if (UzPlaying(e, 12)) {
                e->motion.requested = 13;
                o->spare = 0;
            } else if (UzPlaying(e, 4)) {
                e->motion.requested = 5;
                o->spare = 0;
            }
        }
    }
}

void UzPatrolStep(Task* task, ObjectWork* o, EnemyWork* e) {
    UzCheckTerritory(o, e);
    UzSight(o, e);
    UzTurn(task, o, e);
    MoveFly(task, o, e);
    UzJets(o);
    if (UzCheckDefeat(task, o, e) != 0 && Gone(o)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (UzSees(o)) {
        o->spare = 0;
        o->character = 0;
        o->action = kUzAirAttack;
    }
}

void AirAttackStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t t = UzType(o);
    UzCheckTerritory(o, e);
    UzSight(o, e);
    if (t == 1 || (t == 3 && (o->flags & kLaserParentCharging) == 0)) {
        UzTurn(task, o, e);
        MoveFly(task, o, e);
    }
    UzJets(o);
    if (UzCheckDefeat(task, o, e) != 0 && Gone(o)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (t == 1 && e->subKind > 0) {
        if (!UzSees(o)) {
            o->spare = 0;
            o->character = 0;
            o->action = kUzPatrol;
        } else if (PauseOver(o, e)) {
            if (UzPlaying(e, 8)) {
                e->motion.requested = 10;
            } else if (UzPlaying(e, 10) && e->motion.mode != 2 && e->motion.frame >= 1.0f && e->motion.frame < 1.16f) {
                UzFireBullet(task, o, e);
                o->character = uint8_t(o->character + 1);
                if (o->character >= e->subKind) {
                    o->spare = 0;
                    o->character = 0;
                }
            }
        }
    } else if (t == 3) {
        if (!UzSees(o)) {
            SetObjectWorkFlag(o, kLaserParentCharging, false);
            o->action = kUzPatrol;
            o->spare = 0;
        } else if ((o->flags & kLaserParentCharging) != 0) {
            SetObjectWorkFlag(o, kLaserParentCharging, false);
        } else if (PauseOver(o, e)) {
            if (UzPlaying(e, 8) && UzTakesRequest(e)) {
                e->motion.requested = 9;
                UzFireLaser(task, o, e);
            } else if (UzPlaying(e, 9)) {
                e->motion.requested = 10;
                o->spare = 0;
            }
        }
    }
}

void UzHiddenStep(Task* task, ObjectWork* o, EnemyWork* e) {
    UzSight(o, e);
    if (UzSees(o)) o->action = kUzDropping;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    UzCheckDefeat(task, o, e);
}

void JumpStep(Task* task, ObjectWork* o, EnemyWork* e) {
    UzSight(o, e);
    UzTurn(task, o, e);
    MoveDrop(o, e);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (UzPlaying(e, 3)) {
        o->action = kUzGround;
        const int32_t t = UzType(o);
        o->nextAction = uint8_t(t == 6 ? 0 : t == 7 ? 2 : t == 8 ? 4 : t);
        o->spare = PauseLess60(e);
    } else if (UzPlaying(e, 8) && (e->flags & kEnemyOnGround) != 0) {
        e->motion.requested = 0;
        GunRobotCalls.smokeRing(&o->pos, 8.0f, 4.0f, 8);
        GunRobotCalls.sound(0x400B, 0, 0, 100);
    }
    UzCheckDefeat(task, o, e);
}

void RecoverStep(Task* task, ObjectWork* o, EnemyWork* e) {
    UzSight(o, e);
    UzTurn(task, o, e);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (o->spare > 6) {
        o->action = kUzGround;
        o->spare = 0;
    }
    UzCheckDefeat(task, o, e);
}

// Footsteps: once on the frame a stepping row's frame passes a step.
void Footsteps(const EnemyWork* e, int32_t rowBefore, float frameBefore, bool blendingBefore) {
    if (blendingBefore || e->motion.mode == 2 || e->motion.current != rowBefore) return;
    const float now = e->motion.frame;
    float steps[2];
    if (rowBefore == 6) {
        steps[0] = 1.0f;
        steps[1] = 3.0f;
    } else if (rowBefore == 7 || rowBefore == 16) {
        steps[0] = 2.0f;
        steps[1] = 6.0f;
    } else {
        return;
    }
    for (float s : steps)
        if (frameBefore < s && now >= s) GunRobotCalls.sound(0x400B, 0, 0, -10);
}

void UzLoad(Task* task, ObjectWork* o) {
    const int32_t t = UzTypeOfScale(o->scale.x);
    EnemyWork* e = nullptr;
    if (t == 9) {
        // No hiding-place registration: the id, the count and the flag only.
        e = AllocEnemyWork(task);
        if (e == nullptr) return;
        e->groupId = uint8_t(o->ang.y & 0xFF);
        o->ang.y &= 0xFF00;
        ++EnemyGroupCounts[e->groupId];
        e->flags |= kEnemyGroupCounted;
    } else {
        e = AllocEnemyWorkWithId(task);
        if (e == nullptr) return;
    }
    o->nextAction = uint8_t(t);
    if (CollisionInit(task, t == 5 ? kUzShieldShapes : kUzShapes, 2, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionCalcRadius(task);
    e->subKind = uint8_t(o->ang.x & 0xFF);
    int32_t pause = o->ang.z & 0xFFFF;
    e->float0 = o->scale.y;
    switch (t) {
        case 0:
        case 1:
        case 6: LoadEnemyBulletTextures(); break;
        case 4:
        case 8:
            LoadEnemyBulletTextures();
            LoadCapturingBulletTextures();
            break;
        case 9:
            pause = 0x7FFF;
            e->subKind = 0;
            e->float0 = 0.0f;
            break;
        default: LoadEnemyLaserTextures(); break;
    }
    if ((t == 0 || t == 1 || t == 4 || t == 6 || t == 8) && pause < 60) pause = 60;
    e->timer = int16_t(uint16_t(pause));
    o->scale.y = 2.0f;
    o->ang.x = 0;
    o->ang.z = 0;
    DecodeAreaOffset(o, e);
    e->velocity = {1.0f, 0.0f, 0.0f};
    e->turnStep = 2048;
    e->sightAngle = 29127;
    e->sightRange2 = 6400.0f;
    const float r = o->scale.z + 60.0f;
    e->nearRange2 = r * r;
    if (Flyer(t)) {
        e->groundOffset = -12.0f;
        e->groundFriction = 0.9999f;
    } else if (t >= 5) {
        e->groundOffset = -6.0f;
    }
    if (t >= 6) e->groundBounce = 0.0f;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    // The two floats behind the wall turn step (the probe point's x and y
    // until the first probe).
    e->probe.point.x = 6.0f;
    e->probe.point.y = 1.5f;
    e->motion.table = UzMotionTable();
    e->motion.object = UzModelTree(UzModelOfType(t));
    LoadEnemyLightTextures();
    static const uint8_t kStartState[10] = {1, 3, 1, 3, 1, 2, 6, 6, 6, 9};
    static const int8_t kStartRow[10] = {1, 8, 1, 8, 1, 15, 8, 8, 8, 3};
    o->action = kStartState[t];
    e->motion.requested = kStartRow[t];
    if (t == 5) o->kind = kUzShieldKind;
    if (Flyer(t)) GunRobotCalls.holdSoundOnTask(task, 0x401C, -15);
    if (t == 0 || t == 2 || t == 4) {
        VxVector c = o->collision->shapes[0].centre;
        c.y = 10.0f;
        CollisionSetShapeCenter(task, 0, &c);
    }
    UpdateEnemyMotion(&e->motion);
    if (task->setEntry != nullptr && (task->setEntry->flags & kUzSlotRemoved) != 0) o->action = kUzLeaving;
    else task->display = &DisplayEnemyUz;
    task->destructor = &EnemyTaskSoundDestructor;
    LoadEnemyJetTextures();
    LoadEnemyTexHolder(&UzTexHolder);
}

// The robot being drawn, for the eye hook, and the inverted view matrix.
EnemyWork* g_drawn = nullptr;
VxMatrix g_viewInverse;

}  // namespace

const uint8_t kUzBodyColours[3][3] = {{210, 110, 30}, {150, 150, 40}, {180, 40, 70}};

EnemyTexHolder UzTexHolder = {nullptr, "E_UZTEX", &g_uzList};

int32_t UzTypeOfScale(float scaleX) {
    const int32_t v = crt::FloatToInt(scaleX);
    return v >= 0 && v <= 9 ? v : 0;
}

int32_t UzModelOfType(int32_t type) {
    if (type == 5) return kUzModelB;
    if (type == 2 || type == 3) return kUzModelC;
    return kUzModelA;
}

VxObject* UzModelTree(int32_t model) {
    if (model < 0 || model > 2) model = 0;
    return &UzModels()->models[model].nodes[0];
}
VxObject* UzHeadNode(int32_t model) {
    if (model < 0 || model > 2) model = 0;
    return &UzModels()->models[model].nodes[2];
}
VxChunkModel* const* UzDebrisPieces(int32_t model) {
    if (model < 0 || model > 2) model = 0;
    return UzModels()->models[model].pieces;
}
const EnemyMotionEntry* UzMotionTable() { return UzModels()->table; }

void ReleaseEnemyUzTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyUzExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    if (e == nullptr) {
        UzLoad(task, o);
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    // A removed unarmed robot stays gone: its placement is destroyed at once
    // (not only freed, so that it is not placed again every other frame).
    if (task->setEntry != nullptr && (task->setEntry->flags & kUzSlotRemoved) != 0) {
        RemoveRobot(task, o);
        return;
    }
    const int32_t rowBefore = e->motion.current;
    const float frameBefore = e->motion.frame;
    const bool blendingBefore = e->motion.mode == 2;
    switch (o->action) {
        case kUzWaiting: WaitStep(task, o, e); break;
        case kUzGround: GroundStep(task, o, e); break;
        case kUzPatrol: UzPatrolStep(task, o, e); break;
        case kUzAirAttack: AirAttackStep(task, o, e); break;
        case kUzHidden: UzHiddenStep(task, o, e); break;
        case kUzDropping: JumpStep(task, o, e); break;
        case kUzRecovering:
            RecoverStep(task, o, e);
            if (!WorldFrozen()) {
                EnemySavePosition(e, o);
                UpdateEnemyMotion(&e->motion);
            }
            return;
        case kUzUnarmed:
            if (UzCheckDefeat(task, o, e) == 0 && !WorldFrozen()) o->spare = uint16_t(o->spare + 1);
            break;
        case kUzDefeated:
        case kUzLeaving:
            o->action = kUzLeaving;
            RemoveRobot(task, o);
            return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
        Footsteps(e, rowBefore, frameBefore, blendingBefore);
        if (UzSees(o)) {
            const int32_t type = o->action == kUzDropping || UzPlaying(e, 2) ? 4 : 3;
            GunRobotCalls.createLight(task, &e->work7, type);
        }
    }
    if (o->action != kUzHidden && o->action != kUzDefeated) CollisionRegister(task);
}

void EnemyUzEyeHook(VxObject* node) {
    if (g_drawn == nullptr) return;
    for (int32_t m = 0; m < 3; ++m) {
        if (node != UzHeadNode(m)) continue;
        const VxVector eye = {-3.0f, 0.0f, 0.0f};
        VxVector view, world;
        vxTransformPoint(vxCurrentMatrix(), &view, &eye);
        vxTransformPoint(&g_viewInverse, &world, &view);
        g_drawn->work7 = world;
    }
}

void DisplayEnemyUz(Task* task) {
    const ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return;
    SetStageLight(8);
    if (o->action != kUzHidden && o->action != kUzLoad) {
        vxGetMatrix(&g_viewInverse);
        vxInvertMatrix(&g_viewInverse);
        g_drawn = e;
        vxSetMotionNodeHook(&EnemyUzEyeHook);
        if (vxPushMatrix() != 0) {
            vxTranslateTop(&o->pos);
            const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
            if (turn != 0) vxRotateYTop(turn, nullptr);
            vxSetTexlist(UzTexHolder.list);
            DrawEnemyMotion(&e->motion);
            vxPopMatrix();
        }
        vxSetMotionNodeHook(nullptr);
        g_drawn = nullptr;
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
