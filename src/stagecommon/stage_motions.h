// Stage motions and the small steps every stage frame repeats.
//
// A stage's extra player motions come as a StageMotionList from the stage's
// data: records {motion id, node count, motion} ended by id -1. Installing
// them fills only empty CharacterMotionTable slots (ids 0-299; others are
// skipped); releasing them empties only the slots that still hold the
// record's own motion, so a motion another module put there first survives
// both.
//
// The frame's other repeated steps: the common object hooks filled only
// where empty and cleared only while unchanged, the two default lights into
// light slots 0 to 3, and the music's fade-in and request.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/object/objects.h"

struct VxMotion;
struct StageLight;

struct StageMotionList {
    int16_t id;  // 0-299 a CharacterMotionTable slot; -1 ends the list
    int16_t nodeCount;
    Ref32<VxMotion> motion;
};
static_assert(sizeof(StageMotionList) == 8, "StageMotionList records are 8 bytes");
constexpr int16_t kStageMotionListEnd = -1;

// Copies each record with an id in 0-299 into its CharacterMotionTable slot
// when the slot holds no motion. Null installs nothing.
void InstallStageMotions(const StageMotionList* list);
// Empties (motion null, node count 0) each slot of a record with an id in
// 0-299 that still holds that record's motion. Null releases nothing.
void ReleaseStageMotions(const StageMotionList* list);
// The number of records before the end marker, at most `capacity`; -1 when no
// end marker comes within it (a list not to be walked).
int32_t CountStageMotions(const StageMotionList* list, int32_t capacity);
// Players 0 and 1 leave the stage's motions when a stage is freed: a blend
// ends on its row's mode, the next motion skips the blend, and the action goes
// back to standing unless the player stands in the time stop he owns.
void EndStagePlayerMotions();

// The hooks a stage frame filled, so that its free clears only those.
struct StageHookFill {
    CommonObjectHook filled[kCommonObjectHookCount];
};
// Each listed slot takes its default (CommonObjectHookDefaults) when empty;
// `fill` remembers what was put in.
void FillStageObjectHooks(StageHookFill* fill, const int* slots, int count);
// Each slot the fill put in is cleared while it still holds that function.
void ReleaseStageObjectHooks(StageHookFill* fill);

// Slot 1 the second light, slots 0, 2 and 3 the first; the light indices
// reset (base and players 0, objects 2).
void SetDefaultStageLights(const StageLight* first, const StageLight* second);

// The music at stage start: FadeInBgm(0), then the demo track while a demo
// plays or is recorded, nothing in two-player play (the two-player music task
// starts it), else the stage's track. A null name requests nothing. Returns
// the name requested, or null.
const char* StartStageMusic(const char* demoTrack, const char* stageTrack);
// The music at the start of stages that play their own track at once:
// FadeInBgm(0) (silence first, the fade-in's target 0, or lower in mono
// output), then, when a mini event is pending, only SetBgm (the event's cue
// for the stage's own music plays it); otherwise SetBgm and PlayBgm. A null
// name requests nothing. Returns the name set, or null.
const char* StartStageMusicNow(const char* stageTrack);
