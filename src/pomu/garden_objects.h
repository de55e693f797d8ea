// The gardens' placed objects: the three object lists the area modules hand
// to the placement manager, the decorations (fences, graves, pillars, grass,
// flowers and plants; one load per list row, a display per garden, one
// destructor) and the gardens' own collision-only objects: "K_CUBE",
// "C_CUBE2", "C_CLIMB" (also spelt "C CLIMB"), "LOBBY" and "ENTRANCE".
//
// A decoration is drawn at the uniform scale (scale X + 1): a placement with
// scale 0 shows the model at its own size. The main model stands 1.0 below
// the placement; the graves' second model 0.1 below, and their main model
// 1.1 below. The models are stage data of ours in the data module
// ("korvaleGarden" + the item's name); a missing one is drawn as a plain
// shape, said once. The collision shapes of decorations do not follow the
// scale; the collision-only objects take the sizes scale + 10.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stagecommon/stage_data_finds.h"

struct ObjectList;
struct CollisionShape;

// The garden's object list (0 neutral, 1 hero, 2 dark); null for another.
ObjectList* AL_GardenObjectList(int32_t garden);
// The rows of each list.
constexpr int kNeutObjectRows = 12;
constexpr int kHeroObjectRows = 14;
constexpr int kDarkObjectRows = 18;

// ---- Decorations ----
enum GardenDecor : int32_t {
    kDecorFenceL,
    kDecorFenceM,
    kDecorFenceS,
    kDecorHakaA,
    kDecorHakaB,
    kDecorKirikabu,
    kDecorKuwaA,
    kDecorDarkKusaB,
    kDecorDarkKusaC,
    kDecorDarkKusaD,
    kDecorSkull,
    kDecorHasira,
    kDecorHasirakake,
    kDecorHanaaka,
    kDecorHanamura,
    kDecorHeroKusaA,
    kDecorHeroKusaB,
    kDecorHeroKusaC,
    kDecorTower,
    kDecorPlantA,
    kDecorPlantB,
    kDecorPlantC00,
    kDecorPlantC01,
    kDecorPlantC02,
    kDecorCount,
};
// The decorations' models in the data module: each decoration's main model
// (items 0 .. kDecorCount - 1) and the graves' second models.
enum class GardenDecorData : int32_t {
    kSecondHakaA = kDecorCount,
    kSecondHakaB,
    kCount,
};
constexpr int32_t kGardenDecorDataCount = int32_t(GardenDecorData::kCount);
extern const void* GardenDecorDataOverride[kGardenDecorDataCount];
StageDataFinds& GardenDecorFinds();
// The item names (after the prefix "korvaleGarden").
const char* GardenDecorItemName(int32_t item);

// The decoration a task shows (kept in its ObjectWork's character byte).
int32_t AL_DecorOf(const Task* task);
// A decoration row's collision shapes (count in *count; null: none).
const CollisionShape* AL_DecorShapes(int32_t decor, int32_t* count);

// The load of a decoration row (each row's load function calls it with its
// decoration; the task's first exec).
void ALO_LoadGardenDecor(Task* task, int32_t decor);
void AL_DarkDecorDisplay(Task* task);
void AL_HeroDecorDisplay(Task* task);
void AL_NeutPlantDisplay(Task* task);
void AL_DecorDestructor(Task* task);
// The execs with and without collision.
void AL_DecorCollisionExec(Task* task);
void AL_DecorExec(Task* task);

// ---- Collision-only objects (load function and exec in one) ----
// States in the ObjectWork's action byte.
constexpr uint8_t kCubeSetUp = 0;
constexpr uint8_t kCubeActive = 1;
constexpr uint8_t kCubeChangeAsked = 2;
constexpr uint8_t kCubeKindFirst = 178;  // "K_CUBE": 178 + (X angle mod 16)
constexpr uint8_t kCubeKindShore = 203;
constexpr uint8_t kCubeKindWall = 204;
constexpr uint8_t kCubeKindArea = 205;
void ALO_KCube(Task* task);
void ALO_CCube2(Task* task);
void ALO_CClimb(Task* task);
void ALO_LobbyWarp(Task* task);
void ALO_EntranceWarp(Task* task);
// "C_CUBE2"'s set-up: the sizes from the scale and the shape's angles from
// the object's.
void AL_CCube2SetSize(ObjectWork* work);
