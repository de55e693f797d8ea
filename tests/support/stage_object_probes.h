// What the frame-by-frame tests of a stage's breakable objects read back: the
// crash pieces flying, the channels playing an effect, a task's children (and
// the one placed for a given index), and the points and angles of a turned
// object, computed the way the game turns them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/object/crash3d.h"
#include "src/sound/sound.h"

namespace stagetest {

// The crash pieces in flight.
inline int DebrisCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// The channels playing `effect`, whoever owns them.
inline int EffectsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

// The children of `parent`, in ring order.
inline std::vector<Task*> Children(const Task* parent) {
    std::vector<Task*> out;
    for (Task* c = parent->child; c != nullptr;) {
        out.push_back(c);
        c = c->next;
        if (c == parent->child) break;
    }
    return out;
}

// The child whose object record carries the index `index`, or null.
inline Task* ChildOfIndex(const Task* parent, int index) {
    for (Task* c : Children(parent))
        if (c->objectWork != nullptr && c->objectWork->character == index) return c;
    return nullptr;
}

// (x, y, z) turned about Y by `yaw` as the game turns (yaw 0x4000 takes +x to
// -z), then moved to `at`.
inline VxVector Turned(VxVector at, int32_t yaw, float x, float y, float z) {
    const double a = double(yaw & 0xFFFF) * 2.0 * 3.14159265358979 / 65536.0;
    const double c = std::cos(a), s = std::sin(a);
    return {at.x + float(x * c + z * s), at.y + y, at.z + float(z * c - x * s)};
}

// The game's angle toward (dx, dz): trunc(atan2(dx, dz) x 65536 / 2 pi).
inline int32_t AngleToward(double dx, double dz) {
    return int32_t(std::atan2(dx, dz) * 65536.0 / (2.0 * 3.14159265358979));
}

}  // namespace stagetest
