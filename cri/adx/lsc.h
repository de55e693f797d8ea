// Loop-stream controllers: a queue of file entries read one after another, through
// a bound file stream, into one joint.
#pragma once
#include <cstdint>

#include "cri/adx/adxstm.h"
#include "cri/adx/sj.h"

struct LscObject;
using LSC = LscObject*;

constexpr int32_t kLscHandles = 32;  // one for each movie player handle
constexpr int32_t kLscMaxEntries = 16;

enum : int32_t { kLscStatStop = 0, kLscStatWait = 1, kLscStatExec = 2, kLscStatError = 3 };

using LscErrFunc = void (*)(void* user, const char* text);

void LSC_Init();    // counted
void LSC_Finish();  // the last one stops every controller and removes the error hook
void LSC_SetErrFn(LscErrFunc func, void* user);
LSC LSC_Create(SJ sj);
void LSC_Destroy(LSC lsc);
void LSC_SetStm(LSC lsc, ADXSTM stm);
// Queues a whole file; the entry number, or -1 when 16 are queued.
int32_t LSC_EntryFname(LSC lsc, const char* name);
// Queues a range of sectors of a file; the entry number or -1.
int32_t LSC_EntryFile(LSC lsc, const char* name, int32_t member, int32_t start_sector, int32_t sectors);
int32_t LSC_GetStat(LSC lsc);
int32_t LSC_GetNumStm(LSC lsc);
void LSC_Start(LSC lsc);
void LSC_Stop(LSC lsc);
void LSC_SetLpFlg(LSC lsc, int32_t flag);
void LSC_SetStopReq(LSC lsc, int32_t flag);
void LSC_SetMinVal(LSC lsc, int32_t bytes);
// Moves a running controller on to its next entry when the stream has read the last.
void LSC_ExecServer();
// Test hook: the number the previous entry took (the next counts on from it).
void LSC_SetLastEntryNumberForTesting(LSC lsc, int32_t number);
