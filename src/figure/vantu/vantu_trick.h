// The hero family's rails, boards and trick jumps as actions: the rail grind
// (71) with its sideways jump and balance fall, hanging from a path (72), the
// trick jumps on foot (73, 75) with their landing points, and the board (76
// ride, 77 crouched ride, 78 brake, 79 fall, 80 jump, 81 trick jump, 82
// crash). The starts from object requests (31 rail) and from the jump (ramp
// launch) are declared with the support routines (vantu_support.h).
#pragma once
#include <cstdint>

#include "src/figure/vantu/vantu.h"

// Trick grades: 0 best to 2, 3 no trick, 255 a ramp that gives no trick.
constexpr int8_t kVantuNoTrickRamp = int8_t(-1);
// The board trick's grade by forward speed (single precision): above 6.854
// grade 0, above 5.06 grade 1, above 3.22 grade 2, else 3.
int32_t GradeVantuBoardTrick(float forwardSpeed);
// The trick motion of a grade 0-2 by character kind (-1 for other grades or
// kinds), the voice (-1: none; the robot double has none) and the points
// shown on landing (0: none).
int32_t VantuTrickMotion(int32_t kind, int32_t grade);
int32_t VantuTrickVoice(int32_t kind, int32_t grade);
int32_t VantuTrickPoints(int32_t grade);

// The machine's cases of the actions above; 1 when the case ran (the action
// is one of them).
int32_t RunVantuTrickAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The board's head-on wall crash (from the ride's move): the wall crash sound
// (not in stage 31), vibration 3, action 82 with motion 131 when the ground's
// up vector and the wall normal are less than half a turn apart around the
// velocity, else 132, and the crash stars.
void CrashVantuBoard(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// The board's rolling sound in action 76 (stages 10, 13 and 52).
void PlayVantuBoardSound(ObjectWork* object, PlayerWork* work);
