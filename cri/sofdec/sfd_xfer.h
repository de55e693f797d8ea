// The small transfers at the ends of a movie handle's road: input (row 0), video
// output (row 6), audio output (row 7) and user data (row 8); the two 32-entry
// queues that carry segment lengths between transfers; the playback end time.
#pragma once
#include <cstdint>

#include "cri/sofdec/sfd.h"

const SfdTransferTable* sfd_InputTable();
const SfdTransferTable* sfd_VideoOutTable();
const SfdTransferTable* sfd_AudioOutTable();
const SfdTransferTable* sfd_UserDataTable();

// The supplier's entry points of the input transfer.
int32_t sfd_InputGetWrite(SFD sfd, SjChunk chunks[2]);
int32_t sfd_InputAddWrite(SFD sfd, int32_t n);

// Frames for the caller, through the video output transfer (none: 0).
int32_t SFD_GetFrame(SFD sfd);
int32_t SFD_ReleaseFrame(SFD sfd, int32_t frame);
// Remembers the time of the frame handed out last (for the end of the outputs).
void sfd_NoteFrameOut(SFD sfd, int32_t count, int32_t unit);
int32_t sfd_IsLastFrameDue(SFD sfd);

// Sample-count queue: push 0 when full, else 1; pop 0 with -1 when empty, else 1.
int32_t sfd_PushSampleCount(SFD sfd, int32_t value, int32_t tag);
int32_t sfd_PopSampleCount(SFD sfd, int32_t* value, int32_t* tag);
void sfd_AddConcatTime(SFD sfd, int32_t length);

// User-data output n (0 to 2): 0xFF000191 invalid handle, 0xFF000602 no user-data transfer.
int32_t SFD_SetUsrOut(SFD sfd, int32_t n, uint8_t* buffer, int32_t size);
// Output volume in tenths of a decibel, to the audio interface (0xFF0001A3).
int32_t SFD_SetOutVol(SFD sfd, int32_t volume);
// Speed notice to the audio interface; 0 while audio is off.
int32_t sfd_NotifySpeed(SFD sfd, int32_t numerator, int32_t denominator);
// The smaller of condition 54 and the handle's own end time (ms), -1 none.
int32_t sfd_GetEndTime(SFD sfd);
int32_t SFD_SetEndTime(SFD sfd, int32_t ms);
