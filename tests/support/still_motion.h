// A one-key motion whose root stands at (x, y, z) on every frame, for scenes
// built in memory. Scene records refer to it through 32-bit references: it
// lies below 4 GiB and is neither copied nor moved.
#pragma once
#include <cstdint>

#include "port/vx_motion.h"
#include "tests/support/low_object.h"

namespace lowtest {

struct StillMotion {
    struct Parts {
        VxVectorKey key;
        Ref32<VxVectorKey> keys;  // the node data: one key-array pointer, one count
        uint32_t count;
        VxMotion motion;
    };
    LowObject<Parts> parts;
    VxMotion& motion = parts->motion;
    StillMotion(float x, float y, float z, uint32_t frames = 100) {
        parts->key = VxVectorKey{0, x, y, z};
        parts->keys = &parts->key;
        parts->count = 1;
        motion = VxMotion{&parts->keys, frames, kVxMotionPosition, 1};
    }
    StillMotion(const StillMotion&) = delete;
    StillMotion& operator=(const StillMotion&) = delete;
};

}  // namespace lowtest
