// The invisible trigger zones.
//
// "SOAP SW" (`TriggerVolume`): a volume that records in its placement slot's
// saved byte (1) that a player has entered it and left it again. Placement:
// angle Z bit 0 the shape (0 a collision form-4 box, 1 a sphere), the scale
// its sizes (truncated; a sphere's radius is scale X), angle Z less its low
// byte the box's turn; angle Y bit 0 (the byte after the kind byte) and angle
// X's low 16 bits (the counter word) are kept for readers of the task.
//
// "LIGHT SW" (`LightZone`): a zone that changes the stage-light slot a player
// is drawn with while he is inside it. Placement: angle Y's low byte the mode
// (0 restore the player's own slot on leaving, 1 never restore, 2 restore the
// default slot; any other value 0), angle X's low byte the light slot, angle
// Z & 3 the form (0 box, 1 sphere, 2 cylinder, 3 never inside), the scale the
// sizes. The zone turns about Z only. A slot past the 12 stage-light slots
// changes no light (said once).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

// ---- Trigger volume ----
constexpr uint8_t kTriggerVolumeKind = 20;
enum : uint8_t { kTriggerWaiting = 0, kTriggerInside = 1, kTriggerPassed = 2 };
void TriggerVolume(Task* task);  // load function of the row
void TriggerVolumeExec(Task* task);

// ---- Light zone ----
// Per player: inside flag and the light index remembered on entering.
struct LightZoneRecord {
    uint8_t inside[2];
    uint8_t remembered[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(LightZoneRecord) == 4, "LightZoneRecord is 4 bytes");

enum : uint8_t { kLightZoneBox = 0, kLightZoneSphere = 1, kLightZoneCylinder = 2, kLightZoneNever = 3 };
void LightZone(Task* task);  // load function of the rows
void LightZoneExec(Task* task);
// 1 when the player's first collision shape lies inside the zone, else 0
// (also without a record or shape).
int32_t IsInLightZone(const ObjectWork* player, const ObjectWork* zone);
LightZoneRecord* LightZoneRecordOf(Task* task);
