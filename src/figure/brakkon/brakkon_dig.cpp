// The digger family's digging: with the claws (the digger) or the nails (the
// bat) a family member digs into diggable floors and walls, rolls for a find
// at the bottom and comes out again, from the floor with a hop and from a wall
// into the climb. Where the surface is not diggable the dig is refused with
// its own pose. The finds reach the stage through hooks the stage may install.
#include <cmath>

#include "platform/crt.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_physics.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

void (*BrakkonDigDustHook)(const VxVector* position, const VxVector* direction, float scale) = nullptr;
void (*BrakkonFindNoticeHook)(int32_t player, int32_t code) = nullptr;
void (*BrakkonFindMarkerHook)(const VxVector* position) = nullptr;
void (*BrakkonEmptyFindHook)(const VxVector* position, float size) = nullptr;
void (*BrakkonHitEffectHook)(float x, float y, float z, float size, int32_t count, float spread) = nullptr;

// Entry 0 is not used; entries 1-9 are the chances of finds 1-9, and what they
// leave to 1.0 is the chance of find 0.
const float BrakkonDigFindTables[3][10] = {
    {0.9f, 0.2f, 0.08f, 0.05f, 0.12f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f},  // one player
    {0.9f, 0.1f, 0.16f, 0.09f, 0.2f, 0.02f, 0.01f, 0.01f, 0.01f, 0.0f},    // versus
    {0.9f, 0.18f, 0.0f, 0.0f, 0.0f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f},    // the second mission
};

namespace {

namespace kit = player_kit;

constexpr uint32_t kDiggableShape = 0x2000000;
constexpr uint32_t kDiggableGround = 0x20;
constexpr uint32_t kMovingPolygons = 0x08000000;

// The digger's voice, or the bat's one higher; the alternatives say nothing.
void DigVoice(const PlayerWork* w, int32_t digger) {
    if (w->kind == kBrakkonKindDigger) PlayVoice(2, digger);
    else if (w->kind == kBrakkonKindBat) PlayVoice(2, digger + 1);
}

// One ring of dust around the player and one puff along its up axis; the
// coming-out of the floor throws it higher.
void DustBurst(const ObjectWork* o) {
    if (BrakkonDigDustHook == nullptr) return;
    const bool out = o->action == 62;
    const float h = out ? 3.5f : 1.0f;
    const int32_t start = crt::FloatToInt(crt::Rand01() * 2048.0f);
    for (int32_t a = start; a < 65536; a += 2048) {
        const float r1 = crt::Rand01();
        const float r2 = crt::Rand01();
        const float r3 = crt::Rand01();
        const VxVector d{vxSin(a) * r1, r2 * h, vxCos(a) * r3};
        BrakkonDigDustHook(&o->pos, &d, 1.0f);
    }
    VxVector up{0.0f, out ? 2.0f : 1.0f, 0.0f};
    VectorToObjectWorld(&up, o);
    BrakkonDigDustHook(&o->pos, &up, 1.0f);
}

// The stage's ring tallies follow the rings a find gives.
void GiveFoundRings(const PlayerWork* w, int32_t count) {
    AddRings(w->playerNumber, count);
    StageRingTotal = int16_t(StageRingTotal + count);
    HudStageRingTotal = int16_t(HudStageRingTotal + count);
}

void Notice(const PlayerWork* w, int32_t code) {
    if (BrakkonFindNoticeHook != nullptr) BrakkonFindNoticeHook(w->playerNumber, code);
}

// A dig that touched a partner whose hit shape is not diggable finds nothing.
bool TouchedUndiggable(const ObjectWork* o) {
    const CollisionRecord* r = o->collision;
    if (r == nullptr || (r->flags & kCollisionTouched) == 0) return false;
    const int count = r->hitCount < 0 ? 0 : r->hitCount > kCollisionHits ? kCollisionHits : r->hitCount;
    for (int i = 0; i < count; ++i) {
        const CollisionHit& h = r->hits[i];
        if (h.partnerShape == 0xFF || h.partner == nullptr || h.partner->objectWork == nullptr) continue;
        const CollisionRecord* p = h.partner->objectWork->collision;
        if (p == nullptr || p->shapes == nullptr || h.partnerShape >= p->shapeCount) continue;
        if ((p->shapes[h.partnerShape].flags & kDiggableShape) == 0) return true;
    }
    return false;
}

}  // namespace

const float* BrakkonDigFindTable() {
    if (MissionNumber == 1) return BrakkonDigFindTables[2];
    return TwoPlayerMode != 0 ? BrakkonDigFindTables[1] : BrakkonDigFindTables[0];
}

int32_t PickBrakkonDigFind(const float* table, float r) {
    // From find 9 down, each find's chance added to the sum: the first find
    // whose sum r does not pass. A find with no chance is never picked, so
    // r = 0 cannot pick it either.
    float sum = 0.0f;
    for (int32_t k = 9; k >= 1; --k) {
        sum += table[k];
        if (table[k] > 0.0f && !(r > sum)) return k;
    }
    return 0;
}

void GiveBrakkonDigFind(const ObjectWork* o, const PlayerWork* w, int32_t find) {
    const bool onePlayer = TwoPlayerMode == 0;
    switch (find) {
        case 1:
            if (BrakkonEmptyFindHook != nullptr) BrakkonEmptyFindHook(&o->pos, 3.0f);
            DigVoice(w, 1274);
            break;
        case 2:
            Notice(w, 0);
            GiveFoundRings(w, 10);
            if (onePlayer) DigVoice(w, 1276);
            break;
        case 3:
            Notice(w, 1);
            GiveFoundRings(w, 20);
            if (onePlayer) DigVoice(w, 1278);
            break;
        case 4:
            Notice(w, 2);
            GiveFoundRings(w, 5);
            if (onePlayer) DigVoice(w, 1276);
            break;
        case 5:
            Notice(w, 3);
            GivePlayerNBarrier(w->playerNumber);
            break;
        case 6:
            Notice(w, 4);
            if (BrakkonFindMarkerHook != nullptr) BrakkonFindMarkerHook(&o->pos);
            DigVoice(w, 1278);
            break;
        case 7:
            Notice(w, 6);
            GivePlayerTBarrier(w->playerNumber);
            break;
        case 8:
            Notice(w, 8);
            StartPlayerSpeedUp(w->playerNumber);
            break;
        case 9:
            Notice(w, 10);
            AddLives(w->playerNumber, 1);
            DigVoice(w, 1278);
            break;
        default: DigVoice(w, 1274); break;
    }
}

void RollBrakkonDigFind(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    if (TouchedUndiggable(o)) return;
    if (CurrentStage == 8 || CurrentStage == 63 || CurrentStage == 90) return;
    int32_t find = 0;
    if (VecDistance(o->pos, b->lastDig) > 10.0f) find = PickBrakkonDigFind(BrakkonDigFindTable(), crt::Rand01());
    GiveBrakkonDigFind(o, w, find);
}

namespace {

// The object the player stands on, for stage 8's dig point. The ground
// contact at the start of each step forgets the object under the player
// before the action machine asks, so the object is found again from the
// floor the last move stood on: the owner of that floor's dynamic entry.
const Task* ObjectStoodOn(const PlayerWork* w) {
    if (w->objectUnder != nullptr) return w->objectUnder;
    if (w->lastFloor == nullptr || LandDynamicList == nullptr) return nullptr;
    for (int i = 0; i < LandDynamicCount && i < kLandDynamicMax; ++i)
        if (LandDynamicList[i].object == w->lastFloor) return LandDynamicList[i].owner;
    return nullptr;
}

}  // namespace

int32_t CanBrakkonDigHere(const ObjectWork* o, const PlayerWork* w) {
    const uint16_t contact = uint16_t(o->flags & kPlayerFlagsGrounded);
    if (contact == 0 || w->motion.requested == 106) return -1;
    if ((contact & 0x2) != 0) {
        const CollisionRecord* r = o->collision;
        const CollisionRecord* p = r != nullptr ? r->lastPartner : nullptr;
        if (p != nullptr && p->shapes != nullptr && p->shapeCount > 0 && (p->shapes[0].flags & kDiggableShape) != 0)
            return 1;
    }
    if (contact != 0x1) return 0;
    if ((w->surfaceAttributes & kDiggableGround) == 0 || (w->surfaceAttributes & kMovingPolygons) != 0) return 0;
    if (CurrentStage == 8) {
        const Task* ridden = ObjectStoodOn(w);
        if (ridden == nullptr || ridden->objectWork == nullptr) return 0;
        VxVector point = ridden->objectWork->pos;
        point.y += 20.0f;
        if (VecDistance(o->pos, point) > 3.0f) return 0;
    }
    return 1;
}

void QueueBrakkonDigRequest(PlayerWork* w, ObjectWork* o) {
    const uint8_t action = o->action;
    if (action != 0 && action != 1 && action != 69 && action != 78) return;
    if (action != 78 && w->localSpeed.x > 2.0f) return;
    const int32_t can = CanBrakkonDigHere(o, w);
    if (can < 0) return;
    if (action == 69) PushActionRequest(w, can != 0 ? 65 : 68);
    else PushActionRequest(w, can != 0 ? 61 : 64);
}

void StartBrakkonFloorDig(PlayerWork* w, PlayerVelocityWork* v, ObjectWork* o, BrakkonWork* b) {
    ClearPlayerSpeed(w, v);
    b->digDepth = 0.0f;
    b->digFrames = 0;
    // The drill dive keeps its own motion into the ground.
    if (o->action != 78) w->motion.requested = 90;
    o->action = 61;
    DigVoice(w, 1270);
}

void StartBrakkonWallDig(PlayerWork* w, PlayerVelocityWork* v, ObjectWork* o, BrakkonWork* b) {
    ClearPlayerSpeed(w, v);
    b->digDepth = 0.0f;
    b->digFrames = 0;
    if (o->action != 78) w->motion.requested = 95;
    o->action = 65;
    DigVoice(w, 1270);
}

void RefuseBrakkonFloorDig(PlayerWork* w, PlayerVelocityWork*, ObjectWork* o, BrakkonWork*) {
    w->localSpeed = {0.0f, 0.0f, 0.0f};
    kit::Go(o, w, 64, 94);
    w->motion.next = 0;
    DigVoice(w, 1272);
}

void RefuseBrakkonWallDig(PlayerWork* w, PlayerVelocityWork*, ObjectWork* o, BrakkonWork*) {
    w->localSpeed = {0.0f, 0.0f, 0.0f};
    kit::Go(o, w, 68, 99);
    w->motion.next = 103;
    DigVoice(w, 1272);
}

int32_t StartBrakkonDigRequest(int32_t request, PlayerWork* w, PlayerVelocityWork* v, ObjectWork* o, BrakkonWork* b) {
    switch (request) {
        case 61: StartBrakkonFloorDig(w, v, o, b); return 1;
        case 64: RefuseBrakkonFloorDig(w, v, o, b); return 1;
        case 65: StartBrakkonWallDig(w, v, o, b); return 1;
        case 68: RefuseBrakkonWallDig(w, v, o, b); return 1;
        default: return 0;
    }
}

int32_t RunBrakkonDigCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    switch (o->action) {
        case 61:
        case 65: {
            if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return 1;
            ++b->digFrames;
            if (b->digFrames >= 4 && b->digFrames % 8 == 0) DustBurst(o);
            const int16_t m = w->motion.requested;
            if ((m == 90 || m == 95) && w->motion.frame < 6.0f) return 1;
            b->digDepth -= 0.4f;
            if (b->digDepth <= -20.0f) {
                RollBrakkonDigFind(o, w, b);
                o->action = o->action == 61 ? 62 : 66;
            }
            if (b->digFrames % 8 == 0) {
                if (CurrentStage != 8) PlaySoundEffect(0x200A, 0, 0, 0);
                Vibrate(w->playerNumber, 15, 0, 2);
            }
            return 1;
        }
        case 62:
        case 66: {
            if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return 1;
            if (o->action == 66) {
                if (w->motion.requested == 96 && b->digDepth > -12.0f) w->motion.requested = 98;
                b->digDepth += 0.4f;
            } else {
                b->digDepth += 2.0f;
            }
            if (b->digDepth >= 0.0f) {
                b->lastDig = o->pos;
                if (o->action == 66) {
                    o->action = 69;
                    return 1;
                }
                w->localSpeed.y = 2.0f;
                w->jumpHold = int16_t(w->physics.jumpHoldFrames);
                kit::Go(o, w, 6, 92);
                PlaySoundEffect(0x2010, 0, 0, 0);
                return 1;
            }
            ++b->digFrames;
            if (b->digFrames % 8 == 0) DustBurst(o);
            return 1;
        }
        case 64:
        case 68: {
            if (ApplyBrakkonObjectRequest(o, v, w, b) != 0 || TakeBrakkonActionRequest(o, v, w, b) != 0) return 1;
            if (CheckPlayerFall(o, v, w) != 0) {
                b->actionTimer = 0;
                return 1;
            }
            const int16_t m = w->motion.requested;
            if (m == 94 || m == 99 || m == 138 || m == 178) return 1;
            if (o->action == 68) {
                o->action = 69;
                return 1;
            }
            if (CheckBrakkonJump(o, w) != 0) return 1;
            QueuePlayerContactActions(w, o);
            const bool stick = (o->flags & kPlayerFlagNoControl) == 0 &&
                               AnalogInput[w->playerNumber & 7].magnitude != 0.0f &&
                               ((o->flags & kPlayerFlagAutoRun) != 0 || w->noControlTimer == 0);
            if (stick || w->localSpeed.x != 0.0f) kit::Go(o, w, 1, 6);
            else o->action = 0;
            return 1;
        }
        default: return 0;
    }
}
