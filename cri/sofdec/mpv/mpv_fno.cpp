#include "cri/sofdec/mpv/mpv_fno.h"

#include <cstring>

namespace {
const char kMpvFnoBanner[] = "\nCRI FNO/PCx86 Ver.1.001 Build:Apr 12 2010 13:12:45\n";
const char* g_banner = nullptr;
}  // namespace

const char* FNO_GetBanner() { return g_banner; }

FnoCounter* FNO_Init(void* record, int32_t size) {
    g_banner = kMpvFnoBanner;
    if (record == nullptr || size < static_cast<int32_t>(sizeof(FnoCounter))) return nullptr;
    std::memset(record, 0, sizeof(FnoCounter));
    return static_cast<FnoCounter*>(record);
}

void FNO_SetFlag(FnoCounter* fno) { fno->flag = 1; }
int32_t FNO_IsFlag(const FnoCounter* fno) { return fno->flag != 0 ? 1 : 0; }

void FNO_Next(FnoCounter* fno, int32_t* number, int32_t* relative) {
    *number = fno->next++;
    *relative = *number - fno->base;
}

void FNO_NextClearFlag(FnoCounter* fno, int32_t* number, int32_t* relative) {
    fno->flag = 0;
    FNO_Next(fno, number, relative);
}

void FNO_ResetBase(FnoCounter* fno) { fno->base = fno->next; }
