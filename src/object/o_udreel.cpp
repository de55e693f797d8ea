// The hanging reel: see o_udreel.h.
#include "src/object/o_udreel.h"

#include <cmath>
#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/sequence.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kUdReelSource = "..\\..\\src\\OBJECT\\o_udreel";
constexpr int32_t kReelClass = 4;
constexpr float kHandleDrop = 3.5f;  // the handle point below the cable's end

// The handle: a sphere of radius 8, class mask 0xF0, centre an offset from the
// reel that is not turned; its height follows the cable.
const CollisionShape kHandleShape = {
    0, kShapeSphere, 0xF0, 0, kShapeUnrotated, {0.0f, 0.0f, 0.0f}, kReelHandleRadius, 0.0f, 0.0f, 0, 0, 0};

// The plain shapes drawn for the reel body, the cable and the handle where
// the data lacks their models: half sizes and colours. The body stands on
// the reel's origin as the common land box its solid is made from does (20
// across, 10 high).
constexpr float kBodyHalf = 10.0f, kBodyHalfHeight = 5.0f;
constexpr uint32_t kUdReelBodyColour = 0xFF806040u;
constexpr float kCableHalf = 0.4f;
constexpr uint32_t kCableColour = 0xFF303030u;
constexpr float kHandleHalfWidth = 4.0f, kHandleHalfHeight = 1.0f;
constexpr uint32_t kHandleColour = 0xFFE0C020u;

float High(const ObjectWork* o) { return 20.0f * o->scale.x; }
float Low(const ObjectWork* o) { return 20.0f * (o->scale.y + 1.0f); }

// o + 8, taken as 1 once the cable is 7 or more above the reel.
float CableReach(float length) { return length <= -7.0f ? 1.0f : length + 8.0f; }

// The handle point's height below the reel.
float HandleDrop(float length) { return CableReach(length) + kHandleDrop; }

int32_t RiderOf(const ObjectWork* o) { return static_cast<int16_t>(o->spare); }

ObjectWork* RiderWork(int32_t p) { return p >= 0 && p < kPlayerSlotCount ? PlayerObjectWorks[p] : nullptr; }

float UdReelSolidRadius(const UdReelWork* r) {
    const LandCollisionModel* model = r->solid.node.model != nullptr ? LandModelOf(&r->solid.node) : nullptr;
    return model != nullptr ? model->radius : 0.0f;
}

uint32_t UdReelSolidAttributes(float radius) {
    const float size = radius + 5.0f;
    if (size > 200.0f) return 0x1u;
    if (size > 100.0f) return 0x20000001u;
    if (size > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

void UpdateDrawValues(UdReelWork* r) {
    r->handleHeight = -HandleDrop(r->length);
    r->cableScale = CableReach(r->length) / 20.0f;
}

// The cable moves: its sound runs on at the handle while it does.
void MovingSound(const ObjectWork* o, const UdReelWork* r) {
    const VxVector at{o->pos.x, o->pos.y - HandleDrop(r->length), o->pos.z};
    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), &at, kReelCableSound, 1, 0, 10);
}

// A rider who has left the hanging action lets go (states 2 and 4 only).
void ReleaseTest(ObjectWork* o) {
    if ((o->action & kReelHeld) == 0) return;
    const int32_t p = RiderOf(o);
    const ObjectWork* rider = RiderWork(p);
    if (rider != nullptr && rider->action == kReelHangAction) return;
    o->action = static_cast<uint8_t>(o->action | kReelReleasing);
    Vibrate(p, 15, 0, 4);
}

void Throw(Task* task) {
    ObjectWork* o = task->objectWork;
    o->action = static_cast<uint8_t>(o->action & ~(kReelHeld | kReelReleasing));
    const int32_t p = RiderOf(o);
    ObjectWork* rider = RiderWork(p);
    if (rider == nullptr) return;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    vxRotateZ(&m, o->ang.z + 0x3400);
    const VxVector up{0.0f, o->scale.z + 1.1f, 0.0f};
    VxVector v;
    vxTransformVector(&up, &v, &m);
    rider->ang = {0, (0x8000 - o->ang.y) & 0xFFFF, 0};
    SetPlayerVelocity(p, v.x, v.y, v.z);
}

void RunUdReelState(ObjectWork* o, UdReelWork* r) {
    const bool held = (o->action & kReelHeld) != 0;
    const float hi = High(o), lo = Low(o);
    switch (o->nextAction) {
        case kReelStateRestingLow:
            if (held) o->nextAction = kReelStateSettling;
            break;
        case kReelStateSettling:
            r->length += r->speed;
            r->speed -= (r->length - lo) * 0.02f;
            if (r->speed < 0.0f) {
                r->speed -= 0.25f;
                if (r->speed < -2.5f) r->speed = -2.5f;
                o->action = static_cast<uint8_t>(o->action & ~kReelTopReached);
                o->nextAction = kReelStateWindingUp;
            }
            break;
        case kReelStateWindingUp:
            if ((o->action & kReelTopReached) == 0) {
                r->speed -= 0.25f;
                if (r->speed < -2.5f) r->speed = -2.5f;
                r->length += r->speed;
                if (r->length < hi) o->action = static_cast<uint8_t>(o->action | kReelTopReached);
                MovingSound(o, r);
            } else {
                r->length += r->speed;
                const float e = r->length - hi;
                if (r->length < -5.0f) {
                    r->length = -5.0f;
                    r->speed = std::fabs(r->speed);
                }
                r->speed = r->speed * 0.92f - e * 0.1f;
                if (!held) {
                    r->speed = 0.0f;
                    r->length = hi;
                    o->action = static_cast<uint8_t>(o->action & ~kReelTopReached);
                    o->nextAction = (o->ang.x & 1) != 0 ? kReelStateLettingDown : kReelStateRestingHigh;
                }
            }
            ReleaseTest(o);
            break;
        case kReelStateRestingHigh:
            r->speed = 0.0f;
            r->length = hi;
            if (held) o->nextAction = kReelStateLettingDown;
            break;
        case kReelStateLettingDown:
            if ((o->action & kReelBottomReached) == 0) {
                r->length += r->speed;
                r->speed += 0.25f;
                if (r->speed > 2.5f) r->speed = 2.5f;
                if (r->length >= lo) o->action = static_cast<uint8_t>(o->action | kReelBottomReached);
                MovingSound(o, r);
            } else {
                r->length += r->speed;
                r->speed = r->speed * 0.92f - (r->length - lo) * 0.1f;
                if (!held) {
                    r->speed = 0.0f;
                    r->length = lo;
                    o->action = static_cast<uint8_t>(o->action & ~kReelBottomReached);
                    o->nextAction = kReelStateRestingLow;
                }
            }
            ReleaseTest(o);
            break;
        default: o->nextAction = kReelStateRestingLow; break;
    }
}

// Places the rider under the handle, eased toward the cable, turned toward
// the reel's back.
void PlaceRider(ObjectWork* o, const UdReelWork* r) {
    const int32_t p = RiderOf(o);
    ObjectWork* rider = RiderWork(p);
    o->character = 0;
    if (rider == nullptr) return;
    const PlayerWork* pw = p < kPlayerSlotCount ? PlayerWorks[p] : nullptr;
    const float hang = UdReelHangOffset(pw != nullptr ? pw->kind : 0);
    const float x = o->pos.x + (rider->pos.x - o->pos.x) * 0.35f;
    const float z = o->pos.z + (rider->pos.z - o->pos.z) * 0.35f;
    const float y = o->pos.y - HandleDrop(r->length) - hang;
    const int16_t d = static_cast<int16_t>((0x8000 - o->ang.y - rider->ang.y) & 0xFFFF);
    const int32_t turn = static_cast<int32_t>(0.35f * static_cast<float>(d));
    SetPlayerPosition(p, x, y, z);
    rider->ang.y += turn;
    rider->ang.x = 0;
    rider->ang.z = 0;
}

bool GrabTest(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CollisionWasHit(task) == 0 || o->character <= 60) return false;
    const CollisionRecord* partner = o->collision->lastPartner;
    if (partner == nullptr || partner->collisionClass != 0 || partner->owner == nullptr) return false;
    const int32_t p = GetPlayerNumberOfTask(partner->owner);
    if (p < 0 || p >= kPlayerSlotCount) return false;
    o->action = static_cast<uint8_t>(o->action | kReelHeld);
    o->spare = static_cast<uint16_t>(p);
    UdReelWorkOf(task)->speed = 1.0f;
    RequestPlayerAction(p, 20, 75);
    Vibrate(p, 11, 0, 5);
    return true;
}

}  // namespace

float UdReelHigh(float scaleX, float scaleY) { return 20.0f * (scaleX > scaleY ? scaleY : scaleX); }
float UdReelLow(float scaleX, float scaleY) { return 20.0f * ((scaleX > scaleY ? scaleX : scaleY) + 1.0f); }

float UdReelHangOffset(int32_t kind) {
    switch (kind) {
        case 0:
        case 1: return 16.3f;
        case 4: return 17.7f;
        case 5: return 15.4f;
        case 6: return 35.0f;
        case 7: return 34.8f;
        case 8: return 16.2f;
        case 12: return 16.8f;
        case 13: return 34.5f;
        case 14: return 34.9f;
        case 15: return 15.8f;
        case 16: return 17.5f;
        default: return 16.5f;
    }
}

UdReelWork* UdReelWorkOf(const Task* task) {
    return task != nullptr && task->destructor == &UdReelDestructor ? reinterpret_cast<UdReelWork*>(task->velocityWork)
                                                                    : nullptr;
}

void ObjectUdReel(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->velocityWork != nullptr) {  // a row that gives the reel a velocity record of the kernel's
        task->exec = &FreeTask;
        return;
    }
    auto* r = static_cast<UdReelWork*>(CallocTagged(1, sizeof(UdReelWork), kUdReelSource, 90));
    if (r == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(r);
    task->exec = &UdReelExec;
    task->display = &DisplayUdReel;
    task->display3 = &DisplayUdReelMark;
    task->destructor = &UdReelDestructor;
    if (o->scale.x > o->scale.y) {
        const float x = o->scale.x;
        o->scale.x = o->scale.y;
        o->scale.y = x;
    }
    o->nextAction = kReelStateRestingLow;
    o->action = 0;
    o->character = 0;
    r->length = Low(o);
    r->speed = 0.0f;
    CollisionInit(task, &kHandleShape, 1, kReelClass);
    // The solid: the common land box of the data, posed at the reel.
    if (const LandTemplate* templ = FindLandTemplate(false)) {
        r->solid.node = templ->object;
        r->solid.user = templ->word;
        r->solid.node.flags &= ~3u;
        r->solid.node.child = nullptr;
        r->solid.node.sibling = nullptr;
        r->solid.node.pos[0] = o->pos.x;
        r->solid.node.pos[1] = o->pos.y;
        r->solid.node.pos[2] = o->pos.z;
        r->solid.node.ang[0] = 0;
        r->solid.node.ang[1] = o->ang.y;
        r->solid.node.ang[2] = 0;
        if (AddDynamicCollision(UdReelSolidAttributes(UdReelSolidRadius(r)), task, &r->solid.node) != 0) {
            SayOnce("reel: the dynamic collision list is full; a reel has no solid\n");
            r->solid.node.model = nullptr;
        }
    }
    if ((o->ang.x & 1) == 0) {
        r->length = High(o);
        o->nextAction = kReelStateRestingHigh;
    }
    r->floor = kReelNoFloor;
    TaskSpareWord32(task, 0) = 0;
    if (FindCommonModel(CommonModel::ReelBody) == nullptr)
        SayOnce("reel: no reel model in the data; plain shapes are drawn\n");
    UpdateDrawValues(r);
}

void UdReelExec(Task* task) {
    ObjectWork* o = task->objectWork;
    UdReelWork* r = UdReelWorkOf(task);
    if (o == nullptr || r == nullptr) return;
    if ((o->action & kReelHeld) == 0 && CheckRangeOutDefault(task) != 0) return;
    if (StageEnded == 1) o->action = static_cast<uint8_t>(o->action & ~(kReelHeld | kReelReleasing));
    uint32_t& counter = TaskSpareWord32(task, 0);
    if (r->floor == kReelNoFloor && counter >= kReelFloorQueryFrames) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y - HandleDrop(r->length), o->pos.z, nullptr);
        if (floor != kNoFloor) r->floor = floor;
        counter = 0;
    } else {
        ++counter;
    }
    if ((o->action & kReelReleasing) != 0) Throw(task);
    RunUdReelState(o, r);
    UpdateDrawValues(r);
    if (r->solid.node.model != nullptr) {
        const VxVector at{r->solid.node.pos[0], r->solid.node.pos[1], r->solid.node.pos[2]};
        if (IsPlayerNearPoint(&at, UdReelSolidRadius(r) + 32.0f) != 0)
            o->flags = static_cast<uint16_t>(o->flags | 0x100);
        else o->flags = static_cast<uint16_t>(o->flags & ~0x100);
    }
    if ((o->action & kReelHeld) != 0) {
        PlaceRider(o, r);
        return;
    }
    if (GrabTest(task)) return;
    const VxVector centre{0.0f, -HandleDrop(r->length) - 1.0f, 0.0f};
    CollisionSetShapeCenter(task, 0, &centre);
    CollisionCalcRadius(task);
    CollisionRegister(task);
    if (o->character < kReelGrabWait) {
        CollisionDisableShape(task, 0);
        o->character = static_cast<uint8_t>(o->character + 1);
    } else {
        CollisionEnableShape(task, 0);
    }
}

void DisplayUdReel(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const UdReelWork* r = UdReelWorkOf(task);
    if (o == nullptr || r == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxChunkModel* body = FindCommonModel(CommonModel::ReelBody)) {
        const uint32_t saved = VxDrawFlags;
        VxDrawFlags |= kComObjMaterialFlags;
        vxDrawChunkModel(body);
        VxDrawFlags = saved;
    } else if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), 0.0f, kBodyHalfHeight, 0.0f);
        vxDrawPlainBox3D(kBodyHalf, kBodyHalfHeight, kBodyHalf, kUdReelBodyColour);
        vxPopMatrix();
    }
    if (vxPushMatrix()) {
        vxScale(vxCurrentMatrix(), 1.0f, r->cableScale, 1.0f);
        if (VxChunkModel* cable = FindCommonModel(CommonModel::ReelCable)) {
            // Stretched, its bounding sphere no longer fits: drawn without one
            // (a copy of the model record: the data stays as it was read).
            VxChunkModel stretched = *cable;
            stretched.r = 0.0f;
            vxDrawChunkModel(&stretched);
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, -10.0f, 0.0f);
            vxDrawPlainBox3D(kCableHalf, 10.0f, kCableHalf, kCableColour);
        }
        vxPopMatrix();
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, r->handleHeight, 0.0f);
    if (VxChunkModel* handle = FindCommonModel(CommonModel::ReelHandle)) vxDrawChunkModel(handle);
    else vxDrawPlainBox3D(kHandleHalfWidth, kHandleHalfHeight, kHandleHalfHeight, kHandleColour);
    vxPopMatrix();
}

void DisplayUdReelMark(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const UdReelWork* r = UdReelWorkOf(task);
    if (o == nullptr || r == nullptr || r->floor == kReelNoFloor || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, r->floor + 0.5f, o->pos.z);
    vxScale(m, 3.6f, 1.0f, 3.6f);
    DrawRoundGroundMark();
    vxPopMatrix();
}

void UdReelDestructor(Task* task) {
    if (task == nullptr) return;
    auto* r = reinterpret_cast<UdReelWork*>(task->velocityWork);
    if (r != nullptr) {
        if (r->solid.node.model != nullptr) RemoveDynamicCollision(task, &r->solid.node);
        FreeTagged(r, kUdReelSource, 300);
    }
    task->velocityWork = nullptr;
}
