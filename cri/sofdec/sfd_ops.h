// The operations through which a player drives one movie handle: creation in a
// caller's work area and destruction, standby, start, stop (which re-creates a
// started handle in place), pause, supply end, frames, conditions, and the server
// step that runs the transfers and moves the handle through its states:
// 1 stopped, 2 preparing, 3 prepared, 4 playing, 6 ended.
#pragma once
#include <cstdint>

#include "cri/sofdec/sfd.h"

struct SfdFrameRecord;

constexpr int32_t kSfdMinWorkSize = kSfdHandleSize + 32;  // room for the handle at a 32-byte boundary
constexpr int32_t kSfdMaxWorkSize = 16672;

SFD SFD_Create(const SfdCreateRecord* record);
int32_t SFD_Destroy(SFD sfd);
int32_t SFD_Start(SFD sfd);
int32_t SFD_Standby(SFD sfd);
int32_t SFD_Stop(SFD sfd);
int32_t SFD_RequestStop(SFD sfd);
int32_t SFD_TermSupply(SFD sfd);
int32_t SFD_LinkStm(SFD sfd);
int32_t SFD_Pause(SFD sfd, int32_t on);
int32_t SFD_GetFrm(SFD sfd, SfdFrameRecord** out);
int32_t SFD_RelFrm(SFD sfd, SfdFrameRecord* frame);
// 1 while playing when another decoded picture than the next one is ready and
// due; 0 otherwise, and for an invalid handle (reported 0xFF000183).
int32_t SFD_IsNextFrmReady(SFD sfd);
int32_t SFD_ExecOne(SFD sfd);
// Identifier mode: each frame handed out carries the next identifier (from 0,
// wrapping to 0 past the largest); the caller may hold several and releases them
// by identifier in any order.
int32_t SFD_GetIdFrm(SFD sfd, SfdFrameRecord** out, int32_t* id);
int32_t SFD_RelIdFrm(SFD sfd, int32_t id);
// A header block (a sequence header) the next preparation hands to the decoder
// before the stream, which may then begin at a GOP. The block must live until then.
int32_t SFD_SetPendingHdr(SFD sfd, const void* block, int32_t size);
// After a stop: primes the video decoder with the last run's first sequence header
// (condition 48 = 1: the stream may go on at its next GOP).
int32_t SFD_RestoreSeqHdr(SFD sfd);
// Picture user data: a block of `slots` slots of `step` bytes each (at least the
// requested frame count plus 3). Slot 0 collects the user data of the picture being
// decoded, which is then copied to its frame record's own slot. Null detaches.
int32_t SFD_SetUsrDataBuf(SFD sfd, void* block, int32_t slots, int32_t step);
int32_t SFD_SetSupplySj(SFD sfd, const SfdJointDesc* desc);
int32_t SFD_GetHnStat(SFD sfd);
int32_t SFD_SetCond(SFD sfd, int32_t index, int32_t value);
int32_t SFD_GetCond(SFD sfd, int32_t index, int32_t* value);
int32_t SFD_GetTransferValue(SFD sfd, int32_t row, int32_t* value);
void SFD_SetHdrCb(SFD sfd, SfdHdrFn fn, void* user);

// 1 when the handle is in states 1 to 4 with its progress flag set.
int32_t sfd_IsBusy(SFD sfd);
void sfd_CountDecoded(SFD sfd, int32_t n);
void sfd_CountSkipped(SFD sfd, int32_t n);
// 1 while a stop re-creates a handle in place (transfers keep their decoders).
int32_t sfd_IsResetting();

// Frame-information staging for the next creation: d x 492 + 512 bytes for d
// frames; d below 2 or a smaller block reports 0xFF000208.
int32_t SFD_GetFrmInfStagingSize(int32_t frames);
int32_t SFD_SetFrmInfStaging(void* block, int32_t size, int32_t frames);

// Library start: forgets the first work size and the staging record.
void sfd_ResetOps();
