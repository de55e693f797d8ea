// The audio engine's file system: its library set-up, its I/O interface and the
// servers that advance file requests.
//
// Nothing starts the library unless the program asks for an archive
// (KORVALE_CPK): until criFs_InitializeLibrary runs, every loader creation fails.
// The set-up makes the loader and file pools, two device servers (ids 0 and 1)
// and one server for CRC checks and decompression, one decompressor handle per
// decoding server, and starts the binder module. With threads (mode 1) each
// server has a thread woken through an event; without (mode 0, the tests' mode)
// a request runs when somebody executes the servers.
//
// Paths reach the I/O interface as the game writes them ("\" or "/", any case):
// the default interface resolves them through the project's path resolver
// before it calls the platform's file layer.
#pragma once
#include <atomic>
#include <cstdint>

#include "cri/base/cri_thread.h"
#include "cri/fs/cri_fs_lldecomp3.h"
#include "platform/win_file.h"

// An open file of the default I/O interface (a record of the file pool).
struct CriFsFile {
    win::FileHandle file;
    int64_t size;       // the size when opened, grown by writes past it
    int64_t readSize;   // of the last read; -1 after a failed one
    int64_t writeSize;  // of the last write; -1 after a failed one
    int32_t systemError;
};
using CriFsFileHn = CriFsFile*;

// Open modes and access of the I/O interface.
enum : int32_t {
    kCriFsOpenAlways = 0,
    kCriFsCreateAlways = 1,
    kCriFsCreateNew = 2,
    kCriFsOpenExisting = 3,
    kCriFsOpenAlwaysToo = 4,
    kCriFsTruncateExisting = 5,
    kCriFsOpenExistingRead = 10,
    kCriFsAccessRead = 0,
    kCriFsAccessWrite = 1,
    kCriFsAccessReadWrite = 2,
};

// The I/O interface: seventeen slots in this order; 0 or a negative code.
struct CriFsIo {
    int32_t (*exists)(const char* path, int32_t* exists);
    int32_t (*remove)(const char* path);
    int32_t (*rename)(const char* from, const char* to);
    int32_t (*open)(const char* path, int32_t mode, int32_t access, CriFsFileHn* file);
    int32_t (*close)(CriFsFileHn file);
    int32_t (*getFileSize)(CriFsFileHn file, int64_t* size);
    int32_t (*read)(CriFsFileHn file, int64_t offset, int64_t size, void* buffer, int64_t bufferSize);
    int32_t (*isReadComplete)(CriFsFileHn file, int32_t* complete);
    void* empty1;
    int32_t (*getReadSize)(CriFsFileHn file, int64_t* size);
    int32_t (*write)(CriFsFileHn file, int64_t offset, int64_t size, const void* buffer, int64_t bufferSize);
    int32_t (*isWriteComplete)(CriFsFileHn file, int32_t* complete);
    void* empty2;
    int32_t (*getWriteSize)(CriFsFileHn file, int64_t* size);
    int32_t (*flush)(CriFsFileHn file);
    int32_t (*resize)(CriFsFileHn file, int64_t size);
    int32_t (*getNativeHandle)(CriFsFileHn file, void** handle);
};

// The default interface (the host's files).
const CriFsIo* criFs_GetDefaultIo();

// One queued piece of work: its function returns 2 when it has no more work, 1 to
// be called again at once, 0 to be called again later.
struct CriFsIoServer;
struct CriFsRequest {
    int32_t (*function)(void* argument);
    void* argument;
    CriFsRequest* next;
    int32_t priority;
    CriFsIoServer* server;  // the server whose queue holds it, or null
};

// The library's configuration (ours): counts and the server mode.
struct CriFsConfiguration {
    int32_t threadMode = 0;  // 0: servers run when executed; 1: a thread each
    int32_t numLoaders = 16;
    int32_t maxFiles = 16;
    int32_t maxPath = 256;
    int32_t maxBinders = 16;
};

// 0, or -1 when the library is already running or the configuration is refused.
int32_t criFs_InitializeLibrary(const CriFsConfiguration* configuration);
void criFs_FinalizeLibrary();
bool criFs_IsInitialized();
const CriFsConfiguration* criFs_GetConfiguration();

// Runs one request of each server in mode 0 (wakes their threads in mode 1).
void criFs_ExecuteMain();
// The servers: device ids 0 and 1, and the CRC and decompression server.
CriFsIoServer* criFs_GetDeviceServer(int32_t deviceId);
CriFsIoServer* criFs_GetDecodeServer();
// Appends the request at the server's tail (waking its thread in mode 1).
void criFsIoServer_Put(CriFsIoServer* server, CriFsRequest* request);
// Runs one request (mode 0) or wakes the thread (mode 1); returns whether
// requests remain queued.
int32_t criFsIoServer_Execute(CriFsIoServer* server);
// Takes the request out of whatever queue holds it.
void criFsIoServer_Remove(CriFsRequest* request);

// The pools and the decompressor handle of the decoding server.
CriHandleMgr* criFs_GetLoaderPool();
CriHandleMgr* criFs_GetFilePool();
CriLlDecomp3Handle* criFs_GetDecompressor();

// Optional hooks (tests set them; none by default).
using CriFsEventCallback = void (*)(void* argument, int32_t priority, int32_t kind, int32_t fileId,
                                    const char* requestedPath, int64_t fileOffset, int64_t size, const char* openedPath,
                                    int64_t openedOffset, void* binder, int32_t deviceId);
void criFs_SetEventCallback(CriFsEventCallback callback, void* argument);
void criFs_ReportEvent(int32_t priority, int32_t kind, int32_t fileId, const char* requestedPath, int64_t fileOffset,
                       int64_t size, const char* openedPath, int64_t openedOffset, void* binder, int32_t deviceId);
// Chooses the device id and interface of a path (device -1 or a null interface
// refuses the file).
using CriFsIoSelector = void (*)(const char* path, int32_t* deviceId, const CriFsIo** io);
void criFs_SetIoSelector(CriFsIoSelector selector);
CriFsIoSelector criFs_GetIoSelector();
// While set, device servers hold their opens and reads.
void criFs_SetIoSuspend(bool suspended);
bool criFs_IsIoSuspended();
void criFs_SetRetry(bool retryOpen, bool retryRead);
bool criFs_RetryOpen();
bool criFs_RetryRead();
// The library's CRC switch (on by default): CRCs found in archives are kept only while it is on.
void criFs_SetCrcSwitch(bool on);
bool criFs_CrcSwitch();

// The host path of a game path (the project's resolver).
bool criFs_ResolvePath(const char* path, char* hostPath, int32_t capacity);
