// The picture screens of the OTHERPRINT mode (kind 4): the start-up logo
// sequence (an optional licence notice, then two logo pictures) and the short
// ending picture; the fade helper they share.
#pragma once
#include <cstdint>

struct ModeDescriptor;
struct Task;

// Moves *value toward target by step, landing on the target rather than
// passing it; 0 when it already was the target, else 1.
int32_t ApproachFloat(float* value, float target, float step);

extern int32_t OtherPrintDone;        // 1 once the screen's task has ended
extern uint8_t LicenceNoticeRequest;  // non-zero: the logos begin with the licence notice
extern Task* LogoTask;                // "execNovulogo", null when none
extern Task* TentoEndingTask;         // "execTentoEnding", null when none

extern ModeDescriptor OtherPrintMode;
void OtherPrintProlog();
void OtherPrintInit();
void OtherPrintFree();
int32_t OtherPrintExec();

// The logo task's state (9-17) and picture (the "novulogo" sprite shown), and
// the fade value of the screen; for tests and the frame probe.
int32_t LogoState();
int32_t LogoPicture();
float OtherPrintFadeValue();
