// The messenger: see o_msger.h.
#include "src/object/o_msger.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/message_window.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_asioto.h"
#include "src/object/o_carry.h"
#include "src/object/o_trail.h"
#include "src/object/stage_messages.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"

const char kMessengerStagePlaceholder[] =
    "\x82\xDE\x82\xD3\x82\xD3\x82\xA3\x0A\x81\x69\x89\xF0\x90\xE0\x81\x46\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xAA"
    "\x82\xC8\x82\xA2\x83\x66\x83\x41\x83\x8B\x81\x6A";
const char kMessengerCommonPlaceholder[] =
    "\x81\x75\x8E\x80\x81\x76\x81\x69\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x90\xDD\x92\xE8\x82\xAA\x94\xCD\x88"
    "\xCD\x8A\x4F\x82\xC8\x82\xCC\x82\xBE\x81\x6A";

int32_t MessengerTalkRequests[2] = {};
VxChunkModel* MessengerModelOverride = nullptr;
VxChunkModel* MessengerPartOverrides[kMsgerPartCount] = {};

namespace {

// The data's parts, taken at each messenger's load.
VxChunkModel* g_dataParts[kMsgerPartCount] = {};
constexpr CommonModel kPartModels[kMsgerPartCount] = {
    CommonModel::MessengerPropeller,  CommonModel::MessengerFace,      CommonModel::MessengerHighlight,
    CommonModel::MessengerNearDetail, CommonModel::MessengerFarDetail, CommonModel::MessengerExtraPart,
};
VxChunkModel* Part(int32_t part) {
    return MessengerPartOverrides[part] != nullptr ? MessengerPartOverrides[part] : g_dataParts[part];
}

constexpr const char* kMessengerSource = "o_messenger";
constexpr float kPlacedRange = 168100.0f;
constexpr int32_t kDegree = static_cast<int32_t>(kDegreesToAngle);  // a degree in whole units, truncated

constexpr uint32_t kKindPlaced = 0;
constexpr uint32_t kKindCreated = 2;

constexpr uint16_t kSoundGreet = 0x800B;
constexpr uint16_t kSoundHit = 0x800C;
constexpr uint16_t kSoundPropeller = 0x8017;

const TrailStyle kTrailStyle = {0, 0.3f, 0.03f, 0x3E8080FFu, 0x08FF8080u};

// Shapes: outer and inner cylinders (class 9) and the companion sphere (class 1).
const CollisionShape kPlacedShapes[2] = {
    {0, kShapeCylinder, 0x70, 0, 0x780008, {0, 5, 0}, 10, 6, 0, 0, 0, 0},
    {0, kShapeCylinder, 0, 0x4, 0x400, {0, 4.5f, 0}, 3, 6, 0, 0, 0, 0},
};
const CollisionShape kCreatedShapes[2] = {
    {0, kShapeCylinder, 0x70, 0, 0x8, {0, 5, 0}, 10, 6, 0, 0, 0, 0},
    {0, kShapeCylinder, 0, 0x4, 0x400, {0, 4.5f, 0}, 3, 6, 0, 0, 0, 0},
};
const CollisionShape kPlacedSphere = {0, kShapeSphere, 0x70, 0xD2, 0x440400, {0, 4.5f, 0}, 5, 0, 0, 0, 0, 0};
const CollisionShape kCreatedSphere = {0, kShapeSphere, 0x70, 0xD2, 0x440000, {0, 4.5f, 0}, 5, 0, 0, 0, 0, 0};

// Stage remark table of talk request 2.
struct StageRemark {
    int16_t first, last, message;
};
constexpr StageRemark kStageRemarks[] = {
    {3, 3, 93},   {4, 4, 105},   {6, 6, 106},   {8, 8, 104},   {10, 10, 92},  {13, 13, 90}, {14, 14, 102},
    {16, 16, 91}, {18, 18, 101}, {22, 22, 99},  {25, 25, 97},  {26, 26, 103}, {28, 28, 96}, {30, 30, 100},
    {32, 32, 98}, {34, 38, 109}, {40, 40, 108}, {44, 44, 107}, {94, 94, 5},   {95, 95, 7},
};

MessengerWork* WorkOf(const Task* task) { return reinterpret_cast<MessengerWork*>(task->userWork); }
VxVector& MessengerVelocityOf(Task* task) { return *reinterpret_cast<VxVector*>(task->velocityWork->data); }
bool Created(const Task* task) { return task->spare[0] == kKindCreated; }
bool AnyWindowOpen() { return CurrentMessageWindow != nullptr || OpenMessageWindowCount() > 0; }
int32_t Short(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a)); }

// The stage message window of the messenger (type 1, 600 frames).
void OpenStageMessage(MessengerWork* w, int32_t index, int32_t type) {
    const char* text = GetStageMessage(index);
    if (text == nullptr || text[0] == '\0') text = kMessengerStagePlaceholder;
    OpenMessageWindowEx(type, text, 600, TextLanguage, &w->window, 0);
}

int32_t MessageIndexOf(const ObjectWork* o) { return crt::FloatToInt(std::fabs(o->scale.x)); }

Task* ChildOf(Task* task) { return task->child; }

void ClearHits(Task* task) {
    if (task->objectWork != nullptr) task->objectWork->flags &= static_cast<uint16_t>(~0x4);
    if (Task* c = ChildOf(task); c != nullptr && c->objectWork != nullptr)
        c->objectWork->flags &= static_cast<uint16_t>(~0x4);
}

bool Struck(Task* task) {
    if ((task->objectWork->flags & 0x4) != 0) return true;
    if (task->objectWork->collision != nullptr && CollisionNextClass1Hit(task) != nullptr) return true;
    Task* c = ChildOf(task);
    return c != nullptr && c->objectWork != nullptr && c->objectWork->collision != nullptr &&
           CollisionNextClass1Hit(c) != nullptr;
}

// The touching player's number, or -1.
int32_t MessengerTouchingPlayer(Task* task) {
    if (task->objectWork->collision == nullptr) return -1;
    CollisionResetHitIterator();
    Task* p = CollisionNextPlayerHitTask(task);
    for (int32_t i = 0; p != nullptr && i < kPlayerSlotCount; ++i)
        if (PlayerTasks[i] == p) return i;
    return -1;
}

int32_t NearestPlayer(const VxVector& at) {
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        const ObjectWork* p = PlayerObjectWorks[i];
        if (p == nullptr) continue;
        const float d = vxDistance(&p->pos, &at);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Predicts the follow player's point: 3 frames back plus 21 times the mean
// velocity of the 15 frames before (its y part x 0.9).
void PredictFollowPoint(const MessengerWork* w, VxVector* point, VxVector* mean) {
    *point = {};
    *mean = {};
    const int32_t p = w->followPlayer;
    if (p < 0 || p >= kPlayerSlotCount || PlayerObjectWorks[p] == nullptr) return;
    VxVector a{}, b{};
    if (!GetPlayerHistoryPosition(p, 3, &a) || !GetPlayerHistoryPosition(p, 18, &b)) return;
    *mean = {(a.x - b.x) / 15.0f, (a.y - b.y) / 15.0f * 0.9f, (a.z - b.z) / 15.0f};
    *point = {a.x + mean->x * 21.0f, a.y + mean->y * 21.0f, a.z + mean->z * 21.0f};
}

void PickSteerTarget(Task* task, MessengerWork* w, const VxVector& predicted) {
    const int32_t p = w->followPlayer;
    VxVector offset{12.0f + 5.0f * crt::Rand01(), 13.0f + crt::Rand01(), 0.0f};
    int32_t heading = 0;
    if (p >= 0 && p < kPlayerSlotCount && PlayerObjectWorks[p] != nullptr) {
        heading = PlayerObjectWorks[p]->ang.y;
        if (PlayerWorks[p] != nullptr && (PlayerWorks[p]->characterId == 6 || PlayerWorks[p]->characterId == 7))
            offset = {25.0f + 5.0f * crt::Rand01(), 30.0f + crt::Rand01(), 0.0f};
    }
    const float s = vxSin(heading), c = vxCos(heading);
    w->steerTarget = {predicted.x + offset.x * c + offset.z * s, predicted.y + offset.y,
                      predicted.z - offset.x * s + offset.z * c};
    w->anchor = predicted;
    task->objectWork->ang.y += 0x8800;
}

void Steer(Task* task, MessengerWork* w) {
    ObjectWork* o = task->objectWork;
    VxVector& v = MessengerVelocityOf(task);
    VxVector to{w->steerTarget.x - o->pos.x, w->steerTarget.y - o->pos.y, w->steerTarget.z - o->pos.z};
    const int32_t want = static_cast<int32_t>(std::atan2(to.x, to.z) * kRadiansToAngleF);
    const float hv = std::sqrt(v.x * v.x + v.z * v.z);
    const int32_t current = hv > 0.001f ? static_cast<int32_t>(std::atan2(v.x, v.z) * kRadiansToAngleF) : want;
    int32_t turn = Short(want - current);
    if (turn > 0x7000) turn = 0x7000;
    if (turn < -0x7000) turn = -0x7000;
    const int32_t heading = current + turn;
    if (hv > 0.01f) {
        int32_t bank = -turn / 5;
        if (bank > 0x1555) bank = 0x1555;
        if (bank < -0x1555) bank = -0x1555;
        o->ang.z = bank;
    } else {
        o->ang.z = static_cast<int32_t>(static_cast<float>(o->ang.z) * 0.97f);
    }
    const float horizontal = std::sqrt(to.x * to.x + to.z * to.z);
    VxVector dir{vxSin(heading) * horizontal, to.y, vxCos(heading) * horizontal};
    if (vxVectorLength(&dir) > 0.0001f) vxNormalize(&dir);
    v = {dir.x * w->flightSpeed, dir.y * w->flightSpeed, dir.z * w->flightSpeed};
    o->pos.x += v.x;
    o->pos.y += v.y;
    o->pos.z += v.z;
}

void FlightStep(Task* task, MessengerWork* w) {
    ObjectWork* o = task->objectWork;
    ObjectMoveWork* m = GetObjectMoveWork(task);
    VxVector predicted, mean;
    PredictFollowPoint(w, &predicted, &mean);
    if ((o->nextAction & kMsgerFlying) == 0) {
        if (m != nullptr) m->flags &= ~kCarryNoGravity;
        o->nextAction &= static_cast<uint8_t>(~kMsgerFollow);
    } else {
        if (m != nullptr) m->flags |= kCarryNoGravity;
        const float before = vxDistance(&o->pos, &w->steerTarget);
        if (o->kind != 0) {
            w->flightSpeed += 0.003f;
            --o->kind;
        }
        Steer(task, w);
        const float after = vxDistance(&o->pos, &w->steerTarget);
        if (before - after < 0.1f && o->kind == 0 && crt::Rand01() < 0.1f)
            o->kind = static_cast<uint8_t>(6 + static_cast<int32_t>(8.0f * crt::Rand01()));
        w->flightSpeed *= 0.96f;
        if ((o->nextAction & kMsgerFollow) != 0) {
            VxVector& v = MessengerVelocityOf(task);
            const float toTarget = vxDistance(&o->pos, &w->steerTarget);
            if (vxDistance(&predicted, &w->anchor) > 28.0f || toTarget < 8.0f || GlobalFrameCounter % 200 == 0) {
                PickSteerTarget(task, w, predicted);
            } else {
                v.x *= 0.99f;
                v.y *= 0.99f;
                v.z *= 0.99f;
                if (toTarget < 18.0f && vxVectorLength(&v) > 0.8f) {
                    v.x *= 0.95f;
                    v.y *= 0.95f;
                    v.z *= 0.95f;
                    o->kind = 0;
                }
            }
            o->pos.x += mean.x * 0.87f;
            o->pos.y += mean.y * 0.87f;
            o->pos.z += mean.z * 0.87f;
            if (o->kind == 0 && toTarget > 35.0f) o->kind = 1;
            if (toTarget > 110.0f) {
                VxVector back{o->pos.x - w->steerTarget.x, o->pos.y - w->steerTarget.y, o->pos.z - w->steerTarget.z};
                vxNormalize(&back);
                o->pos = {w->steerTarget.x + back.x * 110.0f, w->steerTarget.y + back.y * 110.0f,
                          w->steerTarget.z + back.z * 110.0f};
            }
        }
    }
    // Sparkles.
    if (o->scale.y < 1.0f && vxVectorLength(&MessengerVelocityOf(task)) > 0.4f && crt::Rand01() < 0.3f) {
        const VxVector at{o->pos.x + (crt::Rand01() - 0.5f) * 4.0f, o->pos.y + 4.0f + (crt::Rand01() - 0.5f) * 4.0f,
                          o->pos.z + (crt::Rand01() - 0.5f) * 4.0f};
        const VxVector drift{(crt::Rand01() - 0.5f) * 0.1f, (crt::Rand01() - 0.5f) * 0.1f,
                             (crt::Rand01() - 0.5f) * 0.1f};
        SpawnTwinkle(&at, &drift, 1.0f);
    }
}

void PropellerSound(Task* task) {
    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), &task->objectWork->pos,
                           kSoundPropeller, 1, 0, 30);
}

void Knock(Task* task, MessengerWork* w, int32_t timer) {
    ObjectWork* o = task->objectWork;
    o->action = kMsgerKnockedOver;
    w->timer = timer;
    for (int i = 0; i < 6; ++i) {
        const VxVector v{(crt::Rand01() - 0.5f) * 0.6f, crt::Rand01() * 0.4f, (crt::Rand01() - 0.5f) * 0.6f};
        SpawnExplosionParticleSlow(&o->pos, &v, 6.0f, 5.0f);
    }
    PlaySoundEffectAt(&o->pos, kSoundHit, 0, 0, 0);
    w->shakeTarget = 1.0f;
    MessengerVelocityOf(task) = {0.0f, 0.8f, 0.0f};
    ShowRandomCommonMessage(&w->window, 0);
}

void FlyAway(Task* task, MessengerWork* w) {
    w->steerTarget = {w->home.x, w->home.y + (Created(task) ? 300.0f : 15.0f), w->home.z};
}

// One frame of the state machine. Returns false when the task was freed.
bool RunMessengerState(Task* task, MessengerWork* w) {
    ObjectWork* o = task->objectWork;
    VxVector& v = MessengerVelocityOf(task);
    const bool carried = (o->flags & kObjectFlagHeld) != 0;
    switch (o->action) {
        case kMsgerHover: {
            o->nextAction &= static_cast<uint8_t>(~(kMsgerFollow | kMsgerFlying));
            Task* child = ChildOf(task);
            const bool companionHit = child != nullptr && child->objectWork != nullptr &&
                                      child->objectWork->collision != nullptr &&
                                      CollisionNextClass23Hit(child) != nullptr;
            if (companionHit) {
                o->action = kMsgerCompanionHit;
            } else if (w->timer == 0) {
                const float dy = (o->pos.y - w->home.y) * 0.2f;
                const float dx = o->pos.x - w->home.x, dz = o->pos.z - w->home.z;
                if (std::sqrt(dx * dx + dy * dy + dz * dz) > 20.0f) {
                    o->action = kMsgerFlyHome;
                    o->nextAction |= kMsgerFlying;
                    FlyAway(task, w);
                    w->steerTarget.y = w->home.y + 15.0f;
                } else {
                    if (o->pos.y < w->home.y) {
                        o->pos.y = w->home.y;
                        v.y = 0.0f;
                    } else if (o->pos.y > w->home.y + 0.5f && v.y < 0.001f) {
                        o->pos.y -= 0.01f;
                    }
                    const int32_t toucher = MessengerTouchingPlayer(task);
                    if (toucher >= 0 && !AnyWindowOpen()) {
                        w->followPlayer = toucher;
                        o->action = kMsgerGreeting;
                        PlaySoundEffectAt(&o->pos, kSoundGreet, 0, 0, 0);
                    } else if (const int32_t p = NearestPlayer(o->pos); p >= 0) {
                        const VxVector& pp = PlayerObjectWorks[p]->pos;
                        const int32_t want =
                            static_cast<int32_t>(std::atan2(pp.x - o->pos.x, pp.z - o->pos.z) * kRadiansToAngleF);
                        int32_t d = Short(want - o->ang.y);
                        if (d > 637 || d < -637) {
                            d = d > 0 ? 637 : -637;
                            w->limbAngle2 += 0x380;
                        }
                        o->ang.y += d / 4;
                    }
                }
            }
            w->extraPartSize -= 0.05f;
            if (w->extraPartSize < 0.0f) w->extraPartSize = 0.0f;
            w->propellerAngle += 273;
            w->wobble *= 0.985f;
            if (carried) {
                o->ang.x = static_cast<int32_t>(static_cast<float>(o->ang.x) * 0.3f);
                o->ang.z = static_cast<int32_t>(static_cast<float>(o->ang.z) * 0.3f);
                w->spinAngle += 384;
                w->limbAngle1 = static_cast<int32_t>(
                    (-90.0f + 15.0f * vxSin(static_cast<int32_t>(GlobalFrameCounter) * 0x800)) * kDegreesToAngleF);
                w->limbAngle2 += 0x800 + static_cast<int32_t>(w->wobble * kDegreesToAngleF);
                if (crt::Rand01() < 0.005f) w->wobble += (crt::Rand01() - 0.2f) * 9.0f;
            } else {
                o->ang.x = static_cast<int32_t>(static_cast<float>(o->ang.x) * 0.97f);
                o->ang.z = static_cast<int32_t>(static_cast<float>(o->ang.z) * 0.97f);
                w->limbAngle1 = static_cast<int32_t>(static_cast<float>(w->limbAngle1) * 0.8f);
                w->limbAngle2 = static_cast<int32_t>(static_cast<float>(w->limbAngle2) * 0.8f);
            }
            if (vxVectorLength(&v) < 0.2f && o->scale.y < 1.0f)
                for (Trail* t : w->trails) RingQueuePop(t);
            break;
        }
        case kMsgerFlyHome: {
            w->propellerAngle += 640;
            w->spinAngle += 6144;
            w->limbAngle1 += 768;
            w->limbAngle2 += 1536;
            PropellerSound(task);
            if (VecHorizontalDistance(o->pos, w->steerTarget) < std::sqrt(15.0f) && o->pos.y > w->home.y) {
                if (Created(task)) {
                    FreeTask(task);
                    return false;
                }
                v.x = v.z = 0.0f;
                w->timer = 108;
                o->action = kMsgerHover;
            } else if (Struck(task)) {
                o->action = kMsgerStruck;
            }
            w->extraPartSize += 0.1f;
            if (w->extraPartSize > 1.0f) w->extraPartSize = 1.0f;
            break;
        }
        case kMsgerStruck: Knock(task, w, 300); break;
        case kMsgerCompanionHit: Knock(task, w, 200); break;
        case kMsgerKnockedOver:
            o->nextAction &= static_cast<uint8_t>(~(kMsgerFollow | kMsgerFlying));
            o->ang.x = 0xA38E;
            o->ang.z = 0x4000;
            w->limbAngle1 += static_cast<int32_t>(static_cast<float>(-90 * kDegree - w->limbAngle1) * 0.6f);
            w->limbAngle2 += static_cast<int32_t>(static_cast<float>(-90 * kDegree - w->limbAngle2) * 0.6f);
            if (w->timer > 0) {
                if (crt::Rand01() < 0.08f) {
                    const VxVector rise{0.0f, 0.1f, 0.0f};
                    SpawnSmokePuffOffset(&o->pos, &rise, 3.3f, 3.0f);
                }
            } else {
                o->action = kMsgerFlyHome;
                o->nextAction |= kMsgerFlying;
                FlyAway(task, w);
                ShowRandomCommonMessage(&w->window, 4);
            }
            break;
        case kMsgerGreeting:
            w->propellerAngle += 273;
            o->ang.x = static_cast<int32_t>(static_cast<float>(o->ang.x) * 0.97f);
            o->ang.z = static_cast<int32_t>(static_cast<float>(o->ang.z) * 0.97f);
            w->extraPartSize += 0.1f;
            if (w->extraPartSize >= 1.0f) {
                w->extraPartSize = 1.0f;
                if (!AnyWindowOpen()) {
                    o->action = kMsgerRising;
                    v.y += 0.235f;
                }
            }
            break;
        case kMsgerRising:
            w->propellerAngle += 640;
            w->spinAngle += 6144;
            PropellerSound(task);
            if ((o->nextAction & kMsgerFlying) == 0) {
                o->nextAction |= kMsgerFlying;
                w->steerTarget = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
            }
            if (std::fabs(o->pos.y - w->steerTarget.y) < 3.0f && !AnyWindowOpen()) {
                o->action = kMsgerTalking;
                o->nextAction |= kMsgerFollow | kMsgerFlying;
                w->talkTimer = 300;
                ClearHits(task);
                OpenStageMessage(w, MessageIndexOf(o), 1);
            }
            break;
        case kMsgerTalking: {
            w->propellerAngle += 640;
            w->spinAngle += 6144;
            w->limbAngle1 += 768;
            w->limbAngle2 += 1536;
            PropellerSound(task);
            if (w->talkTimer > 0) --w->talkTimer;
            const bool struck = Struck(task);
            if (w->talkTimer <= 0 && w->window == nullptr) {
                if (struck) {
                    o->action = kMsgerStruck;
                } else {
                    o->action = kMsgerFlyHome;
                    o->nextAction &= static_cast<uint8_t>(~kMsgerFollow);
                    FlyAway(task, w);
                }
            } else if (struck) {
                o->action = kMsgerStruck;
            }
            break;
        }
        default: o->action = kMsgerHover; break;
    }
    return true;
}

void AnswerCarrier(Task* task, MessengerWork* w) {
    ObjectWork* o = task->objectWork;
    if ((o->flags & kObjectFlagHeld) != 0) {
        const int32_t carrier = GetPlayerCarrying(task);
        if (carrier >= 0) {
            w->carrier = carrier;
            if (PlayerObjectWorks[carrier] != nullptr)
                o->ang.y = static_cast<int32_t>(static_cast<float>(w->headSway) * 0.18f) -
                           PlayerObjectWorks[carrier]->ang.y + 0x4000;
        }
        const int32_t c = w->carrier >= 0 && w->carrier < 2 ? w->carrier : 0;
        if (w->carriedFrames == 0) {
            ShowRandomCommonMessage(&w->window, 8);
            w->wobble += 9.0f;
        } else {
            switch (MessengerTalkRequests[c]) {
                case 1: ShowRandomCommonMessage(&w->window, 78); break;
                case 2:
                    if (const int32_t m = MessengerStageRemark(CurrentStage); m >= 0) ShowCommonMessage(m, &w->window);
                    break;
                case 3: ShowRandomCommonMessage(&w->window, 82); break;
                default:
                    if (w->window == nullptr && !AnyWindowOpen() && w->quietFrames > 150 && crt::Rand01() < 0.03f) {
                        if (w->chatterCount <= 1) {
                            ShowRandomCommonMessage(&w->window, 12);
                            ++w->chatterCount;
                        } else if (w->chatterCount == 2) {
                            ShowRandomCommonMessage(&w->window, 16);
                            ++w->chatterCount;
                        } else {
                            ShowRandomCommonMessage(&w->window, 110);
                            w->chatterCount = 0;
                        }
                        w->wobble += 9.0f;
                    }
                    break;
            }
        }
        MessengerTalkRequests[c] = 0;
        w->timer = 120;
        o->action = kMsgerHover;
        w->headSway =
            static_cast<int32_t>(46.0f * kDegreesToAngleF * vxSin(static_cast<int32_t>(GlobalFrameCounter) * 0x380));
        if (w->carriedFrames < 1000) ++w->carriedFrames;
    } else {
        w->carriedFrames = 0;
        w->chatterCount = 0;
        w->headSway = static_cast<int32_t>(static_cast<float>(w->headSway) * 0.8f);
        if (w->timer == 110 && o->action == kMsgerHover && ResultPoseActive == 0)
            ShowRandomCommonMessage(&w->window, vxVectorLength(&MessengerVelocityOf(task)) < 1.0f ? 20 : 24);
    }
}

void SetUpCollision(Task* task) {
    const bool created = Created(task);
    CollisionInit(task, created ? kCreatedShapes : kPlacedShapes, 2, 9);
    Task* child = CreateChildTask(kTaskWorkObject, &EmptyFunction, task);
    if (child == nullptr) return;
    child->objectWork->pos = task->objectWork->pos;
    CollisionInit(child, created ? &kCreatedSphere : &kPlacedSphere, 1, 1);
}

// The companion: registers its sphere every frame unless its parent is going.
void CompanionExec(Task* child) {
    if (child->parent == nullptr || child->parent->exec == &FreeTask || child->objectWork == nullptr) return;
    if (child->objectWork->collision != nullptr && child->objectWork->action == 0) CollisionRegister(child);
}

void MessengerSetUp(Task* task) {
    auto* w = static_cast<MessengerWork*>(CallocTagged(1, sizeof(MessengerWork), kMessengerSource, 2444));
    if (w == nullptr) return;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    InitTopDownProjectionTarget(kMessengerShadeSize, &w->shade);
    for (Trail*& t : w->trails) t = AllocTrail(&kTrailStyle, 8);
    VxChunkModel* model =
        MessengerModelOverride != nullptr ? MessengerModelOverride : FindCommonModel(CommonModel::Messenger);
    task->spare[1] = reinterpret_cast<uintptr_t>(model);
    for (int32_t i = 0; i < kMsgerPartCount; ++i)
        g_dataParts[i] = MessengerPartOverrides[i] != nullptr ? nullptr : FindCommonModel(kPartModels[i]);
    task->exec = &MessengerExec;
    task->display = &MessengerDisplay;
    task->sortedDisplay = &MessengerSortedDisplay;
    task->preDisplay = &MessengerPreDisplay;
    task->destructor = &MessengerDestructor;
    w->home = task->objectWork->pos;
    w->spare = -1;
    w->followPlayer = 0;
    VxVector predicted, mean;
    PredictFollowPoint(w, &predicted, &mean);
    PickSteerTarget(task, w, predicted);
    SetUpCollision(task);
    if (AttachObjectMoveWork(task) != nullptr) GetObjectMoveWork(task)->flags |= 0x10;
    *reinterpret_cast<uint32_t*>(task->velocityWork->data + 12) = 0x1100;  // contact word
    if (Task* child = ChildOf(task)) child->exec = &CompanionExec;
}

}  // namespace

int32_t MessengerStageRemark(int32_t stage) {
    for (const StageRemark& r : kStageRemarks)
        if (stage >= r.first && stage <= r.last) return r.message;
    return -1;
}

void ShowCommonMessage(int32_t index, Task** slot) {
    const char* text = GetCommonMessage(index);
    if (text == nullptr || text[0] == '\0') {
        OpenMessageWindowEx(1, kMessengerCommonPlaceholder, 120, 0, slot, 0);
        return;
    }
    OpenMessageWindowEx(5, text, 120, TextLanguage, slot, 0);
}

void ShowRandomCommonMessage(Task** slot, int32_t base) {
    const int32_t r = static_cast<int32_t>(crt::Rand01() * 100.0f) % 4;
    if (CurrentMessageWindow != nullptr && (slot == nullptr || *slot == nullptr)) return;
    ShowCommonMessage(base + r, slot);
}

void ObjectMessenger(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->velocityWork == nullptr) return;
    if (!Created(task) &&
        CheckRangeOut(task, task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kPlacedRange) != 0)
        return;
    MessengerSetUp(task);
}

void MessengerExec(Task* task) {
    MessengerWork* w = WorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr || task->velocityWork == nullptr) return;
    // 1.
    if (!Created(task) &&
        CheckRangeOut(task, task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kPlacedRange) != 0)
        return;
    const bool carried = (o->flags & kObjectFlagHeld) != 0;
    if (!WorldFrozen()) {
        // 3. Quiet frames.
        if (AnyWindowOpen()) w->quietFrames = 0;
        else if (w->quietFrames < 600) ++w->quietFrames;
        // 4. The leave rule.
        const float d = vxDistance(&o->pos, &w->home);
        if ((o->nextAction & kMsgerDrawn) != 0) {
            if (d > 100.0f && !carried) w->awayCounter += 2;
            else if (o->action == kMsgerFlyHome) w->awayCounter += 1;
            else w->awayCounter = 0;
        } else {
            if (d > 400.0f && !carried) w->awayCounter += 3;
            else w->awayCounter = 0;
        }
        if (w->awayCounter > 6000) {
            PlaySoundEffectAt(&o->pos, kSoundHit, 0, 0, 0);
            const VxVector still{0.0f, 0.0f, 0.0f};
            SpawnExplosionParticleSlow(&o->pos, &still, 6.0f, 5.0f);
            FreeTask(task);
            return;
        }
        if (w->awayCounter > 3000) {
            o->pos.y += 5.0f;
            o->ang.y += 6 * kDegree;
        }
        o->nextAction &= static_cast<uint8_t>(~kMsgerDrawn);
        // 5. Home snap.
        if (o->action != kMsgerHover && VecHorizontalDistance(o->pos, w->home) < 20.0f && o->pos.y < w->home.y &&
            o->pos.y > w->home.y - 10.0f)
            o->pos.y = w->home.y;
        // 6.
        if (!RunMessengerState(task, w)) return;
        // 7.
        AnswerCarrier(task, w);
        // 8.
        if (w->timer > 0) {
            ClearHits(task);
            o->nextAction &= static_cast<uint8_t>(~(kMsgerFollow | kMsgerFlying));
            --w->timer;
        }
        // 9.
        w->shake += (w->shakeTarget - w->shake) * 0.5f;
        w->shakeTarget *= 0.99f;
        FlightStep(task, w);
        // 10.
        ForceFieldResult field;
        SumForceFields(&field, &o->pos);
        if ((field.flags & 2) != 0) {
            VxVector& v = MessengerVelocityOf(task);
            v.x += (field.vector.x - v.x) * 0.2f;
            v.y += (field.vector.y - v.y) * 0.2f;
            v.z += (field.vector.z - v.z) * 0.2f;
        }
        if ((field.flags & 8) != 0 && o->action != kMsgerTalking) {
            FreeTask(task);
            return;
        }
    }
    // 11.
    UpdateObjectMoveWork(task);
    // 12.
    const VxVector& v = MessengerVelocityOf(task);
    const float speed = vxVectorLength(&v);
    if (!WorldFrozen() && (o->nextAction & kMsgerFlying) != 0 && speed > 0.01f) {
        const float hv = std::sqrt(v.x * v.x + v.z * v.z);
        int32_t pitch = static_cast<int32_t>(std::atan2(v.y, hv) * kRadiansToAngleF);
        if (pitch > 45 * kDegree) pitch = 45 * kDegree;
        if (pitch < -45 * kDegree) pitch = -45 * kDegree;
        const int32_t heading = static_cast<int32_t>(std::atan2(v.x, v.z) * kRadiansToAngleF);
        auto step = [](int32_t from, int32_t to, int32_t div, int32_t limit) {
            int32_t d = Short(to - from) / div;
            if (d > limit) d = limit;
            if (d < -limit) d = -limit;
            return from + d;
        };
        o->ang.x = step(o->ang.x, pitch, 3, 8 * kDegree);
        o->ang.y = step(o->ang.y, heading, 3, 6 * kDegree);
        o->ang.z = step(o->ang.z, 0, 8, 2 * kDegree);
    }
    // 13.
    if (Task* child = ChildOf(task); child != nullptr && child->objectWork != nullptr) {
        child->objectWork->pos = o->pos;
        const bool thrown = !carried && v.x * v.x + v.z * v.z >= 0.8f;
        child->objectWork->action = thrown ? 0 : 1;
        if (thrown) child->objectWork->flags &= static_cast<uint16_t>(~0x4);
    }
}

void MessengerDisplay(Task* task) {
    MessengerWork* w = WorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, 100.0f, &depth) == 0) return;  // more than 100 behind the camera
    auto* model = reinterpret_cast<VxChunkModel*>(task->spare[1]);
    VxVector eye{};
    vxTransformPoint(vxCurrentMatrix(), &eye, &o->pos);
    const float distance = vxVectorLength(&eye);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y + 2.3f * vxSin(w->limbAngle1) + 0.1f, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        vxRotateZ(m, o->ang.z);
        if (model != nullptr) vxDrawChunkModel(model);
        if (VxChunkModel* propeller = Part(kMsgerPartPropeller); propeller != nullptr && vxPushMatrix() != 0) {
            vxRotateY(vxCurrentMatrix(), w->propellerAngle);
            vxDrawChunkModel(propeller);
            vxPopMatrix();
        }
        if (MessengerFaceShown(o->action, GlobalFrameCounter)) {
            if (VxChunkModel* face = Part(kMsgerPartFace)) vxDrawChunkModel(face);
            if (VxChunkModel* highlight = Part(kMsgerPartHighlight); highlight != nullptr && vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 0.05f);
                DrawChunkModelColoured(0xFFFFFFFFu, highlight);
                vxPopMatrix();
            }
        }
        if (distance < kMsgerNearDetailDistance)
            if (VxChunkModel* nearPart = Part(kMsgerPartNearDetail)) vxDrawChunkModel(nearPart);
        if (distance < kMsgerFarDetailDistance) {
            if (VxChunkModel* farPart = Part(kMsgerPartFarDetail)) vxDrawChunkModel(farPart);
            VxChunkModel* extra = Part(kMsgerPartExtra);
            if (extra != nullptr && w->extraPartSize > kMsgerExtraPartMin && vxPushMatrix() != 0) {
                vxScale(vxCurrentMatrix(), w->extraPartSize, w->extraPartSize, w->extraPartSize);
                vxDrawChunkModel(extra);
                vxPopMatrix();
            }
        }
        vxPopMatrix();
    }
    o->nextAction |= kMsgerDrawn;
}

bool MessengerFaceShown(uint8_t state, uint32_t frame) {
    if (state == kMsgerFlyHome || state == kMsgerKnockedOver) return false;
    if (state == kMsgerGreeting || state == kMsgerRising) return frame % 20u < 10u;
    return true;
}

void MessengerSortedDisplay(Task* task) {
    MessengerWork* w = WorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    if (o->scale.y < 1.0f) {
        const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
        const VxVector sides[2] = {{-0.7f, 0.1f, 0.0f}, {0.7f, 0.1f, 0.0f}};
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
            vxRotateY(vxCurrentMatrix(), o->ang.y);
            vxRotateX(vxCurrentMatrix(), o->ang.x);
            vxRotateZ(vxCurrentMatrix(), o->ang.z);
            for (int i = 0; i < 2; ++i) DrawTrail(&kTrailStyle, w->trails[view + 2 * i], &sides[i]);
            vxPopMatrix();
        }
    }
    o->nextAction |= kMsgerDrawn;
}

void MessengerPreDisplay(Task* task) {
    MessengerWork* w = WorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    if (GetViewDepth(&o->pos, 100.0f, nullptr) == 0) return;
    auto* model = reinterpret_cast<VxChunkModel*>(task->spare[1]);
    if (model == nullptr) return;
    if (!BeginTopDownProjection(&w->shade, 1.0f, 1.0f, vxSin(w->limbAngle1), &o->pos)) return;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        const ObjectWork* carrier = nullptr;
        if ((o->flags & kObjectFlagHeld) != 0 && w->carrier >= 0 && w->carrier < kPlayerSlotCount)
            carrier = PlayerObjectWorks[w->carrier];
        if (carrier != nullptr) {
            vxRotateZ(m, carrier->ang.z);
            vxRotateX(m, carrier->ang.x);
        }
        vxScale(m, 1.1f, 1.0f, 1.1f);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }
    EndTopDownProjection();
    AddPointLight(&o->pos, 1, kMessengerShadeRange, &w->shade.binding, nullptr, &w->shade.projection);
}

void MessengerDestructor(Task* task) {
    MessengerWork* w = WorkOf(task);
    if (w == nullptr) return;
    if (w->window != nullptr) CloseMessageWindow(w->window);
    ReleaseTopDownProjectionTarget(&w->shade);
    FreeObjectMoveWork(task);
    for (Trail*& t : w->trails) {
        FreeTrail(&kTrailStyle, t);
        t = nullptr;
    }
    FreeTagged(w, kMessengerSource, 2500);
    task->userWork = nullptr;
}

void MsgerDmyTaskExec(Task* task) {
    if (task->spare[1] == 0) FreeTask(task);
}

namespace {
void MsgerDmyDestructor(Task* task) {
    if (task->spare[1] != 0) CloseMessageWindow(reinterpret_cast<Task*>(task->spare[1]));
}
}  // namespace

Task* CreateMessenger(int32_t type, Task* parent, const VxVector* position, int32_t player, int32_t messageIndex) {
    if (type == 0 || type == 1) {
        Task* t = parent != nullptr ? CreateChildTask(kTaskWorkObject, &MsgerDmyTaskExec, parent)
                                    : CreateTaskWithWorks(kTaskWorkObject, 2, &MsgerDmyTaskExec, "MsgerDmyTaskExec");
        if (t == nullptr) return nullptr;
        t->destructor = &MsgerDmyDestructor;
        const char* text = GetStageMessage(messageIndex);
        if (text == nullptr || text[0] == '\0') text = kMessengerStagePlaceholder;
        OpenMessageWindowEx(type == 0 ? 5 : 1, text, 600, TextLanguage, reinterpret_cast<Task**>(&t->spare[1]), 0);
        return t;
    }
    if (type != 2) return nullptr;
    const uint32_t works = kTaskWorkObject | kTaskWorkVelocity;
    Task* t = parent != nullptr ? CreateChildTask(works, &ObjectMessenger, parent)
                                : CreateTaskWithWorks(works, 2, &ObjectMessenger, "ObjectMessenger");
    if (t == nullptr) return nullptr;
    t->spare[0] = kKindCreated;
    if (position != nullptr) t->objectWork->pos = *position;
    t->objectWork->ang = {0, 0, 0};
    t->objectWork->scale = {static_cast<float>(messageIndex), 1.0f, 0.0f};
    ObjectMessenger(t);
    MessengerWork* w = WorkOf(t);
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    w->followPlayer = player;
    w->extraPartSize = 1.0f;
    w->steerTarget = t->objectWork->pos;
    t->objectWork->action = kMsgerRising;
    PlaySoundEffectAt(&t->objectWork->pos, kSoundGreet, 0, 0, 0);
    return t;
}
