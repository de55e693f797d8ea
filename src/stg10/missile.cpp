// Stage 10's launch missile: see missile.h.
#include "src/stg10/missile.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/world_freeze.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/o_spring.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/cloud_layer.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/stg10_data.h"

const CollisionShape kMissileShapes[3] = {
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 460.0f, 0.0f}, 75.0f, 385.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 321.0f, -88.25f}, 10.0f, 0.0f, 0.0f, 0, 0, 0x4000},
    {0, kShapeSphere, 0x77, 0, 0, {88.25f, 616.75f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0},
};

const MissileCameraBand kMissileClimbBands[4] = {
    {0, -1200.0f, 2000.0f, nullptr, nullptr, {30.0f, 2050.0f, 50.0f}, {20.0f, 2050.0f, 35.0f}},
    {1, 2000.0f, 2450.0f, nullptr, nullptr, {20.0f, 50.0f, 35.0f}, {10.0f, 15.0f, 15.0f}},
    {1, 2450.0f, 3000.0f, nullptr, nullptr, {10.0f, 15.0f, 15.0f}, {30.0f, -25.0f, 4.0f}},
    {1, 3000.0f, 3300.0f, nullptr, nullptr, {30.0f, -25.0f, 4.0f}, {30.0f, -300.0f, 10.0f}},
};
const MissileCameraBand kMissileReleaseBands[1] = {
    {0, 3300.0f, 6000.0f, nullptr, nullptr, {30.0f, 3000.0f, 10.0f}, {60.0f, 3000.0f, 25.0f}},
};

const SineRow kMissileCountdownShake[3][4] = {
    {{5630, 0.4f}, {1024, 0.19f}, {204, 0.3f}, {52, 0.2f}},
    {{5630, 0.3f}, {1864, 0.19f}, {242, 0.3f}, {68, 0.2f}},
    {{2337, 0.31f}, {1864, 0.3f}, {153, 0.3f}, {60, 0.1f}},
};
const SineRow kMissileLaunchShake[3][4] = {
    {{11261, 0.4f}, {2048, 0.19f}, {408, 0.3f}, {105, 0.2f}},
    {{11261, 0.3f}, {3728, 0.19f}, {485, 0.3f}, {137, 0.2f}},
    {{4674, 0.31f}, {3728, 0.3f}, {306, 0.3f}, {121, 0.1f}},
};

namespace {

constexpr const char* kMissileSource = "missile";
// The countdown's ripples and the launch's.
constexpr float kMissileBoardingRipple = 150.0f, kMissileLaunchRipple = 800.0f;
constexpr int32_t kMissileRippleAlive = 3;
// The pad's debris: thrown toward the orbit camera's start eye, falling to
// the sea.
constexpr float kMissilePadThrow = 3.2f, kMissilePadLift = 0.35f, kMissilePadFloor = -330.0f;
constexpr uint32_t kMissilePadFlags = 0x9810u, kMissilePadAloneFlags = 0x9800u;
// The exhaust never sinks below the base + 40, nor below the sea's floor.
constexpr float kMissileSmokeAboveBase = 40.0f, kMissileSmokeLowest = -138.0f;
// The pad's vibration: strength 1 every 18 frames while it counts down; during
// the launch every 25 frames by player 0's distance from the camera eye.
constexpr int32_t kMissileCountdownBuzzPeriod = 18, kMissileLaunchBuzzPeriod = 25;
constexpr int32_t kMissileBuzzValue = kVibrationValueMin;

// The tracks' names as found at the load: the destructor may run after the
// data module is gone (the program's end).
std::string gMissileFirstTrack, gMissileSecondTrack;

ObjectWork* MissileRider(const ObjectWork* o) {
    return o->character < kPlayerSlotCount ? PlayerObjectWorks[o->character] : nullptr;
}

int32_t MissileRiderCamera(const ObjectWork* o) {
    const int32_t p = o->character;
    return p >= 0 && p < CameraCountInUse && p < kCameraCount ? p : 0;
}

bool MissileInRange(Task* task) { return CheckRangeOutDefault(task) == 0; }

// The handle's rider yaw offset.
int32_t MissileHandleThird(int32_t handle) { return kMissileShapes[handle == 1 ? 2 : 1].angleZ; }

void MissilePlaceRider(const ObjectWork* o) {
    const VxVector at = MissileHandlePoint(o, o->nextAction);
    SetPlayerPosition(o->character, at.x, at.y, at.z);
    if (ObjectWork* r = MissileRider(o)) r->ang = {0, 0x8000 - MissileHandleThird(o->nextAction) - o->ang.y, 0};
}

void MissileClimb(ObjectWork* o, MissileWork* w) {
    o->pos.y += w->climbSpeed;
    w->climbSpeed += kMissileClimbStep;
    if (w->climbSpeed > kMissileClimbMost) w->climbSpeed = kMissileClimbMost;
}

// The launch sound and, early in the launch, a random burst.
void MissileLaunchSounds(const ObjectWork* o, const MissileWork* w) {
    PlaySoundEffectTimed(kMissileLaunchSound, SoundOwnerKey(w), 1, 0, 10);
    if (o->spare < kMissileFlightFrame && crt::Rand01() < 0.05f) {
        const int32_t burst = kMissileBurstSound + crt::FloatToInt(crt::Rand01() * 3.0f);
        PlaySoundEffect(burst, SoundOwnerKey(w), 1, 0);
    }
}

void MissileAddRipple(float amplitude, int32_t speedLeast, int32_t speedSpan) {
    WaterRipple* r = AddWaterRipple();
    if (r == nullptr) return;
    r->x = (crt::Rand01() - 0.5f) * 1000.0f;
    r->z = (crt::Rand01() - 0.5f) * 1000.0f;
    r->amplitude = amplitude;
    r->angularSpeed = speedLeast + crt::FloatToInt(crt::Rand01() * float(speedSpan));
    r->duration = 160 + crt::FloatToInt(crt::Rand01() * 60.0f);
}

void MissileReleaseCamera(const ObjectWork* o, MissileWork* w) {
    if (w->cameraLayer >= 0) CameraReleaseLayer(w->cameraLayer, MissileRiderCamera(o));
    w->cameraLayer = -1;
}

// A USER layer above the rider camera's top with the missile's work; -1 held
// when it cannot be had.
void MissileHoldCamera(const ObjectWork* o, MissileWork* w, CameraFunction callback) {
    if (w->cameraLayer >= 0) return;
    const int32_t camera = MissileRiderCamera(o);
    const int32_t layer = CameraBlocks[camera].top + 1;
    CameraLayer* l = CameraSetUserMode(camera, layer, callback);
    if (l == nullptr) return;
    MissileCameraWork cw{0, o->pos};
    std::memcpy(l->work, &cw, sizeof cw);
    CameraSetAdjust(layer, camera, kCameraAdjustNone);
    w->cameraLayer = layer;
}

// ---- States ----

void MissileWaitingStep(ObjectWork* o, MissileWork* w) {
    const int32_t near = IsPlayerNearPoint(&o->pos, o->scale.x + kMissileTriggerMargin);
    if (near == 0) return;
    o->character = uint8_t(near - 1);
    o->spare = 0;
    o->action = kMissileCountdown;
    w->voiceStream = PlayVoice(1, kMissileVoiceStart);
}

void MissileCountdownStep(Task* task, ObjectWork* o, MissileWork* w) {
    if (IsMissileHandleGrabbed(task) != 0) {
        w->climbSpeed = 0.0f;
        const int32_t score = MissileGrabScore(o->nextAction, o->spare);
        if (score > 0 && HudCalls.showTechniqueScore != nullptr) HudCalls.showTechniqueScore(score);
        ObjectWork* r = MissileRider(o);
        if (r != nullptr && (r->flags & kPlayerFlagCarrying) != 0) {
            ReleasePlayerCarriedObject(o->character, r);
            RequestPlayerAction(o->character, kMissileActionFree, 0);
        }
        RequestPlayerAction(o->character, kMissileActionHold, kMissileHoldMotion);
        w->grabCounter = o->spare;
        MissileGrabFrames(task) = 0;
        o->action = kMissileBoarding;
        StopVoice(w->voiceStream);
        w->voiceStream = -1;
        PlayVoice(0, kMissileVoiceGo);
        return;
    }
    if (o->spare == kMissileSecondVoiceFrame) {
        StopVoice(w->voiceStream);
        w->voiceStream = PlayVoice(0, kMissileVoiceHurry);
    }
    ++o->spare;
    if (o->spare > kMissileCountdownFrames) {
        StopVoice(w->voiceStream);
        w->voiceStream = -1;
        PlayVoice(0, kMissileVoiceGo);
        o->action = kMissileLaunchAlone;
        o->spare = 0;
        w->climbSpeed = 0.0f;
    }
}

void MissileBoardingStep(Task* task, ObjectWork* o, MissileWork* w) {
    ++o->spare;
    if (o->spare % 30 == 0 && crt::Rand01() < 0.1f && DockWaterRipples.count < kMissileRippleAlive)
        MissileAddRipple(kMissileBoardingRipple, 640, 768);
    MissilePlaceRider(o);
    if (MissileGrabFrames(task) > uint32_t(kMissileBoardingFrames)) {
        FadeOutBgm();
        o->action = kMissileLaunchRider;
        RequestPlayerAction(o->character, kMissileActionFree, 0);
        RequestPlayerAction(o->character, kMissileActionHold, kMissileHoldMotion);
        o->spare = 0;
        w->climbSpeed = 0.0f;
    }
}

void MissileLaunchRiderStep(ObjectWork* o, MissileWork* w) {
    MissileClimb(o, w);
    MissileLaunchSounds(o, w);
    MissilePlaceRider(o);
    const VxVector at = MissileHandlePoint(o, o->nextAction);
    const bool pressed =
        o->character < kControlRecordCount && (ControlRecords[o->character].pressed & kMissileEarlyReleaseButton) != 0;
    if (at.y > kMissileReleaseHeight || (at.y > kMissileEarlyReleaseHeight && pressed)) {
        // Toward the throw target, 1.8 a frame across and the climb's speed up.
        float dx = kMissileThrowTarget.x - at.x, dz = kMissileThrowTarget.z - at.z;
        const float across = std::sqrt(dx * dx + dz * dz);
        if (across > 0.0f) {
            dx = dx / across * kMissileThrowSpeed;
            dz = dz / across * kMissileThrowSpeed;
        }
        const float dy = w->climbSpeed;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        RequestPlayerAction(o->character, kMissileActionFree, 0);
        if (length > 0.0f) {
            const VxVector direction = {dx / length, dy / length, dz / length};
            LaunchPlayerAlong(o->character, &direction, length);
        }
        MissileReleaseCamera(o, w);
        o->action = kMissileReleased;
        return;
    }
    ++o->spare;
}

// False when the state ends this frame (nothing more runs but the collision).
bool MissileLaunchAloneStep(ObjectWork* o, MissileWork* w) {
    MissileClimb(o, w);
    MissileLaunchSounds(o, w);
    if (o->spare == kMissileKillFrame) {
        const bool missRuns = CurrentDeathZoneTask != nullptr && CurrentDeathZoneTask->child != nullptr;
        const int32_t nearest = GetNearestPlayer(&o->pos);
        const PlayerWork* pw = nearest >= 0 && nearest < kPlayerSlotCount ? PlayerWorks[nearest] : nullptr;
        const bool down = pw != nullptr && (pw->status & kPlayerStatusMissed) != 0;
        if (!missRuns && !down) KillPlayer(nearest);
    }
    ++o->spare;
    if (o->spare > kMissileAloneFrames) {
        o->action = kMissileEnd;
        o->spare = 0;
        return false;
    }
    return true;
}

void MissileReleasedStep(ObjectWork* o, MissileWork* w) {
    MissileClimb(o, w);
    const VxVector at = MissileHandlePoint(o, o->nextAction);
    const VxVector heard = {at.x, (o->pos.y + at.y) / 2.0f, at.z};
    PlaySoundEffectTimedAt(SoundOwnerKey(w), &heard, kMissileLaunchSound, 1, kMissileReleasedVolume, 10);
    if (at.y > kMissileEndHeight) {
        o->action = kMissileEnd;
        o->spare = 0;
        return;
    }
    ++o->spare;
}

void MissileEndStep(Task* task, ObjectWork* o) {
    if (o->spare == 0) {
        StopBgm();
        SetBgmVolume(0);
        SetBgm(gMissileSecondTrack.c_str());
        PlayBgm();
    }
    ++o->spare;
    if (o->spare > kMissileEndFrames) task->exec = &FreeTask;
}

// ---- Per-state effects ----

void MissileShake(const ObjectWork* o, const SineRow (*rows)[4], int32_t t, float factor) {
    CameraBlock& b = CameraBlocks[MissileRiderCamera(o)];
    b.shakeOffset = {SumFourSines(t, rows[0]) * factor, SumFourSines(t, rows[1]) * factor,
                     SumFourSines(t, rows[2]) * factor};
}

void MissileLaunchBuzz() {
    if (StageFrameCounter % uint32_t(kMissileLaunchBuzzPeriod) != 0) return;
    const ObjectWork* p0 = PlayerObjectWorks[0];
    const CameraState* eye = CameraStates[0];
    if (p0 == nullptr || eye == nullptr) return;
    const float dx = p0->pos.x - eye->eye.x, dy = p0->pos.y - eye->eye.y, dz = p0->pos.z - eye->eye.z;
    float f = (std::sqrt(dx * dx + dy * dy + dz * dz) - 80.0f) / 500.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const float s = (1.0f - f) * 5.0f;
    if (s > 1.0f && p0->pos.y < eye->eye.y + 100.0f) Vibrate(0, kMissileBuzzValue, 1, crt::FloatToInt(std::floor(s)));
}

void MissileExhaust(const ObjectWork* o, const MissileWork* w) {
    const int32_t puffs = o->spare < kMissileFlightFrame ? 3 : 1;
    float floor = w->baseHeight + kMissileSmokeAboveBase;
    if (floor < kMissileSmokeLowest) floor = kMissileSmokeLowest;
    for (int32_t i = 0; i < puffs; ++i) {
        const int32_t a = crt::FloatToInt(crt::Rand01() * 65536.0f);
        const float sa = vxSin(a), ca = vxCos(a);
        const VxVector at = {o->pos.x + 20.0f * sa, o->pos.y + 50.0f, o->pos.z + 20.0f * ca};
        VxVector v;
        v.x = 5.0f * sa + (crt::Rand01() - 0.5f) * 10.0f;
        v.y = -75.0f + crt::Rand01() * 50.0f + 0.6f * w->climbSpeed;
        v.z = 5.0f * ca + (crt::Rand01() - 0.5f) * 10.0f;
        const float size = 65.0f + crt::Rand01() * 60.0f;
        if (o->spare < kMissileFlightFrame) {
            if (ParticleNode* p = SpawnLaunchSmoke(&at, &v, size, floor)) p->color = kMissileLaunchSmokeColour;
        } else {
            SpawnRocketThrustTrail(&at, &v, size, floor);
        }
        const int32_t b = crt::FloatToInt(crt::Rand01() * 65536.0f);
        const VxVector dark = {o->pos.x + 60.0f * vxSin(b), o->pos.y + 30.0f, o->pos.z + 60.0f * vxCos(b)};
        const VxVector dv = {v.x, v.y * 0.7f, v.z};
        SpawnDarkSmoke(&dark, &dv, 65.0f + crt::Rand01() * 60.0f);
    }
}

// The pad's piece table: at most 45 rows, every piece's mesh model (and its
// texture list) lying in the data module unless the program supplied it.
const CrashPiece* MissilePadPieceRows(int32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(
        Stg10CountedTable(Stg10Data::MissilePadPieces, sizeof(CrashPiece), uint32_t(kMissilePadPieces), &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (Stg10DataOverride[int(Stg10Data::MissilePadPieces)] == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxMeshModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                Stg10SayOnce("stage 10: the missile's pad has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void MissileBreakPad(const ObjectWork* o) {
    int32_t count = 0;
    const CrashPiece* pieces = MissilePadPieceRows(&count);
    if (pieces == nullptr) return;
    float dx = kMissileOrbitStartEye.x - o->pos.x, dz = kMissileOrbitStartEye.z - o->pos.z;
    const float across = std::sqrt(dx * dx + dz * dz);
    if (across > 0.0f) {
        dx = dx / across * kMissilePadThrow;
        dz = dz / across * kMissilePadThrow;
    }
    const VxVector thrown = {dx, kMissilePadLift, dz};
    const uint32_t flags = o->action == kMissileLaunchAlone ? kMissilePadAloneFlags : kMissilePadFlags;
    Crash3DSpawnPiecesBySize(o->ang.y, &o->pos, pieces, count, 0.0f, 0.0f, kMissilePadFloor, &thrown, flags, 0.0f);
}

// Above the clouds: the layer, the clear colour, the path camera and the turn
// toward the throw target.
void MissileAboveClouds(Task* task, ObjectWork* o, MissileWork* w) {
    if (task->spare[0] == 0) {
        task->spare[0] = 1;
        StartCloudLayer(o->pos, &w->cloudLayer);
    }
    vxSetBackColorAverage(kMissileSkyColour, kMissileSkyColour, kMissileSkyColour);
    MissileHoldCamera(o, w, o->action == kMissileReleased ? &MissileReleasePathCamera : &MissileClimbPathCamera);
    const float dx = kMissileThrowTarget.x - o->pos.x, dz = kMissileThrowTarget.z - o->pos.z;
    const int32_t toward = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngle2PlacesF);
    int32_t turn = int16_t(uint16_t(uint32_t(toward - MissileHandleThird(o->nextAction) - o->ang.y)));
    if (turn > kMissileYawStep) turn = kMissileYawStep;
    if (turn < -kMissileYawStep) turn = -kMissileYawStep;
    o->ang.y += turn;
}

void MissileEffects(Task* task, ObjectWork* o, MissileWork* w) {
    const uint8_t s = o->action;
    const int32_t c = o->spare;
    if (s == kMissileLaunchRider || s == kMissileLaunchAlone) {
        const bool early = c < kMissileFlightFrame;
        MissileShake(o, kMissileLaunchShake, early ? 2 * c : c, early ? 3.0f : 1.0f);
        MissileLaunchBuzz();
    }
    if (s == kMissileCountdown || s == kMissileBoarding) {
        MissileShake(o, kMissileCountdownShake, c, 1.0f);
        PlaySoundEffectTimed(kMissileRumbleSound, SoundOwnerKey(task), 1, 0, 10);
        if (StageFrameCounter % uint32_t(kMissileCountdownBuzzPeriod) == 0) Vibrate(0, kMissileBuzzValue, 1, 1);
    }
    if (s == kMissileBoarding || s == kMissileLaunchRider) ++MissileGrabFrames(task);
    const bool launching = s == kMissileLaunchRider || s == kMissileLaunchAlone || s == kMissileReleased;
    if (!launching) return;
    MissileExhaust(o, w);
    if (c == kMissilePadBreakFrame) MissileBreakPad(o);
    if ((s == kMissileLaunchRider || s == kMissileReleased) && c > kMissileFlightFrame) MissileAboveClouds(task, o, w);
    if (c < kMissileFlightFrame) MissileHoldCamera(o, w, &MissileOrbitCamera);
    if (c == kMissileFlightFrame) MissileReleaseCamera(o, w);
    if ((c > 255 || crt::Rand01() < 0.1f) && DockWaterRipples.count < kMissileRippleAlive &&
        StageFrameCounter % 50u == 0)
        MissileAddRipple(kMissileLaunchRipple, 512, 512);
}

// ---- Drawing ----

// The flying model's key animation, checked against the data module at each
// draw: its key table, patterns and intervals must lie there and write only
// inside the model's polygon data.
const KeyAnimation* MissileFlightAnimation(VxChunkModel* model) {
    const int item = int(Stg10Data::MissileFlyingAnimation);
    if (Stg10DataOverride[item] != nullptr) return static_cast<const KeyAnimation*>(Stg10DataOverride[item]);
    const auto* a =
        static_cast<const KeyAnimation*>(Stg10Record(Stg10Data::MissileFlyingAnimation, sizeof(KeyAnimation)));
    if (a == nullptr || model == nullptr) return nullptr;
    bool fits = a->keys != nullptr && KeyTableFitsModel(a, model);
    if (fits && a->durations != nullptr) {
        const int32_t keys = a->keys.get()[1];
        fits = keys < 2 || InsideDataModule(a->durations, sizeof(float) * size_t(keys - 1));
    }
    if (fits && a->patterns != nullptr) {
        fits = InsideDataModule(a->patterns, sizeof(int16_t));
        const int16_t* patterns = a->patterns.get();
        const int32_t n = fits ? patterns[0] : 0;
        fits = fits && n >= 0 && n <= 1024 && InsideDataModule(patterns + 1, sizeof(int16_t) * 3 * size_t(n));
        for (int32_t i = 0; fits && i < n; ++i) {
            const int32_t at = patterns[1 + 3 * i];
            fits = at >= 0 && InsideDataModule(model->plist.get() + at, sizeof(int16_t));
        }
    }
    if (!fits) {
        Stg10SayOnce("stage 10: the missile's key animation does not fit its model: the flying missile is still\n");
        return nullptr;
    }
    return a;
}

void DrawMissileTree(VxObject* tree, Stg10Data texlist) {
    if (VxTexlist* list = Stg10Texlist(texlist)) vxSetTexlist(list);
    vxResetChunkDrawState();
    vxWalkObjectTree(tree, &vxChunkNodeCallback);
}

// The plain missile: a white body as tall as its collision and a red fin
// across its foot.
void DrawPlainMissile() {
    DrawCarBox(75.0f, 460.0f, 75.0f, kMissilePlainBody, 0xFFFFFFFFu);
    DrawCarBox(120.0f, 60.0f, 10.0f, kMissilePlainFin, 0xFFFFFFFFu);
}

}  // namespace

// ---- Public helpers ----

MissileWork* MissileWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<MissileWork*>(task->velocityWork) : nullptr;
}

uint32_t& MissileGrabFrames(Task* task) { return TaskSpareWord32(task, 1); }

VxVector MissileHandlePoint(const ObjectWork* o, int32_t handle) {
    const CollisionShape& s = kMissileShapes[handle == 1 ? 2 : 1];
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    VxVector at;
    vxMatrixTransform(&m, &at, &s.centre, 0);
    at.y -= 10.0f;
    return at;
}

int32_t MissileGrabScore(int32_t handle, int32_t counter) {
    if (handle == 1) return kMissileHandle2Score;
    if (counter < 540) return 800;
    if (counter < 660) return 400;
    if (counter < 780) return 200;
    return 0;
}

int32_t IsMissileHandleGrabbed(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const CollisionRecord* r = o != nullptr ? o->collision : nullptr;
    if (r == nullptr || (r->flags & kCollisionTouched) == 0) return 0;
    const int32_t hits = r->hitCount < kCollisionHits ? r->hitCount : kCollisionHits;
    for (int32_t i = 0; i < hits; ++i) {
        const CollisionHit& h = r->hits[i];
        if (h.partner == nullptr || h.ownShape == 0xFF || h.ownShape == 0 || h.ownShape >= r->shapeCount) continue;
        const int32_t player = GetPlayerNumberOfTask(h.partner);
        if (player < 0 || player >= kPlayerSlotCount) continue;
        o->character = uint8_t(player);
        o->nextAction = uint8_t(h.ownShape - 1);
        return 1;
    }
    return 0;
}

MissileTimer UpdateMissileTimer(const Task* task) {
    const ObjectWork* o = task->objectWork;
    const auto* w = reinterpret_cast<const MissileWork*>(task->velocityWork);
    const int32_t counter = o->action == kMissileCountdown ? int32_t(o->spare) : (w != nullptr ? w->grabCounter : 0);
    int32_t left = kMissileCountdownFrames - counter;
    left = left < 0 ? 0 : (left > kMissileCountdownFrames ? kMissileCountdownFrames : left);
    return {left / 60, crt::FloatToInt(float(left % 60) * 1.6666666f)};
}

void DrawMissileTimer(const MissileTimer& timer) {
    if (HudCalls.drawNumber == nullptr) return;
    VxFogOffScope fog;
    const bool narrow = ScreenHeight > 0.0f && ScreenWidth / ScreenHeight < 1.6f;
    HudNumber n{};
    n.flags = kMissileTimerFlags;
    n.layout = 2;
    n.limit = 99;
    n.x = narrow ? kMissileTimerNarrowX : kMissileTimerX;
    n.y = kMissileTimerY;
    n.depth = HudDepth;
    n.scale = kMissileTimerScale;
    n.color = kMissileTimerColour;
    n.value = timer.seconds;
    HudCalls.drawNumber(&n);
    // The separator's cell (x + 32) stays empty: the HUD's digits have no
    // mark for it.
    n.x += 2.0f * kMissileTimerStep;
    n.value = timer.hundredths;
    HudCalls.drawNumber(&n);
}

void DrawMissileBackdrop() {
    float b = 0.0f;
    if (ScreenWidth > 0.0f && ScreenHeight > 0.0f)
        b = ((ScreenWidth / 640.0f) / (ScreenHeight / 480.0f) - 1.0f) * 320.0f;
    // 10,000 away, behind everything the frame draws (a screen vertex's
    // depth is the inverse of its distance).
    constexpr float kFar = 1.0f / 10000.0f;
    const VxScreenVertexColored corners[4] = {{-b, 0.0f, kFar, kMissileSkyColour},
                                              {640.0f + b, 0.0f, kFar, kMissileSkyColour},
                                              {-b, 480.0f, kFar, kMissileSkyColour},
                                              {640.0f + b, 480.0f, kFar, kMissileSkyColour}};
    vxDrawPolygon2D(0, 4, corners);
}

// ---- The task ----

void ObjectMissile(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !MissileInRange(task)) return;
    auto* w = static_cast<MissileWork*>(SceneryAttachWork(task, sizeof(MissileWork), kMissileSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = &ObjectMissileExec;
    task->display = &ObjectMissileDisplay;
    task->display4 = &ObjectMissileDisplayTimer;
    task->destructor = &ObjectMissileDestructor;
    CollisionInit(task, kMissileShapes, 3, 4);
    if (DockMissile == nullptr) DockMissile = task;
    w->baseHeight = o->pos.y;
    w->cameraLayer = -1;
    w->voiceStream = -1;
    task->spare[0] = 0;
    MissileGrabFrames(task) = 0;
    const char* first = Stg10FirstTrack();
    const char* second = Stg10SecondTrack();
    gMissileFirstTrack = first != nullptr ? first : "";
    gMissileSecondTrack = second != nullptr ? second : "";
}

void ObjectMissileExec(Task* task) {
    ObjectWork* o = task->objectWork;
    MissileWork* w = MissileWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (o->action == kMissileWaiting && !MissileInRange(task)) return;
    if (StageEnded != 0) return;
    bool effects = true;
    switch (o->action) {
        case kMissileWaiting: MissileWaitingStep(o, w); break;
        case kMissileCountdown: MissileCountdownStep(task, o, w); break;
        case kMissileBoarding: MissileBoardingStep(task, o, w); break;
        case kMissileLaunchRider: MissileLaunchRiderStep(o, w); break;
        case kMissileLaunchAlone: effects = MissileLaunchAloneStep(o, w); break;
        case kMissileReleased: MissileReleasedStep(o, w); break;
        default: MissileEndStep(task, o); break;
    }
    if (effects) MissileEffects(task, o, w);
    if (o->action != kMissileLaunchRider && o->action != kMissileReleased) CollisionRegister(task);
}

void ObjectMissileDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    const bool flying =
        (o->action == kMissileLaunchRider || o->action == kMissileLaunchAlone || o->action == kMissileReleased) &&
        o->spare > kMissileFlightFrame;
    VxObject* tree = nullptr;
    if (flying) {
        DrawMissileBackdrop();
        tree = Stg10ChunkNode(Stg10Data::MissileFlying);
        if (tree != nullptr) {
            auto* model = static_cast<VxChunkModel*>(tree->model.get());
            if (const KeyAnimation* a = MissileFlightAnimation(model)) EvalKeyAnimation(model, StageFrameCounter, a);
            DrawMissileTree(tree, Stg10Data::MissileFlyingTexlist);
        }
    } else {
        tree = Stg10ChunkNode(Stg10Data::MissileStanding);
        if (tree != nullptr) DrawMissileTree(tree, Stg10Data::MissileStandingTexlist);
    }
    if (tree == nullptr) DrawPlainMissile();
    vxPopMatrix();
}

void ObjectMissileDisplayTimer(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (o->action == kMissileLaunchAlone) {
        float a = float(o->spare) / 240.0f * 255.0f;
        a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
        const uint32_t colour = (uint32_t(crt::FloatToInt(a)) << 24) | 0x00FFFFFFu;
        DrawScreenTint(&colour);
        return;
    }
    const uint32_t grab = MissileGrabFrames(task);
    const bool shown = o->action == kMissileCountdown || o->action == kMissileBoarding ||
                       (o->action == kMissileLaunchRider && grab <= 179 && grab % 30 <= 14);
    if (shown) DrawMissileTimer(UpdateMissileTimer(task));
}

void ObjectMissileDestructor(Task* task) {
    ObjectWork* o = task->objectWork;
    MissileWork* w = MissileWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    MissileReleaseCamera(o, w);
    const uint8_t s = o->action;
    if (s >= kMissileCountdown && s <= kMissileReleased) {
        vxSetBackColorAverage(0, 0, 0);
        CameraBlock& b = CameraBlocks[MissileRiderCamera(o)];
        b.shakeOffset = {0.0f, 0.0f, 0.0f};
        b.shakeState = 0;
    }
    if (s == kMissileBoarding || s == kMissileLaunchRider) RequestPlayerAction(o->character, kMissileActionFree, 0);
    if (w->cloudLayer != nullptr) FreeTask(w->cloudLayer);
    w->cloudLayer = nullptr;
    FreeTaskWorkSlot(task, &task->velocityWork);
    if (DockMissile == task) DockMissile = nullptr;
    DockWaterRipples.count = 0;
    // The music, in one-player play, unless the stage itself is being freed,
    // by its session's end or its own free (the next mode keeps its own).
    if (PlayerTasks[1] != nullptr || DockStageFreeing || StageSessionEnding()) return;
    if (s == kMissileLaunchRider || s == kMissileReleased || (s == kMissileEnd && o->spare == 0))
        StartStageMusicNow(gMissileFirstTrack.c_str());
    else SetBgm(gMissileFirstTrack.c_str());
}

// ---- Cameras ----

namespace {

int32_t MissileCameraIndexOf(const CameraBlock* block) {
    for (int32_t i = 0; i < kCameraCount; ++i)
        if (&CameraBlocks[i] == block) return i;
    return 0;
}

void ClearMissileCameraWork() {
    CameraWork& cw = CameraWorkRecord;
    std::memset(&cw, 0, sizeof cw);
    cw.resolveKind = 0;
    cw.collision = 1;
}

VxVector MissileTurnedY(const VxVector& v, int32_t angle) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    VxVector out;
    vxMatrixTransform(&m, &out, &v, 1);
    return out;
}

VxVector MissileViewerCentre(int32_t player) {
    const ObjectWork* p = player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
    if (p == nullptr) return {0.0f, 0.0f, 0.0f};
    VxVector at = p->pos;
    if (p->collision != nullptr && p->collision->shapes != nullptr && p->collision->shapeCount > 0)
        CollisionShapeCenter(p, &p->collision->shapes[0], &at);
    return at;
}

VxVector MissileLerp(const VxVector& a, const VxVector& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace

void MissileOrbitCamera(CameraBlock* block, CameraLayer* layer) {
    (void)block;
    MissileCameraWork w;
    std::memcpy(&w, layer->work, sizeof w);
    const int32_t c = w.counter;
    ++w.counter;
    std::memcpy(layer->work, &w, sizeof w);
    ClearMissileCameraWork();
    CameraWork& cw = CameraWorkRecord;
    cw.target = {kMissileOrbitCentre.x, kMissileOrbitCentre.y + 0.15f * float(c), kMissileOrbitCentre.z};
    const VxVector from = {kMissileOrbitStartEye.x - kMissileOrbitCentre.x,
                           kMissileOrbitStartEye.y - kMissileOrbitCentre.y,
                           kMissileOrbitStartEye.z - kMissileOrbitCentre.z};
    const VxVector turned = MissileTurnedY(from, (c - 120) * 32);
    cw.eye = {kMissileOrbitCentre.x + turned.x, kMissileOrbitCentre.y + turned.y, kMissileOrbitCentre.z + turned.z};
}

void MissilePathCamera(CameraBlock* block, CameraLayer* layer, const MissileCameraBand* bands, int32_t rows) {
    (void)layer;
    const VxVector centre = MissileViewerCentre(MissileCameraIndexOf(block));
    const float h = centre.y + 5.0f;
    const MissileCameraBand* band = &bands[0];
    float t = 0.0f;
    for (int32_t i = 0; i < rows; ++i) {
        if (h >= bands[i].heightFrom && h <= bands[i].heightTo) {
            band = &bands[i];
            const float span = band->heightTo - band->heightFrom;
            t = span != 0.0f ? (h - band->heightFrom) / span : 0.0f;
            break;
        }
    }
    if (DockMissile != nullptr && DockMissile->objectWork != nullptr) {
        const ObjectWork* m = DockMissile->objectWork;
        DockMissileCameraYaw = MissileHandleThird(m->nextAction) + m->ang.y;
    }
    const VxVector offset = MissileTurnedY(MissileLerp(band->eyeFrom, band->eyeTo, t), DockMissileCameraYaw);
    ClearMissileCameraWork();
    CameraWork& cw = CameraWorkRecord;
    cw.target = MissileLerp(band->pointFrom != nullptr ? *band->pointFrom : centre,
                            band->pointTo != nullptr ? *band->pointTo : centre, t);
    const float base = band->rotateWithHeight != 0 ? h : 0.0f;
    cw.eye = {centre.x + offset.x, base + offset.y, centre.z + offset.z};
}

void MissileClimbPathCamera(CameraBlock* block, CameraLayer* layer) {
    MissilePathCamera(block, layer, kMissileClimbBands, 4);
}

void MissileReleasePathCamera(CameraBlock* block, CameraLayer* layer) {
    MissilePathCamera(block, layer, kMissileReleaseBands, 1);
}
