// What the player library's files share: its state record, its locks and the
// checks every public operation makes.
#pragma once
#include <atomic>
#include <cstdint>

#include "cri/sofdec/mwply.h"

namespace mwply {

struct LibWork {
    float vhz;
    int32_t start_values[2];  // 1 and 0
    int32_t dec_in_main;
    std::atomic<int32_t> svr_hold;
    int32_t usrdat_on;
    std::atomic<int32_t> dec_busy;
    std::atomic<int32_t> vsync_busy;
    MwplyObject handles[kMwplyHandles];
    std::atomic<int32_t> svr_skip;
    int32_t open_count;
};

extern LibWork g_work;
extern std::atomic<int32_t> g_initialised;

void Lock();
void Unlock();
// 1 when the word was not 1 (it is 1 afterwards).
inline int32_t TestAndSet(std::atomic<int32_t>& flag) { return flag.exchange(1) != 1 ? 1 : 0; }
inline bool Live(MWPLY ply) { return ply != nullptr && ply->used == 1; }

// Handle internals used across files.
// The stop behind every stop and start. A seamless start keeps the entries
// queued in the loop-stream controller (they are what it is about to play).
void StopHandle(MWPLY ply, bool keep_queue = false);
// Copies a name into the handle's 256-byte name buffer, cut at 255 characters
// with "E211121 filename is longer.". A name in the buffer itself stays.
void KeepName(MWPLY ply, const char* name);
// The movie's frame rate (x 1000) once known: the core's, else the sequence
// header's the decoder has read; 0 before.
int32_t MovieRate(SFD sfd);
// Starts the handle on a stream joint (the caller holds the library lock).
void StartOnJoint(MWPLY ply, SJ sj, bool keep_queue);
// The main server pass's seamless-loop step (the restart manager).
void LoopStep(MWPLY ply);
void ResetHeaderInfo(MWPLY ply);
void HeaderCallback(void* user, const uint8_t* block, int32_t length);
int32_t ResetSfdHn(MWPLY ply);
void SetSupplySj(MWPLY ply);

}  // namespace mwply
