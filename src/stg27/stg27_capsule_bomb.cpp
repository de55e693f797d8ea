// Stage 27's copy of the capsule bomb: see stg27_capsule_bomb.h.
#include "src/stg27/stg27_capsule_bomb.h"

#include "src/stg27/stg27.h"

namespace stg27 {

const CapsuleBombCopy kCapsuleBomb = {
    "stage 27",
    false,
    false,
    kCapsuleBombSound,
    kCapsuleBombVolume,
    false,
    &LightBombLevel,
    kCapsuleBombLight,
    kCapsuleBombAfterShockLight,
    &CapsuleBombFinds27,
};

void LoadObjectCapsuleBomb(Task* task) { LoadCapsuleBombCopy(task, &kCapsuleBomb); }

}  // namespace stg27
