// Stage 5 ("STG05   "): a stage module of the common pattern. Its prolog makes
// the descriptor current, or refuses the mode when the data module has no land
// table for it; its init loads in a fixed order the land (mesh land lit by
// point lights), the texture tables, the placements, cameras, particles,
// lights, music, paths, sky, death zone, the extra player motion, the common
// object hooks, fog, object lights, messages, the players' smoke, the stage
// hooks and the sound bank; its free releases what it loaded in a fixed order.
// Its exec keeps the player-rescue task "ObjSetManExec" alive, which catches
// players who fall below the stage.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct LandTable;
struct ObjectList;
struct StageLight;
struct HuntHintRow;
struct SeTable;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg05Mode;
void Stg05Select();
void Stg05Init();
void Stg05Free();
int32_t Stg05Exec();
// The player rescue (see stg05.cpp) and its destructor, which forgets the task.
void ObjSetManExec(Task* task);
void ObjSetManDestructor(Task* task);
// The sky: the dome and its two turning cloud layers, drawn with fog off.
void Stg05BgDisplay(Task* task);
// Enters the stage's extra player motion into empty CharacterMotionTable slots.
void Stg05RegisterMotions();

// The live rescue task, or null.
extern Task* ObjSetManTask;
// What the module holds while it is loaded.
extern LandTable* Stg05LandTable;
extern void* Stg05SetData;
extern Task* Stg05BgTask;
// The sky's layers (the dome, the near and the far cloud layer) and the
// texture list they draw with, from the stage data (null: not drawn).
extern VxObject* Stg05Sky[3];
extern VxTexlist* Stg05SkyTexlist;

// The stage's static data.
constexpr int kStg05ObjectRows = 88;
const ObjectList* Stg05ObjectList();
extern const StageLight kStg05DefaultLights[2];
constexpr int kStg05PieceHintRows = 16;
extern const HuntHintRow kStg05PieceHintTable[kStg05PieceHintRows + 1];
const SeTable* Stg05SeTable();
constexpr int16_t kStg05MotionNumber = 86;
constexpr int16_t kStg05MotionNodes = 62;
constexpr uint32_t kStg05DeathZoneFlags = 0x3FFFF;
constexpr float kStg05DrawDistance = 3000.0f;
// The rescue: a player below this height is caught.
constexpr float kStg05RescueHeight = -1482.0f;
