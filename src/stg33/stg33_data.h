// The names stage 33 looks its own stage data up by in the data module.
#pragma once

// ---- Stage 33's stage data
//
// The warning sign (a VxObject tree of chunk models standing at
// (0, -1100, 0); the texture chunk of its root model picks the picture) and
// the 13-texture list it is drawn with. The arena has no death zones; its
// music is compiled in. The backdrop goes by SpaceBackdropData.
enum class Stg33Data { WarningTree, WarningList };
const char* Stg33DataName(Stg33Data data);
