// The hero family's three display passes: the shade rendered first into the
// character's own target (`VantuDisplayShade`), the animated body with its
// upgrade attachments (`VantuDisplay`), and the effects drawn after the model
// (`VantuDisplayEffects`, `KazrelDisplayEffects` for the rival). While the body
// is drawn a node callback of the variant records body points into the
// player's drawing block and the matrices the attachments are drawn at.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VantuWork;

// The body rows of the hero and the rival (near, middle, far), by kind; null
// for the variants that always draw their motion's model.
const int16_t* VantuBodyRows(int32_t kind);

// The model row the main pass draws for a motion row's model: the hero's and
// the rival's near body is replaced by the far one beyond 150 from the camera
// and by the middle one beyond 100 or in versus play (when both are loaded);
// in a demo the distance counts as 0 and a player running alone keeps the
// near body. Other rows stand.
int32_t ChooseVantuBodyRow(const VantuWork* vantu, int32_t modelRow, float cameraDistance);

// Pre-display pass: the shade.
void VantuDisplayShade(Task* task);
// Main pass.
void VantuDisplay(Task* task);
// Third pass: the hero, the pink sprinter and the robot double; the rival.
void VantuDisplayEffects(Task* task);
void KazrelDisplayEffects(Task* task);

// The jet aura of the robot double (action 87 with motion 244): its model and
// motion rows.
constexpr int32_t kKlintorJetAuraModelRow = 438;
constexpr int32_t kKlintorJetAuraMotionRow = 245;
