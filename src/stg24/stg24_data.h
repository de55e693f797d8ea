// The names stage 24 looks its own stage data up by in the data module.
#pragma once

// ---- Stage 24's stage data
//
// The two parts of the space sky (VxObject trees of chunk models, drawn around
// the camera). Stage 24's death zones, motion, music, bank code and visibility
// picture go by the stage-wide names of src/kernel/stage_data.h.
enum class Stg24Data { SkyPartA, SkyPartB };
const char* Stg24DataName(Stg24Data data);
