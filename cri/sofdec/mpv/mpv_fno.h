// The frame counter the movie library numbers its pictures with: a running number,
// a base that relative numbers count from, and a flag.
#pragma once
#include <cstdint>

struct FnoCounter {
    int32_t flag;
    int32_t next;
    int32_t base;
};
static_assert(sizeof(FnoCounter) == 12);

// Clears the record; null when `size` is below the record's 12 bytes.
FnoCounter* FNO_Init(void* record, int32_t size);
void FNO_SetFlag(FnoCounter* fno);
int32_t FNO_IsFlag(const FnoCounter* fno);
// number = the next number (which then advances), relative = number - base.
void FNO_Next(FnoCounter* fno, int32_t* number, int32_t* relative);
void FNO_NextClearFlag(FnoCounter* fno, int32_t* number, int32_t* relative);
void FNO_ResetBase(FnoCounter* fno);
const char* FNO_GetBanner();
