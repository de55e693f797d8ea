#include "cri/fs/cri_fs.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "cri/base/cri_error.h"
#include "cri/fs/cri_fs_binder.h"
#include "cri/fs/cri_fs_loader.h"
#include "port/qtx_path.h"

namespace {
const char kFsBanner[] = "\nCRI File System/PCx86 Ver.2.17.00 Build:Oct 30 2009 14:02:29\n";
const char* volatile g_fsBanner = nullptr;

// The directory creation's copy of a path.
constexpr size_t kDirectoryPathBuffer = 520;

}  // namespace

struct CriFsIoServer {
    CriCs* lock;
    CriFsRequest* head;
    CriFsRequest* tail;
    CriFsRequest* held;
    int32_t mode;
    CriEvent* event;
    CriServer* thread;
    std::atomic<int32_t> laterOnly;  // the last request run asked to be called later
    alignas(8) uint8_t lockWork[kCriCsWorkSize];
    alignas(8) uint8_t eventWork[kCriEventWorkSize];
    alignas(8) uint8_t serverWork[kCriServerWorkSize];
};

namespace {

struct Library {
    std::atomic<int32_t> initialized{0};
    CriFsConfiguration configuration;
    CriHandleMgr loaderPool{};
    CriHandleMgr filePool{};
    uint8_t* loaderRecords = nullptr;
    uint8_t* loaderInUse = nullptr;
    uint8_t* fileRecords = nullptr;
    uint8_t* fileInUse = nullptr;
    CriFsIoServer servers[3]{};  // device 0, device 1, decoding
    CriLlDecomp3Handle decompressor{};
    CriFsEventCallback eventCallback = nullptr;
    void* eventArgument = nullptr;
    CriFsIoSelector selector = nullptr;
    std::atomic<int32_t> ioSuspended{0};
    std::atomic<int32_t> retryOpen{0};
    std::atomic<int32_t> retryRead{0};
    std::atomic<int32_t> crcSwitch{1};
};
Library g_fs;

// ---- servers ----

CriFsRequest* TakeNext(CriFsIoServer* s) {
    criCs_Enter(s->lock);
    CriFsRequest* r = s->held;
    if (r != nullptr) {
        s->held = nullptr;
    } else if (s->head != nullptr) {
        // The highest priority, the earliest among equals.
        CriFsRequest* best = s->head;
        CriFsRequest* bestPrevious = nullptr;
        for (CriFsRequest *p = s->head, *previous = nullptr; p != nullptr; previous = p, p = p->next) {
            if (p->priority > best->priority) {
                best = p;
                bestPrevious = previous;
            }
        }
        if (bestPrevious == nullptr) s->head = best->next;
        else bestPrevious->next = best->next;
        if (s->tail == best) s->tail = bestPrevious;
        best->next = nullptr;
        r = best;
    }
    if (r != nullptr) r->server = nullptr;
    criCs_Leave(s->lock);
    return r;
}

void PutHead(CriFsIoServer* s, CriFsRequest* r) {
    criCs_Enter(s->lock);
    r->server = s;
    r->next = s->head;
    s->head = r;
    if (s->tail == nullptr) s->tail = r;
    criCs_Leave(s->lock);
}

bool HasWork(CriFsIoServer* s) {
    criCs_Enter(s->lock);
    const bool work = s->held != nullptr || s->head != nullptr;
    criCs_Leave(s->lock);
    return work;
}

// Runs one request; returns its function's result, or -1 when there was none.
int32_t RunOne(CriFsIoServer* s) {
    CriFsRequest* r = TakeNext(s);
    if (r == nullptr) return -1;
    const int32_t result = r->function(r->argument);
    if (result == 0) {
        PutHead(s, r);
    } else if (result == 1) {
        criCs_Enter(s->lock);
        if (s->held == nullptr) {
            r->server = s;
            s->held = r;
            criCs_Leave(s->lock);
        } else {
            criCs_Leave(s->lock);
            PutHead(s, r);
        }
    }
    return result;
}

int32_t ThreadExecute(void* argument) {
    CriFsIoServer* s = static_cast<CriFsIoServer*>(argument);
    const int32_t result = RunOne(s);
    if (result < 0) return 0;
    // A request that waits on something else: give the other threads a moment.
    if (result == 0) criThread_Sleep(1);
    return HasWork(s) ? 1 : 0;
}
void ThreadWait(void* argument) { criEvent_WaitReset(static_cast<CriFsIoServer*>(argument)->event); }
void ThreadWake(void* argument) { criEvent_Set(static_cast<CriFsIoServer*>(argument)->event); }

bool CreateServer(CriFsIoServer* s, int32_t mode, const char* name) {
    s->lock = criCs_Create(s->lockWork, sizeof s->lockWork);
    s->mode = mode;
    if (s->lock == nullptr) return false;
    if (mode != 1) return true;
    s->event = criEvent_Create(s->eventWork, sizeof s->eventWork);
    if (s->event == nullptr) return false;
    CriServerDescription d{};
    d.execute = ThreadExecute;
    d.executeArgument = s;
    d.wait = ThreadWait;
    d.waitArgument = s;
    d.wake = ThreadWake;
    d.wakeArgument = s;
    d.name = name;
    s->thread = criServer_Create(s->serverWork, sizeof s->serverWork, &d);
    return s->thread != nullptr;
}

void DestroyServer(CriFsIoServer* s) {
    if (s->thread != nullptr) criServer_Destroy(s->thread);
    if (s->event != nullptr) criEvent_Destroy(s->event);
    if (s->lock != nullptr) criCs_Destroy(s->lock);
    s->thread = nullptr;
    s->event = nullptr;
    s->lock = nullptr;
    s->head = s->tail = s->held = nullptr;
}

// ---- the default I/O interface ----

CriFsFile* AsFile(CriFsFileHn file) { return file; }

int32_t IoExists(const char* path, int32_t* exists) {
    if (path == nullptr || exists == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008081901", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    const std::string host = QTX_ResolvePath(path);
    *exists = !host.empty() && win::FileExists(host.c_str()) ? 1 : 0;
    return 0;
}

int32_t IoRemove(const char* path) {
    if (path == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008091021", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    const std::string host = QTX_ResolvePath(path);
    if (!win::DeleteFile(host.c_str())) {
        criErr_Notify2(kCriErrLevelWarning, "W2008091031:Can not delete file. (err = %d, path = %s)",
                       static_cast<uintptr_t>(win::GetLastFileError()), reinterpret_cast<uintptr_t>(path));
        return kCriErrNg;
    }
    return 0;
}

int32_t IoRename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008091022", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    const std::string hostFrom = QTX_ResolvePath(from), hostTo = QTX_ResolvePath(to);
    if (!win::MoveFile(hostFrom.c_str(), hostTo.c_str())) {
        criErr_Notify(kCriErrLevelWarning, "W2008091032:Can not rename file. (err = %d, old path = %s, new path = %s)",
                      static_cast<uintptr_t>(win::GetLastFileError()), reinterpret_cast<uintptr_t>(from),
                      reinterpret_cast<uintptr_t>(to));
        return kCriErrNg;
    }
    return 0;
}

// Makes the missing directories of a host path (each one up to a separator),
// working on a copy in the fixed buffer; a path that does not fit makes nothing.
bool MakeDirectories(const std::string& host) {
    char copy[kDirectoryPathBuffer];
    if (host.size() >= sizeof copy) return false;
    std::memcpy(copy, host.c_str(), host.size() + 1);
    for (size_t i = 1; copy[i] != '\0'; ++i) {
        if (copy[i] != '/' || copy[i - 1] == ':') continue;
        copy[i] = '\0';
        const bool made = win::DirectoryExists(copy) || win::CreateDirectory(copy);
        copy[i] = '/';
        if (!made) return false;
    }
    return true;
}

int32_t IoOpen(const char* path, int32_t mode, int32_t access, CriFsFileHn* out) {
    if (path == nullptr || out == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008082750", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    *out = nullptr;
    CriFsFile* f = static_cast<CriFsFile*>(criHandleMgr_Alloc(&g_fs.filePool));
    if (f == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError,
                             "E2008070911:Can not allocate file handle. (Increase max_files of CriFsConfiguration.)");
        return kCriErrNg;
    }
    bool known = true;
    win::FileCreation creation = win::FileCreation::OpenExisting;
    switch (mode) {
        case kCriFsOpenAlways:
        case kCriFsOpenAlwaysToo: creation = win::FileCreation::OpenAlways; break;
        case kCriFsCreateAlways: creation = win::FileCreation::CreateAlways; break;
        case kCriFsCreateNew: creation = win::FileCreation::CreateNew; break;
        case kCriFsOpenExisting:
        case kCriFsOpenExistingRead: creation = win::FileCreation::OpenExisting; break;
        case kCriFsTruncateExisting: creation = win::FileCreation::TruncateExisting; break;
        default: known = false; break;
    }
    uint32_t rights = 0;
    if (access == kCriFsAccessRead) rights = win::kFileRead;
    else if (access == kCriFsAccessWrite) rights = win::kFileWrite;
    else if (access == kCriFsAccessReadWrite) rights = win::kFileRead | win::kFileWrite;
    const bool writing = (rights & win::kFileWrite) != 0;
    const std::string host = QTX_ResolvePath(path);
    // Writing makes the missing directories first; a path too long for that
    // buffer is refused as an open that failed.
    const bool fits = !writing || host.size() < kDirectoryPathBuffer;
    win::FileHandle h = win::kInvalidFile;
    int32_t error = EINVAL;
    if (known && rights != 0 && fits && !host.empty()) {
        if (writing) MakeDirectories(host);
        h = win::CreateFile(host.c_str(), rights, creation);
        if (h == win::kInvalidFile && writing && MakeDirectories(host))
            h = win::CreateFile(host.c_str(), rights, creation);
        if (h == win::kInvalidFile) error = win::GetLastFileError();
    } else if (!fits) {
        error = ENAMETOOLONG;
    }
    if (h == win::kInvalidFile) {
        criErr_Notify2(kCriErrLevelWarning, "W2007060101:Can not open file. (err = %d, path = %s)",
                       static_cast<uintptr_t>(error), reinterpret_cast<uintptr_t>(path));
        criHandleMgr_Free(&g_fs.filePool, f);
        return kCriErrNg;
    }
    int64_t size = 0;
    if (!win::GetFileSize(h, &size)) {
        criErr_Notify1(kCriErrLevelError, "E2007060102:Can not get file size. (err = %d)",
                       static_cast<uintptr_t>(win::GetLastFileError()));
        win::CloseFile(h);
        criHandleMgr_Free(&g_fs.filePool, f);
        return kCriErrNg;
    }
    f->file = h;
    f->size = size;
    *out = f;
    return 0;
}

int32_t IoClose(CriFsFileHn file) {
    CriFsFile* f = AsFile(file);
    if (f == nullptr) return kCriErrInvalidParameter;
    win::CloseFile(f->file);
    criHandleMgr_Free(&g_fs.filePool, f);
    return 0;
}

int32_t IoGetFileSize(CriFsFileHn file, int64_t* size) {
    if (file == nullptr || size == nullptr) return kCriErrInvalidParameter;
    *size = file->size;
    return 0;
}

int32_t IoRead(CriFsFileHn file, int64_t offset, int64_t size, void* buffer, int64_t bufferSize) {
    if (file == nullptr) return kCriErrInvalidParameter;
    // A place no file has (an archive's hostile offset) is a failed read, not a
    // request to try again.
    if (offset < 0 || size < 0 || bufferSize < 0) {
        file->readSize = -1;
        return kCriErrNg;
    }
    int64_t n = size < bufferSize ? size : bufferSize;
    const int64_t left = file->size > offset ? file->size - offset : 0;
    if (n > left) n = left;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    file->readSize = 0;
    if (n == 0) return 0;
    uint32_t done = 0;
    if (!win::ReadFileAt(file->file, offset, buffer, static_cast<uint32_t>(n), &done)) {
        file->systemError = win::GetLastFileError();
        criErr_Notify1(kCriErrLevelWarning, "W2007060103:Reading error occurred. (err = %d)",
                       static_cast<uintptr_t>(file->systemError));
        file->readSize = -1;
        return kCriErrNg;
    }
    file->readSize = done;
    return 0;
}

int32_t IoComplete(CriFsFileHn file, int32_t* complete) {
    if (file == nullptr || complete == nullptr) return kCriErrInvalidParameter;
    *complete = 1;
    return 0;
}

int32_t IoGetReadSize(CriFsFileHn file, int64_t* size) {
    if (file == nullptr || size == nullptr) return kCriErrInvalidParameter;
    *size = file->readSize;
    return 0;
}

int32_t IoWrite(CriFsFileHn file, int64_t offset, int64_t size, const void* buffer, int64_t bufferSize) {
    if (file == nullptr) return kCriErrInvalidParameter;
    if (offset < 0 || size < 0 || bufferSize < 0) {
        file->writeSize = -1;
        return kCriErrNg;
    }
    int64_t n = size < bufferSize ? size : bufferSize;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    uint32_t done = 0;
    if (!win::WriteFileAt(file->file, offset, buffer, static_cast<uint32_t>(n), &done)) {
        file->systemError = win::GetLastFileError();
        criErr_Notify1(kCriErrLevelWarning, "W2007060104:Writing error occurred. (err = %d)",
                       static_cast<uintptr_t>(file->systemError));
        file->writeSize = -1;
        return kCriErrNg;
    }
    file->writeSize = done;
    if (offset + done > file->size) file->size = offset + done;
    return 0;
}

int32_t IoGetWriteSize(CriFsFileHn file, int64_t* size) {
    if (file == nullptr || size == nullptr) return kCriErrInvalidParameter;
    *size = file->writeSize;
    return 0;
}

int32_t IoFlush(CriFsFileHn file) {
    if (file == nullptr) return kCriErrInvalidParameter;
    if (!win::FlushFileBuffers(file->file)) {
        criErr_Notify1(kCriErrLevelError, "E2007060105:Failed to flush file buffers. (err = %d)",
                       static_cast<uintptr_t>(win::GetLastFileError()));
        return kCriErrNg;
    }
    return 0;
}

int32_t IoResize(CriFsFileHn file, int64_t size) {
    if (file == nullptr) return kCriErrInvalidParameter;
    if (!win::SetEndOfFile(file->file, size)) {
        criErr_Notify1(kCriErrLevelError, "E2007060106:Can not resize file. (err = %d)",
                       static_cast<uintptr_t>(win::GetLastFileError()));
        return kCriErrNg;
    }
    file->size = size;
    return 0;
}

int32_t IoGetNativeHandle(CriFsFileHn file, void** handle) {
    if (file == nullptr || handle == nullptr) return kCriErrInvalidParameter;
    *handle = reinterpret_cast<void*>(file->file);
    return 0;
}

const CriFsIo kDefaultIo = {IoExists, IoRemove,       IoRename, IoOpen,        IoClose,          IoGetFileSize,
                            IoRead,   IoComplete,     nullptr,  IoGetReadSize, IoWrite,          IoComplete,
                            nullptr,  IoGetWriteSize, IoFlush,  IoResize,      IoGetNativeHandle};

void FreePools() {
    criHandleMgr_Destroy(&g_fs.loaderPool);
    criHandleMgr_Destroy(&g_fs.filePool);
    delete[] g_fs.loaderRecords;
    delete[] g_fs.loaderInUse;
    delete[] g_fs.fileRecords;
    delete[] g_fs.fileInUse;
    g_fs.loaderRecords = g_fs.loaderInUse = g_fs.fileRecords = g_fs.fileInUse = nullptr;
}

}  // namespace

const CriFsIo* criFs_GetDefaultIo() { return &kDefaultIo; }

int32_t criFs_InitializeLibrary(const CriFsConfiguration* configuration) {
    criBase_RecordBanner(&g_fsBanner, kFsBanner);
    if (g_fs.initialized.load() != 0) return kCriErrNg;
    const CriFsConfiguration c = configuration != nullptr ? *configuration : CriFsConfiguration{};
    if (c.numLoaders <= 0 || c.numLoaders > 1024 || c.maxFiles <= 0 || c.maxFiles > 1024 || c.maxPath < 16 ||
        c.maxPath > 4096 || c.maxBinders <= 0 || c.maxBinders > 1024 || (c.threadMode != 0 && c.threadMode != 1))
        return kCriErrInvalidParameter;
    g_fs.configuration = c;
    const int32_t loaderSize = criFsLoader_RecordSize(c.maxPath);
    g_fs.loaderRecords = new (std::nothrow) uint8_t[size_t(loaderSize) * c.numLoaders];
    g_fs.loaderInUse = new (std::nothrow) uint8_t[c.numLoaders];
    g_fs.fileRecords = new (std::nothrow) uint8_t[sizeof(CriFsFile) * c.maxFiles];
    g_fs.fileInUse = new (std::nothrow) uint8_t[c.maxFiles];
    bool ok = g_fs.loaderRecords != nullptr && g_fs.loaderInUse != nullptr && g_fs.fileRecords != nullptr &&
              g_fs.fileInUse != nullptr &&
              criHandleMgr_Create(&g_fs.loaderPool, g_fs.loaderRecords, g_fs.loaderInUse, loaderSize, c.numLoaders) &&
              criHandleMgr_Create(&g_fs.filePool, g_fs.fileRecords, g_fs.fileInUse, sizeof(CriFsFile), c.maxFiles);
    static const char* const kNames[3] = {"CriFsDevice0", "CriFsDevice1", "CriFsDecode"};
    for (int32_t i = 0; ok && i < 3; ++i) ok = CreateServer(&g_fs.servers[i], c.threadMode, kNames[i]);
    std::memset(&g_fs.decompressor, 0, sizeof g_fs.decompressor);
    if (ok) ok = criFsBinder_InitializeModule(c.maxBinders) == 0;
    if (!ok) {
        for (CriFsIoServer& s : g_fs.servers) DestroyServer(&s);
        FreePools();
        return kCriErrNg;
    }
    g_fs.initialized.store(1);
    return 0;
}

void criFs_FinalizeLibrary() {
    if (g_fs.initialized.exchange(0) == 0) return;
    criFsBinder_FinalizeModule();
    for (CriFsIoServer& s : g_fs.servers) DestroyServer(&s);
    FreePools();
    g_fs.eventCallback = nullptr;
    g_fs.eventArgument = nullptr;
    g_fs.selector = nullptr;
    g_fs.ioSuspended.store(0);
    g_fs.retryOpen.store(0);
    g_fs.retryRead.store(0);
    g_fs.crcSwitch.store(1);
}

bool criFs_IsInitialized() { return g_fs.initialized.load() != 0; }
const CriFsConfiguration* criFs_GetConfiguration() { return &g_fs.configuration; }

void criFs_ExecuteMain() {
    if (!criFs_IsInitialized()) return;
    for (CriFsIoServer& s : g_fs.servers) criFsIoServer_Execute(&s);
}

CriFsIoServer* criFs_GetDeviceServer(int32_t deviceId) {
    if (!criFs_IsInitialized() || deviceId < 0 || deviceId > 1) return nullptr;
    return &g_fs.servers[deviceId];
}
CriFsIoServer* criFs_GetDecodeServer() { return criFs_IsInitialized() ? &g_fs.servers[2] : nullptr; }

void criFsIoServer_Put(CriFsIoServer* server, CriFsRequest* request) {
    if (server == nullptr || request == nullptr) return;
    criCs_Enter(server->lock);
    request->server = server;
    request->next = nullptr;
    if (server->tail != nullptr) server->tail->next = request;
    else server->head = request;
    server->tail = request;
    criCs_Leave(server->lock);
    if (server->mode == 1) criEvent_Set(server->event);
}

int32_t criFsIoServer_Execute(CriFsIoServer* server) {
    if (server == nullptr || server->lock == nullptr) return 0;
    if (server->mode == 1) {
        criEvent_Set(server->event);
        return HasWork(server) ? 1 : 0;
    }
    RunOne(server);
    return HasWork(server) ? 1 : 0;
}

void criFsIoServer_Remove(CriFsRequest* request) {
    if (request == nullptr) return;
    for (CriFsIoServer& s : g_fs.servers) {
        if (s.lock == nullptr) continue;
        criCs_Enter(s.lock);
        if (s.held == request) s.held = nullptr;
        for (CriFsRequest *p = s.head, *previous = nullptr; p != nullptr; previous = p, p = p->next) {
            if (p != request) continue;
            if (previous == nullptr) s.head = p->next;
            else previous->next = p->next;
            if (s.tail == p) s.tail = previous;
            break;
        }
        criCs_Leave(s.lock);
    }
    request->server = nullptr;
    request->next = nullptr;
}

CriHandleMgr* criFs_GetLoaderPool() { return criFs_IsInitialized() ? &g_fs.loaderPool : nullptr; }
CriHandleMgr* criFs_GetFilePool() { return &g_fs.filePool; }
CriLlDecomp3Handle* criFs_GetDecompressor() { return &g_fs.decompressor; }

void criFs_SetEventCallback(CriFsEventCallback callback, void* argument) {
    g_fs.eventCallback = callback;
    g_fs.eventArgument = argument;
}

void criFs_ReportEvent(int32_t priority, int32_t kind, int32_t fileId, const char* requestedPath, int64_t fileOffset,
                       int64_t size, const char* openedPath, int64_t openedOffset, void* binder, int32_t deviceId) {
    if (g_fs.eventCallback != nullptr)
        g_fs.eventCallback(g_fs.eventArgument, priority, kind, fileId, requestedPath, fileOffset, size, openedPath,
                           openedOffset, binder, deviceId);
}

void criFs_SetIoSelector(CriFsIoSelector selector) { g_fs.selector = selector; }
CriFsIoSelector criFs_GetIoSelector() { return g_fs.selector; }
void criFs_SetIoSuspend(bool suspended) { g_fs.ioSuspended.store(suspended ? 1 : 0); }
bool criFs_IsIoSuspended() { return g_fs.ioSuspended.load() != 0; }
void criFs_SetRetry(bool retryOpen, bool retryRead) {
    g_fs.retryOpen.store(retryOpen ? 1 : 0);
    g_fs.retryRead.store(retryRead ? 1 : 0);
}
bool criFs_RetryOpen() { return g_fs.retryOpen.load() != 0; }
bool criFs_RetryRead() { return g_fs.retryRead.load() != 0; }
void criFs_SetCrcSwitch(bool on) { g_fs.crcSwitch.store(on ? 1 : 0); }
bool criFs_CrcSwitch() { return g_fs.crcSwitch.load() != 0; }

bool criFs_ResolvePath(const char* path, char* hostPath, int32_t capacity) {
    if (path == nullptr || hostPath == nullptr || capacity <= 0) return false;
    const std::string host = QTX_ResolvePath(path);
    if (host.empty() || host.size() >= static_cast<size_t>(capacity)) return false;
    std::memcpy(hostPath, host.c_str(), host.size() + 1);
    return true;
}
