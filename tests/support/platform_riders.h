// What the tests of moving platforms share: placements whose slots never
// unload, players as small spheres that stand on a platform or step off it,
// and the count of sound channels playing an effect. A fixture takes it as a
// second base beside its test class.
#pragma once
#include <cstdint>
#include <list>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

namespace platformtest {

class PlatformRiders {
protected:
    SetObjectSlot& NewSlot() { return slots_.emplace_back(); }
    // A placement of `load` with the row's work flags and a slot that never
    // unloads, not run yet; null when no task could be made.
    Task* PlaceKept(TaskCallback load, uint32_t works, VxAngle3 ang, VxVector pos, VxVector scale) {
        Task* t = CreateTaskWithWorks(works, 2, load, "PLATFORM");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = ang;
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        SetObjectSlot& slot = NewSlot();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        return t;
    }
    // Player p as a small sphere at `at`, standing on nothing.
    void MakePlayer(int p, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = at;
        works_[p] = PlayerWork{};
        PlayerObjectWorks[p] = t->objectWork;
        PlayerWorks[p] = &works_[p];
        players_[p] = t;
    }
    void StandOn(int p, Task* platform) {
        PlayerObjectWorks[p]->flags = uint16_t(PlayerObjectWorks[p]->flags | 1);
        PlayerWorks[p]->objectUnder = platform;
    }
    void StepOff(int p, VxVector at) {
        PlayerObjectWorks[p]->flags = uint16_t(PlayerObjectWorks[p]->flags & ~1);
        PlayerWorks[p]->objectUnder = nullptr;
        PlayerObjectWorks[p]->pos = at;
    }
    // How many used channels play `effect`.
    static int ChannelsOf(int effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect) ++n;
        return n;
    }

    PlayerWork works_[2]{};
    Task* players_[2]{};
    std::list<SetObjectSlot> slots_;
};

}  // namespace platformtest
