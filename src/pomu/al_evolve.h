// The ends of a creature's life stages, inside a cocoon: evolution turns a
// child into an adult form (or an adult into a special one), and the end of
// life lets the creature be reborn as an egg with the same record, or lets it
// die and empties its save slot. The cocoon is a child task of the creature
// that grows around it, fills, and fades away after it opens.
#pragma once
#include <cstdint>

struct Task;
struct VxObject;

// The life-cycle timeline (frames) and the cocoon's constants.
constexpr int32_t kLifeToCocoon = 200;     // from the start to the cocoon
constexpr int32_t kLifeCocoonFill = 1800;  // the cocoon fills (evolution: until the form is chosen)
constexpr int32_t kLifeCocoonOpen = 900;   // until the cocoon opens
constexpr int32_t kLifeCocoonFade = 900;   // the cocoon fades after opening
constexpr int32_t kLifeRelease = 100;      // evolution only: before the creature is released
constexpr float kCocoonGrowth = 0.2f;
constexpr float kCocoonShrink = 0.8f;
constexpr float kCocoonLeastFill = 0.1f;
constexpr int32_t kRebirthAttitude = 50;
constexpr int32_t kRebirthDriveLimit = 700;

// Cocoon models (the cocoon's model byte, an index into "MayuObjectList").
enum AL_CocoonModel : uint8_t {
    kCocoonEvolution = 0,
    kCocoonRebirth = 1,
    kCocoonDeath = 2,
};

// Behaviours (0 continue, 1 done); the end of life never returns done.
int32_t AL_BehaviorEvolve(Task* task);
int32_t AL_BehaviorLifeEnd(Task* task);
// Chooses and writes the creature's new kind; returns it.
int32_t AL_ChooseAdultForm(Task* task);
// 1 when the attitude is above 50 and drive word 15 below 700.
int32_t AL_CanBeReborn(Task* task);
// Makes the reborn egg from the creature's own record.
void AL_Rebirth(Task* task);
// The creature's cocoon: at most one; `model` an AL_CocoonModel.
void AL_CreateCocoon(Task* task, int32_t model);
void AL_OpenCocoon(Task* task);
// The creature's cocoon task, null for none.
Task* AL_CocoonOf(Task* task);
void AL_CocoonExecutor(Task* task);
void AL_CocoonDisplay(Task* task);
void AL_CocoonDestructor(Task* task);

// "MayuObjectList": three model trees of the data module, looked up once per
// area (AL_ResetCocoonModels forgets the lookup). Null when the table is
// missing or does not hold three entries inside the module image; then the
// cocoon is not drawn.
VxObject* const* AL_CocoonModels();
void AL_ResetCocoonModels();
// The lookup itself, uncached (the benchmark's reference).
VxObject* const* AL_FindCocoonModels();
