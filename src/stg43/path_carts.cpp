// Stage 43's path carts, drill zones and the final jump: see path_carts.h.
#include "src/stg43/path_carts.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg43/drill_chaser.h"
#include "src/stg43/stg43.h"
#include "src/stg43/stg43_data.h"

namespace stg43 {

int32_t CartInMotionFlags[kCartCount] = {};
Task* CartManagerTask = nullptr;
const PathRecord* CartPaths[kCartCount] = {};
Task* DrillZoneList = nullptr;

namespace {

constexpr const char* kCartSource = "o_cw_pathcart";
constexpr const char* kJumpSource = "o_cw_grimboltjump";
constexpr float kPathExtension = 100.0f;
constexpr float kCartLookAhead = 30.0f;
constexpr float kCartTurnShare = 0.3f;
constexpr VxVector kCartSeat = {0.0f, 15.0f, 0.0f};
constexpr float kCartDrawRangeSquared = 4000000.0f;
constexpr float kCartNearDistance = 100.0f;
constexpr uint16_t kCartNearFlag = 0x100;
constexpr uint32_t kCartPlainColour = 0xFF708090u;
constexpr uint32_t kCartBarPlainColour = 0xFFC0C0C0u;
// The body drawn over the template's prism (half width, depth below the path).
constexpr float kCartBodyHalf = 40.0f, kCartBodyDepth = 20.0f;
// The walker work's flag that ends a jump (the walker is lost).
constexpr uint16_t kJumpLostFlag = 0x4000;

// Stage effect rows of the carts.
enum : int32_t {
    kSeBoard = 0,
    kSeBars = 1,
    kSeSeated = 2,
    kSeRoll = 3,
    kSeArrive = 4,
};

const PathPoint* CartPoints(const PathRecord* path) { return static_cast<const PathPoint*>(path->points.get()); }

int16_t CartAngleDiff(int32_t from, int32_t to) { return int16_t(uint16_t(uint32_t(to) - uint32_t(from))); }

// Turns an angle `share` of the 16-bit difference toward its target.
int32_t CartTurnToward(int32_t from, int32_t to, float share) {
    return int32_t(uint16_t(uint32_t(from) + uint32_t(crt::FloatToInt(float(CartAngleDiff(from, to)) * share))));
}

VxVector CartLerp(const VxVector& a, const VxVector& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float CartDistance(const VxVector& a, const VxVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool CartStageCleared() { return StageEnded == 1; }

StageItemFinds<Stg43Data>& CartFinds() { return Stg43StageFinds(); }

}  // namespace

// ---- The path walk

bool CartPathFollowed(const PathRecord* path) {
    return path != nullptr && (path->kind & 0x7FFF) == 1 && path->count >= 3 && path->points != nullptr;
}

CartPathSample GetPathPointExtended(const PathRecord* path, int32_t index) {
    CartPathSample s{};
    if (!CartPathFollowed(path)) return s;
    const PathPoint* p = CartPoints(path);
    const int32_t count = path->count;
    if (index >= 0 && index < count) {
        s.position = p[index].position;
        s.angleX = p[index].angleX;
        s.angleZ = p[index].angleY;
        return s;
    }
    // Out along the line from the third point from the end through the end.
    const PathPoint& end = index < 0 ? p[0] : p[count - 1];
    const PathPoint& from = index < 0 ? p[2] : p[count - 3];
    VxVector d = {end.position.x - from.position.x, end.position.y - from.position.y, end.position.z - from.position.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    else d = {0.0f, 0.0f, 0.0f};
    const float reach = kPathExtension * float(index < 0 ? -index : index - count + 1);
    s.position = {end.position.x + d.x * reach, end.position.y + d.y * reach, end.position.z + d.z * reach};
    s.angleX = end.angleX;
    s.angleZ = end.angleY;
    s.beyond = 1;
    return s;
}

int32_t StepCartPath(const PathRecord* path, int32_t* index, float* fraction, float distance, VxVector* position,
                     VxVector* chord, int32_t* angleX, int32_t* angleZ) {
    if (!CartPathFollowed(path) || index == nullptr || fraction == nullptr || !std::isfinite(distance)) return 0;
    // Past the ends the samples run on 100 units an index; the walk is held
    // to a band of indices round the path so that a wild distance ends.
    const int32_t count = path->count;
    const int32_t lowest = -count, highest = 2 * count;
    int32_t i = *index < lowest ? lowest : *index > highest ? highest : *index;
    float f = *fraction;
    if (!(f >= 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    int32_t beyond = 0;
    CartPathSample a = GetPathPointExtended(path, i), b = GetPathPointExtended(path, i + 1);
    beyond |= a.beyond | b.beyond;
    if (distance > 0.0f) {
        float d = distance;
        for (;;) {
            const float length = CartDistance(a.position, b.position);
            const float left = (1.0f - f) * length;
            // A segment of length 0 counts as passed.
            if (length > 0.0f && d <= left) {
                f += d / length;
                break;
            }
            if (i + 1 >= highest) {
                f = 1.0f;
                break;
            }
            d -= left;
            ++i;
            f = 0.0f;
            a = b;
            b = GetPathPointExtended(path, i + 1);
            beyond |= b.beyond;
        }
    } else if (distance < 0.0f) {
        float d = -distance;
        for (;;) {
            const float length = CartDistance(a.position, b.position);
            const float left = f * length;
            if (length > 0.0f && d <= left) {
                f -= d / length;
                break;
            }
            if (i <= lowest) {
                f = 0.0f;
                break;
            }
            d -= left;
            --i;
            f = 1.0f;
            b = a;
            a = GetPathPointExtended(path, i);
            beyond |= a.beyond;
        }
    }
    *index = i;
    *fraction = f;
    if (position != nullptr) *position = CartLerp(a.position, b.position, f);
    if (chord != nullptr)
        *chord = {b.position.x - a.position.x, b.position.y - a.position.y, b.position.z - a.position.z};
    if (angleX != nullptr)
        *angleX = int32_t(
            uint16_t(uint32_t(a.angleX) + uint32_t(crt::FloatToInt(float(CartAngleDiff(a.angleX, b.angleX)) * f))));
    if (angleZ != nullptr)
        *angleZ = int32_t(
            uint16_t(uint32_t(a.angleZ) + uint32_t(crt::FloatToInt(float(CartAngleDiff(a.angleZ, b.angleZ)) * f))));
    return beyond;
}

// ---- The carts

namespace {

// The cart's pose on its path after a move by `distance`: the mean of the
// sample reached and the one 30 units on, its heading the direction between
// them seen in the path's pitch and bank.
int32_t PlacePathCartOnPath(Task* cart, float distance, VxVector* direction) {
    PathCartWork* w = CartWorkOf(cart);
    const PathRecord* path = CartPathOf(cart);
    if (w == nullptr || !CartPathFollowed(path)) return 0;
    VxVector a{}, b{};
    int32_t ax = 0, az = 0, bx = 0, bz = 0;
    const int32_t end = StepCartPath(path, &w->index, &w->fraction, distance, &a, nullptr, &ax, &az);
    int32_t i = w->index;
    float f = w->fraction;
    StepCartPath(path, &i, &f, kCartLookAhead, &b, nullptr, &bx, &bz);
    VxVector d = {b.x - a.x, b.y - a.y, b.z - a.z};
    if (direction != nullptr) {
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        *direction = length > 0.0f ? VxVector{d.x / length, d.y / length, d.z / length} : VxVector{0.0f, 0.0f, 0.0f};
    }
    ObjectWork* o = cart->objectWork;
    o->pos = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    const int32_t x = int32_t(uint16_t(uint32_t(ax) + uint32_t(CartAngleDiff(ax, bx) / 2)));
    const int32_t z = int32_t(uint16_t(uint32_t(az) + uint32_t(CartAngleDiff(az, bz) / 2)));
    // The direction seen without the pitch and bank: rotate X by -x, then Z
    // by -z.
    const float cx = vxCos(-x), sx = vxSin(-x);
    const VxVector r1 = {d.x, d.y * cx - d.z * sx, d.y * sx + d.z * cx};
    const float cz = vxCos(-z), sz = vxSin(-z);
    const VxVector r2 = {r1.x * cz - r1.y * sz, r1.x * sz + r1.y * cz, r1.z};
    const int32_t y = int32_t(uint16_t(crt::FloatToInt(std::atan2(r2.x, r2.z) * kRadiansToAngleF)));
    if (distance == 0.0f) {
        o->ang = {x, y, z};
    } else {
        o->ang.x = CartTurnToward(o->ang.x, x, kCartTurnShare);
        o->ang.y = CartTurnToward(o->ang.y, y, kCartTurnShare);
        o->ang.z = CartTurnToward(o->ang.z, z, kCartTurnShare);
    }
    return end;
}

// The size class of the body's radius in bits 29 and 30 of its collision.
uint32_t CartCollisionAttributes(float radius) {
    const float r = radius + 15.0f;
    const uint32_t base = 0x1u | 0x08000000u;
    if (r > 200.0f) return base;
    if (r > 100.0f) return base | 0x20000000u;
    if (r > 30.0f) return base | 0x40000000u;
    return base | 0x60000000u;
}

const LandTemplate* CartTemplate() {
    StageItemFinds<Stg43Data>& finds = CartFinds();
    if (const void* over = finds.Overridden(Stg43Data::CartTemplate)) return static_cast<const LandTemplate*>(over);
    auto* templ = static_cast<const LandTemplate*>(finds.Record(Stg43Data::CartTemplate, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        finds.SayMissing(Stg43Data::CartTemplate, " is not a sound land node: the cart cannot be boarded\n");
        return nullptr;
    }
    return templ;
}

// The seat in world space: (0, 15, 0) in the cart's pose (translate, then
// rotate Z, X, Y, as the cart is drawn).
VxVector SeatPoint(const ObjectWork* o) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(&m, o->ang.z);
    vxRotateX(&m, o->ang.x);
    vxRotateY(&m, o->ang.y);
    VxVector out{};
    vxTransformPoint(&m, &out, &kCartSeat);
    return out;
}

void SetRideSpeed(float speed) {
    if (PlayerWorks[0] != nullptr) PlayerWorks[0]->localSpeed.x = speed;
}

// A pending stand request of the walker turned back into the seat.
void KeepSeated() {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p != nullptr && p->nextAction == kWalkerStand && (p->flags & kPlayerFlagActionRequest) != 0)
        p->nextAction = kWalkerSeated;
}

void ReleaseRider(PathCartWork* w, ObjectWork* o) {
    w->rideCounter = 0;
    RequestPlayerAction(0, kWalkerStand, 0);
    o->character = uint8_t(o->character & ~kCartSeatedBit);
    w->coolDown = kCartCoolDown;
    SetRideSpeed(0.0f);
}

void StartCartDrill(Task* cart, const Task* zone) {
    int32_t delay = 0;
    if (zone != nullptr && zone->objectWork != nullptr) delay = crt::FloatToInt(zone->objectWork->scale.y);
    StartDrillChaser(cart, delay);
}

}  // namespace

PathCartWork* CartWorkOf(Task* cart) {
    return cart != nullptr ? reinterpret_cast<PathCartWork*>(cart->velocityWork) : nullptr;
}

const PathRecord* CartPathOf(const Task* cart) {
    return cart != nullptr ? reinterpret_cast<const PathRecord*>(cart->spare[1]) : nullptr;
}

Task* FindCart(int32_t cart) {
    if (CartManagerTask == nullptr || CartManagerTask->child == nullptr) return nullptr;
    Task* t = CartManagerTask->child;
    do {
        if (t->exec != nullptr && t->objectWork != nullptr && t->objectWork->nextAction == cart &&
            t->velocityWork != nullptr)
            return t;
        t = t->next;
    } while (t != CartManagerTask->child);
    return nullptr;
}

void CartManagerExec(Task* task) {
    if (task == nullptr) return;
    CartManagerTask = task;
    if (task->child != nullptr) return;
    for (int32_t n = 0; n < kCartCount; ++n) {
        Task* cart = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ObjectPathCart, task);
        if (cart == nullptr || cart->objectWork == nullptr) continue;
        cart->objectWork->nextAction = uint8_t(n);
        cart->spare[1] = reinterpret_cast<uintptr_t>(CartPaths[n]);
    }
}

void ObjectPathCart(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<PathCartWork*>(CallocTagged(1, sizeof(PathCartWork), kCartSource, __LINE__));
    if (w == nullptr) return;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &PathCartExec;
    task->display = &PathCartDisplay;
    task->destructor = &PathCartDestructor;
    ObjectWork* o = task->objectWork;
    w->index = 0;
    w->fraction = 0.0f;
    if (!CartPathFollowed(CartPathOf(task)))
        SayOnce("stg43: cart " + std::to_string(int(o->nextAction)) +
                "'s path is missing or not a path of 3 or more points: the cart stays where it is\n");
    PlacePathCartOnPath(task, 0.0f, nullptr);
    const LandTemplate* templ = CartTemplate();
    if (templ != nullptr) w->body = templ->object;
    else w->body.scl[0] = w->body.scl[1] = w->body.scl[2] = 1.0f;
    w->body.flags &= ~3u;
    w->body.child = nullptr;
    w->body.sibling = nullptr;
    w->body.ang[0] = 0;
    w->body.ang[1] = o->ang.y;
    w->body.ang[2] = 0;
    w->body.pos[0] = o->pos.x;
    w->body.pos[1] = o->pos.y;
    w->body.pos[2] = o->pos.z;
    if (w->body.model != nullptr) {
        const LandCollisionModel* model = LandModelOf(&w->body);
        AddDynamicCollision(CartCollisionAttributes(model != nullptr ? model->radius : 0.0f), task, &w->body);
        w->collided = 1;
    }
}

void PathCartDestructor(Task* task) {
    PathCartWork* w = CartWorkOf(task);
    if (w == nullptr) return;
    if (w->collided != 0) RemoveDynamicCollision(task, &w->body);
    FreeTaskWorkSlot(task, &task->velocityWork);
}

void PathCartExec(Task* task) {
    PathCartWork* w = CartWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t cart = o->nextAction & 1;
    const bool seated = (o->character & kCartSeatedBit) != 0;
    if (CartStageCleared()) {
        if (seated || w->rideCounter != 0) {
            RequestPlayerAction(0, kWalkerStand, 0);
            w->rideCounter = 0;
            o->character = uint8_t(o->character & ~kCartSeatedBit);
        }
        return;
    }
    const bool standing = IsPlayerStandingOnTask(0, task) != 0;
    CartInMotionFlags[cart] = (seated || o->action == kCartRiding) ? 1 : 0;

    if (o->action == kCartWaiting && w->coolDown == 0 && standing) o->action = kCartRiding;

    if (o->action == kCartRiding && (o->character & kCartSeatedBit) != 0) {
        Task* zone = FindDrillZone(o->pos);
        const int32_t z = zone != nullptr ? (zone->objectWork->ang.x & 1) : -1;
        VxVector direction{};
        const int32_t end = PlacePathCartOnPath(task, w->speed, &direction);
        if (task->child == nullptr && z == 0) StartCartDrill(task, zone);
        w->speed += 0.28f * -direction.y;
        w->speed += 0.025f;
        w->speed *= 0.998f;
        if (z == 1) w->speed += (zone->objectWork->scale.z - w->speed) * 0.05f;
        if (!(w->speed >= kCartMinSpeed)) w->speed = kCartMinSpeed;
        if (w->speed > kCartMaxSpeed) w->speed = kCartMaxSpeed;
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kSeRoll, 1, 0, 30);
        if (w->index > 1 && end != 0) {
            PlaySoundEffectAt(&o->pos, kSeArrive, SoundOwnerKey(task), 0, 0);
            o->action = kCartArrived;
        }
    }

    const bool nowSeated = (o->character & kCartSeatedBit) != 0;
    if (nowSeated && (o->action == kCartWaiting || o->action == kCartArrived)) {
        --w->rideCounter;
        if (w->rideCounter < 0 || (cart == 1 && o->action == kCartArrived)) ReleaseRider(w, o);
    } else if (nowSeated) {
        const VxVector seat = SeatPoint(o);
        ObjectWork* p = PlayerObjectWorks[0];
        if (p != nullptr && p->nextAction == kWalkerStand && (p->flags & kPlayerFlagActionRequest) != 0) {
            p->nextAction = kWalkerSeated;
            w->flash = 1.0f;
        }
        SetPlayerPosition(0, seat.x, seat.y, seat.z);
        SetPlayerAngles(0, o->ang.x, o->ang.y, o->ang.z);
        SetRideSpeed(w->speed);
    } else if (o->action == kCartRiding) {
        // Boarding.
        if (w->rideCounter == 0) {
            PlaySoundEffectAt(&o->pos, kSeBoard, SoundOwnerKey(task), 0, 0);
            RequestPlayerAction(0, kWalkerSeated, 0);
            Vibrate(0, 35, 0, 5);
        }
        if (w->rideCounter < kCartBoardFrames) {
            if (w->rideCounter == kCartBoardBarsFrame) {
                PlaySoundEffectAt(&o->pos, kSeBars, SoundOwnerKey(task), 0, 0);
                Vibrate(0, 55, 1, 2);
            }
            ObjectWork* p = PlayerObjectWorks[0];
            if (p != nullptr) {
                const VxVector seat = SeatPoint(o);
                p->pos = CartLerp(p->pos, seat, 0.1f);
                p->ang.x = CartTurnToward(p->ang.x, o->ang.x, 0.1f);
                p->ang.z = CartTurnToward(p->ang.z, o->ang.z, 0.1f);
                const int32_t facing = int32_t(uint16_t(0x4000u - uint32_t(o->ang.y)));
                p->ang.y = CartTurnToward(p->ang.y, facing, 0.1f);
                SetPlayerAngles(0, p->ang.x, p->ang.y, p->ang.z);
            }
            KeepSeated();
            SetRideSpeed(w->speed);
            ++w->rideCounter;
        }
        if (w->rideCounter >= kCartBoardFrames) {
            PlaySoundEffectAt(&o->pos, kSeSeated, SoundOwnerKey(task), 0, 0);
            o->character = uint8_t(o->character | kCartSeatedBit);
        }
    } else if (o->action == kCartArrived && cart == 1 && standing) {
        RequestPlayerAction(0, kWalkerStand, 0);
        if (PlayerObjectWorks[0] != nullptr) {
            VxVector start = PlayerObjectWorks[0]->pos;
            start.y += 5.0f;
            StartGrimboltJump(start);
        }
        o->action = kCartFinished;
        VibrateDecay(0, 5, 50, 2);
    }

    if (standing) w->coolDown = kCartCoolDown;
    else if (w->coolDown > 0) --w->coolDown;

    w->flash *= 0.97f;
    if (w->body.model != nullptr) {
        w->body.pos[0] = o->pos.x;
        w->body.pos[1] = o->pos.y;
        w->body.pos[2] = o->pos.z;
        w->body.ang[0] = o->ang.x;
        w->body.ang[1] = o->ang.y;
        w->body.ang[2] = o->ang.z;
        bool near = false;
        for (int32_t p = 0; p < kPlayerSlotCount; ++p)
            if (PlayerObjectWorks[p] != nullptr && CartDistance(PlayerObjectWorks[p]->pos, o->pos) < kCartNearDistance)
                near = true;
        o->flags = near ? uint16_t(o->flags | kCartNearFlag) : uint16_t(o->flags & ~kCartNearFlag);
    }
}

void PathCartDisplay(Task* task) {
    PathCartWork* w = CartWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const VxVector& eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    const float dx = o->pos.x - eye.x, dy = o->pos.y - eye.y, dz = o->pos.z - eye.z;
    if (dx * dx + dy * dy + dz * dz >= kCartDrawRangeSquared) return;
    StageItemFinds<Stg43Data>& finds = CartFinds();
    if (VxTexlist* list = finds.Texlist(Stg43Data::CartList)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    // The body: a plain box over the template's collision prism, tinted by
    // the flash.
    const uint32_t tint = w->flash > 0.01f ? LerpColor(kCartPlainColour, 0xFFFF8080u, w->flash) : kCartPlainColour;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, -kCartBodyDepth * 0.5f, 0.0f);
        vxDrawPlainBox3D(kCartBodyHalf, kCartBodyDepth * 0.5f, kCartBodyHalf, tint);
        vxPopMatrix();
    }
    // The lamp without fog.
    const float lampShare = 0.5f + 0.5f * vxSin(int32_t(1280u * StageFrameCounter));
    const uint32_t lamp = LerpColor(0xFFFFFFFFu, 0xFF202020u, lampShare);
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    if (VxMeshModel* lampModel = finds.Mesh(Stg43Data::CartLamp)) epDrawModelTinted(lampModel, lamp);
    vxFogSettings.enable = fog;
    if (vxFogSettings.lock == 0) vxApplyFog();
    // The two safety bars: up by 3 I to I = 1, then together by 6 (min(I, 2) - 1).
    const float i = float(w->rideCounter) / 32.0f;
    const float rise = i <= 1.0f ? 3.0f * i : 3.0f;
    const float close = i > 1.0f ? 6.0f * (std::fmin(i, 2.0f) - 1.0f) : 0.0f;
    VxMeshModel* bar = finds.Mesh(Stg43Data::CartBar);
    for (int32_t side = -1; side <= 1; side += 2) {
        if (vxPushMatrix() == 0) break;
        vxTranslate(vxCurrentMatrix(), float(side) * (10.0f - close), 10.0f + rise, 0.0f);
        if (bar != nullptr) epDrawModel(bar);
        else vxDrawPlainBox3D(1.0f, 1.0f, 12.0f, kCartBarPlainColour);
        vxPopMatrix();
    }
    vxPopMatrix();
}

// ---- Drill zones

void ObjectDrillCol(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->destructor = &RemoveDrillZone;
    for (Task* t = DrillZoneList; t != nullptr; t = reinterpret_cast<Task*>(t->spare[0]))
        if (t == task) return;
    task->spare[0] = reinterpret_cast<uintptr_t>(DrillZoneList);
    DrillZoneList = task;
}

void RemoveDrillZone(Task* task) {
    Task** link = &DrillZoneList;
    while (*link != nullptr) {
        if (*link == task) {
            *link = reinterpret_cast<Task*>(task->spare[0]);
            task->spare[0] = 0;
            return;
        }
        link = reinterpret_cast<Task**>(&(*link)->spare[0]);
    }
}

Task* FindDrillZone(const VxVector& position) {
    for (Task* t = DrillZoneList; t != nullptr; t = reinterpret_cast<Task*>(t->spare[0])) {
        const ObjectWork* z = t->objectWork;
        if (z == nullptr) continue;
        const float dx = z->pos.x - position.x, dy = z->pos.y - position.y, dz = z->pos.z - position.z;
        const float sq = dx * dx + dy * dy + dz * dz;
        const float d = sq < 0.025f ? 0.0f : std::sqrt(sq);
        if (d < z->scale.x) return t;
    }
    return nullptr;
}

// ---- The final jump

namespace {

GrimboltJumpWork* GrimboltJumpWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<GrimboltJumpWork*>(task->velocityWork) : nullptr;
}

constexpr uintptr_t kJumpThroughFreeze = 0x2;

// The first exec: the flight computed from the player's gravity.
bool StartGrimboltFlight(Task* task) {
    ObjectWork* o = task->objectWork;
    auto* j = static_cast<GrimboltJumpWork*>(CallocTagged(1, sizeof(GrimboltJumpWork), kJumpSource, __LINE__));
    if (j == nullptr) return false;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(j);
    task->destructor = &GrimboltJumpDestructor;
    const VxVector start = o->pos, target = o->scale;
    const float g = PlayerWorks[0] != nullptr ? PlayerWorks[0]->physics.gravity : 0.0f;
    j->gravity = g;
    j->player = 0;
    if (!(g > 0.0f)) {
        // No finite flight: the walker stands at once.
        RequestPlayerAction(0, kWalkerStand, 0);
        SayOnce("stg43: the walker's gravity is not above 0: the final jump is not flown\n");
        o->action = 0;
        return true;
    }
    const float dx = target.x - start.x, dz = target.z - start.z;
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    const float h = std::fmax(start.y, target.y) + 0.3f * horizontal + 20.0f;
    const float t1 = std::sqrt(std::fabs(2.0f * (h - start.y) / g));
    const float t2 = std::sqrt(std::fabs(2.0f * (h - target.y) / g));
    const float total = t1 + t2;
    j->vx = dx / total;
    j->vy = g * t1;
    j->vz = dz / total;
    j->pitch = crt::FloatToInt(std::atan2(j->vy, j->vx) * kRadiansToAngleF);
    j->heading = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF);
    j->riseFrames = crt::FloatToInt(t1);
    j->fallFrames = crt::FloatToInt(t2);
    j->totalFrames = crt::FloatToInt(total);
    j->t = 0;
    if (std::abs(int32_t(CartAngleDiff(o->ang.y, j->heading))) > 0x4000)
        o->ang.y = int32_t(uint16_t(uint32_t(o->ang.y) + 0x8000u));
    o->action = 2;
    RequestPlayerAction(0, kWalkerSeated, 0);
    return true;
}

}  // namespace

Task* StartGrimboltJump(const VxVector& start) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &GrimboltJumpExec, "ObjectGrimboltJump");
    if (task == nullptr || task->objectWork == nullptr) return task;
    ObjectWork* o = task->objectWork;
    o->pos = start;
    o->scale = kJumpTarget;
    o->ang.y = crt::FloatToInt(std::atan2(kJumpTarget.x - start.x, kJumpTarget.z - start.z) * kRadiansToAngleF);
    o->action = 2;
    task->destructor = &GrimboltJumpDestructor;
    if (WorldFreeze != 0) task->spare[1] |= kJumpThroughFreeze;
    return task;
}

void GrimboltJumpExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    GrimboltJumpWork* j = GrimboltJumpWorkOf(task);
    if (j == nullptr) {
        if (CartStageCleared()) {
            FreeTask(task);
            return;
        }
        if (!StartGrimboltFlight(task)) return;
        j = GrimboltJumpWorkOf(task);
        if (o->action == 0) {
            FreeTask(task);
            return;
        }
        return;
    }
    const PlayerWork* pw = PlayerWorks[j->player];
    if (CartStageCleared() || o->action == 0 || PlayerObjectWorks[j->player] == nullptr ||
        (PlayerObjectWorks[j->player]->flags & kJumpLostFlag) != 0) {
        FreeTask(task);
        return;
    }
    if (WorldFreeze != 0) {
        if ((task->spare[1] & kJumpThroughFreeze) == 0) return;
    } else {
        task->spare[1] &= ~kJumpThroughFreeze;
    }
    const float g = j->gravity;
    if (j->t <= j->totalFrames) {
        const float t = float(j->t);
        const VxVector at = {o->pos.x + j->vx * t, o->pos.y + j->vy * t - g * t * t * 0.5f, o->pos.z + j->vz * t};
        SetPlayerPosition(j->player, at.x, at.y, at.z);
        const float up = j->vy - g * t;
        const float across = std::sqrt(j->vx * j->vx + j->vz * j->vz);
        const int32_t tilt = crt::FloatToInt(std::atan2(up, across) * kRadiansToAngleF);
        SetPlayerAngles(j->player, 0, int32_t(uint16_t(uint32_t(j->heading) + 0x4000u)), tilt);
        ++j->t;
        return;
    }
    RequestPlayerAction(j->player, kWalkerStand, 0);
    const float tt = float(j->totalFrames);
    if (PlayerVelocityWorks[j->player] != nullptr) SetPlayerVelocity(j->player, j->vx, j->vy - g * tt, j->vz);
    if (pw != nullptr) PlayerWorks[j->player]->status = 2;
    o->action = 0;
}

void GrimboltJumpDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork != nullptr && task->objectWork->action == 2) RequestPlayerAction(0, kWalkerStand, 0);
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}

void ResetPathCarts() {
    CartInMotionFlags[0] = CartInMotionFlags[1] = 0;
    CartManagerTask = nullptr;
    DrillZoneList = nullptr;
}

}  // namespace stg43
