// File streams: read a file's sectors (2,048 bytes) into a stream joint's free
// space and put them on its data line, as far ahead as the joint has room. The
// file is opened by the stream's status step; reading happens in the server step
// (ADXSTM_ExecServer), on the stream library's file-system server or, unthreaded,
// on the caller of ExecServers.
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"

struct AdxStmObject;
using ADXSTM = AdxStmObject*;

constexpr int32_t kAdxStmSectorSize = 2048;
// A byte count of this size or more (2,147,483,647 sectors) reads the whole file.
constexpr int64_t kAdxStmWholeFile = int64_t{2147483647} * kAdxStmSectorSize;
constexpr int32_t kAdxStmHandles = 32;  // one for each movie player handle

enum : int32_t {
    kAdxStmStatStop = 1,
    kAdxStmStatReading = 2,
    kAdxStmStatEnd = 3,
    kAdxStmStatError = 4,
};

ADXSTM ADXSTM_Create(SJ sj, int32_t variant);
void ADXSTM_Destroy(ADXSTM stm);
// Stores the file: its game path, the offset value handed on at open, the first
// sector and the byte count (sectors = whole sectors, a partial one counting).
void ADXSTM_SetFile(ADXSTM stm, const char* name, int32_t offset_value, int32_t start_sector, int64_t bytes);
// Loops the reading over a byte range, offsets from the first byte read: after the
// byte before `end_byte` the stream goes on at `start_byte`, and it reads until it
// is stopped. Applies while 0 <= start_byte < end_byte <= the stream's byte count
// (a whole file's once it is open); 0, 0 or any other range reads the bytes once.
// Setting a file turns the loop off.
void ADXSTM_SetLoop(ADXSTM stm, int64_t start_byte, int64_t end_byte);
int32_t ADXSTM_Start(ADXSTM stm);
void ADXSTM_Stop(ADXSTM stm);
void ADXSTM_Reset(ADXSTM stm);
int32_t ADXSTM_GetStat(ADXSTM stm);
int32_t ADXSTM_IsOpening(ADXSTM stm);
int32_t ADXSTM_GetNumSct(ADXSTM stm);
int32_t ADXSTM_SetMarks(ADXSTM stm, int32_t low, int32_t high);
void ADXSTM_SetReqSct(ADXSTM stm, int32_t sectors);
// One pass of every stream: opens pending files, reads into the joints.
void ADXSTM_ExecServer();
