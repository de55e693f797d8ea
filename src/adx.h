// The stream layer's task: music and voice streams are serviced by one level-0
// task, `ADX_TaskLoop`, whose work record holds the music handle and the three
// voice-stream handles. This build's streams are silent; the task and its record
// exist as the game expects them.
#pragma once
#include <cstdint>

struct Task;

struct AdxTaskWork {
  uint32_t musicHandle;       // non-zero once the music has been started
  void* voiceStreams[3];      // voice streams 0 to 2 (null: none)
  uint8_t queueArmed;
  uint8_t state;              // 4 = paused
  uint8_t spare[2];
};

// The task, null when none exists; its destructor clears it.
extern Task* AdxTask;

// The voice archive's load status (3 loaded, 4 failed, else loading). While it
// is set, `CreateAdxTask` waits for the load, running the read-error check once
// per poll; null: nothing is loading.
extern int32_t (*AdxVoiceLoadStatus)();

// Creates the task once (a second call keeps the first), then waits for a
// voice archive that is loading.
void CreateAdxTask();
AdxTaskWork* GetAdxTaskWork();  // null when no task exists
// Stops the pending stream of slot 0 and re-arms the task's queue.
void ClearAdxQueue();
void ADX_TaskLoop(Task* task);
