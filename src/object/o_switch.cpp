// The floor switch: see o_switch.h.
#include "src/object/o_switch.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"
#include "src/object/o_carry.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

uint8_t SwitchChannelStates[kSwitchChannelCount] = {};

void ClearSwitchChannelStates() { std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates); }

namespace {

constexpr const char* kSwitchObjectSource = "..\\..\\src\\OBJECT\\o_switch";
constexpr float kSpring = 0.01875f;
constexpr float kDamping = 0.95f;
constexpr float kPushGain = 0.2f;
constexpr float kMaxSpeed = 25.0f;
constexpr float kMaxOffset = 8.0f;
constexpr float kPressDistance = 3.2f;
constexpr float kLowestOffset = -5.0f;
constexpr float kPlayerReach = 8.0f;
constexpr float kPresserReach = 12.0f;
constexpr float kSideZone = 20.0f;
constexpr float kTiltRadiusSquared = 65.61f;  // 8.1 squared
constexpr uint8_t kGlowFull = 255;
constexpr uint32_t kGlowBase = 0xFFFFFFFFu;
constexpr uint32_t kLitColour = 0xFFEEEEDDu;
constexpr uint32_t kOrbDark = 0xFFB0B0BFu;
constexpr uint32_t kStripOverrideMask = 0xFF;
constexpr uint32_t kStripUnlit = 0x300;
constexpr uint32_t kStripLit = 0x200;
// The plain shapes drawn when the data lacks the switch's models.
constexpr uint32_t kPlainBaseColour = 0xFF707078u;

VxTexName gTexNames[1] = {{"sikake_01_128", 0, {}}};
VxTexlist gTexlist = {gTexNames, 1};

ObjectWork* Work(Task* task) { return task->objectWork; }
uint8_t& PressedCountdown(Task* task) { return task->objectWork->character; }
bool Pressed(Task* task) { return task->objectWork->character != 0; }
uint8_t& Lit(Task* task) { return task->objectWork->nextAction; }
uint16_t& FramesLeft(Task* task) { return task->objectWork->spare; }
uint8_t& SwitchRecordChannel(const SwitchRecord* s) { return SwitchChannelStates[s->channel % kSwitchChannelCount]; }

float LengthSquared(const VxVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// The colour word as the four override floats (alpha, red, green, blue).
void SetColourOverride(uint32_t argb) {
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = static_cast<float>((argb >> (24 - 8 * i)) & 0xFF) / 255.0f;
}

void SwitchFogOff() {
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void FogOn() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

// The model, or the plain box of the given half sizes (from y0 up) in the
// colour override's colour; a missing model is said once.
void DrawSwitchPart(CommonModel which, float half, float y0, float height, uint32_t colour) {
    static bool said = false;
    if (!DrawCommonModelOrBox(which, half, height / 2.0f, half, y0, colour))
        SayOnce(said, "switch: a model is missing; it draws as plain built-in shapes\n");
}

}  // namespace

VxTexlist* SwitchTexlist() { return &gTexlist; }
void AssignSwitchTexture(const VxTexlist* loaded) { AssignTexturesByName(&gTexlist, loaded); }

SwitchRecord* SwitchRecordOf(Task* task) {
    return task != nullptr ? reinterpret_cast<SwitchRecord*>(task->userWork) : nullptr;
}

int16_t SwitchKindOf(float p1) {
    const int32_t kind = crt::FloatToInt(p1);
    return kind >= 0 && kind <= 4 ? static_cast<int16_t>(kind) : static_cast<int16_t>(kSwitchToggleAlt);
}

uint16_t SwitchChannelOf(float p2) {
    const auto channel = static_cast<uint16_t>(crt::FloatToInt(p2));
    return channel < kSwitchChannelCount ? channel : static_cast<uint16_t>(kSwitchChannelCount - 1);
}

uint16_t SwitchTimeOf(float p3) {
    return p3 > 5.0f && p3 < 30000.0f ? static_cast<uint16_t>(crt::FloatToInt(p3)) : static_cast<uint16_t>(5);
}

void Switch(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    switch (Work(task)->action) {
        case 0: StartSwitch(task); break;
        case 1: SwitchExec(task); break;
        default: break;
    }
}

void StartSwitch(Task* task) {
    task->display = DisplaySwitch;
    task->destructor = FreeSwitchRecord;
    if (InitSwitchRecord(task) == nullptr) return;  // tried again next frame
    ObjectWork* o = Work(task);
    o->character = 0;
    o->nextAction = 0;
    o->spare = 0;
    o->action = 1;
}

SwitchRecord* InitSwitchRecord(Task* task) {
    if (SwitchRecord* s = SwitchRecordOf(task)) return s;
    auto* s = static_cast<SwitchRecord*>(CallocTagged(1, sizeof(SwitchRecord), kSwitchObjectSource, 517));
    if (s == nullptr) return nullptr;
    const ObjectWork* o = Work(task);
    s->kind = SwitchKindOf(o->scale.x);
    s->channel = SwitchChannelOf(o->scale.y);
    task->userWork = reinterpret_cast<TaskUserWork*>(s);
    return s;
}

void SwitchExec(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    if (s == nullptr) return;
    StepSwitchOrb(task);
    switch (s->kind) {
        case kSwitchMomentary: MomentarySwitch(task); break;
        case kSwitchTimed: TimedSwitch(task); break;
        case kSwitchLatch: LatchSwitch(task); break;
        default: ToggleSwitch(task); break;
    }
    if (Lit(task) == 0) s->glow = s->glow >= 50 ? static_cast<uint8_t>(s->glow - 30) : static_cast<uint8_t>(20);
}

VxVector PushSwitchOrb(const VxVector& d, const VxVector& a, float r) {
    const VxVector e = {d.x - a.x, d.y - a.y, d.z - a.z};
    const bool above = e.y > 0.0f;
    float d2 = 0.0f;
    if (above) {
        d2 = LengthSquared(e);
    } else if (std::fabs(e.y) < kSideZone) {
        d2 = e.x * e.x + e.z * e.z;
    } else {
        const float below = std::fabs(e.y) - kSideZone;
        d2 = e.x * e.x + below * below + e.z * e.z;
    }
    // Out of reach, or on the orb's axis, where no direction to push in exists.
    if (!(d2 < r * r) || !(d2 > 0.0f)) return a;
    const float s = r / std::sqrt(d2);
    return {d.x - e.x * s, above ? d.y - e.y * s : a.y, d.z - e.z * s};
}

void StepSwitchOrb(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    const ObjectWork* o = Work(task);
    uint8_t& countdown = PressedCountdown(task);
    VxVector t = {s->offset.x + s->velocity.x, s->offset.y + s->velocity.y, s->offset.z + s->velocity.z};
    const float l = VecLength(t);
    if (l > 0.001f) {
        s->velocity.x -= kSpring * t.x;
        s->velocity.y -= kSpring * t.y;
        s->velocity.z -= kSpring * t.z;
    }
    if (l < 1.0f && LengthSquared(s->velocity) < 0.25f && countdown > 0) --countdown;
    if (l > kPressDistance) countdown = kSwitchPressedFrames;
    if (l > kMaxOffset) {
        const float k = kMaxOffset / l;
        t = {t.x * k, t.y * k, t.z * k};
    }
    if (t.y < kLowestOffset) t.y = kLowestOffset;
    s->velocity = {s->velocity.x * kDamping, s->velocity.y * kDamping, s->velocity.z * kDamping};
    const VxVector a = {t.x, t.y + kSwitchOrbRestHeight, t.z};

    // Every pusher visited counts, whether or not it reaches the orb.
    VxVector sum = {0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    auto push = [&](const VxVector& at, float reach) {
        const VxVector d = {at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
        const VxVector r = PushSwitchOrb(d, a, reach);
        sum = {sum.x + r.x, sum.y + r.y, sum.z + r.z};
        ++count;
    };
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) break;
        push(player->pos, kPlayerReach);
    }
    for (const VxVector* presser : SwitchPressers)
        if (presser != nullptr) push(*presser, kPresserReach);
    VxVector m = a;
    if (count > 1) {
        const float n = static_cast<float>(count);
        m = {sum.x / n, sum.y / n, sum.z / n};
    } else if (count == 1) {
        m = sum;
    }

    s->offset = {m.x, m.y - kSwitchOrbRestHeight, m.z};
    s->velocity.x += kPushGain * (m.x - a.x);
    s->velocity.y += kPushGain * (m.y - a.y);
    s->velocity.z += kPushGain * (m.z - a.z);
    const float speed = VecLength(s->velocity);
    if (speed > kMaxSpeed) {
        const float k = kMaxSpeed / speed;
        s->velocity = {s->velocity.x * k, s->velocity.y * k, s->velocity.z * k};
    }

    // The orb's lean from its horizontal offset, held within 8.
    const float hx = s->offset.x, hz = s->offset.z;
    const float h = std::sqrt(hx * hx + hz * hz);
    float x = hx, z = hz, lean = h;
    if (h >= kMaxOffset) {
        x = hx * kMaxOffset / h;
        z = hz * kMaxOffset / h;
        lean = kMaxOffset;
    }
    if (h != 0.0f)
        s->tiltZ = static_cast<int32_t>(std::atan2(x, std::sqrt(std::fmax(0.0f, kTiltRadiusSquared - x * x))) *
                                        -kRadiansToAngleF);
    s->tiltX = static_cast<int32_t>(std::atan2(z, std::sqrt(std::fmax(0.0f, kTiltRadiusSquared - lean * lean))) *
                                    kRadiansToAngleF);
}

void SetSwitchChannel(Task* task, int32_t on) {
    SwitchRecord* s = SwitchRecordOf(task);
    if (s == nullptr) return;
    uint8_t& c = SwitchRecordChannel(s);
    if (on != 0) {
        if ((c & kSwitchChannelOn) == 0) {
            PlaySoundEffect(kSwitchOnEffect, 0, 0, 0);
            char line[48];
            std::snprintf(line, sizeof line, "switch: channel %u on\n", static_cast<unsigned>(s->channel));
            win::OutputDebugString(line);
        }
        c = static_cast<uint8_t>(c | kSwitchChannelOn | kSwitchChannelChanged);
    } else {
        if ((c & kSwitchChannelOn) != 0) PlaySoundEffect(kSwitchOffEffect, 0, 0, 0);
        c = static_cast<uint8_t>((c & ~kSwitchChannelOn) | kSwitchChannelChanged);
    }
}

void ToggleSwitch(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    const bool pressed = Pressed(task);
    if (pressed && s->pressedLast == 0)
        SetSwitchChannel(task, (SwitchRecordChannel(s) & kSwitchChannelOn) == 0 ? 1 : 0);
    s->pressedLast = pressed ? 1 : 0;
    Lit(task) = SwitchRecordChannel(s) & kSwitchChannelOn;
    if (Lit(task) != 0) s->glow = kGlowFull;
}

void MomentarySwitch(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    if (Pressed(task)) {
        SetSwitchChannel(task, 1);
        Lit(task) = 1;
        s->glow = kGlowFull;
    } else {
        SetSwitchChannel(task, 0);
        Lit(task) = 0;
    }
}

void LatchSwitch(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    if (Pressed(task)) SetSwitchChannel(task, 1);
    Lit(task) = SwitchRecordChannel(s) & kSwitchChannelOn;
    if (Lit(task) != 0) s->glow = kGlowFull;
}

void TimedSwitch(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    uint8_t& c = SwitchRecordChannel(s);
    auto light = [&]() {
        Lit(task) = 1;
        s->glow = kGlowFull;
        SetSwitchTimer(task);
        SetSwitchBlink(task);
    };
    if ((c & kSwitchChannelChanged) != 0) {
        c = static_cast<uint8_t>(c & ~kSwitchChannelChanged);
        if ((c & kSwitchChannelOn) != 0) {
            light();
        } else {
            Lit(task) = 0;
            s->blink = 0;
        }
    }
    if (Pressed(task)) {
        SetSwitchChannel(task, 1);
        light();  // each press restarts the full time
        return;
    }
    if ((c & kSwitchChannelOn) == 0) {
        Lit(task) = 0;
        return;
    }
    if (s->blink != 0) {
        --s->blink;
    } else {
        Lit(task) = Lit(task) != 0 ? 0 : 1;
        if (Lit(task) != 0) s->glow = kGlowFull;
        SetSwitchBlink(task);
    }
    uint16_t& left = FramesLeft(task);
    if (left > 0) {
        --left;
        if (left == 0) {
            SetSwitchChannel(task, 0);
            Lit(task) = 0;
        }
    }
}

void SetSwitchTimer(Task* task) { FramesLeft(task) = SwitchTimeOf(Work(task)->scale.z); }

void SetSwitchBlink(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    const int32_t n = static_cast<int32_t>(FramesLeft(task)) - 40;
    if (n <= 0) {
        s->blink = 1;
        return;
    }
    const float rate = Lit(task) != 0 ? 0.06f : 0.04f;
    s->blink = static_cast<int16_t>(1 + static_cast<int32_t>(rate * static_cast<float>(n)));
}

void DisplaySwitch(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    const ObjectWork* o = Work(task);
    if (s == nullptr || o == nullptr || !vxPushMatrix()) return;
    vxSetTexlist(&gTexlist);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    DrawSwitchPart(CommonModel::SwitchBase, 6.0f, 0.0f, 1.0f, kPlainBaseColour);

    const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    VxDrawFlags =
        (VxDrawFlags & ~static_cast<uint32_t>(kVxDrawColorAdd | 0x200u)) | kVxDrawColorReplace | kVxDrawStripOverride;
    const float plain = static_cast<float>(s->glow) / 256.0f;
    float g = plain;
    if (s->kind == kSwitchTimed) g *= PeriodicFadeValue(15, 30, 6);
    const bool bright = g > 0.5f;
    VxStripFlagAndMask = kStripOverrideMask;
    VxStripFlagOrMask = bright ? kStripUnlit : kStripLit;
    if (bright) SwitchFogOff();
    const uint32_t glowColour = LerpColor(kGlowBase, kLitColour, plain);
    SetColourOverride(glowColour);
    DrawSwitchPart(CommonModel::SwitchGlow, 4.0f, 1.0f, 0.5f, glowColour);

    vxTranslate(m, 0.0f, s->offset.y, 0.0f);
    if (o->ang.y != 0) vxRotateY(m, -o->ang.y);
    if (s->tiltX != 0) vxRotateX(m, s->tiltX);
    if (s->tiltZ != 0) vxRotateZ(m, s->tiltZ);
    const auto a = static_cast<int32_t>(static_cast<float>(GlobalFrameCounter) * kDegreesToAngleF);
    const auto b = static_cast<int32_t>(static_cast<float>(GlobalFrameCounter + 30) * kDegreesToAngleF);
    VxMatrix wobble{};
    vxIdentityMatrix(&wobble);
    wobble.m[0][0] = 1.0f + 0.1f * vxSin(5 * a);
    wobble.m[1][1] = 1.0f + 0.04f * vxCos(3 * a);
    wobble.m[2][2] = 1.0f + 0.1f * vxSin(5 * b);
    vxMultiplyMatrix(m, m, &wobble);
    if ((SwitchRecordChannel(s) & kSwitchChannelOn) != 0) vxRotateY(m, 2 * a);
    const uint32_t orbColour = LerpColor(kOrbDark, kLitColour, g);
    SetColourOverride(orbColour);
    // The plain orb: a block round the orb's centre above the base.
    DrawSwitchPart(CommonModel::SwitchOrb, 1.5f, kSwitchOrbRestHeight - 1.5f, 3.0f, orbColour);
    if (bright) FogOn();

    VxDrawFlags = savedFlags;
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
    SetColourOverride(0);
    vxPopMatrix();
}

void FreeSwitchRecord(Task* task) {
    SwitchRecord* s = SwitchRecordOf(task);
    if (s == nullptr) return;
    FreeTagged(s, kSwitchObjectSource, 1316);
    task->userWork = nullptr;
}
