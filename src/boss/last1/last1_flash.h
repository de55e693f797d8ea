// The defence flash: the short effect that marks where the player bounces off
// the boss's body. A control task (40 frames) starts the flash and throws
// sparks every third frame while its timer is above 10; the flash grows
// through its texture frames 0-7, then fades; a spark steps its sprite from
// 8 to 13 and fades out.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// The flash task of the running defence flash (null when none runs). Set by
// CreateBL1Defend, cleared by the control task's destructor; only compared
// with null.
extern Task* BL1DefendMark;

constexpr int16_t kBL1DefendFrames = 40;
constexpr int16_t kBL1DefendSparkUntil = 10;
constexpr uint8_t kBL1DefendLastFrame = 7;
constexpr uint8_t kBL1SparkFirstFrame = 8;
constexpr uint8_t kBL1SparkLastFrame = 13;

// Starts a defence flash at `point` facing along `direction` ((0, 1, 0) when
// null); refused (null) while BL1DefendMark is set.
Task* CreateBL1DefendCtl(const VxVector* point, const VxVector* direction);
// The flash itself; `offset` 1 moves it 2.0 back along the direction.
// Refused while BL1DefendMark is set.
Task* CreateBL1Defend(const VxVector* point, const VxVector* direction, int32_t offset);
// One spark at `point`.
Task* CreateBL1DefendPika(const VxVector* point);

void BL1DefendCtlExec(Task* task);
void BL1DefendExec(Task* task);
void DisplayBL1Defend(Task* task);
void BL1DefendPikaExec(Task* task);
void DisplayBL1DefendPika(Task* task);

// The work fields the tasks keep in their ObjectWork.
// Control: scale = the direction; spare = the timer.
// Flash: scale.x size, scale.y shape-motion frame, scale.z alpha, kind the
// texture frame count, spare the step timer.
// Spark: scale.x size, scale.z alpha, kind the sprite, spare the step timer.
