// The names the last story stage looks its own stage data up by in the data
// module: the lasers and electric pillars, the platforms and the bottom
// section's music. (The clear switch and goal door, the shutter and the time
// switch name theirs in their own headers.)
#pragma once

// ---- The last story stage's lasers and electric pillars ("LAZER", "ELEPIL",
// "ELEPIL2")
//
// VxObject nodes whose model is a chunk model: the laser's two emitters, its
// beam (10 units long along x, centred on the origin), the pillars and the
// "ELEPIL" glow (its polygon list a strip chunk behind 11 leading words, UVs
// in one cell of a 4 x 4 atlas); and the texture lists they draw with
// (VxTexlist; a missing list leaves the current one in place).
enum class LaserData {
    EmitterA,
    EmitterB,
    Beam,
    LaserTexlist,
    ElepilPillar,
    ElepilGlow,
    ElepilTexlist,
    ElepilGlowTexlist,
    Elepil2Pillar,
    Elepil2Texlist,
};
const char* LaserDataName(LaserData data);

// ---- The last story stage's platforms ("STEP", "STEPB", "BLOCK", "BLOCK2")
//
// Models are VxObject nodes of chunk models; collision templates VxObject
// nodes whose model is a land collision model; texture lists VxTexlist
// records. The blocks' glow is a chunk model node drawn additively; the
// socket surface is the node whose first texture number the poison pass
// swaps.
enum class Stg34PlatformData {
    StepModel,
    StepCollision,
    StepTexlist,
    StepBModel,
    StepBCollision,
    StepBTexlist,
    BlockModel,
    BlockCollision,
    BlockTexlist,
    BlockSocketFrame,
    BlockSocketSurface,
    BlockSocketTexlist,
    BlockGlow,
    BlockFloorMarker,
};
const char* Stg34PlatformDataName(Stg34PlatformData data);
// Stage 34's bottom-section music: the stream's name (a NUL-ended string),
// started when the hero lands at the bottom of the shaft.
const char* Stg34BottomMusicDataName();
