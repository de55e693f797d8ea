// The file system's loader: reads one file, or a part of one, into the caller's
// buffer without blocking the caller. A load is queued on a device server and
// advanced step by step (open, read in pieces of at most 1 MB, close, CRC check,
// decompression in place) until it completes. A file is named by a path, or by
// a path or an id inside a binder, which may place it in an archive, mark it
// compressed or give it a CRC.
//
// Status: 0 stopped, 1 loading, 2 complete, 3 error. Status words and the
// re-entrance guards are exchanged atomically; a second thread inside the same
// loader's operation gets -4.
#pragma once
#include <cstdint>

#include "cri/fs/cri_fs.h"
#include "cri/fs/cri_fs_binder.h"

struct CriFsLoaderObj;
using CriFsLoaderHn = CriFsLoaderObj*;

enum : int32_t {
    kCriFsLoaderStatusStop = 0,
    kCriFsLoaderStatusLoading = 1,
    kCriFsLoaderStatusComplete = 2,
    kCriFsLoaderStatusError = 3,
};

// Error kinds of a failed load.
enum : int32_t {
    kCriFsLoaderErrorNotFound = 1,
    kCriFsLoaderErrorOpen = 2,
    kCriFsLoaderErrorRead = 3,
    kCriFsLoaderErrorCrc = 5,
    kCriFsLoaderErrorDecompress = 6,
};

// Bytes of one pool record for the configured path length.
int32_t criFsLoader_RecordSize(int32_t maxPath);

int32_t criFsLoader_Create(CriFsLoaderHn* loader);
int32_t criFsLoader_Destroy(CriFsLoaderHn loader);
// Loads `size` bytes at `offset` of the file (size is clamped to the file).
int32_t criFsLoader_Load(CriFsLoaderHn loader, CriFsBinderHn binder, const char* path, int64_t offset, int64_t size,
                         void* buffer, int64_t bufferSize);
int32_t criFsLoader_LoadById(CriFsLoaderHn loader, CriFsBinderHn binder, int32_t id, int64_t offset, int64_t size,
                             void* buffer, int64_t bufferSize);
// Loads from the file already set by the last load.
int32_t criFsLoader_LoadCurrent(CriFsLoaderHn loader, int64_t offset, int64_t size, void* buffer, int64_t bufferSize);
int32_t criFsLoader_Stop(CriFsLoaderHn loader);
int32_t criFsLoader_GetStatus(CriFsLoaderHn loader, int32_t* status);

// Ours: the bytes the last load produced, its error kind and code, and the
// loader's switches (close the file after each load, check CRCs; both on).
int32_t criFsLoader_GetLoadedSize(CriFsLoaderHn loader, int64_t* size);
int32_t criFsLoader_GetError(CriFsLoaderHn loader, int32_t* kind, int32_t* code);
int32_t criFsLoader_SetCloseFile(CriFsLoaderHn loader, bool close);
int32_t criFsLoader_SetCrcCheck(CriFsLoaderHn loader, bool check);
using CriFsLoaderCallback = void (*)(void* argument, CriFsLoaderHn loader);
int32_t criFsLoader_SetCompletionCallback(CriFsLoaderHn loader, CriFsLoaderCallback callback, void* argument);

// The CRC an archive stores for loaded bytes: the complement of h, where h
// starts as the byte count, takes h * 769 + byte for every byte (32-bit) and
// becomes 1 when it ends as 0.
uint32_t criFsLoader_Crc(const void* data, int64_t size);
