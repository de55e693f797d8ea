// The names stage 32 looks its own stage data up by in the data module.
#pragma once

// ---- Stage 32's meteors and fireballs ("METEO", "METEOBIG", the streaks and
// the fireballs)
//
// Models are VxObject nodes whose model is a chunk model; lists are texture
// lists (VxTexlist). The floating meteor's two looks and their fragments; the
// stage's two debris models (the first five pieces of a shattering meteor take
// the first, the big meteor's other pieces the second); the streak; the
// fireball (its first vertex chunk a coloured-vertex chunk, so that it can
// redden) and its two debris models; the big meteor's rock, glowing core and
// second part.
enum class Stg32MeteorData {
    Meteor0,
    Meteor1,
    Meteor0List,
    Meteor1List,
    Fragment0,
    Fragment1,
    Debris1,
    Debris2,
    DebrisList,
    Streak,
    StreakList,
    FireBall,
    FireBallList,
    FireDebris1,
    FireDebris2,
    BigRock,
    BigCore,
    BigPart,
    BigList,
    Count
};
const char* Stg32MeteorDataName(Stg32MeteorData data);

// ---- Stage 32
//
// The stage's one path (a data-module symbol holding PathRecord pointers ended
// by a null pointer) and its death-zone list (DeathZoneEntry rows ended by a
// null model). Its music, bank code, motion 86, hint key rows and piece paths
// go by the stage-wide names of src/kernel/stage_data.h (StageModuleData, StageTable).
enum class Stg32Data { Paths, DeathZones, Count };
const char* Stg32DataName(Stg32Data data);
