// The hero family's guided movement: the rail grind with its crouch, lean and
// balance, the graded trick jump off a rail, hanging from an overhead path,
// and the board's spray, carve sound, lean and object requests.
#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/vx_math.h"
#include "src/sound/adx.h"
#include "src/camera/camera.h"
#include "src/land/c_colli.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/say_once.h"

namespace {

constexpr int16_t kMotionStateGameFrame = 13;

int32_t ToAngle(float radians) { return crt::FloatToInt(radians * kRadiansToAngle2PlacesF); }
int Pad(const PlayerWork* work) { return work->playerNumber & 1; }
bool ActionHeld(const PlayerWork* work) { return ActionButtons[Pad(work)].actionHeld != 0; }

// The frame count of a motion row's motion (0 when the row or its motion is
// not there).
float MotionFrames(const PlayerWork* work, int16_t row) {
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || row < 0) return 0.0f;
    const int16_t slot = c.rows[row].motionSlot;
    if (slot < 0 || slot >= kCharacterMotionCount) return 0.0f;
    const VxMotion* motion = CharacterMotionTable[slot].motion;
    return motion != nullptr ? float(motion->frameCount) : 0.0f;
}

// The path the player rides, evaluated at its nearest point; false when there
// is none or the evaluation fails.
bool EvaluateRidePath(const ObjectWork* object, PlayerWork* work, PathState* state) {
    const auto* path = static_cast<const PathRecord*>(work->path);
    if (path == nullptr) return false;
    float distance = work->pathDistance;
    FindNearestPointOnPath(path, &object->pos, nullptr, &distance);
    work->pathDistance = distance;
    *state = {};
    state->distance = distance;
    return CalcPathPosition(path, state) != 0;
}

// The heading of a direction, turned half round when the body faces more than
// a quarter turn away from it; the body and the velocity's target take it.
void FaceAlong(ObjectWork* object, PlayerVelocityWork* velocity, const VxVector& d) {
    int32_t heading = ToAngle(std::atan2(d.z, d.x));
    const int32_t difference = int16_t(uint16_t(uint32_t(object->ang.y - heading)));
    if (difference >= 0x4000 || difference <= -0x4000) heading += 0x8000;
    object->ang.y = heading;
    if (velocity != nullptr) PlayerVelocityOf(velocity)->target.y = heading;
}

VxVector Push(PlayerVelocityWork* velocity) {
    return velocity != nullptr ? PlayerVelocityOf(velocity)->push : VxVector{0.0f, 0.0f, 0.0f};
}

// The grind's lean motions: upright 104/105, crouched 106/107, and their
// second set 108/109 (upright) and 110/111 (crouched). Odd motions lean to the
// positive side.
bool IsUprightLean(int16_t m) { return m == 104 || m == 105 || m == 108 || m == 109; }
bool IsCrouchedLean(int16_t m) { return m == 106 || m == 107 || m == 110 || m == 111; }
bool IsLean(int16_t m) { return IsUprightLean(m) || IsCrouchedLean(m); }
bool LeansPositive(int16_t m) { return (m & 1) != 0; }
int16_t LeanPartner(int16_t m) { return int16_t(LeansPositive(m) ? m - 1 : m + 1); }

// Grind sound effects by stage: the rolling one and the fast one.
int32_t GrindEffect(bool fast) {
    if (CurrentStage == 3) return 7;
    if (CurrentStage == 4) return 3;
    return fast ? 4124 : 4123;
}

void GrindSound(const ObjectWork* object, float v, bool crouched) {
    const float speed = std::fabs(v);
    if (speed <= 0.2f) return;
    const int32_t level = std::min(crt::FloatToInt(speed * (crouched ? 5.0f : 3.75f)), 40);
    const uint32_t owner = SoundOwnerKey(object);
    const int32_t effect = GrindEffect(false);
    PlaySoundEffectTimedAt(owner, &object->pos, effect, 1, level + (crouched ? 80 : 70), 2);
    const int32_t pitch = std::min(crt::FloatToInt(speed * 512.0f), 2048);
    SetSoundEffectPitch(pitch, effect, owner);
    if (pitch > 1024) {
        const int32_t fast = GrindEffect(true);
        PlaySoundEffectTimed(fast, owner, 1, 0, 10);
        SetSoundEffectVolume(crouched ? level + 10 : level, fast, owner);
    }
}

// The sideways pull of a bending rail: the bend of the two segments around the
// player's, in the body's frame, weighted by (0.16 |v|)^0.25.
float RailBend(const ObjectWork* object, const PlayerWork* work, float v) {
    const auto* path = static_cast<const PathRecord*>(work->path);
    if (path == nullptr) return 0.0f;
    int32_t k = 0;
    if (FindPathSegment(path, work->pathDistance, &k) == 0) return 0.0f;
    if (k <= 0 || k >= path->count - 1 || std::fabs(v) < work->physics.walkSpeed) return 0.0f;
    VxVector a, b, c;
    GetPathPoint(path, k - 1, &a);
    GetPathPoint(path, k, &b);
    GetPathPoint(path, k + 1, &c);
    const VxVector in{b.x - a.x, b.y - a.y, b.z - a.z};
    if (vxVectorLength(&in) >= 100.0f) return 0.0f;
    VxVector bend{in.x - (c.x - b.x), in.y - (c.y - b.y), in.z - (c.z - b.z)};
    if (vxVectorLength(&bend) == 0.0f) return 0.0f;
    vxNormalize(&bend);
    VectorToObjectLocal(&bend, object);
    return float(std::pow(0.16f * std::fabs(v), 0.25f)) * bend.z;
}

// The rail trick's camera motion from the stage data (null when the tree has
// none, or when what it has is not a usable motion).
const VxMotion* RailTrickCamera(int32_t index) {
    const void* symbol = FindStageTable(StageTable::RailTrickCameras, index);
    if (symbol == nullptr || !DataModuleImageBytes()) return nullptr;
    const auto* motion = static_cast<const VxMotion*>(symbol);
    bool usable = DataModuleSpan(symbol).Holds(sizeof(VxMotion));
    if (usable) usable = motion->frameCount != 0 && DataModuleSpan(motion->nodeData.get()).Holds(1);
    if (!usable) {
        static bool said = false;
        SayOnce(said, "rail trick: a camera motion of the stage data is not usable\n");
        return nullptr;
    }
    return motion;
}

int32_t TrickVoice(int32_t kind, int8_t step) {
    if (step > 2) return -1;
    if (kind == kVantuKindSprinter) return 2674;
    if (kind == kVantuKindHero) return 1545 - 2 * step;
    if (kind == kVantuKindRival) return 1544 - 2 * step;
    return -1;
}

int32_t TrickSound(int32_t kind) {
    if (kind == kVantuKindSprinter) return 0x2014;
    if (kind == kVantuKindDouble) return 0x2017;
    return kind == kVantuKindRival ? 0x2000 : 0x2001;
}

}  // namespace

void UpdateVantuGrind(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu) {
    const PlayerPhysicsParams& P = work->physics;
    PlayerMotionControl& c = work->motion;
    const float v = work->localSpeed.x;
    // 1. The body lies along the rail.
    PathState state{};
    if (EvaluateRidePath(object, work, &state)) {
        object->ang.x = state.startAngleX;
        object->ang.z = state.startAngleY;
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateX(&m, -object->ang.x);
        vxRotateZ(&m, -object->ang.z);
        VxVector d;
        vxTransformVector(&state.direction, &d, &m);
        FaceAlong(object, velocity, d);
    }
    // 2. Downhill when the motion runs with gravity.
    VxVector moving = velocity != nullptr ? PlayerVelocityOf(velocity)->velocity : VxVector{};
    vxNormalize(&moving);
    const VxVector& G = Gravity.direction;
    const bool downhill = vxDotProduct(&moving, &G) >= 0.0f;
    // 3. The crouch follows the action button; the lean frame is kept.
    const bool held = ActionHeld(work);
    if (held && IsUprightLean(c.current)) {
        c.requested = int16_t(c.current + 2);
        c.blendStartFrame = c.frame;
    } else if (!held && IsCrouchedLean(c.current)) {
        c.requested = int16_t(c.current - 2);
        c.blendStartFrame = c.frame;
    }
    const bool crouched = IsCrouchedLean(c.requested);
    // 4. Gravity's share and the drag threshold.
    const float f = crouched ? P.gravity * (downhill ? 1.4f : 0.8f) : P.gravity * (downhill ? 0.6f : 1.0f);
    const float T = crouched ? 15.64f : 6.44f;
    // 5. The grind sound.
    GrindSound(object, v, crouched);
    // 6. Acceleration in the body's frame; the stick.
    const VxVector push = Push(velocity);
    VxVector a{push.x + G.x * f, push.y + G.y * f, push.z + G.z * f};
    VectorToObjectLocal(&a, object);
    int32_t stickAngle = 0;
    float stick = 0.0f;
    const bool haveStick = GetPlayerStickInput(object, work, &stickAngle, &stick) != 0;
    // 7. A bending rail pulls sideways.
    if (vantu->actionTimer > 2) a.z += RailBend(object, work, v);
    // 8. Drag above the threshold.
    if (v > T || v < -T) a.x += v * P.groundDrag;
    // 9. The stick leans.
    const float s = haveStick ? vxSin(stickAngle - object->ang.y) * stick : 0.0f;
    a.z += 5.0f * s;
    // 10. Leaning downhill costs speed.
    if (downhill) a.x *= std::fmax(0.0f, 1.0f - std::fabs(a.z));
    // 11. The lean frame, while game code sets the frame.
    if (c.state == kMotionStateGameFrame) {
        const float n = MotionFrames(work, c.current);
        const float lean = std::fabs(v) > P.walkSpeed ? std::fmin(std::fmax(a.z, -1.0f), 1.0f) : s;
        float target;
        const bool otherSide = IsLean(c.current) && ((lean > 0.0f && !LeansPositive(c.current)) ||
                                                     (lean < 0.0f && LeansPositive(c.current)));
        if (otherSide) {
            target = 0.0f;
            // The lean changes sides only once its frame is back at exactly 0.
            if (c.frame == 0.0f) c.requested = LeanPartner(c.current);
        } else {
            target = (n - 1.0f) * std::fabs(lean);
        }
        const float step = std::fmax(0.2f * std::fabs(c.frame - target), 0.2f);
        c.frame = ApproachValue(c.frame, target, step);
    }
    // 12. The acceleration, and the frames on the rail.
    work->acceleration = a;
    if (vantu->actionTimer < 0x7FFF) ++vantu->actionTimer;
    // 13. Balance.
    const int16_t current = c.current;
    const float n = MotionFrames(work, current);
    if (IsCrouchedLean(current) && c.frame >= 0.8f * n) {
        c.requested = LeansPositive(current) ? 113 : 112;
        ++vantu->chargeTimer;
    } else if (IsUprightLean(current) && std::fabs(v) < 1.0f && c.frame >= 0.9f * n) {
        c.requested = LeansPositive(current) ? 113 : 112;
        ++vantu->chargeTimer;
    } else if (current == 112 || current == 113) {
        if (std::fabs(a.z) < 0.6f) {
            vantu->chargeTimer = 0;
            c.requested = int16_t((current == 112 ? 104 : 105) + (held ? 2 : 0));
            c.blendStartFrame = MotionFrames(work, c.requested) * 0.5f;
        } else {
            ++vantu->chargeTimer;
            if (std::fabs(v) > P.walkSpeed) work->acceleration.x = v < 0.0f ? -P.groundSlowDown : P.groundSlowDown;
        }
    } else {
        vantu->chargeTimer = 0;
    }
}

int32_t CheckVantuGrindTrick(VantuWork* vantu, PlayerWork* work, ObjectWork* object) {
    const CollisionRecord* record = object->collision;
    const CollisionRecord* partner = record != nullptr ? record->lastPartner : nullptr;
    Task* ramp = partner != nullptr ? partner->owner : nullptr;
    ObjectWork* rampObject = ramp != nullptr ? ramp->objectWork : nullptr;
    if (rampObject == nullptr || rampObject->kind != 20) return 0;
    const float v = work->localSpeed.x;
    if (!(std::fabs(v) > work->physics.walkSpeed)) return 0;
    if ((object->flags & kPlayerFlagNoControl) != 0 || ActionButtons[Pad(work)].aPressed == 0) return 0;
    // 1. Off the rail.
    object->action = 73;
    work->localSpeed.y = work->physics.jumpSpeed;
    object->ang.x = 0;
    object->ang.z = 0;
    // 2. The grade.
    const VantuRailTrick trick = GradeVantuRailTrick(v, work->physics.jumpSpeed);
    work->localSpeed.x = trick.speed;
    work->motion.requested = trick.motion;
    work->localSpeed.y = trick.upSpeed;
    vantu->trickStep = trick.trickStep;
    const VxMotion* camera = nullptr;
    if (trick.trickStep == 0) camera = RailTrickCamera(0);
    else if (trick.trickStep == 1) camera = RailTrickCamera(work->kind == kVantuKindDouble ? 2 : 1);
    const int32_t voice = TrickVoice(work->kind, trick.trickStep);
    if (voice >= 0) PlayVoice(2, voice);
    // 3. A ramp that gives no trick.
    if (ramp->userWork != nullptr && ramp->userWork->data[1] != 0) vantu->trickStep = int8_t(-1);
    // 4. The ramp's scale adds speed to the two best grades.
    if (vantu->trickStep == 0) work->localSpeed.x += VantuRampSpeedBonus(rampObject->scale.z);
    else if (vantu->trickStep == 1) work->localSpeed.x += VantuRampSpeedBonus(rampObject->scale.y);
    // 5. The trick's camera.
    if (rampObject->character == 0 && camera != nullptr) {
        CameraMotionRequest request{};
        request.frameStep = 0.2f;
        request.yaw = 0x8000 - object->ang.y;
        request.motion = camera;
        request.origin = &object->pos;
        request.flags = 0x18;
        CameraStartMotion(work->playerNumber, &request);
    }
    // 6. Into the fall.
    work->motion.next = 15;
    object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
    work->jumpHold = 0;
    PlaySoundEffect(TrickSound(work->kind), 0, 0, 0);
    work->noControlTimer = int16_t(rampObject->spare);
    return 1;
}

// The body's X and Z angles that turn its up axis onto the path frame's up
// (the frame of the state's start angles, turned about Z and then about X).
static void HangAnglesFromFrame(ObjectWork* object, const PathState& state) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, state.startAngleY);
    vxRotateX(&m, state.startAngleX);
    const VxVector up{0.0f, 1.0f, 0.0f};
    VxVector u;
    vxTransformVector(&up, &u, &m);
    object->ang.x = ToAngle(std::asin(std::fmin(std::fmax(-u.z, -1.0f), 1.0f)));
    object->ang.z = ToAngle(-std::atan2(-u.x, -u.y));
}

void StartVantuPathHang(ObjectWork* object, PlayerWork* work, VantuWork* vantu) {
    const auto* path = static_cast<const PathRecord*>(work->path);
    if (path == nullptr) return;
    PathState state{};
    state.distance = work->pathDistance;
    if (CalcPathPosition(path, &state) == 0) return;  // the request is ignored
    object->flags = uint16_t((object->flags | kPlayerFlagAutoRun) & ~kPlayerFlagsBallPose);
    vantu->actionTimer = 0;
    vantu->chargeTimer = 0;
    work->stickAcceleration = 0.0f;
    HangAnglesFromFrame(object, state);
    object->ang.y = ToAngle(std::atan2(state.direction.z, state.direction.x));
    object->action = 72;
    work->motion.requested = 200;
    work->localSpeed.y = 0.0f;
}

void UpdateVantuHang(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork*) {
    const PlayerPhysicsParams& P = work->physics;
    const float v = work->localSpeed.x;
    // 1. The hanging sound of two stages.
    if ((CurrentStage == 22 || CurrentStage == 34) && std::fabs(v) > 0.2f) {
        const float speed = std::fabs(v);
        const uint32_t owner = SoundOwnerKey(object);
        PlaySoundEffectTimedAt(owner, &object->pos, 2, 1, std::min(crt::FloatToInt(speed * 5.0f), 40) + 80, 2);
        SetSoundEffectPitch(std::min(crt::FloatToInt(speed * 512.0f), 2048), 2, owner);
    }
    // 2. The body hangs below the path.
    PathState state{};
    if (EvaluateRidePath(object, work, &state)) {
        HangAnglesFromFrame(object, state);
        FaceAlong(object, velocity, state.direction);
    }
    // 3. Gravity pulls along the path; the stick does not steer.
    const VxVector push = Push(velocity);
    const float f = P.gravity * 1.4f;
    const VxVector& G = Gravity.direction;
    VxVector a{push.x + G.x * f, push.y + G.y * f, push.z + G.z * f};
    VectorToObjectLocal(&a, object);
    GetPlayerStickInput(object, work, nullptr, nullptr);
    if (v > 15.64f || v < -15.64f) a.x += v * P.groundDrag;
    work->acceleration = a;
}

void UpdateVantuBoard(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    const float speed = std::fabs(work->localSpeed.x);
    const float q = work->stickAcceleration;
    const VxVector& G = Gravity.direction;
    // 1. Spray off the board's edges, 2. the carve sound.
    if ((work->surfaceAttributes & 0x203E) == 0 && speed > 2.0f) {
        const bool snow = CurrentStage == 52;
        const float g = snow ? 0.8f : 0.7f, h = snow ? 0.34f : 0.4f;
        const VxVector world = velocity != nullptr ? PlayerVelocityOf(velocity)->velocity : VxVector{};
        const VxVector w{g * world.x - h * G.x, g * world.y - h * G.y, g * world.z - h * G.z};
        VxVector d = world;
        vxNormalize(&d);
        const VxVector* nodes = work->draw.nodes;
        const VxVector& D = nodes[BodyPointDirection(2)];
        const VxVector& p2 = nodes[2];
        const VxVector& p3 = nodes[3];
        const float r = float(crt::rand()) / 32768.0f * 1.3f;
        VxVector p1{p3.x - 4.0f * d.x + 0.5f * G.x + 2.0f * D.x + (p2.x - p3.x) * r,
                    p3.y - 4.0f * d.y + 0.5f * G.y + 2.0f * D.y + (p2.y - p3.y) * r,
                    p3.z - 4.0f * d.z + 0.5f * G.z + 2.0f * D.z + (p2.z - p3.z) * r};
        const int32_t c1 = crt::FloatToInt(speed * 0.5f + 5.0f * q);
        if (c1 > 0) CreatePowder(&p1, c1, &w, work->playerNumber);
        const VxVector pb{p1.x - 4.0f * D.x, p1.y - 4.0f * D.y, p1.z - 4.0f * D.z};
        const int32_t c2 = crt::FloatToInt(speed * 0.5f - 5.0f * q);
        if (c2 > 0) CreatePowder(&pb, c2, &w, work->playerNumber);
        if ((CurrentStage == 13 || snow) && std::fabs(5.0f * q) > 2.0f) {
            const uint32_t owner = SoundOwnerKey(object);
            PlaySoundEffectTimedAt(owner, &object->pos, 2, 1, 80, 2);
            SetSoundEffectPan(std::min(std::max(crt::FloatToInt(q * 50.0f), -127), 127), 2, owner);
        }
    }
    // 3. The lean.
    PlayerMotionControl& c = work->motion;
    if (c.requested < 121 || c.requested > 124 || c.state != kMotionStateGameFrame) return;
    const uint8_t action = object->action;
    if (action == 77 && c.requested <= 122) c.requested = int16_t(c.requested + 2);
    else if (action == 76 && c.requested >= 123) c.requested = int16_t(c.requested - 2);
    const bool noStick = AnalogInput[work->playerNumber & 7].magnitude == 0.0f;
    if ((object->flags & kPlayerFlagNoControl) != 0 || noStick ||
        (work->noControlTimer > 0 && (object->flags & kPlayerFlagAutoRun) == 0)) {
        c.frame = std::fmax(0.0f, c.frame - 1.0f);
        return;
    }
    float b;
    const int16_t m = c.requested;
    if (q < 0.0f) {
        if ((m == 122 || m == 124) && c.frame != 0.0f) {
            b = 0.0f;
        } else {
            if (m == 122 || m == 124) c.requested = int16_t(m - 1);
            b = 4.0f - 12.0f * q;
        }
    } else if (q > 0.0f) {
        if ((m == 121 || m == 123) && c.frame != 0.0f) {
            b = 0.0f;
        } else {
            if (m == 121 || m == 123) c.requested = int16_t(m + 1);
            b = 4.0f + 12.0f * q;
        }
    } else {
        c.frame = std::fmax(0.0f, c.frame - 1.0f);
        b = c.frame;
    }
    const float gap = std::fabs(c.frame - b);
    if (c.frame > b && b == 0.0f) {
        c.frame = std::fmax(0.0f, c.frame - 2.0f);
    } else if (gap > 1.0f) {
        const float step = std::fabs(q) > 0.5f ? std::fabs(q) : 0.5f;
        c.frame += c.frame < b ? step : -step;
    } else {
        c.frame = b;
    }
}

int32_t CheckVantuBoardRequest(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    switch (object->nextAction) {
        case 9:
            object->action = 18;
            work->motion.requested = int16_t(work->actionArgument);
            ClearPlayerSpeed(work, velocity);
            object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
            return 1;
        case 15:
            object->action = 10;
            work->motion.requested = 15;
            return 1;
        case 17:
            if (work->localSpeed.x > work->physics.jogSpeed)
                object->flags = uint16_t(object->flags | kPlayerFlagAutoRun);
            return 0;
        case 33:
            DropPlayerCarriedObject(object, work);
            object->action = 53;
            work->motion.requested = int16_t(work->actionArgument);
            object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
            return 1;
        case 36:
            object->flags = uint16_t(object->flags & ~kPlayerFlagsStepContacts);
            work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
            SetPlayerStandAction(object, work, velocity);
            object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
            return 1;
        case 37: {
            DropPlayerCarriedObject(object, work);
            object->action = 57;
            if (work->motion.current != 202) work->motion.requested = 59;
            object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun);
            const int32_t voice = work->kind == kVantuKindHero       ? 1567
                                  : work->kind == kVantuKindRival    ? 1564
                                  : work->kind == kVantuKindSprinter ? 2667
                                                                     : -1;
            if (voice >= 0) PlayVoice(2, voice);
            return 1;
        }
        default: return 0;
    }
}
