// Stage 34 ("STG34   "), the first member of the later stages' module frame
// (StageFrameOrder::Module in src/stagecommon/stage_skeleton.h): its init
// and free are the frame's nineteen and ten steps with stage 34's values
// (land "objLandTable0034" with point lights, the object and background
// texture tables, set 0034 with at least 2,048 entries, the two built-in
// lights and "stg34_light.bin", the six paths, the four death zones and
// motions 200 and 202 of the stage data, fog held off, "mh0034", the
// "se_ac_cc_so.mlt" bank with its 24-row effect table).
//
// Its exec-setup runs once as the mode task's first exec: the background
// work reset, the stage's music (recorded only while a mini event holds the
// music), the message flags cleared and the opening message (entry 21 of
// "mh0034", the messenger's default text when the table is shorter or the
// entry unset, 600 frames); the mode task then runs Stage34Exec.
//
// The "BgClip" task writes the camera's band into viewport 0's visibility
// mask; the "BgExec" task draws the halls band by band (stg34_bg.h). The
// exec-setup makes the start box "InputColi" (player 0's pad stays idle until
// the hero touches it) and the "DenkiColi" hazards (each only in its bands);
// the mode task's exec runs the fall watcher (the music stops on the way down
// the shaft, the bottom music starts on landing), the hums and the band
// message.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageLight;
struct StageFrame;

extern ModeDescriptor Stg34Mode;
// The "stg34" row's prolog: makes Stg34Mode current.
void Stg34Select();
void InitStage34();
void FreeStage34();
int32_t Stage34ExecSetup();
// The mode task's exec after the set-up.
int32_t Stage34Exec();

// The level-0 "BgClip" task's exec and the level-1 "BgExec" task's.
void Stage34BgClip(Task* task);
void Stage34BgExec(Task* task);
// Resets the background work and makes "InputColi" and the "DenkiColi" tasks.
void CreateStage34Colis();
// The fall watcher's exec (a child of the mode task).
void FallMusicWatchExec(Task* task);
// True once the bottom music has started (no watcher again this stage).
bool Stage34MusicSwitched();

// The set-up's state: the fall watcher (null, the task, or the switched
// marker once the bottom music started) and the two message flags.
extern Task* Stage34MusicSwitchTask;
extern uint8_t Stage34MessageShown[2];
// The times the exec-setup ran since the init.
extern int32_t Stage34SetupRuns;

constexpr int kStg34ObjectRows = 83;
constexpr int32_t kStg34SetMinimum = 2048;
constexpr int32_t kStg34OpeningMessage = 21;
constexpr int32_t kStg34OpeningFrames = 600;
// The message from band 0x80 into band 0x100.
constexpr int32_t kStg34BandMessage = 22;
const ObjectList* Stg34ObjectList();
const SeTable* Stg34SeTable();
const StageFrame& Stg34Frame();
extern const StageLight kStg34DefaultLights[2];
// The stage's motion ids.
constexpr int16_t kStg34MotionIds[2] = {200, 202};
