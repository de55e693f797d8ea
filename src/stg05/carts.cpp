// Stage 5's carts, turntable and gates: see carts.h.
#include "src/stg05/carts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_switch.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

Task* CartTable[kCartSlots] = {};

namespace {

constexpr const char* kSource = "carts";
constexpr float kDefaultRangeSquared = 168100.0f;
constexpr uint32_t kPointLightBits = 0x2400u;
constexpr int32_t kCollisionClass = 4;
constexpr float kBogieSpacing = 50.0f;
constexpr int32_t kLoopTracks = 5;
// At most this many segments are stepped one by one; a longer move is first
// cut by whole loops or segments.
constexpr int32_t kStepLimit = 64;

// The collision children: kind 0 the body's cylinder and its harmful
// underside, kind 1 the harmful cube under the rear.
const CollisionShape kBodyShapes[2] = {
    {0, kShapeTiltedCylinder, 0x77, 0x00, 0, {0.0f, 30.0f, 0.0f}, 17.0f, 35.0f, 0.0f, 0x4000, 0, 0x4000},
    {0, kShapeBox, 0x70, 0xEA, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 5.0f, 34.0f, 0, 0, 0},
};
const CollisionShape kRearShape = {0, kShapeBox, 0x70, 0xEA, 0, {0.0f, 3.0f, 2.8f}, 8.0f, 5.0f, 12.0f, 0, 0, 0};

// The wheels' spark points in the cart's frame.
const VxVector kWheelPoints[4] = {
    {-9.0f, 2.0f, 14.0f}, {9.0f, 2.0f, 14.0f}, {-9.0f, 2.0f, -14.0f}, {9.0f, 2.0f, -14.0f}};
const VxVector kPowderPoint = {-2.0f, 45.0f, 17.0f};
// The plain box of a cart without its model (half sizes), and of the turntable.
constexpr float kPlainCart[3] = {12.0f, 10.0f, 34.0f};
constexpr float kPlainTerminal[3] = {60.0f, 2.0f, 60.0f};

// The look the displays draw with, taken at each load.
CartLook gLook{};

uint32_t OwnerKey(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

float Rand01() { return static_cast<float>(crt::rand()) / 32768.0f; }

float RangeSquared(const Task* task) {
    if (task->setEntry != nullptr) return task->setEntry->unloadRangeSquared;
    // A turntable's own cart lives in its turntable's range.
    if (task->parent != nullptr && task->parent->setEntry != nullptr) return task->parent->setEntry->unloadRangeSquared;
    return kDefaultRangeSquared;
}

int16_t Wrap16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) & 0xFFFFu)); }

// (x, y, z) turned about y by a (+z goes toward (sin a, 0, cos a)).
VxVector TurnY(const VxVector& v, int32_t a) {
    const float s = vxSin(a), c = vxCos(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
VxVector TurnX(const VxVector& v, int32_t a) {
    const float s = vxSin(a), c = vxCos(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
VxVector TurnZ(const VxVector& v, int32_t a) {
    const float s = vxSin(a), c = vxCos(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

float Distance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- Loop tracks

uint32_t PointStride(int32_t format) { return format == 0 ? 12u : format == 1 ? 20u : 28u; }
uint32_t PositionOffset(int32_t format) { return format == 0 ? 0u : format == 1 ? 8u : 16u; }

VxVector LoopPoint(const PathRecord* track, int32_t i) {
    const int32_t format = track->kind & 0x7FFF;
    const auto* base = static_cast<const uint8_t*>(track->points.get());
    VxVector p;
    std::memcpy(&p, base + PointStride(format) * uint32_t(i) + PositionOffset(format), sizeof p);
    return p;
}

int32_t LoopSegments(const PathRecord* track) { return track->count - 1; }

float SegmentLength(const PathRecord* track, int32_t i) {
    const float len = Distance(LoopPoint(track, i), LoopPoint(track, i + 1));
    // Two points in one place would make a segment the walk never leaves.
    return len > 0.001f ? len : 0.001f;
}

int32_t SegmentHeading(const PathRecord* track, int32_t i) {
    return HeadingBetween(LoopPoint(track, i), LoopPoint(track, i + 1));
}

float LoopLength(const PathRecord* track) {
    float total = 0.0f;
    for (int32_t i = 0; i < LoopSegments(track); ++i) total += SegmentLength(track, i);
    return total;
}

// ---- Cart helpers

int32_t CartId(const ObjectWork* o) { return o->ang.z & 0xFF; }
int32_t TrackOf(const ObjectWork* o) { return o->ang.x & 0xF; }
float CruiseSpeed(const ObjectWork* o) { return o->scale.x + 2.0f; }

const PathRecord* LoopOf(const ObjectWork* o) {
    const int32_t track = TrackOf(o);
    return track == 0 ? nullptr : CartLoopTrack(track % kLoopTracks);
}

// The point and heading of a track position in the world.
void CartLocalToWorld(const ObjectWork* o, VxVector* point, int32_t* heading) {
    if ((o->ang.x & 0x10) == 0) {
        const VxVector t = TurnY(*point, o->ang.y);
        *point = {t.x + o->pos.x, t.y + o->pos.y, t.z + o->pos.z};
    }
    *heading += o->ang.y;
}

// Moves one bogie by the distance: its world point and track heading; 1 when
// it crossed a boundary (straight) or wrapped (loop).
int32_t MoveBogie(const ObjectWork* o, int32_t* index, float* fraction, float distance, VxVector* point,
                  int32_t* heading) {
    int32_t crossed;
    *heading = 0;
    if (const PathRecord* loop = LoopOf(o)) {
        crossed = AdvanceOnLoopTrack(loop, index, fraction, distance, point, heading);
    } else {
        crossed = AdvanceOnStraightTrack(point, fraction, index, o->scale.z + 1.0f, distance);
    }
    CartLocalToWorld(o, point, heading);
    return crossed;
}

bool CartIsGone(Task* cart) {
    return cart != nullptr && cart->objectWork != nullptr && cart->objectWork->action == kCartGone;
}

void SetRunState(Task* cart, uint8_t state) {
    if (cart != nullptr && cart->objectWork != nullptr) cart->objectWork->action = state;
}

// Each child of a task's ring, at most 64.
template <class F>
void ForEachChild(Task* task, F f) {
    Task* first = task->child;
    Task* c = first;
    for (int n = 0; c != nullptr && n < 64; ++n) {
        Task* next = c->next;
        f(c);
        if (next == nullptr || next == first || task->child != first) return;
        c = next;
    }
}

void Register(Task* task, CartWork* w) {
    for (Task*& slot : CartTable) {
        if (slot == nullptr) {
            slot = task;
            w->registered = 1;
            return;
        }
    }
    // A full table: the cart runs without a slot.
    static bool said = false;
    SayOnce(said, "GSTRAIN: the cart table is full; a cart runs unregistered\n");
}

void PlaceBody(CartWork* w) {
    w->body.pos[0] = w->midpoint.x;
    w->body.pos[1] = w->midpoint.y;
    w->body.pos[2] = w->midpoint.z;
}

// The cart's frame: the midpoint, turned about y by the mean heading, about x
// by wobble C and about z by wobble D, raised by the bob + 3.
VxVector CartFramePoint(const CartWork* w, const VxVector& local) {
    VxVector p = TurnY(TurnX(TurnZ(local, w->wobble[3]), w->wobble[2]), w->meanHeading);
    return {w->midpoint.x + p.x, w->midpoint.y + w->bob + 3.0f + p.y, w->midpoint.z + p.z};
}
VxVector CartFrameDirection(const CartWork* w, const VxVector& local) {
    return TurnY(TurnX(TurnZ(local, w->wobble[3]), w->wobble[2]), w->meanHeading);
}

int32_t Wobble(float degrees) { return crt::FloatToInt(degrees * kDegreesToAngleF); }

void CartEffects(ObjectWork* o, CartWork* w) {
    if (o->action != kCartRunning) return;
    uint8_t& sparks = o->character;
    if (sparks != 0) PlaySoundEffectTimedAt(OwnerKey(w), &w->midpoint, kCartSparkEffect, 1, 0, 10);
    if (sparks != 0 || Rand01() < 0.3f) {
        const VxVector at = CartFramePoint(w, kPowderPoint);
        VxVector up = CartFrameDirection(w, {0.0f, 1.0f, 0.0f});
        if (sparks != 0) {
            up = {up.x * 4.0f, up.y * 4.0f, up.z * 4.0f};
            --sparks;
        }
        const VxVector v = {up.x + 0.7f * w->motion.x, up.y + 0.7f * w->motion.y, up.z + 0.7f * w->motion.z};
        const float size = 2.0f + 3.0f * Rand01();
        if (ParticleNode* p = SpawnSnowPowder(&at, &v, size)) p->color = kCartPowderColour;
    }
    if (TwoPlayerMode != 0) return;
    for (const VxVector& wheel : kWheelPoints) {
        if (Rand01() >= 0.3f) continue;
        const VxVector at = CartFramePoint(w, wheel);
        const VxVector v = {-0.5f * w->motion.x, 0.8f, -0.5f * w->motion.z};
        AddLineSpark(&v, &at, 0.4f, at.y - 4.0f);
    }
}

// The spark mark of a loop track: passing it in the direction of travel
// starts a burst of 50 frames (not renewed while one runs).
void CheckSparkMark(ObjectWork* o, const PathRecord* loop, float before, float after, float speed) {
    if (loop == nullptr || o->character != 0) return;
    const float mark = o->scale.z;
    const bool passed =
        speed > 0.0f ? (before < mark && after >= mark) : speed < 0.0f && (before > mark && after <= mark);
    if (passed) o->character = 50;
}

// The riders' carry records: the body's move of this frame (its angles stay
// cleared, so a rider moves with it unturned).
void PublishCarry(Task* task, const VxVector& motion) {
    for (int32_t p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = motion;
        }
    }
}

void CartMove(Task* task, ObjectWork* o, CartWork* w) {
    w->motion = {0.0f, 0.0f, 0.0f};
    // 1. Fading by run state; only a running cart moves.
    switch (o->action) {
        case kCartVanishing:
            PlaySoundEffectTimedAt(OwnerKey(task), &w->midpoint, kCartRollEffect, 1, 10, 10);
            w->speedFactor -= 1.0f / 72.0f;
            if (w->speedFactor < 0.0f) {
                w->speedFactor = 0.0f;
                o->action = kCartGone;
            }
            break;
        case kCartAppearing:
            PlaySoundEffectTimedAt(OwnerKey(task), &w->midpoint, kCartRollEffect, 1, 10, 10);
            w->speedFactor += 1.0f / 180.0f;
            if (w->speedFactor >= 1.0f) {
                w->speedFactor = 1.0f;
                o->action = kCartRunning;
            }
            break;
        case kCartGone:
            o->flags = static_cast<uint16_t>(o->flags & ~kCartNearFlag);
            PublishCarry(task, w->motion);
            return;
        default:
            PlaySoundEffectTimedAt(OwnerKey(task), &w->midpoint, kCartRollEffect, 1, 10, 10);
            PlaySoundEffectTimedAt(OwnerKey(o), &w->midpoint, kCartRunEffect, 1, 10, 10);
            break;
    }
    const float distance = o->action == kCartRunning ? w->speed : 0.0f;

    // 2. The bogies, the heading, the midpoint.
    const PathRecord* loop = LoopOf(o);
    const bool forward = CruiseSpeed(o) > 0.0f;
    const float before = loop != nullptr ? CartTrackPercent(loop, forward ? w->frontIndex : w->rearIndex,
                                                            forward ? w->frontFraction : w->rearFraction)
                                         : 0.0f;
    VxVector front, rear;
    const int32_t frontCrossed = MoveBogie(o, &w->frontIndex, &w->frontFraction, distance, &front, &w->frontHeading);
    const int32_t rearCrossed = MoveBogie(o, &w->rearIndex, &w->rearFraction, distance, &rear, &w->rearHeading);
    const int32_t oldHeading = w->heading;
    w->heading = HeadingBetween(rear, front);
    w->meanHeading = w->frontHeading + Wrap16(w->rearHeading - w->frontHeading) / 2;
    const VxVector old = w->midpoint;
    w->midpoint = {(front.x + rear.x) * 0.5f, (front.y + rear.y) * 0.5f, (front.z + rear.z) * 0.5f};
    w->motion = {w->midpoint.x - old.x, w->midpoint.y - old.y, w->midpoint.z - old.z};
    PlaceBody(w);
    PublishCarry(task, w->motion);
    if (loop != nullptr) {
        const float after = CartTrackPercent(loop, forward ? w->frontIndex : w->rearIndex,
                                             forward ? w->frontFraction : w->rearFraction);
        CheckSparkMark(o, loop, before, after, distance);
    }

    // 3. Track ends.
    if (frontCrossed == 0 && rearCrossed == 0 && o->spare > 0) --o->spare;
    const int32_t leadCrossed = forward ? frontCrossed : rearCrossed;
    if (leadCrossed != 0 && o->spare == 0) {
        w->speed = 0.0f;
        o->spare = kCartHoldOff;
        o->scale.x = -o->scale.x - 4.0f;
        if (o->nextAction == 2 && o->action == kCartRunning) o->action = kCartVanishing;
    }

    // 4. Wobble.
    const uint32_t f = StageFrameCounter;
    auto sinF = [f](uint32_t k) { return vxSin(static_cast<int32_t>((k * f) & 0xFFFFu)); };
    auto cosF = [f](uint32_t k) { return vxCos(static_cast<int32_t>((k * f) & 0xFFFFu)); };
    w->wobble[0] = Wobble(0.6f * sinF(4864));
    w->wobble[1] = w->roll + Wobble(0.8f * sinF(2048) + 0.6f * cosF(12048) + 0.7f * sinF(7680));
    w->wobble[2] = Wobble(0.5f * sinF(2816));
    w->wobble[3] = w->roll + Wobble(0.5f * sinF(1024) + 0.2f * cosF(13328) + 0.25f * sinF(3840));
    w->bob = 2.5f * sinF(4368);

    // 5. Roll.
    const int32_t turned = Wrap16(w->heading - oldHeading);
    const float rolled = static_cast<float>(turned) * std::fabs(vxCos(Wrap16(2 * w->roll))) * -0.5f * w->speed +
                         0.97f * static_cast<float>(w->roll);
    int32_t roll = crt::FloatToInt(rolled);
    if (roll > kCartRollLimit) roll = kCartRollLimit;
    if (roll < -kCartRollLimit) roll = -kCartRollLimit;
    w->roll = roll;

    // 6. Nearness and speed.
    const VxVector at = NodePos(&w->body);
    const bool near = IsPlayerNearPoint(&at, w->radius + 32.0f) != 0;
    if (near) o->flags = static_cast<uint16_t>(o->flags | kCartNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kCartNearFlag);
    const float target = CruiseSpeed(o);
    if (w->speed < target) w->speed = w->speed + 0.1f < target ? w->speed + 0.1f : target;
    else if (w->speed > target) w->speed = w->speed - 0.1f > target ? w->speed - 0.1f : target;

    // 7. Effects while a player is near.
    if (near) CartEffects(o, w);
}

void DrawCartParts(const CartWork* w, float factor) {
    const VxObject* body = gLook.cartModel;
    const bool fading = factor < 1.0f;
    const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    if (fading) {
        // A constant colour in place of the models' own: the cart turns red as
        // it fades.
        VxDrawFlags = (VxDrawFlags & ~0x220u) | 0x810u;
        VxStripFlagAndMask = 0xFF;
        VxStripFlagOrMask = 0x800;
        VxColorOverride[0] = factor;
        VxColorOverride[1] = 1.0f;
        VxColorOverride[2] = VxColorOverride[3] = 0.7f * factor + 0.3f;
    }
    if (body == nullptr || body->model == nullptr) {
        static bool said = false;
        SayOnce(said, "GSTRAIN: the cart model is missing; a plain box is drawn\n");
        if (vxPushMatrix() != 0) {
            vxRotateY(vxCurrentMatrix(), w->heading - w->meanHeading);
            vxTranslate(vxCurrentMatrix(), 0.0f, kPlainCart[1], 0.0f);
            uint32_t colour = kCartPlainColour;
            if (fading) {
                auto channel = [](float v) { return static_cast<uint32_t>(crt::FloatToInt(v * 255.0f)) & 0xFFu; };
                colour = (channel(factor) << 24) | (0xFFu << 16) | (channel(0.7f * factor + 0.3f) << 8) |
                         channel(0.7f * factor + 0.3f);
            }
            vxDrawPlainBox3D(kPlainCart[0], kPlainCart[1], kPlainCart[2], colour);
            vxPopMatrix();
        }
    } else {
        VxDrawFlags |= kPointLightBits;
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), body->pos[0], body->pos[1], body->pos[2]);
            vxRotateY(vxCurrentMatrix(), w->heading - w->meanHeading);
            vxRotateX(vxCurrentMatrix(), w->wobble[0]);
            vxRotateZ(vxCurrentMatrix(), w->wobble[1]);
            vxDrawChunkModel(body->chunkModel());
            vxPopMatrix();
        }
        VxDrawFlags &= ~kPointLightBits;
        const VxObject* frame = body->child.get();
        if (frame != nullptr && vxPushMatrix() != 0) {
            vxRotateX(vxCurrentMatrix(), w->wobble[2]);
            vxRotateZ(vxCurrentMatrix(), w->wobble[3]);
            if (frame->model != nullptr) vxDrawChunkModel(frame->chunkModel());
            const VxObject* wheel = frame->child.get();
            if (wheel != nullptr && vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), wheel->pos[0], wheel->pos[1], wheel->pos[2]);
                vxRotateZ(vxCurrentMatrix(), static_cast<int32_t>((512u * StageFrameCounter) & 0xFFFFu));
                if (wheel->model != nullptr) vxDrawChunkModel(wheel->chunkModel());
                vxPopMatrix();
            }
            const VxObject* bobbing = wheel != nullptr ? wheel->sibling.get() : nullptr;
            if (bobbing != nullptr && vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), bobbing->pos[0], bobbing->pos[1] + w->bob, bobbing->pos[2]);
                if (bobbing->model != nullptr) vxDrawChunkModel(bobbing->chunkModel());
                vxPopMatrix();
            }
            vxPopMatrix();
        }
    }
    if (fading) {
        VxDrawFlags = savedFlags;
        VxStripFlagAndMask = savedAnd;
        VxStripFlagOrMask = savedOr;
        VxColorOverride[0] = VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 0.0f;
    }
}

// The body copy of a look's collision node: unlinked, placed freely, angles cleared.
float TakeBody(VxObject* body, const VxObject* node, float plainRadius) {
    std::memset(body, 0, sizeof *body);
    body->scl[0] = body->scl[1] = body->scl[2] = 1.0f;
    if (node == nullptr) return plainRadius;
    *body = *node;
    body->flags &= ~(kVxNodeNoTranslate | kVxNodeNoRotate);
    body->child = nullptr;
    body->sibling = nullptr;
    body->ang[0] = body->ang[1] = body->ang[2] = 0;
    const LandCollisionModel* m = LandModelOf(body);
    return m != nullptr ? m->radius : plainRadius;
}

// ---- Turntable helpers

float ExitScale(const ObjectWork& t, int32_t exit) { return exit == 0 ? t.scale.x : exit == 1 ? t.scale.y : t.scale.z; }

// Makes the turntable's own cart at the current exit.
void DispatchCart(Task* task, ObjectWork* o) {
    const int32_t exit = o->character;
    Task* cart = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &CartLoad, task);
    if (cart == nullptr) return;  // tried again next frame
    PlaySoundEffectAt(&o->pos, kTerminalDispatchEffect, 0, 1, 0);
    const VxVector a = TerminalExitEnd(*o, exit, false), b = TerminalExitEnd(*o, exit, true);
    ObjectWork* c = cart->objectWork;
    c->pos = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    c->ang = {0, Wrap16(TerminalExitAngle(*o, exit)), 255};
    c->scale = {0.0f, 0.0f, Distance(a, b) / 100.0f - 1.0f};
    c->nextAction = exit == 1 ? 1 : 2;
    c->action = 0;
    c->flags = 0;
}

}  // namespace

// ---- Stage data

const char* CartDataName(CartData data, int32_t index) {
    switch (data) {
        case CartData::CartModel: return "korvaleStg05CartModel";
        case CartData::CartCollision: return "korvaleStg05CartCollision";
        case CartData::CartTexlist: return "korvaleStg05CartTexlist";
        case CartData::TerminalModel: return "korvaleStg05TerminalModel";
        case CartData::TerminalCollision: return "korvaleStg05TerminalCollision";
        case CartData::TerminalTexlist: return "korvaleStg05TerminalTexlist";
        case CartData::LoopTrack: {
            static const char* const kNames[kLoopTracks] = {"korvaleStg05LoopTrack0", "korvaleStg05LoopTrack1",
                                                            "korvaleStg05LoopTrack2", "korvaleStg05LoopTrack3",
                                                            "korvaleStg05LoopTrack4"};
            return index >= 0 && index < kLoopTracks ? kNames[index] : nullptr;
        }
    }
    return nullptr;
}

CartLook CartLookNow() {
    CartLook l{};
    l.cartModel = FindStageModelNode(CartDataName(CartData::CartModel));
    l.cartCollision = FindStageModelNode(CartDataName(CartData::CartCollision));
    l.cartTexlist = static_cast<VxTexlist*>(FindStageData(CartDataName(CartData::CartTexlist)));
    l.terminalModel = FindStageModelNode(CartDataName(CartData::TerminalModel));
    l.terminalCollision = FindStageModelNode(CartDataName(CartData::TerminalCollision));
    l.terminalTexlist = static_cast<VxTexlist*>(FindStageData(CartDataName(CartData::TerminalTexlist)));
    return l;
}

bool CartLoopTrackUsable(const PathRecord* track) {
    if (track == nullptr || !InsideDataModule(track, sizeof(PathRecord))) return false;
    const int32_t format = track->kind & 0x7FFF;
    if (format > 2 || track->count < 2 || track->points.get() == nullptr) return false;
    return InsideDataModule(track->points.get(), size_t(PointStride(format)) * uint32_t(track->count));
}

const PathRecord* CartLoopTrack(int32_t n) {
    const char* name = CartDataName(CartData::LoopTrack, n);
    if (name == nullptr) return nullptr;
    const auto* track = static_cast<const PathRecord*>(FindStageData(name));
    if (track == nullptr) return nullptr;
    if (!CartLoopTrackUsable(track)) {
        static bool said = false;
        SayOnce(said, "GSTRAIN: a loop track is not usable; its carts run on straight tracks\n");
        return nullptr;
    }
    return track;
}

// ---- Track stepping

float CartSegmentLength(float factor) {
    const float c = 100.0f * factor;
    return c >= kCartMinSegment ? c : kCartMinSegment;
}

int32_t AdvanceOnStraightTrack(VxVector* out, float* fraction, int32_t* index, float factor, float distance) {
    const float c = CartSegmentLength(factor);
    float d = *fraction * c + distance;
    int32_t crossed = 0;
    if (d > c || d < 0.0f) {
        // Whole segments at once, so a long move takes no long walk.
        const float whole = std::floor(d / c);
        if (std::fabs(whole) < 1.0e6f) {
            const int32_t k = static_cast<int32_t>(whole);
            *index += k;
            d -= static_cast<float>(k) * c;
            crossed = k != 0;
        } else {
            d = 0.0f;
            crossed = 1;
        }
        for (int n = 0; n < kStepLimit && d > c; ++n) {
            d -= c;
            ++*index;
            crossed = 1;
        }
        for (int n = 0; n < kStepLimit && d < 0.0f; ++n) {
            d += c;
            --*index;
            crossed = 1;
        }
    }
    if (!(d >= 0.0f)) d = 0.0f;
    if (d > c) d = c;
    *fraction = d / c;
    if (out != nullptr) *out = {0.0f, 0.0f, d - c * 0.5f + c * static_cast<float>(*index)};
    return crossed;
}

int32_t AdvanceOnLoopTrack(const PathRecord* track, int32_t* index, float* fraction, float distance, VxVector* out,
                           int32_t* heading) {
    const int32_t n = LoopSegments(track);
    if (*index < 0 || *index >= n) *index = 0;
    if (!(*fraction >= 0.0f && *fraction <= 1.0f)) *fraction = 0.0f;
    float len = SegmentLength(track, *index);
    float d = *fraction * len + distance;
    int32_t wrapped = 0;
    // Whole loops at once.
    const float total = LoopLength(track);
    if (std::fabs(d) > total) {
        const float loops = std::trunc(d / total);
        d = std::isfinite(loops) && std::fabs(loops) < 1.0e6f ? d - loops * total : 0.0f;
        wrapped = 1;
    }
    for (int32_t k = 0; k < 2 * n + 2 && d > len; ++k) {
        d -= len;
        if (++*index >= n) {
            *index = 0;
            wrapped = 1;
        }
        len = SegmentLength(track, *index);
    }
    for (int32_t k = 0; k < 2 * n + 2 && d < 0.0f; ++k) {
        if (--*index < 0) {
            *index = n - 1;
            wrapped = 1;
        }
        len = SegmentLength(track, *index);
        d += len;
    }
    if (!(d >= 0.0f)) d = 0.0f;
    if (d > len) d = len;
    *fraction = d / len;
    const VxVector a = LoopPoint(track, *index), b = LoopPoint(track, *index + 1);
    if (out != nullptr)
        *out = {a.x + (b.x - a.x) * *fraction, a.y + (b.y - a.y) * *fraction, a.z + (b.z - a.z) * *fraction};
    if (heading != nullptr) {
        const int32_t h0 = SegmentHeading(track, *index);
        const int32_t h1 = SegmentHeading(track, (*index + 1) % n);
        *heading = h0 + crt::FloatToInt(*fraction * static_cast<float>(Wrap16(h1 - h0)));
    }
    return wrapped;
}

float CartTrackPercent(const PathRecord* track, int32_t index, float fraction) {
    if (track == nullptr || track->count < 2) return 0.0f;
    const float p = (static_cast<float>(index) + fraction) / static_cast<float>(track->count - 1) * 100.0f;
    return p < 100.0f ? p : 100.0f;
}

int32_t HeadingBetween(const VxVector& from, const VxVector& to) {
    return crt::FloatToInt(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToAngle2PlacesF);
}

uint32_t CartCollisionAttributes(float radius) {
    const float r = radius + 5.0f;
    if (r > 20.0f) return 0x08000001u;
    if (r > 10.0f) return 0x28000001u;
    if (r > 3.0f) return 0x48000001u;
    return 0x68000001u;
}

// ---- The cart table

Task* FindCartById(int32_t id) {
    for (Task* cart : CartTable)
        if (cart != nullptr && cart->objectWork != nullptr && CartId(cart->objectWork) == id) return cart;
    return nullptr;
}

Task* FindNearestCart(const VxVector& point, float* distance) {
    Task* best = nullptr;
    float bestDistance = 0.0f;
    for (Task* cart : CartTable) {
        CartWork* w = CartWorkOf(cart);
        if (w == nullptr || CartIsGone(cart)) continue;
        const float d = Distance(point, w->midpoint);
        if (best == nullptr || d < bestDistance) {
            best = cart;
            bestDistance = d;
        }
    }
    if (distance != nullptr) *distance = bestDistance;
    return best;
}

CartWork* CartWorkOf(Task* task) {
    if (task == nullptr || task->destructor != &CartDestructor) return nullptr;
    return reinterpret_cast<CartWork*>(task->velocityWork);
}

TerminalWork* TerminalWorkOf(Task* task) {
    if (task == nullptr || task->destructor != &TerminalDestructor) return nullptr;
    return reinterpret_cast<TerminalWork*>(task->velocityWork);
}

// ---- Cart

void CartLoad(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    auto* w = static_cast<CartWork*>(AllocTagged(sizeof(CartWork), kSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    w->speedFactor = 1.0f;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &CartExec;
    task->display = &CartDisplay;
    task->destructor = &CartDestructor;

    o->action = kCartRunning;
    o->spare = kCartHoldOff;
    if (o->nextAction != 0) {
        o->action = kCartAppearing;
        w->speedFactor = 0.0f;
    } else if (CartId(o) != 0) {
        o->action = kCartGone;
        w->speedFactor = 0.0f;
    }
    o->ang.z = (o->ang.z & ~0xFF) | (CartId(o) & 0x1F);
    o->flags = static_cast<uint16_t>(o->flags & ~kCartNearFlag);

    // The bogies, 50 apart from the track's start.
    VxVector front, rear;
    MoveBogie(o, &w->rearIndex, &w->rearFraction, 0.0f, &rear, &w->rearHeading);
    MoveBogie(o, &w->frontIndex, &w->frontFraction, kBogieSpacing, &front, &w->frontHeading);
    w->heading = HeadingBetween(rear, front);
    w->meanHeading = w->frontHeading + Wrap16(w->rearHeading - w->frontHeading) / 2;
    w->midpoint = {(front.x + rear.x) * 0.5f, (front.y + rear.y) * 0.5f, (front.z + rear.z) * 0.5f};

    gLook = CartLookNow();
    w->radius = TakeBody(&w->body, gLook.cartCollision, kCartPlainRadius);
    w->body.pos[0] = o->pos.x;
    w->body.pos[1] = o->pos.y;
    w->body.pos[2] = o->pos.z;
    if (w->body.model != nullptr) {
        AddDynamicCollision(CartCollisionAttributes(w->radius), task, &w->body);
        w->solid = 1;
    } else {
        static bool said = false;
        SayOnce(said, "GSTRAIN: the cart's collision node is missing; carts are not solid\n");
    }
    o->flags = static_cast<uint16_t>(o->flags & ~kCartNearFlag);
    Register(task, w);

    for (uint8_t kind = 0; kind < 2; ++kind) {
        Task* child = CreateChildTask(kTaskWorkObject, &CartChildExec, task);
        if (child == nullptr) continue;
        child->objectWork->kind = kind;
        if (kind == 0) CollisionInit(child, kBodyShapes, 2, kCollisionClass);
        else CollisionInit(child, &kRearShape, 1, kCollisionClass);
    }
    const int32_t piece = crt::FloatToInt(o->scale.y);
    if (piece > 0) {
        if (Task* p = CreateGemstonePieceObject(task, &w->midpoint, piece - 1)) p->objectWork->kind = 2;
    }
}

void CartExec(Task* task) {
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    CartWork* w = CartWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    CartMove(task, o, w);
    const bool gone = o->action == kCartGone;
    ForEachChild(task, [&](Task* c) {
        ObjectWork* co = c->objectWork;
        if (co == nullptr) return;
        switch (co->kind) {
            case 0:
                co->pos = w->midpoint;
                co->ang = {0, w->meanHeading, 0};
                break;
            case 1:
                co->pos = {w->body.pos[0], w->midpoint.y, w->body.pos[2]};
                co->ang = {0, w->body.ang[1], 0};
                break;
            case 2:
                co->pos = {w->body.pos[0], w->body.pos[1] + 15.0f, w->body.pos[2]};
                co->scale.y = 10.0f;
                co->action = gone ? 5 : 4;
                if (co->nextAction == 3) co->nextAction = 1;
                break;
            default: break;
        }
    });
}

void CartChildExec(Task* task) {
    Task* cart = task->parent;
    if (cart == nullptr || CartWorkOf(cart) == nullptr || CartIsGone(cart)) return;
    CollisionRegister(task);
}

void CartDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const CartWork* w = CartWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (!(w->speedFactor > 0.0f)) return;
    const float far = TwoPlayerMode != 0 ? 800.0f : 2000.0f;
    if (IsViewDepthInRange(&w->midpoint, 100.0f, far) == 0) return;
    if (gLook.cartTexlist != nullptr) vxSetTexlist(gLook.cartTexlist);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), w->midpoint.x, w->midpoint.y, w->midpoint.z);
    vxRotateY(vxCurrentMatrix(), w->meanHeading);
    DrawCartParts(w, w->speedFactor < 1.0f ? w->speedFactor : 1.0f);
    vxPopMatrix();
}

void CartDestructor(Task* task) {
    for (Task*& slot : CartTable)
        if (slot == task) slot = nullptr;
    auto* w = reinterpret_cast<CartWork*>(task->velocityWork);
    if (w == nullptr) return;
    if (w->solid != 0) RemoveDynamicCollision(task, &w->body);
    FreeTagged(w, kSource, __LINE__);
    task->velocityWork = nullptr;
}

// ---- Turntable

int32_t TerminalExitAngle(const ObjectWork& terminal, int32_t exit) {
    return exit == 0 ? terminal.ang.x : exit == 1 ? terminal.ang.y : terminal.ang.z;
}

VxVector TerminalExitEnd(const ObjectWork& terminal, int32_t exit, bool far) {
    const VxVector local = {0.0f, 5.0f, far ? 10.0f * ExitScale(terminal, exit) + 80.0f : -80.0f};
    const VxVector t = TurnY(local, TerminalExitAngle(terminal, exit));
    return {terminal.pos.x + t.x, terminal.pos.y + t.y, terminal.pos.z + t.z};
}

void TerminalLoad(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    auto* w = static_cast<TerminalWork*>(AllocTagged(sizeof(TerminalWork), kSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &TerminalExec;
    task->display = &TerminalDisplay;
    task->destructor = &TerminalDestructor;
    o->nextAction = 0;
    o->character = 0;
    w->turn = Wrap16(TerminalExitAngle(*o, 0));
    gLook = CartLookNow();
    w->radius = TakeBody(&w->body, gLook.terminalCollision, kPlainTerminal[0]);
    w->body.pos[0] = o->pos.x;
    w->body.pos[1] = o->pos.y + 2.0f;
    w->body.pos[2] = o->pos.z;
    w->body.ang[1] = w->turn;
    if (w->body.model != nullptr) {
        AddDynamicCollision(CartCollisionAttributes(w->radius), task, &w->body);
        w->solid = 1;
    } else {
        static bool said = false;
        SayOnce(said, "TERMINAL: the turntable's collision node is missing; it is not solid\n");
    }
    o->flags = static_cast<uint16_t>(o->flags & ~kCartNearFlag);
}

void TerminalExec(Task* task) {
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    TerminalWork* w = TerminalWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    Task* child = task->child;
    if (child != nullptr && CartWorkOf(child) == nullptr) child = nullptr;  // not (yet) a loaded cart
    const bool hasChild = task->child != nullptr;
    uint8_t& state = o->nextAction;
    uint8_t& exit = o->character;
    if (exit > 2) exit = 0;

    switch (state) {
        case 0: {
            const bool childGoneMode2 = child != nullptr && CartIsGone(child) && child->objectWork->nextAction == 2;
            if (!hasChild || childGoneMode2) {
                Task* cart = FindCartById(exit + 1);
                if (cart != nullptr && (cart->objectWork->action == kCartVanishing || CartIsGone(cart)))
                    SetRunState(cart, kCartAppearing);
            }
            int32_t chosen = -1;
            for (int32_t i = 0; i < 3; ++i)
                if (i != exit && (SwitchChannelStates[i + 1] & kSwitchChannelOn) != 0) chosen = i;
            if (chosen >= 0) {
                exit = static_cast<uint8_t>(chosen);
                state = 1;
            }
            break;
        }
        case 1: {
            bool anyThere = false;
            for (int32_t id = 1; id <= 3; ++id) {
                Task* cart = FindCartById(id);
                if (cart == nullptr || CartIsGone(cart)) continue;
                SetRunState(cart, kCartVanishing);
                anyThere = true;
            }
            if (anyThere) break;
            if (child != nullptr && !CartIsGone(child)) {
                SetRunState(child, kCartVanishing);
            } else if (hasChild) {
                task->child->exec = &FreeTask;
                PlaySoundEffectAt(&o->pos, kTerminalDispatchEffect, 0, 1, 50);
                state = 2;
            } else {
                PlaySoundEffectAt(&o->pos, kTerminalDispatchEffect, 0, 1, 80);
                state = 2;
            }
            break;
        }
        default: {
            if (!hasChild) {
                if (Wrap16(w->turn) == Wrap16(TerminalExitAngle(*o, exit))) DispatchCart(task, o);
            } else if (task->child->exec != &FreeTask) {
                state = 0;
            }
            break;
        }
    }

    // The switches show the current exit's as on, the others as off.
    for (int32_t i = 0; i < 3; ++i) {
        uint8_t& s = SwitchChannelStates[i + 1];
        s = static_cast<uint8_t>(i == exit ? (s | kSwitchChannelOn) : (s & ~kSwitchChannelOn));
        s = static_cast<uint8_t>(s | kSwitchChannelChanged);
    }

    // Turning toward the current exit (not while clearing).
    int32_t turn = 0;
    if (state != 1) {
        turn = Wrap16(TerminalExitAngle(*o, exit) - w->turn);
        if (turn > kTerminalTurnStep) turn = kTerminalTurnStep;
        if (turn < -kTerminalTurnStep) turn = -kTerminalTurnStep;
        w->turn = Wrap16(w->turn + turn);
        if (turn != 0) PlaySoundEffectTimedAt(OwnerKey(task), &o->pos, kTerminalTurnEffect, 1, 50, 10);
    }

    // Carrying: where each player goes under this frame's turn about the centre.
    const VxVector centre = NodePos(&w->body);
    for (int32_t p = 0; p < 2; ++p) {
        LandCarryRecord* r = LandCarryOf(task, p);
        if (r == nullptr) continue;
        r->angleChange = {0, -turn, 0};
        r->positionChange = {0.0f, 0.0f, 0.0f};
        if (PlayerObjectWorks[p] == nullptr) continue;
        const VxVector& at = PlayerObjectWorks[p]->pos;
        const VxVector rel = {at.x - centre.x, 0.0f, at.z - centre.z};
        const VxVector moved = TurnY(rel, turn);
        r->positionChange = {moved.x - rel.x, 0.0f, moved.z - rel.z};
    }
    w->body.ang[1] = w->turn;
    if (IsPlayerNearPoint(&centre, w->radius + 5.0f) != 0) o->flags = static_cast<uint16_t>(o->flags | kCartNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kCartNearFlag);
}

void TerminalDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const TerminalWork* w = TerminalWorkOf(task);
    if (o == nullptr || w == nullptr || (o->flags & kCartNearFlag) == 0) return;
    const VxVector at = {o->pos.x, o->pos.y + 2.0f, o->pos.z};
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxRotateY(vxCurrentMatrix(), w->turn);
    const VxObject* model = gLook.terminalModel;
    if (model != nullptr && model->model != nullptr) {
        if (gLook.terminalTexlist != nullptr) vxSetTexlist(gLook.terminalTexlist);
        const VxAngle3 angles = {0, w->turn, 0};
        EnableNearPointLights(&at, w->radius);
        SetPointLightTransform(&at, &angles);
        vxDrawMeshModel(model->meshModel());
        DisablePointLights();
    } else {
        static bool said = false;
        SayOnce(said, "TERMINAL: the turntable model is missing; a plain box is drawn\n");
        vxDrawPlainBox3D(kPlainTerminal[0], kPlainTerminal[1], kPlainTerminal[2], kTerminalPlainColour);
    }
    vxPopMatrix();
}

void TerminalDestructor(Task* task) {
    auto* w = reinterpret_cast<TerminalWork*>(task->velocityWork);
    if (w == nullptr) return;
    if (w->solid != 0) RemoveDynamicCollision(task, &w->body);
    FreeTagged(w, kSource, __LINE__);
    task->velocityWork = nullptr;
}

// ---- Gate

void GateLoad(Task* task) {
    if (task->objectWork == nullptr) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    task->exec = &GateSparkleExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
}

void GateSparkleExec(Task* task) {
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    float distance = 0.0f;
    if (FindNearestCart(o->pos, &distance) == nullptr || !(distance < o->scale.z + 30.0f)) return;
    const float x = (o->scale.x + 30.0f) * (Rand01() - 0.5f);
    const float y = (o->scale.y + 30.0f) * (Rand01() - 0.5f);
    const VxVector at = TurnY({x, y, 0.0f}, o->ang.y);
    const VxVector pos = {o->pos.x + at.x, o->pos.y + at.y, o->pos.z + at.z};
    const float vx = (Rand01() - 0.5f) * 0.3f;
    const float vy = Rand01() - 0.5f;
    const float vz = Rand01();
    const VxVector v = TurnY({vx, vy, vz}, o->ang.y);
    const float size = 6.0f + 3.0f * Rand01();
    uint32_t colour = kGateColours[0];
    if (!(Rand01() < 0.4f)) colour = Rand01() < 0.5f ? kGateColours[1] : kGateColours[2];
    if (ParticleNode* p = SpawnSnowPowder(&pos, &v, size)) p->color = colour;
}
