// Stage 22's sliding shutter: see shutter22.h.
#include "src/stg22/shutter22.h"

#include <cmath>
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_switch.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg22/stg22_kinds_data.h"

namespace stg22 {

const CollisionShape kShutterShapes[3] = {
    {0, kShapeBox, 0x77, 0, 0x8000, {20.0f, 30.0f, 0.0f}, 60.0f, 30.0f, 18.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-55.0f, 30.0f, 0.0f}, 25.0f, 30.0f, 18.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-30.0f, -5.5f, 0.0f}, 100.0f, 5.0f, 20.0f, 0, 0, 0},
};

namespace {

constexpr const char* kShutterSource = "shutter22";
constexpr float kShutterRightX = 20.0f, kShutterLeftX = -55.0f;
constexpr float kShutterSpringDamping = 0.983f, kShutterSpringBounce = 0.6f;
constexpr float kShutterSpringKick[3] = {1.0f, 1.5f, 2.0f};
// The door's frame for mode 3: a player in -10 < y < 80, |x| < 100,
// -80 < z < 150.
constexpr float kShutterFrontLowY = -10.0f, kShutterFrontHighY = 80.0f, kShutterFrontHalfX = 100.0f,
                kShutterFrontBackZ = -80.0f, kShutterFrontFarZ = 150.0f;
// Each blinking lamp part is lit for the second half of its period, fading in
// and out over 3 frames.
constexpr int32_t kShutterBlinkFade = 3;
constexpr float kShutterBlinkSpacing = 10.0f;
// The stand-ins of missing models.
constexpr uint32_t kShutterPlainPanel = 0xFF7888A0u, kShutterPlainRed = 0xFFFF2020u, kShutterPlainGreen = 0xFF20FF20u;

int32_t ShutterModeOf(const ObjectWork* o) { return o->ang.z & 3; }
int32_t ShutterIdOf(const ObjectWork* o) { return o->ang.x & 0xFF; }

void SayShutterPlainShapes() {
    static bool said = false;
    SayOnce(said, "shutter: models missing from the stage data; plain built-in shapes stand in\n");
}

// The door's turn about y applied to a vector.
VxVector ShutterTurnY(int32_t angle, const VxVector& v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    VxVector out = v;
    vxMatrixTransform(&m, &out, &v, 1);
    return out;
}

// Rebuilds the three boxes from the opening: the panels' centres slide, every
// centre and half size is turned by the door's angle, the half sizes kept
// positive so that the boxes stay axis-aligned.
void ShutterPlaceBoxes(Task* task, float opening) {
    CollisionRecord* c = task->objectWork->collision;
    if (c == nullptr || c->shapes == nullptr) return;
    const int32_t angle = task->objectWork->ang.y;
    for (int i = 0; i < 3; ++i) {
        VxVector centre = kShutterShapes[i].centre;
        if (i == 0) centre.x = kShutterRightX + kShutterRightTravel * opening;
        if (i == 1) centre.x = kShutterLeftX - kShutterLeftTravel * opening;
        const VxVector half = ShutterTurnY(angle, {kShutterShapes[i].a, kShutterShapes[i].b, kShutterShapes[i].c});
        c->shapes[i].centre = ShutterTurnY(angle, centre);
        c->shapes[i].a = std::fabs(half.x);
        c->shapes[i].b = std::fabs(half.y);
        c->shapes[i].c = std::fabs(half.z);
    }
    CollisionCalcRadius(task);
}

bool ShutterPlayerInFront(const ObjectWork* o, int32_t p) {
    const ObjectWork* player = PlayerObjectWorks[p];
    if (player == nullptr) return false;
    const VxVector d = {player->pos.x - o->pos.x, player->pos.y - o->pos.y, player->pos.z - o->pos.z};
    const VxVector l = ShutterTurnY(-o->ang.y, d);
    return l.y > kShutterFrontLowY && l.y < kShutterFrontHighY && std::fabs(l.x) < kShutterFrontHalfX &&
           l.z > kShutterFrontBackZ && l.z < kShutterFrontFarZ;
}

bool ShutterPlayerNear(const ObjectWork* o, float radius) {
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player != nullptr && vxDistance(&player->pos, &o->pos) < radius) return true;
    }
    return false;
}

// One frame of the three springs; `mirrored` for the settling after a close.
void ShutterStepSprings(ShutterWork* w, bool mirrored) {
    for (int i = 0; i < 3; ++i) {
        float& x = w->spring[i];
        float& v = w->springVelocity[i];
        x += v;
        v = v * kShutterSpringDamping - (0.2f + 0.02f * float(i)) * x;
        if (!mirrored && x < 0.0f) {
            x = 0.0f;
            v = std::fabs(v) * kShutterSpringBounce;
        } else if (mirrored && x > 0.0f) {
            x = 0.0f;
            v = -std::fabs(v) * kShutterSpringBounce;
        }
    }
}

void ShutterKick(ShutterWork* w, float sign) {
    for (int i = 0; i < 3; ++i) w->springVelocity[i] = sign * kShutterSpringKick[i];
}

void ShutterRunState(Task* task, ShutterWork* w) {
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kShutterShut:
            w->red = 1.0f;
            w->green = 0.0f;
            w->opening = 0.0f;
            w->unlock = 0.0f;
            break;
        case kShutterSignalling:
            w->red = w->green = 1.0f;
            if (++o->spare >= kShutterSignalFrames) {
                o->action = kShutterUnlocking;
                o->spare = 0;
            }
            break;
        case kShutterUnlocking:
            w->red = 0.0f;
            w->green = 1.0f;
            w->unlock += kShutterUnlockStep;
            if (w->unlock >= 1.0f) {
                w->unlock = 1.0f;
                o->action = kShutterOpening;
            }
            break;
        case kShutterOpening:
            w->opening += kShutterOpenStep;
            if (w->opening > 1.0f) {
                w->opening = 1.0f;
                o->action = kShutterOpen;
                PlaySoundEffect(kShutterOpenEffect, SoundOwnerKey(task), 1, 0);
                SayOnce("stg22: a shutter opens\n");
                ShutterKick(w, 1.0f);
            }
            break;
        case kShutterOpen:
            w->red = 0.0f;
            w->green = 1.0f;
            ShutterStepSprings(w, false);
            break;
        case kShutterClosing:
            w->red = w->green = 1.0f;
            if (w->unlock > 0.0f) {
                w->unlock -= kShutterUnlockStep;
                if (w->unlock < 0.0f) w->unlock = 0.0f;
            } else {
                w->opening -= kShutterOpenStep;
                if (w->opening < 0.0f) {
                    w->opening = 0.0f;
                    o->action = kShutterSettling;
                    o->spare = 0;
                    ShutterKick(w, -1.0f);
                }
            }
            break;
        case kShutterSettling:
            w->red = 1.0f;
            w->green = 0.0f;
            ShutterStepSprings(w, true);
            if (++o->spare >= kShutterSettleFrames) {
                o->action = kShutterShut;
                o->spare = 0;
            }
            break;
        default: o->action = kShutterShut; break;
    }
}

// Draws a part at an offset along x, tinted (white: plainly).
void ShutterDrawPart(const VxObject* node, float dx, uint32_t tint) {
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, node->pos[0] + dx, node->pos[1], node->pos[2]);
    vxRotateZYX(node->ang[2], m, node->ang[1], node->ang[0]);
    if (tint == 0xFFFFFFFFu) vxDrawChunkModel(node->chunkModel());
    else DrawChunkModelTinted(tint, node->chunkModel());
    vxPopMatrix();
}

void ShutterPlainBox(float x, float y, float z, float w, float h, float l, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    DrawCarBox(w, h, l, colour, 0xFFFFFFFFu);
    vxPopMatrix();
}

uint32_t ShutterLampTint(float level) { return LerpColor(kShutterLampDark, 0xFFFFFFFFu, level); }

}  // namespace

ShutterWork* ShutterWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ShutterWork*>(task->velocityWork) : nullptr;
}

int32_t IsShutterConditionMet(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    const ObjectWork* o = task->objectWork;
    const int32_t id = ShutterIdOf(o);
    switch (ShutterModeOf(o)) {
        case kShutterBySwitch:
            // An id beyond the switch channels names no switch.
            return id < kSwitchChannelCount && (SwitchChannelStates[id] & kSwitchChannelOn) != 0 ? 1 : 0;
        case kShutterByEnemies: return EnemyGroupCounts[id] == 0 ? 1 : 0;
        case kShutterByDynamite: return CountDynamitesInGroup(id) == 0 ? 1 : 0;
        default: return ShutterPlayerInFront(o, 0) || ShutterPlayerInFront(o, 1) ? 1 : 0;
    }
}

void LoadShutter(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task)) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<ShutterWork*>(CallocTagged(1, sizeof(ShutterWork), kShutterSource, __LINE__));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display = &ShutterDisplay;
    task->exec = &ShutterExec;
    task->destructor = &ReleaseShutter;
    ObjectWork* o = task->objectWork;
    o->action = kShutterShut;
    o->spare = 0;
    w->red = 1.0f;
    CollisionInit(task, kShutterShapes, 3, kShutterClass);
    ShutterPlaceBoxes(task, 0.0f);
}

void ShutterExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task)) return;
    ShutterWork* w = ShutterWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t mode = ShutterModeOf(o);
    if (IsShutterConditionMet(task) == 0) {
        if (mode == kShutterByPresence) {
            if (o->action == kShutterOpen) {
                o->action = kShutterClosing;
                o->spare = 0;
            }
        } else if (o->action != kShutterShut) {
            o->action = kShutterShut;
            o->spare = 0;
        }
    } else if (o->action == kShutterShut &&
               (mode != kShutterByEnemies || ShutterPlayerNear(o, o->scale.x + kShutterApproach))) {
        o->action = kShutterSignalling;
        o->spare = 0;
        PlaySoundEffect(kShutterStartEffect, SoundOwnerKey(task), 1, 0);
    }
    ShutterRunState(task, w);
    ShutterPlaceBoxes(task, w->opening);
    CollisionRegister(task);
}

void ShutterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const ShutterWork* w = ShutterWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    StageItemFinds<Stg22KindData>& finds = Stg22KindFinds();
    if (VxTexlist* list = finds.Texlist(Stg22KindData::ShutterTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    const float right = kShutterRightTravel * w->opening, left = -kShutterLeftTravel * w->opening;
    const VxObject* frame = finds.ChunkNode(Stg22KindData::ShutterFrame);
    const VxObject* panelRight = finds.ChunkNode(Stg22KindData::ShutterPanelRight);
    const VxObject* panelLeft = finds.ChunkNode(Stg22KindData::ShutterPanelLeft);
    if (panelRight == nullptr || panelLeft == nullptr) {
        // The panels as their boxes, the lamps as two small blocks above.
        SayShutterPlainShapes();
        ShutterPlainBox(kShutterRightX + right, 0.0f, 0.0f, 60.0f, 30.0f, 18.0f, kShutterPlainPanel);
        ShutterPlainBox(kShutterLeftX + left, 0.0f, 0.0f, 25.0f, 30.0f, 18.0f, kShutterPlainPanel);
        ShutterPlainBox(-8.0f, 62.0f, 0.0f, 4.0f, 2.0f, 2.0f, LerpColor(kShutterLampDark, kShutterPlainRed, w->red));
        ShutterPlainBox(8.0f, 62.0f, 0.0f, 4.0f, 2.0f, 2.0f, LerpColor(kShutterLampDark, kShutterPlainGreen, w->green));
        vxPopMatrix();
        return;
    }
    ShutterDrawPart(frame, 0.0f, 0xFFFFFFFFu);
    ShutterDrawPart(panelRight, right, 0xFFFFFFFFu);
    ShutterDrawPart(panelLeft, left, 0xFFFFFFFFu);
    // The panels' translucent inner part (its node placed from a panel's
    // centre) in each panel, offset by the first two springs.
    if (const VxObject* inner = finds.ChunkNode(Stg22KindData::ShutterPanelInner)) {
        ShutterDrawPart(inner, kShutterRightX + right + w->spring[0], kShutterPanelTint);
        ShutterDrawPart(inner, kShutterLeftX + left - w->spring[1], kShutterPanelTint);
    }
    // Three blinking lamp parts, one lamp model in a row 10 apart, shaken by
    // the third spring.
    if (const VxObject* blink = finds.ChunkNode(Stg22KindData::ShutterBlinkLamp))
        for (int i = 0; i < 3; ++i) {
            const int32_t period = kShutterBlinkPeriods[i];
            ShutterDrawPart(blink, float(i - 1) * kShutterBlinkSpacing + w->spring[2],
                            ShutterLampTint(PeriodicFadeValue(period / 2, period, kShutterBlinkFade)));
        }
    ShutterDrawPart(finds.ChunkNode(Stg22KindData::ShutterRedLamp), 0.0f, ShutterLampTint(w->red));
    ShutterDrawPart(finds.ChunkNode(Stg22KindData::ShutterGreenLamp), 0.0f, ShutterLampTint(w->green));
    vxPopMatrix();
}

void ReleaseShutter(Task* task) {
    if (task == nullptr) return;
    if (ShutterWork* w = ShutterWorkOf(task)) {
        FreeTagged(w, kShutterSource, __LINE__);
        task->velocityWork = nullptr;
    }
}

}  // namespace stg22
