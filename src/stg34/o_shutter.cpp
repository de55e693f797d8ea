#include "src/stg34/o_shutter.h"

#include <cmath>

#include "port/vx_immediate.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/comobj.h"
#include "src/object/o_trail.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg34/last_kit_objects.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

namespace {

constexpr const char* kShutterSource = "o_shutter";

// The two panels: A 60 x 30 x 18 at (20, 30, 0), B 25 x 30 x 18 at (-55, 30, 0).
constexpr CollisionShape kPanels[2] = {
    {0, kShapeBox, 0x77, 0, 0, {20.0f, 30.0f, 0.0f}, 60.0f, 30.0f, 18.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-55.0f, 30.0f, 0.0f}, 25.0f, 30.0f, 18.0f, 0, 0, 0},
};
constexpr float kPanelARest = 20.0f, kPanelATravel = 95.0f;
constexpr float kPanelBRest = -55.0f, kPanelBTravel = -30.5f;
constexpr VxVector kWallBoxSize = {200.0f, 120.0f, 5.0f};

constexpr float kGlowStep = 0.05f;
constexpr float kOpenStep = 0.015f;
constexpr int32_t kUnlockFrames = 15;  // leaves after the counter passes it
constexpr int32_t kSettleFrames = 20;
constexpr float kSlatStiffness[3] = {0.2f, 0.22f, 0.24f};
constexpr float kSlatKick[3] = {1.0f, 1.5f, 2.0f};
constexpr float kSlatDamping = 0.983f;
constexpr float kSlatBounce = 0.6f;

int32_t Kind(const Task* task) { return task->objectWork->ang.z & 3; }
int32_t Id(const Task* task) { return task->objectWork->ang.x & 0xFF; }

uint16_t& Counter(Task* task) { return task->objectWork->spare; }

bool Player0Near(const ObjectWork* o) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return false;
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    return dx * dx + dy * dy + dz * dz < kShutterHearingDistance * kShutterHearingDistance;
}

void PlayNear(Task* task, int32_t effect) {
    ObjectWork* o = task->objectWork;
    if (!Player0Near(o)) return;
    PlaySoundEffectAt(&o->pos, effect, SoundOwnerKey(task), 0, kShutterEffectVolume);
}

// A player's position in the shutter's frame lies in the doorway's box.
bool PlayerInFront(const ObjectWork* o, const ObjectWork* p) {
    if (p == nullptr) return false;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -o->ang.y);
    const VxVector d = {p->pos.x - o->pos.x, p->pos.y - o->pos.y, p->pos.z - o->pos.z};
    VxVector l;
    vxMatrixTransform(&m, &l, &d, 1);
    return l.y > -10.0f && l.y < 80.0f && std::fabs(l.x) < 100.0f && l.z > -150.0f && l.z < 80.0f;
}

void Springs(ShutterWork* w, bool reversed) {
    for (int i = 0; i < 3; ++i) {
        w->slat[i] += w->slatVelocity[i];
        w->slatVelocity[i] = kSlatDamping * w->slatVelocity[i] - kSlatStiffness[i] * w->slat[i];
        if (!reversed && w->slat[i] < 0.0f) {
            w->slat[i] = 0.0f;
            w->slatVelocity[i] = kSlatBounce * std::fabs(w->slatVelocity[i]);
        } else if (reversed && w->slat[i] > 0.0f) {
            w->slat[i] = 0.0f;
            w->slatVelocity[i] = -kSlatBounce * std::fabs(w->slatVelocity[i]);
        }
    }
}

void KickSlats(ShutterWork* w, float sign) {
    for (int i = 0; i < 3; ++i) w->slatVelocity[i] = sign * kSlatKick[i];
}

void MakeWallBox(Task* task) {
    const VxAngle3 turn = {0, task->objectWork->ang.y, 0};
    CreateChildCollisionBox(task, &turn, &kWallBoxSize);
}

void DropWallBox(Task* task) {
    if (Task* box = task->child) KillTaskNextStep(box);
}

void Step(Task* task, ShutterWork* w) {
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kShutterClosed:
            w->red = 1.0f;
            w->green = 0.0f;
            w->open = 0.0f;
            w->glow = 0.0f;
            if (task->child == nullptr) MakeWallBox(task);
            break;
        case kShutterUnlocking:
            w->red = w->green = 1.0f;
            if (++Counter(task) > kUnlockFrames) {
                o->action = kShutterGlowingUp;
                Counter(task) = 0;
            }
            break;
        case kShutterGlowingUp:
            w->red = 0.0f;
            w->green = 1.0f;
            w->glow += kGlowStep;
            if (w->glow > 1.0f) {
                w->glow = 1.0f;
                o->action = kShutterOpening;
            }
            break;
        case kShutterOpening:
            w->red = 0.0f;
            w->green = 1.0f;
            w->open += kOpenStep;
            if (w->open > 1.0f) {
                w->open = 1.0f;
                o->action = kShutterOpen;
                PlayNear(task, kShutterEndEffect);
                KickSlats(w, 1.0f);
            }
            break;
        case kShutterOpen:
            w->red = 0.0f;
            w->green = 1.0f;
            Springs(w, false);
            break;
        case kShutterClosing:
            w->red = w->green = 1.0f;
            // The glow fades first; the door slides only once it is out.
            w->glow -= kGlowStep;
            if (w->glow <= 0.0f) {
                w->glow = 0.0f;
                w->open -= kOpenStep;
                if (w->open < 0.0f) {
                    w->open = 0.0f;
                    o->action = kShutterSettling;
                    Counter(task) = 0;
                    PlayNear(task, kShutterEndEffect);
                    KickSlats(w, -1.0f);
                }
            }
            break;
        case kShutterSettling:
            w->red = 1.0f;
            w->green = 0.0f;
            Springs(w, true);
            if (++Counter(task) > kSettleFrames) o->action = kShutterClosed;
            break;
        default: o->action = kShutterClosed; break;
    }
    if (o->action == kShutterOpening || o->action == kShutterOpen) DropWallBox(task);
}

// ---- Drawing ----

// The models, looked up again at each shutter's load (the data module may
// have been replaced since the last stage).
VxObject* gModels[4] = {};

void TakeModels() {
    bool missing = false;
    for (int i = 0; i < 4; ++i) {
        gModels[i] = FindStageModelNode(ShutterModelName(static_cast<ShutterModel>(i)));
        missing = missing || gModels[i] == nullptr;
    }
    static bool said = false;
    if (missing) SayOnce(said, "shutter: models missing from the stage data; plain shapes are drawn\n");
}

VxObject* ShutterModelNode(ShutterModel m) { return gModels[static_cast<int>(m)]; }

uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float ca = static_cast<float>((a >> s) & 0xFF), cb = static_cast<float>((b >> s) & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << s;
    }
    return out;
}

// A flat quad in the shutter's plane (z), from (x0, y0) to (x1, y1).
void PlainQuad(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
    const VxColoredVertex3D v[4] = {{x0, y0, z, colour}, {x1, y0, z, colour}, {x0, y1, z, colour}, {x1, y1, z, colour}};
    vxBeginPolygon3D(0);
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(v, 4);
}

void DrawAt(VxObject* model, float dx, float dy, float dz) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), dx, dy, dz);
    epDrawObject(model);
    vxPopMatrix();
}

constexpr uint32_t kPanelColour = 0xff707880u;
constexpr uint32_t kFrameColour = 0xff404048u;
constexpr uint32_t kGlowColour = 0xff20c040u;
constexpr uint32_t kLampDark = 0xff101010u;
constexpr uint32_t kLampLit = 0xffffffffu;
constexpr uint32_t kDoorwayColour = 0x70ffffffu;

// Kind 3's doorway marks, seen from behind: two translucent quads at the
// doorway's sides.
void DrawDoorwayMarks() {
    const VxColoredVertex3D left[4] = {{-100.0f, 0.0f, -2.0f, kDoorwayColour},
                                       {-90.0f, 0.0f, -2.0f, kDoorwayColour},
                                       {-100.0f, 60.0f, -2.0f, kDoorwayColour},
                                       {-90.0f, 60.0f, -2.0f, kDoorwayColour}};
    const VxColoredVertex3D right[4] = {{90.0f, 0.0f, -2.0f, kDoorwayColour},
                                        {100.0f, 0.0f, -2.0f, kDoorwayColour},
                                        {90.0f, 60.0f, -2.0f, kDoorwayColour},
                                        {100.0f, 60.0f, -2.0f, kDoorwayColour}};
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 5, 1);
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(left, 4);
    vxDrawColoredStrip3D(right, 4);
}

// The camera lies on the shutter's +z side.
bool CameraBehind(const ObjectWork* o) {
    const LandViewCamera& c = LandViewCameras[CurrentViewportIndex & 1];
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -o->ang.y);
    const VxVector d = {c.pos.x - o->pos.x, c.pos.y - o->pos.y, c.pos.z - o->pos.z};
    VxVector l;
    vxMatrixTransform(&m, &l, &d, 1);
    return l.z > 0.0f;
}

}  // namespace

ShutterWork* ShutterWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<ShutterWork*>(task->velocityWork) : nullptr;
}

Task* ShutterWallBox(Task* task) { return task != nullptr ? task->child : nullptr; }

int32_t ShutterCondition(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t id = Id(task);
    switch (Kind(task)) {
        case 0:
            // The switch table holds 32 bytes: a larger id is never on.
            if (id >= kStageSwitchCount) {
#ifndef NDEBUG
                static bool said = false;
                SayOnce(said, "shutter: switch id past the switch table; never opens\n");
#endif
                return 0;
            }
            return (SwitchChannelStates[id] & 1) != 0 ? 1 : 0;
        case 1: return EnemyGroupCounts[id] == 0 ? 1 : 0;
        case 2: return CountDynamitesInGroup(id) == 0 ? 1 : 0;
        default: return PlayerInFront(o, PlayerObjectWorks[0]) || PlayerInFront(o, PlayerObjectWorks[1]) ? 1 : 0;
    }
}

void ObjectShutter(Task* task) {
    if (task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->velocityWork == nullptr) {
        void* w = CallocTagged(1, sizeof(ShutterWork), kShutterSource, __LINE__);
        if (w == nullptr) return;  // tried again next frame
        task->velocityWork = static_cast<PlayerVelocityWork*>(w);
    }
    TakeModels();
    task->display = &ObjectShutterDisplay;
    task->exec = &ObjectShutterExec;
    task->destructor = &ObjectShutterDestroy;
    CollisionInit(task, kPanels, 2, kShutterClass);
    task->objectWork->action = kShutterClosed;
    Counter(task) = 0;
}

void ObjectShutterExec(Task* task) {
    ObjectWork* o = task->objectWork;
    ShutterWork* w = ShutterWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    // While the world is frozen the door holds where it is (it still blocks).
    if (WorldFreeze != 0) {
        CollisionRegister(task);
        return;
    }
    if (ShutterCondition(task) != 0) {
        if (o->action == kShutterClosed) {
            o->action = kShutterUnlocking;
            Counter(task) = 0;
            PlayNear(task, kShutterOpenEffect);
        }
    } else if (Kind(task) == 3) {
        if (o->action == kShutterOpen) o->action = kShutterClosing;
    } else {
        o->action = kShutterClosed;
    }
    Step(task, w);
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount >= 2) {
        o->collision->shapes[0].centre.x = kPanelARest + kPanelATravel * w->open;
        o->collision->shapes[1].centre.x = kPanelBRest + kPanelBTravel * w->open;
        CollisionCalcRadius(task);
    }
    CollisionRegister(task);
}

void ObjectShutterDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const ShutterWork* w = ShutterWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    const float a = kPanelATravel * w->open, b = kPanelBTravel * w->open;
    const uint32_t lamp1 = Lerp(kLampDark, kLampLit, w->red * PeriodicFadeValue(20, 38, 6));
    const uint32_t lamp2 = Lerp(kLampDark, kLampLit, w->green * PeriodicFadeValue(10, 14, 3));
    const uint32_t lamp3 =
        o->action == kShutterClosed ? Lerp(kLampDark, kLampLit, PeriodicFadeValue(15, 30, 5)) : kLampLit;
    if (VxObject* panelA = ShutterModelNode(ShutterModel::PanelA)) {
        DrawAt(panelA, a, 0.0f, 0.0f);
        if (VxObject* panelB = ShutterModelNode(ShutterModel::PanelB)) DrawAt(panelB, b, w->slat[0], 0.0f);
        if (VxObject* frame = ShutterModelNode(ShutterModel::Frame)) DrawAt(frame, 0.0f, 0.0f, 0.0f);
        if (VxObject* glow = ShutterModelNode(ShutterModel::Glow)) DrawAt(glow, 0.0f, 20.0f * w->glow, 0.0f);
    } else {
        // Plain shapes: the panels, the frame's lintel and the glow strip
        // behind the panels; the front faces -z.
        PlainQuad(-40.0f + a, 0.0f, 80.0f + a, 60.0f, 0.5f, kPanelColour);
        PlainQuad(-80.0f + b, w->slat[0], -30.0f + b, 60.0f + w->slat[0], 0.5f, kPanelColour);
        PlainQuad(-100.0f, 60.0f, 100.0f, 72.0f, 0.0f, kFrameColour);
        if (w->glow > 0.0f) PlainQuad(-80.0f, 20.0f * w->glow - 2.0f, 80.0f, 20.0f * w->glow, 1.0f, kGlowColour);
    }
    // The three lamps before the lintel, tinted from dark toward white.
    const uint32_t tints[3] = {lamp1, lamp2, lamp3};
    for (int i = 0; i < 3; ++i) {
        const float x = -25.0f + 20.0f * static_cast<float>(i);
        PlainQuad(x, 62.0f, x + 10.0f, 70.0f, -1.0f, tints[i]);
    }
    if (Kind(task) == 3 && CameraBehind(o)) DrawDoorwayMarks();
    vxPopMatrix();
}

void ObjectShutterDestroy(Task* task) {
    if (task->velocityWork == nullptr) return;
    FreeTagged(task->velocityWork, kShutterSource, __LINE__);
    task->velocityWork = nullptr;
}
