// "G LIGHT SW": an invisible trigger volume (cube, sphere or cylinder from the
// placement) that lights a player inside it with stage light 5. The volumes of
// a stage report their per-frame player hits to one "ObjectGlobalLightManager"
// task (level 1), which turns them into one light change on entry and one on
// exit, so overlapping volumes and frame-to-frame jitter cause no flicker.
//
// The manager runs before the volumes (level 1 against level 2), so it sees the
// hits of the previous frame: a change takes effect one frame late.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct CollisionRecord;
struct CollisionShape;

// The load (the object-list row's first exec) of "G LIGHT SW".
void ObjectGlobalLightSwitch(Task* task);
// 1 when one of the record's hits is with a player-class partner on the
// record's first shape and belongs to that player.
int32_t CollisionHitByPlayer(const CollisionRecord* record, int32_t player);

// The light a player inside a volume is drawn with.
constexpr int32_t kGlobalLightSwitchLight = 5;

// Shape kinds (angle z AND 3).
constexpr int32_t kGlobalLightCube = 0;
constexpr int32_t kGlobalLightSphere = 1;
constexpr int32_t kGlobalLightCylinder = 2;
constexpr int32_t kGlobalLightOutOfOrder = 3;
// The kinds' collision templates (form, masks, flags; the sizes come from the
// placement's scale).
extern const CollisionShape kGlobalLightShapes[4];

// The one live manager, or null: set when a volume creates it and cleared by
// its destructor, so that a volume after a free of all task levels makes a new
// one instead of reporting to a task that is gone.
extern Task* GlobalLightManagerTask;

void ObjectGlobalLightSwitchExec(Task* task);
// The manager's first exec (installs the exec), its exec and its destructor.
void ObjectGlobalLightManager(Task* task);
void ObjectGlobalLightManagerExec(Task* task);
void ObjectGlobalLightManagerDestroy(Task* task);
// A volume's report: player 0 or 1 is inside a volume this frame. Ignored
// without a manager or for another player number.
void GlobalLightReportHit(int32_t player);
