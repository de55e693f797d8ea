// E DOSK, the hovering robot: see e_dosk.h.
#include "src/enemy/e_dosk.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy_bomb.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/object/o_barrier.h"
#include "src/object/stage_lights.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"

namespace {

// ---- Textures ----

VxTexName g_doskNames[3] = {{"enemy_01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num01", 0, {}}};
VxTexlist g_doskList = {g_doskNames, 3};
VxTexName g_sparkNames[9] = {{"pika01", 0, {}}, {"pika02", 0, {}}, {"pika03", 0, {}},
                             {"pika04", 0, {}}, {"pika05", 0, {}}, {"pika06", 0, {}},
                             {"pika07", 0, {}}, {"pika08", 0, {}}, {"pika09", 0, {}}};
VxTexlist g_sparkList = {g_sparkNames, 9};
// One list per flip-book frame, each holding one texture of the archive.
VxTexlist g_sparkFrames[9] = {{&g_sparkNames[0], 1}, {&g_sparkNames[1], 1}, {&g_sparkNames[2], 1},
                              {&g_sparkNames[3], 1}, {&g_sparkNames[4], 1}, {&g_sparkNames[5], 1},
                              {&g_sparkNames[6], 1}, {&g_sparkNames[7], 1}, {&g_sparkNames[8], 1}};
VxTexName g_gunnerNames[4] = {{"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num01", 0, {}}};
VxTexlist g_gunnerList = {g_gunnerNames, 4};
VxTexName g_springNames[2] = {{"enemy_01", 0, {}}, {"sikake_01_128", 0, {}}};
VxTexlist g_springList = {g_springNames, 2};
VxTexName g_bomberNames[4] = {{"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num01", 0, {}}};
VxTexlist g_bomberList = {g_bomberNames, 4};

// ---- Bodies ----

// Each tree: the body block with a front block (the eye, the gun, the pad or
// the bomb bay) as its child. Front is +z in the model (the display turns the
// model by the facing + 0x4000, so it faces along the facing).
struct DoskTreeModels {
    EnemyBlockModel body;
    EnemyBlockModel part;
    VxObject nodes[2];
    VxChunkModel* pieces[3];
};

struct DoskBodies {
    DoskTreeModels trees[4];
    EnemyBlockModel spark;
    VxObject sparkNode;
    VxMotion motions[5];  // rows 4 and 5 share the fifth
    EnemyMotionEntry table[6];
};

DoskBodies* DoskModels() {
    static DoskBodies* bodies = [] {
        static DoskBodies b;
        const VxVector partCentre[4] = {{0, 1, 6}, {0, -3, 6.5f}, {0, 4, 0}, {0, -5, 0}};
        const VxVector partHalf[4] = {{2.5f, 2, 1}, {1.5f, 1.5f, 3}, {9, 1, 9}, {3, 2, 3}};
        const uint8_t partColour[4][3] = {{250, 230, 80}, {60, 60, 60}, {230, 230, 230}, {40, 40, 40}};
        for (int t = 0; t < 4; ++t) {
            DoskTreeModels& m = b.trees[t];
            const uint8_t* c = kDoskBodyColours[t];
            BuildEnemyBlockModel(&m.body, {0, 0, 0}, {6, 3.5f, 6}, c[0], c[1], c[2]);
            BuildEnemyBlockModel(&m.part, partCentre[t], partHalf[t], partColour[t][0], partColour[t][1],
                                 partColour[t][2]);
            InitEnemyModelNode(&m.nodes[0], &m.body.model);
            InitEnemyModelNode(&m.nodes[1], &m.part.model);
            m.nodes[0].child = &m.nodes[1];
            m.pieces[0] = &m.body.model;
            m.pieces[1] = &m.part.model;
            m.pieces[2] = nullptr;
        }
        BuildEnemyBlockModel(&b.spark, {0, 0, 0}, {8.5f, 6.0f, 8.5f}, kDoskSparkColour[0], kDoskSparkColour[1],
                             kDoskSparkColour[2]);
        InitEnemyModelNode(&b.sparkNode, &b.spark.model);
        const uint32_t frames[5] = {3, 3, 3, 5, 3};
        for (int i = 0; i < 5; ++i) b.motions[i] = {nullptr, frames[i], 0, 0};
        b.table[0] = {&b.motions[0], 3, 0, 1.0f, 0.08f};
        b.table[1] = {&b.motions[1], 3, 1, 1.0f, 0.08f};
        b.table[2] = {&b.motions[2], 3, 2, 1.0f, 0.08f};
        b.table[3] = {&b.motions[3], 4, 2, 1.0f, 0.2f};
        b.table[4] = {&b.motions[4], 10, 4, 1.0f, 0.08f};
        b.table[5] = {&b.motions[4], 4, 4, 1.0f, 0.08f};
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kDoskPlainShapes[2] = {
    {0, kShapeCylinder, 0x7, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0x2E, 0x8010, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kSpringShapes[2] = {
    {0, kShapeCylinder, 0x7, 0x21, 0x8400, {0.0f, -3.0f, 0.0f}, 6.0f, 3.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0xE8, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 5.0f, 0.0f, 0, 0, 0},
};

int32_t TreeOfVariant(int32_t variant) {
    switch (variant) {
        case 4: return kDoskTreeGunner;
        case 6: return kDoskTreeSpring;
        case 7: return kDoskTreeBomber;
        default: return kDoskTreePlain;
    }
}

EnemyTexHolder* DoskHolderOfVariant(int32_t variant) {
    switch (variant) {
        case 4: return &DoskGunnerTexHolder;
        case 6: return &DoskSpringTexHolder;
        case 7: return &DoskBomberTexHolder;
        default: return &DoskTexHolder;
    }
}

// ---- Small helpers ----

int32_t DoskVariant(const ObjectWork* o) { return o->character; }

// The bob on the stage frame counter: y = home y + sin(z angle x t + x angle) x y scale.
void BobOnCounter(ObjectWork* o, const EnemyWork* e) {
    const uint32_t t = GlobalFrameCounter;
    const uint32_t a = uint32_t(o->ang.z) * t + uint32_t(o->ang.x);
    o->pos.y = e->home.y + vxSin(a) * o->scale.y;
}

// The flying step of variants 1 and 3.
void DoskFly(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.x += e->acceleration.x;
    e->velocity.z += e->acceleration.z;
    if (e->velocity.x < 0.1f) e->velocity.x = 0.1f;
    if (e->velocity.x > 0.4f) e->velocity.x = 0.4f;
    const uint32_t t = GlobalFrameCounter;
    const uint32_t z = uint32_t(o->ang.z);
    o->pos.y += (vxSin(z * t) - vxSin(z * (t - 1))) * o->scale.y;
    const float s = vxSin(uint32_t(o->ang.y)), c = vxCos(uint32_t(o->ang.y));
    o->pos.x += s * e->velocity.z + c * e->velocity.x;
    o->pos.y += e->velocity.y;
    o->pos.z += c * e->velocity.z - s * e->velocity.x;
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
    HoverSettle(e, 2.0f * o->scale.y);
    LeashToHome(e, o, o->scale.z + 60.0f);
}

// Step 4 of the active step: fly, bob on the own counter, or bob on the stage's.
void DoskMove(ObjectWork* o, EnemyWork* e) {
    const int32_t variant = DoskVariant(o);
    if (variant == 1 || variant == 3) {
        DoskFly(o, e);
    } else if (variant == 5) {
        const uint32_t a = uint32_t(o->ang.z) * uint32_t(e->work9) + uint32_t(o->ang.x);
        o->pos.y = e->home.y + vxSin(a) * o->scale.y;
        e->work9 = int32_t(uint32_t(e->work9) + 1u);
    } else {
        BobOnCounter(o, e);
    }
    e->work8 = int32_t(uint32_t(e->work8) + uint32_t(o->ang.z));
}

void UpdateReturnFlag(ObjectWork* o, const EnemyWork* e) {
    SetObjectWorkFlag(o, kDoskReturnRequest, PointDistanceSquared(o->pos, e->home) > e->nearRange2);
}

// Death: the debris, the score, the common defeat and a ball for the catcher.
void DoskDie(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t variant = DoskVariant(o);
    const int32_t tree = TreeOfVariant(variant);
    EnemyTexHolder* holder = DoskHolderOfVariant(variant);
    o->action = kDoskDestroyed;
    WreckEnemy(task, o, e, 100, {DoskModelTree(tree), DoskDebrisPieces(tree), holder->list, 0.15f, nullptr}, DoskCalls);
}

// The damage step: true when the robot is done for this frame (thrown a
// player or destroyed).
bool DoskDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t variant = DoskVariant(o);
    if (variant == 6) {
        const int32_t raw = DoskCalls.springHitPlayer(task);
        if (raw != -1) {
            // Only an existing player 0 or 1 is thrown.
            const int32_t player = DoskCheckedPlayer(raw);
            if (player >= 0) {
                DoskCalls.launchPlayer(player, 0.0f, e->float1, 0.0f);
                e->motion.requested = 5;
                DoskCalls.sound(0x1000, 0, 0, 0);
                DoskCalls.vibrate(player, 15, 0, 4);
                return true;
            }
        }
    }
    bool dead = EnemyCheckDamage(o, e) != 0;
    if (!dead && variant == 1) dead = DoskCalls.playerTouch(task) != 0;
    if (!dead) return false;
    DoskDie(task, o, e);
    return true;
}

// The gunner's volley.
void Gunner(Task* task, ObjectWork* o, EnemyWork* e) {
    if (e->subKind == 0) return;
    if (FindPlayerNearArea(e) == 0) {
        o->spare = 0;
        o->nextAction = 0;
        return;
    }
    if (int32_t(o->spare) <= e->timer) return;
    if (e->motion.current != 3) {
        e->motion.requested = 3;
        return;
    }
    const float frame = e->motion.frame;
    if (!(frame >= 1.0f && frame < 1.2f)) return;
    VxVector muzzle = {7.5f, -9.2f, 0.0f};
    LocalToWorldPoint(o, &muzzle);
    VxVector velocity = {e->float0, 0.0f, 0.0f};
    // Toward the nearest player's centre: the pitch within -9216 to 3072, the
    // yaw within 2048 of the facing; without a player along the facing.
    int32_t yaw = o->ang.y & 0xFFFF, pitch = 0;
    const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&muzzle));
    if (player >= 0) {
        const VxVector centre = EnemyPlayerCentre(PlayerObjectWorks[player]);
        const VxVector d = {centre.x - muzzle.x, centre.y - muzzle.y, centre.z - muzzle.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (distance > 0.0f) {
            yaw = (crt::FloatToInt(std::atan2(d.x, d.z) * kRadiansToAngleF) - 0x4000) & 0xFFFF;
            float s = d.y / distance;
            s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
            pitch = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
            if (pitch < -9216) pitch = -9216;
            if (pitch > 3072) pitch = 3072;
            const int32_t facing = o->ang.y & 0xFFFF;
            const int32_t dy = int16_t(uint16_t(yaw - facing));
            if (dy > 2048) yaw = facing + 2048;
            if (dy < -2048) yaw = facing - 2048;
        }
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    vxRotateZ(&m, pitch);
    VxVector out;
    vxTransformVector(&velocity, &out, &m);
    DoskCalls.fireBullet(task, &out, (o->flags & kDoskNoGroundCheck) != 0 ? 0 : 1, &muzzle);
    o->nextAction = uint8_t(o->nextAction + 1);
    if (o->nextAction >= e->subKind) {
        o->spare = 0;
        o->nextAction = 0;
    }
}

void ActiveStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t variant = DoskVariant(o);
    UpdateReturnFlag(o, e);
    const int32_t near = variant == 4 ? FindPlayerNearArea(e) : FindPlayerNear(e, o);
    SetObjectWorkFlag(o, kDoskPlayerNear, near != 0);
    TurnByRequest(o, e);
    DoskMove(o, e);
    if (DoskDamage(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if ((variant == 2 || variant == 3) && int32_t(o->spare) > e->timer) {
        o->action = kDoskCharged;
        o->spare = 0;
        CollisionEnableShape(task, 1);
    }
    if (variant == 4) Gunner(task, o, e);
}

void DoskHiddenStep(ObjectWork* o, EnemyWork* e) {
    const int32_t near = FindPlayerNear(e, o);
    SetObjectWorkFlag(o, kDoskPlayerNear, near != 0);
    UpdateReturnFlag(o, e);
    if (near != 0) {
        o->action = kDoskAppearing;
        e->float3 = -1.0f;
        e->scale = {1.0f, 1.0f, 1.0f};
        SetObjectWorkFlag(o, kDoskPlayerNear, false);
        DoskCalls.soundAt(&o->pos, 0x400F, 0, 0, 127);
    }
    TurnByRequest(o, e);
}

void ChargedStep(Task* task, ObjectWork* o, EnemyWork* e) {
    DoskMove(o, e);
    if (DoskDamage(task, o, e)) return;
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        e->work5 = int16_t(e->work5 + 1);
        e->counter = uint8_t(e->counter >= 8 ? 0 : e->counter + 1);
        if ((o->spare & 1) != 0) DoskCalls.flare(nullptr, &o->pos, 15.0f);
        DoskCalls.soundOnceAt(&o->pos, 0x400E, EnemySoundOwner(o), 15, 60);
    }
    if (e->timer != 0 && o->spare >= 301) {
        o->action = kDoskActive;
        o->spare = 0;
        CollisionDisableShape(task, 1);
    }
}

void DoskBomberStep(Task* task, ObjectWork* o, EnemyWork* e) {
    BobOnCounter(o, e);
    if (!WorldFrozen()) {
        const float r = o->scale.z;
        const uint32_t facing = uint32_t(o->ang.y) + 0x4000u;
        o->pos.x = e->home.x + vxCos(facing) * r;
        o->pos.z = e->home.z - vxSin(facing) * r;
        o->ang.y = int32_t((uint32_t(o->ang.z) * GlobalFrameCounter + uint32_t(e->work1)) & 0xFFFF);
    }
    if (DoskDamage(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (int32_t(o->spare) > e->timer) {
        const VxVector at = {o->pos.x, o->pos.y - 6.0f, o->pos.z};
        DoskCalls.createBomb(nullptr, &at, e->subKind, 1);
        o->spare = 0;
    }
}

void DoskLoad(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    DoskBodies* bodies = DoskModels();
    const int32_t variant = DoskVariantOfScale(o->scale.x);
    o->character = uint8_t(variant);
    const bool spring = variant == 6;
    const bool charger = variant == 2 || variant == 3;
    const int32_t shapes = charger || spring ? 2 : 1;
    if (CollisionInit(task, spring ? kSpringShapes : kDoskPlainShapes, shapes, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionSetRadius(task, spring ? 18.0f : (charger ? 15.0f : 9.0f));
    e->motion.table = bodies->table;
    e->motion.object = DoskModelTree(TreeOfVariant(variant));

    const int32_t lowX = o->ang.x & 0xFF;
    o->ang.x &= 0xFF00;
    switch (variant) {
        case 2:
        case 3: {
            e->timer = int16_t(crt::FloatToInt(o->scale.y));
            const int64_t divisor = int64_t(e->timer) + 302;
            // A period of -302 would divide by zero: the charge then starts at 0.
            const int64_t start = int64_t(lowX) + int64_t(GlobalFrameCounter);
            o->spare = divisor == 0 ? 0 : uint16_t(start % divisor);
            break;
        }
        case 6: e->float1 = float(lowX); break;
        case 4: {
            e->subKind = uint8_t(lowX & 0x0F);
            if ((lowX & 0xF0) != 0) o->flags |= kDoskNoGroundCheck;
            const int32_t period = o->ang.z & 0xFF;
            e->timer = int16_t(period < 60 ? 60 : period);
            o->ang.z &= 0xFF00;
            e->float0 = o->scale.y;
            LoadEnemyBulletTextures();
            DecodeAreaOffset(o, e);
            break;
        }
        case 7:
            e->subKind = uint8_t(lowX <= 4 ? lowX : 0);
            e->work1 = o->ang.y & 0xFF00;
            e->timer = int16_t(crt::FloatToInt(o->scale.y));
            LoadEnemyBombTextures();
            break;
        case 5:
            e->float1 = 0.0f;
            o->ang.z &= ~1;
            break;
        default: break;
    }
    if (charger || variant == 4 || variant == 7) o->scale.y = 2.0f;

    UpdateEnemyMotion(&e->motion);
    LoadEnemyLightTextures();
    e->sightAngle = 0x4000;
    const float reach = o->scale.z + 60.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    e->turnStep = 384;
    e->velocity.x = 0.4f;
    if (variant == 1 || variant == 3) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
        e->groundOffset = floor <= -1000000.0f ? -20.0f : floor - o->pos.y;
    }
    const uint32_t t = GlobalFrameCounter;
    const uint32_t z = uint32_t(o->ang.z), x = uint32_t(o->ang.x);
    e->work8 = int32_t(z * t + x);
    e->home = o->pos;
    switch (variant) {
        case 1:
        case 3: o->pos.y = e->home.y + vxSin(z * t) * o->scale.y; break;
        case 5: o->pos.y = e->home.y + vxSin(x) * o->scale.y; break;
        case 7: {
            const float r = o->scale.z;
            o->ang.y = int32_t((z * t + uint32_t(e->work1)) & 0xFFFF);
            const uint32_t a = uint32_t(o->ang.y) + 0x4000u;
            o->pos.x = e->home.x + vxCos(a) * r;
            o->pos.z = e->home.z - vxSin(a) * r;
            o->pos.y = e->home.y + vxSin(z * t) * o->scale.y;
            break;
        }
        default: o->pos.y = e->home.y + vxSin(z * t + x) * o->scale.y; break;
    }

    int8_t row = 0;
    switch (variant) {
        case 5:
            o->action = kDoskHidden;
            CollisionDisableShape(task, 0);
            break;
        case 4:
            o->action = kDoskWatching;
            row = 2;
            break;
        case 7:
            o->action = kDoskCircling;
            row = 1;
            break;
        case 6:
            o->action = kDoskActive;
            row = 4;
            break;
        case 2:
            if (int32_t(o->spare) > e->timer) {
                CollisionEnableShape(task, 1);
                o->action = kDoskCharged;
                o->spare = uint16_t(int32_t(o->spare) - (e->timer + 1));
            } else {
                o->action = kDoskActive;
            }
            break;
        default: o->action = kDoskActive; break;
    }
    e->motion.requested = row;
    UpdateEnemyMotion(&e->motion);
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    task->display = &DisplayEDosk;
    if (charger) task->sortedDisplay = &DisplayEDoskSpark;
    task->destructor = &EnemyDestructor;
    LoadEnemyTexHolder(DoskHolderOfVariant(variant));
    if (charger) LoadEnemyTexHolder(&DoskSparkTexHolder);
    task->exec = &EDoskExec;
}

void Glows(Task* task, ObjectWork* o) {
    (void)task;
    const bool spring = DoskVariant(o) == 6;
    if (spring && (o->spare & 0x10) != 0) {
        VxVector a = {-3.35f, -8.32f, -6.78f}, b = {-3.35f, -8.32f, 6.78f};
        LocalToWorldPoint(o, &a);
        LocalToWorldPoint(o, &b);
        DoskCalls.createLight(nullptr, &a, 0);
        DoskCalls.createLight(nullptr, &b, 0);
    }
    if ((o->flags & kDoskPlayerNear) != 0) {
        VxVector p = spring ? VxVector{11.0f, 2.5f, 0.0f} : VxVector{10.0f, 4.6f, 0.0f};
        LocalToWorldPoint(o, &p);
        DoskCalls.createLight(nullptr, &p, 1);
    }
}

uint8_t RealSoundOnceAt(const VxVector* p, int32_t id, uint32_t owner, int32_t volume, int32_t frames) {
    return PlaySoundEffectOnceAt(p, id, owner, volume, frames);
}
void RealFlare(Task* parent, const VxVector* p, float size) { CreateTProminence(parent, p, size); }
int32_t RealSpringHitPlayer(Task* task) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, 1);
    if (hit == nullptr || hit->partner == nullptr) return -1;
    return GetPlayerNumberOfTask(hit->partner);
}
int32_t DoskRealPlayerTouch(Task* task) {
    CollisionResetHitIterator();
    return CollisionNextPlayerHitTask(task) != nullptr ? 1 : 0;
}

constexpr DoskOutsideCalls kRealDoskCalls = {
    &RealSoundOnceAt,       &PlaySoundEffectAt,    &PlaySoundEffect,     &Vibrate,
    &LaunchPlayer,          &CountDestructedEnemy, &FireEnemyBullet,     &CreateEnemyBomb,
    &SpawnEnemyDebris,      &CreateEnemyBall,      &CreateEnemyLight,    &RealFlare,
    &IsTaskHitBySpinAttack, &RealSpringHitPlayer,  &DoskRealPlayerTouch,
};

}  // namespace

const uint8_t kDoskSparkColour[3] = {250, 250, 120};
const uint8_t kDoskBodyColours[4][3] = {{70, 110, 220}, {210, 150, 50}, {60, 190, 90}, {140, 70, 190}};

EnemyTexHolder DoskTexHolder = {nullptr, "E_DOSKTEX", &g_doskList};
EnemyTexHolder DoskSparkTexHolder = {nullptr, "E_E_DOSKTEX", &g_sparkList};
EnemyTexHolder DoskGunnerTexHolder = {nullptr, "E_G_DOSKTEX", &g_gunnerList};
EnemyTexHolder DoskSpringTexHolder = {nullptr, "E_S_DOSKTEX", &g_springList};
EnemyTexHolder DoskBomberTexHolder = {nullptr, "E_B_DOSKTEX", &g_bomberList};

DoskOutsideCalls DoskCalls = kRealDoskCalls;
void ResetDoskCalls() { DoskCalls = kRealDoskCalls; }

int32_t DoskVariantOfScale(float scaleX) {
    const int32_t v = crt::FloatToInt(scaleX);
    return v >= 0 && v <= 7 ? v : 0;
}

int32_t DoskRangeTest(Task* task) {
    if (task == nullptr) return 0;
    const SetObjectSlot* slot = task->setEntry;
    if (slot != nullptr && slot->entry != nullptr && SetObjectList != nullptr && SetObjectList->rows != nullptr) {
        const uint32_t row = slot->entry->index & 0x7FFFu;
        if (row < SetObjectList->count && (SetObjectList->rows[row].flags & kSetRowOwnRange) != 0)
            return CheckRangeOut(task, SetObjectList->rows[row].rangeSquared);
    }
    return CheckRangeOutDefault(task);
}

int32_t DoskCheckedPlayer(int32_t player) {
    if (player != 0 && player != 1) return -1;
    return PlayerObjectWorks[player] != nullptr ? player : -1;
}

void GiveCaughtEnemyBall(const EnemyWork* enemy, EnemyBallMaker createBall, VxObject* model, VxTexlist* texlist,
                         float scale, const VxVector* offset) {
    if (enemy == nullptr || (enemy->flags & kEnemyCaught) == 0) return;
    const int32_t player = DoskCheckedPlayer(enemy->catcherPlayer);
    if (player < 0) return;
    const VxVector scales = {scale, scale, scale};
    createBall(player, model, texlist, &scales, offset);
}

void HoverSettle(EnemyWork* e, float clearance) {
    if (e->probe.point.y + e->groundOffset - clearance > e->probe.hits[kLandMinusY].value) {
        e->velocity.y -= 0.05f;
        if (e->velocity.y < -2.0f) e->velocity.y = -2.0f;
    } else {
        e->velocity.y *= 0.95f;
        if (std::fabs(e->velocity.y) < 0.1f) e->velocity.y = 0.0f;
    }
}

void* AllocEnemyUserRecord(Task* task, uint32_t size, const char* file, int32_t line) {
    FreeTaskWorkSlot(task, &task->userWork);
    void* record = CallocTagged(1, size, file, line);
    task->userWork = static_cast<TaskUserWork*>(record);
    return record;
}

void WreckEnemy(Task* task, ObjectWork* o, EnemyWork* e, int32_t points, const EnemyWreck& wreck,
                int32_t (*spinAttack)(Task* task), EnemyDebrisMaker spawnDebris,
                void (*countDestructed)(int32_t points), EnemyBallMaker createBall) {
    const int32_t spin = spinAttack(task);
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    spawnDebris(o, wreck.pieces, wreck.texlist);
    countDestructed(spin != 0 ? 2 * points : points);
    EnemyDefeated(o, e);
    GiveCaughtEnemyBall(e, createBall, wreck.tree, wreck.texlist, wreck.ballScale, wreck.ballOffset);
}

void InitEnemyModelNode(VxObject* node, VxChunkModel* model, float x, float y, float z) {
    std::memset(node, 0, sizeof *node);
    node->model = model;
    node->pos[0] = x;
    node->pos[1] = y;
    node->pos[2] = z;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

bool DoskAppearStep(ObjectWork* o, EnemyWork* e) {
    o->ang.y = (o->ang.y + crt::FloatToInt(-8192.0f * e->float3)) & 0xFFFF;
    e->float1 = StepToward(e->float1, 1.0f, 0.1f);
    if (e->float3 < 0.0f) {
        e->float3 = StepToward(e->float3, 0.0f, 0.05f);
        return false;
    }
    if (e->scale.x > 0.0f || e->scale.y > 0.0f || e->scale.z > 0.0f) {
        e->scale.x = StepToward(e->scale.x, 0.0f, 0.1f);
        e->scale.y = StepToward(e->scale.y, 0.0f, 0.1f);
        e->scale.z = StepToward(e->scale.z, 0.0f, 0.1f);
        return false;
    }
    return true;
}

void BuildEnemyBlockModel(EnemyBlockModel* out, const VxVector& c, const VxVector& h, uint8_t r, uint8_t g, uint8_t b) {
    // Each face: its normal and two axes (u right, v up, u x v = the normal),
    // its corners top-left, bottom-left, top-right, bottom-right seen from outside.
    struct Face {
        float n[3], u[3], v[3];
    };
    const Face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    const float half[3] = {h.x, h.y, h.z};
    const float centre[3] = {c.x, c.y, c.z};
    int32_t* v = out->vlist;
    *v++ = int32_t(41u | (uint32_t(1 + 6 * 24) << 16));
    *v++ = int32_t(0u | (24u << 16));
    for (const Face& f : faces) {
        const float su[4] = {-1, -1, 1, 1}, sv[4] = {1, -1, 1, -1};
        for (int k = 0; k < 4; ++k) {
            float p[6];
            for (int i = 0; i < 3; ++i) {
                p[i] = centre[i] + (f.n[i] + f.u[i] * su[k] + f.v[i] * sv[k]) * half[i];
                p[3 + i] = f.n[i];
            }
            std::memcpy(v, p, sizeof p);
            v += 6;
        }
    }
    *v++ = 255;
    int16_t* p = out->plist;
    *p++ = int16_t(17 | (4 << 11) | (5 << 8));
    *p++ = 2;
    *p++ = int16_t(b | (g << 8));
    *p++ = int16_t(r | (255 << 8));
    *p++ = 64;
    *p++ = int16_t(1 + 6 * 5);
    *p++ = 6;
    for (int s = 0; s < 6; ++s) {
        *p++ = 4;
        for (int k = 0; k < 4; ++k) *p++ = int16_t(s * 4 + k);
    }
    *p++ = 255;
    out->model.vlist = out->vlist;
    out->model.plist = out->plist;
    out->model.center[0] = c.x;
    out->model.center[1] = c.y;
    out->model.center[2] = c.z;
    out->model.r = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
}

VxObject* DoskModelTree(int32_t tree) {
    if (tree < 0 || tree > 3) tree = 0;
    return &DoskModels()->trees[tree].nodes[0];
}

VxChunkModel* const* DoskDebrisPieces(int32_t tree) {
    if (tree < 0 || tree > 3) tree = 0;
    return DoskModels()->trees[tree].pieces;
}

VxObject* DoskSparkTree() { return &DoskModels()->sparkNode; }
const EnemyMotionEntry* DoskMotionTable() { return DoskModels()->table; }

void EDosk(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (DoskRangeTest(task) != 0) return;
    DoskLoad(task, o);
}

void EDoskExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (DoskRangeTest(task) != 0) return;
    switch (o->action) {
        case kDoskActive:
        case kDoskWatching: ActiveStep(task, o, e); break;
        case kDoskHidden: DoskHiddenStep(o, e); break;
        case kDoskAppearing:
            if (DoskAppearStep(o, e)) {
                o->action = kDoskActive;
                o->spare = 0;
                CollisionEnableShape(task, 0);
            }
            break;
        case kDoskCharged: ChargedStep(task, o, e); break;
        case kDoskCircling: DoskBomberStep(task, o, e); break;
        case kDoskDestroyed: o->action = kDoskGone; break;
        case kDoskGone: DestroySetObject(task); return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        const uint8_t a = o->action;
        if (a == kDoskActive || a == kDoskCharged || a == kDoskCircling || a == kDoskWatching)
            DoskCalls.soundOnceAt(&o->pos, 0x400D, EnemySoundOwner(o), 10, 164);
        else if (a == kDoskAppearing)
            DoskCalls.soundOnceAt(&o->pos, 0x400D, EnemySoundOwner(o), crt::FloatToInt(e->float3 * 127.0f + 10.0f),
                                  164);
        UpdateEnemyMotion(&e->motion);
    }
    Glows(task, o);
    if (o->action != kDoskDestroyed) CollisionRegister(task);
}

void DisplayEDosk(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return;
    if (o->action == kDoskHidden || o->action >= kDoskDestroyed) return;
    if (IsPointOutOfCameraView(&o->pos, 40.0f) != 0) return;
    const int32_t variant = DoskVariant(o);
    if (variant == 7 && GlobalFrameCounter <= 2) return;
    SetStageLight(8);
    vxSetTexlist(DoskHolderOfVariant(variant)->list);
    const bool appearing = o->action == kDoskAppearing;
    const uint32_t savedFlags = VxDrawFlags;
    if (appearing) {
        VxDrawFlags |= kVxDrawColorAdd;
        EnemyCalls.materialColour(e->float3, e->scale.x, e->scale.y, e->scale.z);
    }
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        vxRotateYTop(int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF), nullptr);
        if (variant == 5) vxScaleTop(e->float1, 1.0f, e->float1);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    if (appearing) {
        EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
        VxDrawFlags = savedFlags;
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

void DisplayEDoskSpark(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action != kDoskCharged) return;
    if (IsPointOutOfCameraView(&o->pos, 40.0f) != 0) return;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    vxSetTexlist(&g_sparkFrames[e->counter % 9]);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        // The field, a glowing cage round the body, pulses with the
        // flip-book: a little larger on each frame.
        const float grow = 1.0f + 0.05f * float(e->counter % 9);
        vxScaleTop(grow, 1.0f, grow);
        vxDrawChunkObject(DoskSparkTree());
        vxPopMatrix();
    }
    vxFogSettings.enable = fog;
    vxApplyFog();
}
