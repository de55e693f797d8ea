// The hero family's rails, boards and trick jumps: see vantu_trick.h.
#include "src/figure/vantu/vantu_trick.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/sound/adx.h"
#include "src/camera/camera.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

namespace kit = player_kit;

bool TrickJumpPressed(const ObjectWork* o, const PlayerWork* w) {
    return kit::Buttons(w).aPressed != 0 && (o->flags & kPlayerFlagNoControl) == 0;
}

void JumpSound(const PlayerWork* w) {
    const int32_t id = VantuSoundFor(VantuSound::Jump, w->kind);
    if (id >= 0) PlaySoundEffect(id, 0, 0, 0);
}
void PlayTrickVoice(int32_t voice) {
    if (voice >= 0) PlayVoice(2, voice);
}

void AtLeastJog(PlayerWork* w) {
    if (w->localSpeed.x < w->physics.jogSpeed) w->localSpeed.x = w->physics.jogSpeed;
}

// The ramp under the player when it is of the kind given (null otherwise).
Task* RampUnder(const PlayerWork* w, int8_t kind) {
    Task* under = w->objectUnder;
    if (under == nullptr || under->objectWork == nullptr || under->objectWork->kind != kind) return nullptr;
    return under;
}
// A ramp whose own work has its second byte set gives no trick.
bool Trickless(const Task* ramp) { return ramp->userWork != nullptr && ramp->userWork->data[1] != 0; }

// The launch off a ramp: (0, up, forward) turned by the ramp's Z, Y and X
// angles (plus `turn` about Y), the body angles those of the turned frame,
// and the velocity work's push the launch vector.
void Launch(ObjectWork* o, PlayerVelocityWork* v, const ObjectWork* ramp, float up, float forward, int32_t turn) {
    const int32_t yaw = ramp->ang.y + turn;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, ramp->ang.z);
    vxRotateY(&m, yaw);
    vxRotateX(&m, ramp->ang.x);
    const VxVector local{0.0f, up, forward};
    VxVector launch;
    vxTransformVector(&local, &launch, &m);
    o->ang.x = ramp->ang.x;
    o->ang.y = yaw;
    o->ang.z = ramp->ang.z;
    if (v != nullptr) {
        PlayerVelocity* pv = PlayerVelocityOf(v);
        pv->push = launch;
        pv->target.y = yaw;
    }
}

// The forward part of the launch vector by the speed: 2.4 below the top
// speed band (word 13), the speed beyond the band below band + 2.4, else 0.
float LaunchForward(float speed, float band) {
    if (speed < band) return 2.4f;
    if (speed < band + 2.4f) return speed - band;
    return 0.0f;
}

void ShowTrickPoints(int8_t step) {
    const int32_t points = VantuTrickPoints(step);
    if (points > 0 && HudCalls.showTechniqueScore != nullptr) HudCalls.showTechniqueScore(points);
}

// ---- Rail grind (71) ----
void RailCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) return;
    if ((o->flags & kPlayerFlagAutoRun) == 0) {
        kit::Go(o, w, 10, 15);  // off the rail's end
        return;
    }
    if (CheckVantuGrindTrick(vantu, w, o) != 0) return;
    if (TrickJumpPressed(o, w)) {
        const int32_t side = GetStickVsFacingClass(o, w);
        if (side >= 1 && side <= 3) {
            // Off sideways: the facing turns toward the stick's side, less
            // the faster the rail ran.
            kit::Clear(o, kPlayerFlagAutoRun);
            o->action = 10;
            JumpSound(w);
            const float speed = std::fabs(w->localSpeed.x);
            int32_t stick = 0;
            GetPlayerStickInput(o, w, &stick, nullptr);
            const int32_t turn = crt::FloatToInt(12288.0f - 800.0f * speed);
            const int32_t difference = SignedAngleDelta(stick, o->ang.y);
            if (difference > 0) o->ang.y += turn;
            else if (difference < 0) o->ang.y -= turn;
            AtLeastJog(w);
            w->localSpeed.y += 0.45f - 0.026f * speed;
            if (w->noControlTimer < 12) w->noControlTimer = 12;
            w->motion.requested = 15;
            return;
        }
    }
    if (CheckVantuJump(o, w, vantu) != 0) {
        kit::Clear(o, kPlayerFlagAutoRun);
        return;
    }
    // The grind's balance count: off balance too long, the hero falls off
    // to the side it leans to.
    if (vantu->chargeTimer >= 121) {
        if (w->motion.current == 112) o->ang.y -= 0x4000;
        else if (w->motion.current == 113) o->ang.y += 0x4000;
        if (v != nullptr) PlayerVelocityOf(v)->target.y = o->ang.y;
        AtLeastJog(w);
        kit::Go(o, w, 10, 15);
        kit::Clear(o, kPlayerFlagAutoRun);
        return;
    }
    if (kit::Buttons(w).actionHeld == 0) PushActionRequest(w, 71);
}

// ---- Hanging from a path (72) ----
void HangCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) return;
    bool off = false;
    if ((o->flags & kPlayerFlagAutoRun) != 0) {
        if (TrickJumpPressed(o, w)) {
            o->action = 10;
            kit::Clear(o, kPlayerFlagAutoRun);
            JumpSound(w);
            AtLeastJog(w);
            w->motion.requested = 15;
            w->localSpeed.y = -1.5f;
            off = true;
        }
    } else {
        kit::Go(o, w, 10, 15);
        off = true;
    }
    if (!off) return;
    // Out from under the path.
    VxVector drop{0.0f, -10.0f, 0.0f};
    VectorToObjectWorld(&drop, o);
    o->pos.x += drop.x;
    o->pos.y += drop.y;
    o->pos.z += drop.z;
}

// ---- Trick jumps on foot (73, 75) ----
void FootTrickCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) {
        CameraEndMotion(w->playerNumber);
        return;
    }
    if (!VantuLandingRule(o, v, w, vantu)) return;
    CameraEndMotion(w->playerNumber);
    ShowTrickPoints(vantu->trickStep);
}

// ---- Board ----
void BoardJump(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu, bool crouched) {
    Task* ramp = RampUnder(w, crouched ? 20 : 24);
    if (ramp == nullptr) {
        kit::Go(o, w, 80, 127);
        w->localSpeed.y = w->physics.jumpSpeed;
        if (w->localSpeed.x < w->physics.runSpeed) w->localSpeed.x += w->physics.walkSpeed;
        kit::Clear(o, 0x0002);
        w->jumpHold = 0;
        JumpSound(w);
        return;
    }
    const float speed = w->localSpeed.x;
    if (crouched) Launch(o, v, ramp->objectWork, 1.7f, 3.0f, 0x8000);
    else Launch(o, v, ramp->objectWork, 0.7f, LaunchForward(speed, w->physics.topSpeedBand), 0);
    const int32_t grade = GradeVantuBoardTrick(speed);
    if (grade >= 3) {
        kit::Go(o, w, 80, 127);
        vantu->trickStep = 3;
    } else {
        kit::Go(o, w, 81, int16_t(VantuTrickMotion(w->kind, grade)));
        PlayTrickVoice(VantuTrickVoice(w->kind, grade));
        vantu->trickStep = int8_t(grade);
    }
    if (Trickless(ramp)) vantu->trickStep = kVantuNoTrickRamp;
    kit::Clear(o, 0x0002);
    w->jumpHold = 0;
    JumpSound(w);
}

// The brake's motion: 126 with the stick to the left of the facing, else 125.
void Brake(ObjectWork* o, PlayerWork* w) {
    int32_t stick = 0;
    float magnitude = 0.0f;
    GetPlayerStickInput(o, w, &stick, &magnitude);
    kit::Go(o, w, 78, SignedAngleDelta(stick, o->ang.y) > 0 && magnitude > 0.0f ? 126 : 125);
}

bool BoardFall(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if (CheckPlayerFall(o, v, w) == 0) return false;
    kit::Go(o, w, 79, 129);
    return true;
}

// Landing of the board's air actions (79, 80, 81).
bool BoardLanding(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (!kit::OnGround(o)) return false;
    const uint8_t from = o->action;
    kit::Go(o, w, 76, 121);
    w->motion.frame = 0.0f;
    if (w->localSpeed.x <= 0.3f) w->localSpeed.x = 1.0f;
    if (v != nullptr) {
        o->ang.x = PlayerVelocityOf(v)->target.x;
        o->ang.z = PlayerVelocityOf(v)->target.z;
    }
    if (from == 79) {
        const int32_t id = VantuSoundFor(VantuSound::Landing, w->kind);
        if (id >= 0) PlaySoundEffect(id, 0, 0, 0);
    }
    if (from == 81) {
        const int32_t points = VantuTrickPoints(vantu->trickStep);
        if (points > 0 && HudCalls.showTechniqueScore != nullptr) HudCalls.showTechniqueScore(points);
    }
    // The board landing's effect of stages 13 and 52 is a stage effect not
    // built yet.
    Vibrate(w->playerNumber, 0, 0, 6);
    return true;
}

void BoardCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    const ActionButtonBytes& b = kit::Buttons(w);
    switch (o->action) {
        case 76:
            if (CheckVantuBoardRequest(v, o, w) != 0 || BoardFall(o, v, w)) return;
            if (TrickJumpPressed(o, w)) {
                BoardJump(o, v, w, vantu, false);
                return;
            }
            if (b.actionHeld != 0) Brake(o, w);
            else PushActionRequest(w, 78);
            return;
        case 77:
            if (CheckVantuBoardRequest(v, o, w) != 0 || BoardFall(o, v, w)) return;
            if (b.aReleased != 0 && (o->flags & kPlayerFlagNoControl) == 0) {
                BoardJump(o, v, w, vantu, true);
                return;
            }
            if (b.aHeld == 0 && b.actionHeld == 0) {
                o->action = 76;
                return;
            }
            if (IsStickAwayFromFacing(o, w) != 0 && w->localSpeed.x >= w->physics.walkSpeed) Brake(o, w);
            return;
        case 78:
            if (CheckVantuBoardRequest(v, o, w) != 0 || BoardFall(o, v, w)) return;
            if (b.aReleased != 0 && (o->flags & kPlayerFlagNoControl) == 0) {
                BoardJump(o, v, w, vantu, false);
                return;
            }
            if (b.actionHeld == 0) {
                kit::Go(o, w, 76, 121);
                w->motion.frame = 0.0f;
            }
            return;
        case 79:
        case 81: BoardLanding(o, v, w, vantu); return;
        case 80:
            if (BoardLanding(o, v, w, vantu)) return;
            if (w->localSpeed.y <= 0.0f && w->motion.requested == 127) w->motion.requested = 128;
            return;
        case 82:
            if (CheckVantuBoardRequest(v, o, w) != 0) return;
            if (w->motion.requested != 131 && w->motion.requested != 132) {
                kit::Go(o, w, 76, 121);
                w->motion.frame = 0.0f;
            }
            return;
        default: return;
    }
}

}  // namespace

int32_t GradeVantuBoardTrick(float forwardSpeed) {
    if (forwardSpeed > 6.854f) return 0;
    if (forwardSpeed > 5.06f) return 1;
    if (forwardSpeed > 3.22f) return 2;
    return 3;
}

int32_t VantuTrickMotion(int32_t kind, int32_t grade) {
    if (grade < 0 || grade > 2) return -1;
    switch (kind) {
        case kVantuKindHero: return 142 + grade;
        case kVantuKindRival: return 135 - grade;
        case kVantuKindSprinter: return 141 - grade;
        case kVantuKindDouble: return 138 - grade;
        default: return -1;
    }
}

int32_t VantuTrickVoice(int32_t kind, int32_t grade) {
    if (grade < 0 || grade > 2) return -1;
    switch (kind) {
        case kVantuKindHero: return 1545 - 2 * grade;
        case kVantuKindRival: return 1544 - 2 * grade;
        case kVantuKindSprinter: return 2674;
        default: return -1;
    }
}

int32_t VantuTrickPoints(int32_t grade) {
    switch (grade) {
        case 0: return 1000;
        case 1: return 500;
        case 2: return 200;
        default: return 0;
    }
}

void StartVantuRailGrind(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    const auto* path = static_cast<const PathRecord*>(w->path);
    if (path == nullptr) return;
    PathState state{};
    state.distance = w->pathDistance;
    if (CalcPathPosition(path, &state) == 0) return;  // the request is ignored
    kit::Set(o, kPlayerFlagAutoRun);
    kit::Clear(o, kPlayerFlagsBallPose);
    vantu->actionTimer = 0;
    vantu->chargeTimer = 0;
    w->stickAcceleration = 0.0f;
    // The landing speed becomes rail speed in proportion to the rail's slope.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, state.startAngleY);
    vxRotateX(&m, state.startAngleX);
    vxRotateY(&m, -o->ang.y);
    const VxVector ahead{1.0f, 0.0f, 0.0f};
    VxVector along;
    vxTransformVector(&ahead, &along, &m);
    const float gain = std::fabs(w->localSpeed.y) * std::fabs(along.y);
    w->localSpeed.x += w->localSpeed.x < 0.0f ? -gain : gain;
    o->action = 71;
    w->motion.requested = float(crt::rand()) / 32768.0f > 0.5f ? 104 : 108;
    const int32_t sound = CurrentStage == 3 ? 6 : CurrentStage == 4 ? 2 : 4103;
    PlaySoundEffectAt(&o->pos, sound, 0, 0, 0);
    Vibrate(w->playerNumber, 0, 0, 6);
    w->localSpeed.y = 0.0f;
}

void StartVantuRampLaunch(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    Task* ramp = RampUnder(w, 24);
    if (ramp == nullptr) return;
    // The ramp's movement record (a moving ramp's per-player velocity) is
    // not read: no object of the project carries one yet.
    const float speed = w->localSpeed.x;
    const float band = w->physics.topSpeedBand;
    const int32_t grade = speed < band ? 0 : speed < band + 2.4f ? 1 : 2;
    PlayTrickVoice(VantuTrickVoice(w->kind, grade));
    Launch(o, PlayerVelocityWorks[w->playerNumber & 7], ramp->objectWork, 0.7f, LaunchForward(speed, band), 0);
    w->motion.next = 15;
    kit::Go(o, w, 75, 117);
    vantu->trickStep = Trickless(ramp) ? kVantuNoTrickRamp : 2;
    kit::Clear(o, kPlayerFlagsActionClear | 0x0002);
    JumpSound(w);
    w->jumpHold = 0;
}

int32_t RunVantuTrickAction(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    switch (o->action) {
        case 71: RailCase(o, v, w, vantu); return 1;
        case 72: HangCase(o, v, w, vantu); return 1;
        case 73:
        case 75: FootTrickCase(o, v, w, vantu); return 1;
        case 76:
        case 77:
        case 78:
        case 79:
        case 80:
        case 81:
        case 82: BoardCase(o, v, w, vantu); return 1;
        default: return 0;
    }
}

void CrashVantuBoard(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if (CurrentStage != 31) {
        const int32_t id = VantuSoundFor(VantuSound::WallCrash, w->kind);
        if (id >= 0) PlaySoundEffectAt(&o->pos, id, 0, 0, 0);
    }
    Vibrate(w->playerNumber, 0, 0, 3);
    VxVector axis = v != nullptr ? PlayerVelocityOf(v)->velocity : VxVector{0.0f, 0.0f, 0.0f};
    vxNormalize(&axis);
    VxVector up = w->surfaceUp;
    VxVector normal = w->wallNormal;
    vxNormalize(&up);
    vxNormalize(&normal);
    const int32_t apart = AngleBetweenVectors(&axis, &up, &normal);
    kit::Go(o, w, 82, apart < 32769 ? 131 : 132);
    CrashStar(w->playerNumber);
}

void PlayVantuBoardSound(ObjectWork* o, PlayerWork* w) {
    const float speed = std::fabs(w->localSpeed.x);
    if (speed <= 0.2f) return;
    int32_t effect;
    if (CurrentStage == 10) effect = 6;
    else if (CurrentStage == 13 || CurrentStage == 52) effect = 8;
    else return;
    const uint32_t owner = uint32_t(reinterpret_cast<uintptr_t>(o));
    const int32_t volume = crt::FloatToInt(std::fmin(speed * 5.0f + 40.0f, 120.0f));
    PlaySoundEffectTimedAt(owner, &o->pos, effect, 0, volume, 2);
    const int32_t s = crt::FloatToInt(speed * 256.0f);
    SetSoundEffectPitch(s < 3153 ? s - 4096 : -944, effect, owner);
}
