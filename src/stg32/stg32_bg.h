// Stage 32's background task "BgExec" and its displays, and what they read.
//
// Each frame the task animates the "_uv" land table through the data module's
// "uvcinfo_stg32" rows (texture scroll, or the pulse colour in the vertex
// colours). Its main display draws the space backdrop (tree A, nebula B and
// the meteor belt C, raised by 3000), the "_uv" land table, and the "_tani"
// land table with one texture of its list, the next every second frame
// ((f / 2) mod 13); its sorted display draws nebula D. The footprint tasks of
// the players are its children.
#pragma once
#include <cstdint>

#include "src/stagecommon/space_backdrop.h"
#include "src/kernel/task.h"

struct LandTable;
struct VxTexlist;

namespace stg32 {
void BgExec(Task* task);
}  // namespace stg32
void Stage32BgDisplay(Task* task);
void Stage32BgSortedDisplay(Task* task);
void Stage32BgDestructor(Task* task);
extern Task* Stage32BgTask;

constexpr int32_t kStage32TaniTextures = 13;
// The entry of the "_tani" list drawn at stage frame f.
inline int32_t Stage32TaniTexture(uint32_t f) { return int32_t((f / 2u) % uint32_t(kStage32TaniTextures)); }

// What the task takes from the data module when the stage starts (each table
// checked to lie inside the module; null when missing, said once) and forgets
// when it ends.
struct Stage32BgData {
    LandTable* landUv;
    LandTable* landTani;
    VxTexlist* texTani;
    UvcRows uvc;
};
extern Stage32BgData Stage32BgDataNow;
void Stage32TakeBgData();
void Stage32ForgetBgData();
