// Puts back the texture list that was current when a display began: the
// lists a stage's display sets may be the data module's, which a later
// display must not find current once the module is gone.
#pragma once
#include "port/vx_texlist.h"

struct StageTexlistKeep {
    VxTexlist* saved = vxRenderState != nullptr ? vxRenderState->texlist : nullptr;
    StageTexlistKeep() = default;
    StageTexlistKeep(const StageTexlistKeep&) = delete;
    StageTexlistKeep& operator=(const StageTexlistKeep&) = delete;
    ~StageTexlistKeep() {
        if (vxRenderState != nullptr) vxRenderState->texlist = saved;
    }
};
