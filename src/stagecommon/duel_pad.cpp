// The duel stages' virtual pad: see duel_pad.h.
#include "src/stagecommon/duel_pad.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"

int32_t DuelSteerAngle(const VxVector& from, const VxVector& to) {
    const float a = std::atan2(to.x - from.x, to.z - from.z) * kRadiansToAngleF;
    return static_cast<int16_t>(0x4000 - crt::FloatToInt(a));
}

bool DuelFacesWithin(const ObjectWork* looker, const VxVector& target, int32_t window) {
    if (looker == nullptr) return false;
    const int32_t d = static_cast<int16_t>(looker->ang.y - DuelSteerAngle(looker->pos, target));
    return std::abs(d) < window;
}

bool DuelContactBitsClear(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return false;
    const ObjectWork* o = PlayerObjectWorks[player];
    return o != nullptr && (o->flags & kPlayerFlagsGrounded) == 0;
}

void DuelPadStick(int32_t angle, float magnitude) {
    AnalogInput[kDuelPadPlayer].angle = static_cast<int16_t>(angle);
    AnalogInput[kDuelPadPlayer].magnitude = magnitude;
}

void DuelPadSteer(const VxVector& from, const VxVector& to, float magnitude) {
    DuelPadStick(DuelSteerAngle(from, to), magnitude);
}

void DuelPadJumpPress() {
    ActionButtons[kDuelPadPlayer].aPressed = 1;
    ActionButtons[kDuelPadPlayer].aHeld = 1;
}

void DuelPadJumpHold() { ActionButtons[kDuelPadPlayer].aHeld = 1; }

void DuelPadJumpHoldOnly() {
    ActionButtons[kDuelPadPlayer].aPressed = 0;
    ActionButtons[kDuelPadPlayer].aHeld = 1;
}

void DuelPadJumpRelease() {
    ActionButtons[kDuelPadPlayer].aPressed = 0;
    ActionButtons[kDuelPadPlayer].aHeld = 0;
}

void DuelPadActionPress() {
    ActionButtons[kDuelPadPlayer].actionPressed = 1;
    ActionButtons[kDuelPadPlayer].actionHeld = 1;
}

void DuelPadActionHoldOnly() {
    ActionButtons[kDuelPadPlayer].actionPressed = 0;
    ActionButtons[kDuelPadPlayer].actionHeld = 1;
}

bool TakeDuelFighters(DuelFighters* f) {
    *f = {PlayerObjectWorks[0], PlayerWorks[0], PlayerObjectWorks[kDuelPadPlayer], PlayerWorks[kDuelPadPlayer]};
    return f->hero != nullptr && f->heroWork != nullptr && f->opp != nullptr && f->oppWork != nullptr;
}

BossTitleGlyph DuelCaptionGlyph(uint32_t texture, int16_t size) {
    return BossTitleGlyph{texture, size, size, 8, size, size};
}
