// The stage hook table: fourteen function slots that stage, event and garden
// code fill and that are cleared when a stage mode is unloaded. The frame
// driver, the sequence and the services above it call a slot when it is
// filled. The slots take different arguments; callers convert a slot to its
// own type before calling it:
//   0 open message window, 1 AllocTrail, 2 DrawTrail, 3 FreeTrail,
//   4 the kart text window's picture and 5 the HUD number mark (each fills a
//   HudHookPicture, src/kernel/hud_state.h),
//   6 may-leave-garden query (4 = yes), 7 garden save, 8 garden command (5 = leave),
//   9 garden exit step, 10 event sound pause (1) / resume (0),
//   11 event stream status (4 = failed read), 13 no arguments.
#pragma once

using StageHook = void (*)();
constexpr int kStageHookCount = 14;
extern StageHook StageHooks[kStageHookCount];
void ClearStageHooks();
