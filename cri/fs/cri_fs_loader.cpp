#include "cri/fs/cri_fs_loader.h"

#include <atomic>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"

namespace {

constexpr int64_t kReadUnit = 0x100000;
constexpr int64_t kTwoGigabytes = int64_t{1} << 31;

// Core states.
enum : int32_t {
    kCoreIdle = 0,
    kCoreOpen = 1,
    kCoreRead = 2,
    kCoreClose = 3,
    kCoreCrc = 4,
    kCoreDecompress = 5,
    kCoreComplete = 6,
    kCoreError = 7,
};

// One file request's progress.
struct LoaderCore {
    const CriFsIo* io;
    CriFsFileHn file;
    CriLlDecomp3Handle* decompressor;
    int32_t state;
    int32_t readPending;
    int32_t errorKind;
    int32_t errorCode;
    uint32_t expectedCrc;
    const char* path;
    int64_t end;    // where the file ends in what is opened; -1 until known
    int64_t start;  // where the load starts in what is opened
    int64_t size;
    int64_t readUnit;
    int64_t pieceSize;
    int64_t loaded;
    int64_t resultSize;
    int64_t bufferSize;
    uint8_t* buffer;
    int32_t ioError;
    int32_t checkExists;
    int32_t closeAfterLoad;
    std::atomic<int32_t> stopRequest;
    int32_t crcCheck;
    int32_t compressed;
    int32_t openedHere;
    int32_t openMode;
};

}  // namespace

struct CriFsLoaderObj {
    CriHandleMgr* pool;
    char* path;  // the requested path
    char* openPath;
    int32_t pathSize;
    CriFsRequest request;
    LoaderCore core;
    CriFsIoServer* deviceServer;
    CriFsIoServer* decodeServer;
    std::atomic<int32_t> status;
    int32_t deviceId;
    const CriFsIo* io;
    int32_t priority;
    std::atomic<int32_t> guard;
    std::atomic<int32_t> stepGuard;
    int32_t suppliedByBinder;
    int32_t noClamp;
    int32_t checkExists;
    int32_t closeFile;
    int32_t crcCheck;
    std::atomic<int32_t> stoppedWhileLoading;
    CriFsLoaderCallback callback;
    void* callbackArgument;
    CriFsBinderHn binder;
    int32_t binderId;
    int32_t fileId;
    int64_t extractSize;
    int64_t offset;  // of the file in its container
    int64_t fileSize;
    CriFsFileHn suppliedHandle;
    uint32_t crc;
    const char* secondaryPath;
    CriFsFileHn secondaryHandle;
};

namespace {

void Event(CriFsLoaderObj* l, int32_t kind, int64_t offset, int64_t size) {
    criFs_ReportEvent(l->priority, kind, l->fileId, l->path, offset - l->offset, size, l->openPath, offset, l->binder,
                      l->deviceId);
}

void SetStatus(CriFsLoaderObj* l, int32_t status) { criAtomic_Exchange(&l->status, status); }

// ---- the core ----

bool OpenState(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    if (c.file == nullptr && l->suppliedHandle != nullptr) {
        c.file = l->suppliedHandle;
        c.openedHere = 0;
    }
    // A file still open (the binder's, or one kept from the last load) is read on.
    if (c.file != nullptr) {
        if (c.end < 0) {
            int64_t size = -1;
            c.io->getFileSize(c.file, &size);
            c.end = size;
        }
        c.state = kCoreRead;
        return true;
    }
    if (criFs_IsIoSuspended()) return false;
    if (c.checkExists != 0) {
        int32_t exists = 0;
        if (c.io->exists == nullptr || c.io->exists(c.path, &exists) != 0 || exists == 0) {
            c.errorKind = kCriFsLoaderErrorNotFound;
            c.state = kCoreError;
            return false;
        }
    }
    Event(l, 4, c.start, c.size);
    CriFsFileHn file = nullptr;
    const int32_t result =
        c.io->open(c.path, c.openMode == 1 ? kCriFsOpenExistingRead : kCriFsOpenExisting, kCriFsAccessRead, &file);
    Event(l, 5, c.start, c.size);
    if (result != 0 || file == nullptr) {
        c.errorKind = kCriFsLoaderErrorOpen;
        c.errorCode = result != 0 ? result : kCriErrNg;
        c.state = kCoreError;
        return false;
    }
    c.file = file;
    c.openedHere = 1;
    int64_t size = -1;
    c.io->getFileSize(file, &size);
    // A plain file ends where the device says; an archive member where the binder says.
    if (c.end < 0) c.end = size;
    c.state = kCoreRead;
    return false;
}

bool ReadState(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    if (c.readPending == 0) {
        int64_t left = c.end - (c.start + c.loaded);
        if (left > 0x7FFFFFFF) left = 0x7FFFFFFF;
        int64_t piece = c.size - c.loaded;
        if (piece > c.readUnit) piece = c.readUnit;
        if (piece > left) piece = left;
        if (piece <= 0) {
            c.state = kCoreClose;
            return true;
        }
        if (criFs_IsIoSuspended()) return false;
        Event(l, 6, c.start + c.loaded, piece);
        const int32_t result =
            c.io->read(c.file, c.start + c.loaded, piece, c.buffer + c.loaded, c.bufferSize - c.loaded);
        if (result != 0) {
            c.errorCode = result;
            c.ioError = 1;
            c.state = kCoreClose;
            return true;
        }
        c.pieceSize = piece;
        c.readPending = 1;
    }
    int32_t complete = 0;
    if (c.io->isReadComplete(c.file, &complete) != 0 || complete == 0) return false;
    int64_t n = -1;
    c.io->getReadSize(c.file, &n);
    Event(l, 7, c.start + c.loaded, n);
    c.readPending = 0;
    if (n < 0) {
        c.errorCode = kCriErrNg;
        c.ioError = 1;
        c.state = kCoreClose;
        return true;
    }
    c.loaded += n;
    // The file's end, the request or the buffer reached (or a read that found nothing more).
    if (n == 0 || c.loaded >= c.size || c.loaded >= c.bufferSize || c.start + c.loaded >= c.end) {
        c.state = kCoreClose;
        return true;
    }
    return false;
}

void CloseFile(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    if (c.file == nullptr) return;
    if (c.openedHere != 0) {
        Event(l, 8, c.start, 0);
        c.io->close(c.file);
        Event(l, 9, c.start, 0);
    }
    c.file = nullptr;
    c.openedHere = 0;
}

bool CloseState(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    // The binder's archive handle stays open; a file opened here closes when
    // asked, or after an I/O error.
    if (c.openedHere == 0 || c.closeAfterLoad != 0 || c.ioError != 0) CloseFile(l);
    if (c.ioError != 0) {
        c.errorKind = kCriFsLoaderErrorRead;
        c.state = kCoreError;
    } else if (c.crcCheck != 0) {
        c.state = kCoreCrc;
    } else if (c.compressed != 0) {
        c.state = kCoreDecompress;
    } else {
        c.resultSize = c.loaded;
        c.state = kCoreComplete;
    }
    return false;  // checks and decompression run on their own server
}

bool CrcState(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    if (criFsLoader_Crc(c.buffer, c.loaded) != c.expectedCrc) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W2009040601:CRC check failure.");
        c.errorKind = kCriFsLoaderErrorCrc;
        c.state = kCoreError;
        return false;
    }
    if (c.compressed != 0) {
        c.state = kCoreDecompress;
        return true;
    }
    c.resultSize = c.loaded;
    c.state = kCoreComplete;
    return false;
}

bool DecompressState(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    int64_t decoded = -1;
    criLlDecomp3_GetDecodedSize(c.buffer, c.loaded, &decoded);
    const char* failure = nullptr;
    if (decoded <= 0) failure = "E2008090501:Failed to get compressed data size.";
    else if (decoded > c.bufferSize) failure = "E2008082710:Buffer size is insufficient to decompress data.";
    else if (criLlDecomp3_Decode(c.decompressor, c.buffer, c.loaded, c.buffer, decoded) != decoded)
        failure = "E2008090502:Decoded size is incorrect.";
    if (failure != nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, failure);
        c.errorKind = kCriFsLoaderErrorDecompress;
        c.state = kCoreError;
        return false;
    }
    c.resultSize = decoded;
    c.state = kCoreComplete;
    return false;
}

void HandleStop(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    if (c.stopRequest.exchange(0) == 0) return;
    if (c.state == kCoreRead) {
        c.readPending = 0;  // reads complete synchronously
        c.state = kCoreClose;
    }
    if (c.state == kCoreClose) {
        if (c.closeAfterLoad != 0 || c.openedHere != 0) CloseFile(l);
    } else if (c.state == kCoreComplete) {
        c.resultSize = 0;
    }
    c.state = kCoreIdle;
}

void CoreStep(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    HandleStop(l);
    for (bool again = true; again;) {
        switch (c.state) {
            case kCoreOpen: again = OpenState(l); break;
            case kCoreRead: again = ReadState(l); break;
            case kCoreClose: again = CloseState(l); break;
            case kCoreCrc: again = CrcState(l); break;
            case kCoreDecompress: again = DecompressState(l); break;
            default: again = false; break;
        }
    }
    HandleStop(l);
}

// Starts a request: -1 when refused.
int32_t CoreStart(CriFsLoaderObj* l, int64_t size, void* buffer, int64_t bufferSize) {
    LoaderCore& c = l->core;
    if (c.state != kCoreIdle && c.state != kCoreComplete && c.state != kCoreError) {
        criErr_NotifyMessage(kCriErrLevelError,
                             "E2008071102:Load function has been called though previous I/O requests remain.");
        return kCriErrNg;
    }
    if (bufferSize < size) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008072901:Buffer size is smaller than read size.");
        return kCriErrNg;
    }
    c.size = size;
    c.buffer = static_cast<uint8_t*>(buffer);
    c.bufferSize = bufferSize;
    c.loaded = 0;
    c.resultSize = 0;
    c.readPending = 0;
    c.ioError = 0;
    c.errorKind = 0;
    c.errorCode = 0;
    c.stopRequest.store(0);
    if (size > 0 && buffer != nullptr) {
        c.state = kCoreOpen;
        return 0;
    }
    // Nothing to read: close or keep the file as asked.
    if (c.file != nullptr) {
        if (c.closeAfterLoad != 0) CloseFile(l);
        c.state = kCoreComplete;
    } else {
        c.state = c.closeAfterLoad != 0 ? kCoreComplete : kCoreOpen;
    }
    return 0;
}

void Finished(CriFsLoaderObj* l) {
    if (l->callback != nullptr) l->callback(l->callbackArgument, l);
}

// After an error: switches to the secondary archive and restarts the core when
// the error allows it; false when the load ends in error.
bool Retry(CriFsLoaderObj* l) {
    LoaderCore& c = l->core;
    const bool secondary = l->secondaryPath != nullptr;
    const bool renewable = c.errorCode == kCriErrInvalidParameter || secondary;
    if (secondary && c.errorCode != kCriErrInvalidParameter) {
        int32_t reason = 1;
        if (c.errorKind == kCriFsLoaderErrorNotFound || c.errorKind == kCriFsLoaderErrorOpen ||
            c.errorKind == kCriFsLoaderErrorRead)
            reason = c.errorCode == -11 ? 3 : 2;
        criFsBinder_SetFailed(l->binderId, reason);
        criCrw_Strcpy(l->openPath, static_cast<size_t>(l->pathSize), l->secondaryPath);
        l->suppliedHandle = l->secondaryHandle;
        l->suppliedByBinder = l->secondaryHandle != nullptr;
        l->secondaryPath = nullptr;
        l->secondaryHandle = nullptr;
    }
    const bool again = (c.errorKind == kCriFsLoaderErrorOpen && (criFs_RetryOpen() || renewable)) ||
                       (c.errorKind == kCriFsLoaderErrorRead && (criFs_RetryRead() || renewable)) ||
                       (c.errorKind == kCriFsLoaderErrorCrc && renewable);
    if (!again) return false;
    criThread_Sleep(10);
    c.state = kCoreOpen;
    c.loaded = 0;
    c.readPending = 0;
    c.ioError = 0;
    c.errorKind = 0;
    c.errorCode = 0;
    c.file = nullptr;
    c.openedHere = 0;
    return true;
}

// The queued request's function: 2 no more work, 1 again at once, 0 again later.
int32_t LoaderStep(void* argument) {
    CriFsLoaderObj* l = static_cast<CriFsLoaderObj*>(argument);
    if (l->status.load() != kCriFsLoaderStatusLoading) return 2;
    if (criAtomic_Exchange(&l->stepGuard, 1) != 0) {
        criThread_Sleep(1);
        return 0;
    }
    CoreStep(l);
    int32_t result = 2;
    switch (l->core.state) {
        case kCoreIdle: SetStatus(l, kCriFsLoaderStatusStop); break;
        case kCoreOpen:
        case kCoreClose: result = 0; break;
        case kCoreRead: result = l->core.readPending != 0 ? 1 : 0; break;
        case kCoreCrc:
        case kCoreDecompress: criFsIoServer_Put(l->decodeServer, &l->request); break;
        case kCoreComplete: SetStatus(l, kCriFsLoaderStatusComplete); break;
        case kCoreError:
            if (Retry(l)) criFsIoServer_Put(l->deviceServer, &l->request);
            else SetStatus(l, kCriFsLoaderStatusError);
            break;
        default:
            criErr_NotifyMessage(kCriErrLevelError, "E2008071741:Invalid loader status.");
            SetStatus(l, kCriFsLoaderStatusError);
            break;
    }
    // The completion callback runs inside the step's guard: a destroy waits for it.
    if (result == 2 && l->status.load() != kCriFsLoaderStatusLoading) Finished(l);
    criAtomic_Exchange(&l->stepGuard, 0);
    return result;
}

bool Valid(CriFsLoaderHn loader, const char* identifier) {
    if (loader != nullptr) return true;
    criErr_NotifyCode(kCriErrLevelError, identifier, kCriErrInvalidParameter);
    return false;
}

// Sets the file of the next load: 0, or -1 with the loader in error.
int32_t SetFile(CriFsLoaderObj* l, CriFsBinderHn binder, const char* path, int32_t fileId) {
    if (l->status.load() == kCriFsLoaderStatusLoading) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008071780:Can not execute this function while loading.");
        return kCriErrNg;
    }
    CloseFile(l);
    l->binder = binder;
    l->binderId = -1;
    l->fileId = fileId;
    l->extractSize = -1;
    l->fileSize = -1;
    l->offset = 0;
    l->crc = 0;
    l->suppliedHandle = nullptr;
    l->suppliedByBinder = 0;
    l->secondaryPath = nullptr;
    l->secondaryHandle = nullptr;
    l->path[0] = '\0';
    l->openPath[0] = '\0';
    auto fail = [l](const char* message, uintptr_t parameter) {
        criErr_Notify1(kCriErrLevelError, message, parameter);
        SetStatus(l, kCriFsLoaderStatusError);
        return kCriErrNg;
    };
    // The requested path, "/" turned into "\".
    if (path != nullptr) {
        const size_t length = std::strlen(path);
        if (length >= static_cast<size_t>(l->pathSize))
            return fail("E2008092451:Can not store path. (Increase max_path of CriFsConfiguration.)", 0);
        for (size_t i = 0; i <= length; ++i) l->path[i] = path[i] == '/' ? '\\' : path[i];
    }
    const char* open = path;
    if (binder != nullptr) {
        CriFsBinderFileInfo info;
        int32_t found = 0;
        if (fileId < 0) {
            criFsBinder_Find(binder, path != nullptr ? path : "", &info, &found);
            if (found == 0)
                criErr_Notify1(kCriErrLevelWarning,
                               "W2008082701:Specified file was not found in the binder. (path = %s)",
                               reinterpret_cast<uintptr_t>(path));
        } else {
            criFsBinder_FindById(binder, fileId, &info, &found);
            if (found == 0)
                return fail("E2008082702:Specified file ID was not found in the binder. (ID = %d)",
                            static_cast<uintptr_t>(fileId));
        }
        if (found != 0) {
            l->offset = info.offset;
            l->fileSize = info.readSize;
            l->extractSize = info.extractSize;
            l->crc = info.crc;
            l->binderId = info.binderId;
            l->suppliedHandle = info.fileHandle;
            l->suppliedByBinder = info.fileHandle != nullptr;
            l->secondaryPath = info.secondaryPath;
            l->secondaryHandle = info.secondaryHandle;
            open = info.path;
        }
    }
    if (open == nullptr || std::strlen(open) >= static_cast<size_t>(l->pathSize))
        return fail("E2008092451:Can not store path. (Increase max_path of CriFsConfiguration.)", 0);
    std::memcpy(l->openPath, open, std::strlen(open) + 1);
    int32_t device = 0;
    const CriFsIo* io = criFs_GetDefaultIo();
    if (CriFsIoSelector selector = criFs_GetIoSelector()) selector(l->openPath, &device, &io);
    if (device == -1)
        return fail("E2008091601:Invalid device ID. (path = %s)", reinterpret_cast<uintptr_t>(l->openPath));
    if (io == nullptr) return fail("E2008091602:Invalid I/O interface.", 0);
    if (device != 0 && device != 1)
        return fail("E2008091601:Invalid device ID. (path = %s)", reinterpret_cast<uintptr_t>(l->openPath));
    l->deviceId = device;
    l->io = io;
    return 0;
}

// Starts a load of the file set: 0, or a negative code with the loader in error.
int32_t Request(CriFsLoaderObj* l, int64_t offset, int64_t size, void* buffer, int64_t bufferSize) {
    if (l->status.load() == kCriFsLoaderStatusLoading) {
        criErr_NotifyMessage(kCriErrLevelError,
                             "E2008071750:Load function has been called though previous request remains.");
        return kCriErrNg;
    }
    auto fail = [l](const char* message, int32_t code) {
        criErr_NotifyMessage(kCriErrLevelError, message);
        SetStatus(l, kCriFsLoaderStatusError);
        return code;
    };
    if (l->io == nullptr) return fail("E2008091602:Invalid I/O interface.", kCriErrNg);
    if (offset < 0 || size < 0 || bufferSize < 0) {
        criErr_NotifyCode(kCriErrLevelError, "E2008080181", kCriErrInvalidParameter);
        SetStatus(l, kCriFsLoaderStatusError);
        return kCriErrInvalidParameter;
    }
    const bool compressed = l->extractSize != l->fileSize;
    bool decompress = false;
    if (compressed) {
        if (offset != 0) return fail("E2008082703:Can not load compressed data from nonzero offset.", kCriErrNg);
        if (size >= 1 && size < l->extractSize)
            return fail("E2008090510:Can not load a part of compressed data. Load whole of data at a time.", kCriErrNg);
        if (bufferSize < l->extractSize)
            return fail("E2008090511:Buffer size is insufficient to decompress data.", kCriErrNg);
        decompress = size != 0 && bufferSize != 0;
    }
    const int64_t whole = compressed ? l->extractSize : l->fileSize;
    const bool crc = l->crc != 0 && offset == 0 && l->crcCheck != 0 && size >= whole && bufferSize >= whole;
    l->deviceServer = criFs_GetDeviceServer(l->deviceId);
    l->decodeServer = criFs_GetDecodeServer();
    if (l->deviceServer == nullptr || ((decompress || crc) && l->decodeServer == nullptr))
        return fail("E2009102210:Target device is NULL.", kCriErrNg);
    // Never past the file's end: an offset beyond it reads nothing.
    if (l->noClamp == 0 && l->fileSize >= 0) {
        const int64_t left = l->fileSize > offset ? l->fileSize - offset : 0;
        if (size > left) size = left;
    }
    SetStatus(l, kCriFsLoaderStatusStop);
    l->stoppedWhileLoading.store(0);
    Event(l, size != 0 ? 2 : (l->closeFile != 0 ? 3 : 1), l->offset + offset, size);
    LoaderCore& c = l->core;
    if (c.file == nullptr) c.openedHere = 0;
    c.io = l->io;
    c.path = l->openPath;
    c.start = l->offset + offset;
    c.end = l->fileSize >= 0 ? l->offset + l->fileSize : -1;
    c.expectedCrc = l->crc;
    c.crcCheck = crc ? 1 : 0;
    c.compressed = decompress ? 1 : 0;
    c.closeAfterLoad = l->closeFile;
    c.checkExists = l->checkExists;
    c.decompressor = criFs_GetDecompressor();
    if (CoreStart(l, size, buffer, bufferSize) != 0) {
        SetStatus(l, kCriFsLoaderStatusError);
        return kCriErrNg;
    }
    if (c.state == kCoreComplete) {
        SetStatus(l, kCriFsLoaderStatusComplete);
        return 0;
    }
    l->request.function = LoaderStep;
    l->request.argument = l;
    l->request.priority = l->priority;
    SetStatus(l, kCriFsLoaderStatusLoading);
    return 0;
}

int32_t LoadWith(CriFsLoaderObj* l, bool setFile, CriFsBinderHn binder, const char* path, int32_t fileId,
                 int64_t offset, int64_t size, void* buffer, int64_t bufferSize) {
    if (size >= kTwoGigabytes || bufferSize >= kTwoGigabytes) {
        criErr_NotifyMessage(kCriErrLevelError, "E2009051110:Can not load over 2GB size at a time.");
        return kCriErrInvalidParameter;
    }
    if (criAtomic_Exchange(&l->guard, 1) != 0) {
        criErr_NotifyCode(kCriErrLevelError, "E2008071788", kCriErrUnsafeFunctionCall);
        return kCriErrUnsafeFunctionCall;
    }
    int32_t result = setFile ? SetFile(l, binder, path, fileId) : 0;
    if (result == 0) result = Request(l, offset, size, buffer, bufferSize);
    criAtomic_Exchange(&l->guard, 0);
    if (l->status.load() == kCriFsLoaderStatusLoading) criFsIoServer_Put(l->deviceServer, &l->request);
    else Finished(l);
    return result;
}

}  // namespace

int32_t criFsLoader_RecordSize(int32_t maxPath) {
    const int64_t size = (int64_t{sizeof(CriFsLoaderObj)} + 2 * int64_t{maxPath} + 7) & ~int64_t{7};
    return static_cast<int32_t>(size);
}

uint32_t criFsLoader_Crc(const void* data, int64_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = static_cast<uint32_t>(size);
    // Eight bytes a step: h * 769^8 plus each byte times its power of 769, so the
    // products do not wait on one another (the same value, wrapping in 32 bits).
    constexpr uint32_t k1 = 769u, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1, k5 = k4 * k1, k6 = k5 * k1, k7 = k6 * k1,
                       k8 = k7 * k1;
    int64_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint32_t inner = p[i] * k7 + p[i + 1] * k6 + p[i + 2] * k5 + p[i + 3] * k4 + p[i + 4] * k3 +
                               p[i + 5] * k2 + p[i + 6] * k1 + p[i + 7];
        h = h * k8 + inner;
    }
    for (; i < size; ++i) h = h * 769u + p[i];
    if (h == 0) h = 1;
    return ~h;
}

int32_t criFsLoader_Create(CriFsLoaderHn* loader) {
    if (loader == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008071796", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    *loader = nullptr;
    if (!criFs_IsInitialized()) {
        criErr_NotifyMessage(kCriErrLevelError,
                             "E2008102820:criFsLoader_Create has been called before the library initialization.");
        return kCriErrNg;
    }
    CriHandleMgr* pool = criFs_GetLoaderPool();
    void* record = criHandleMgr_Alloc(pool);
    if (record == nullptr) {
        criErr_NotifyMessage(
            kCriErrLevelError,
            "E2008070931:Can not allocate loader handle. (Increase num_loaders of CriFsConfiguration.)");
        return kCriErrNg;
    }
    CriFsLoaderObj* l = new (record) CriFsLoaderObj();
    const int32_t maxPath = criFs_GetConfiguration()->maxPath;
    l->pool = pool;
    l->path = reinterpret_cast<char*>(l + 1);
    l->openPath = l->path + maxPath;
    l->pathSize = maxPath;
    l->core.readUnit = kReadUnit;
    l->core.state = kCoreIdle;
    l->closeFile = 1;
    l->crcCheck = 1;
    l->fileId = -1;
    l->binderId = -1;
    l->fileSize = -1;
    l->extractSize = -1;
    *loader = l;
    return 0;
}

int32_t criFsLoader_Destroy(CriFsLoaderHn loader) {
    if (!Valid(loader, "E2008071727")) return kCriErrInvalidParameter;
    CriFsLoaderObj* l = loader;
    for (int32_t tries = 0; l->status.load() == kCriFsLoaderStatusLoading && tries < 500; ++tries) {
        criFsLoader_Stop(l);
        criFs_ExecuteMain();
        criThread_Sleep(10);
    }
    for (int32_t tries = 0; l->stepGuard.load() != 0 && tries < 500; ++tries) criThread_Sleep(10);
    criFsIoServer_Remove(&l->request);
    LoaderCore& c = l->core;
    if (c.state >= kCoreOpen && c.state <= kCoreDecompress) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W2008072401:CriFsLoaderCore is destroyed though it is still used.");
        c.stopRequest.store(1);
        HandleStop(l);
    }
    if (c.openedHere != 0) CloseFile(l);
    CriHandleMgr* pool = l->pool;
    l->~CriFsLoaderObj();
    criHandleMgr_Free(pool, l);
    return 0;
}

int32_t criFsLoader_Load(CriFsLoaderHn loader, CriFsBinderHn binder, const char* path, int64_t offset, int64_t size,
                         void* buffer, int64_t bufferSize) {
    if (!Valid(loader, "E2008071728")) return kCriErrInvalidParameter;
    return LoadWith(loader, true, binder, path, -1, offset, size, buffer, bufferSize);
}

int32_t criFsLoader_LoadById(CriFsLoaderHn loader, CriFsBinderHn binder, int32_t id, int64_t offset, int64_t size,
                             void* buffer, int64_t bufferSize) {
    if (!Valid(loader, "E2008071728")) return kCriErrInvalidParameter;
    if (id < 0 || binder == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008071728", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    return LoadWith(loader, true, binder, nullptr, id, offset, size, buffer, bufferSize);
}

int32_t criFsLoader_LoadCurrent(CriFsLoaderHn loader, int64_t offset, int64_t size, void* buffer, int64_t bufferSize) {
    if (!Valid(loader, "E2009012904")) return kCriErrInvalidParameter;
    return LoadWith(loader, false, nullptr, nullptr, -1, offset, size, buffer, bufferSize);
}

int32_t criFsLoader_Stop(CriFsLoaderHn loader) {
    if (!Valid(loader, "E2008071729")) return kCriErrInvalidParameter;
    CriFsLoaderObj* l = loader;
    if (criAtomic_Exchange(&l->guard, 1) != 0) {
        criErr_NotifyCode(kCriErrLevelError, "E2008071736", kCriErrUnsafeFunctionCall);
        return kCriErrUnsafeFunctionCall;
    }
    if (l->status.load() == kCriFsLoaderStatusLoading) {
        l->core.stopRequest.store(1);
        l->stoppedWhileLoading.store(1);
    } else {
        SetStatus(l, kCriFsLoaderStatusStop);
    }
    criAtomic_Exchange(&l->guard, 0);
    return 0;
}

int32_t criFsLoader_GetStatus(CriFsLoaderHn loader, int32_t* status) {
    if (loader == nullptr || status == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008071730", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    int32_t s = loader->status.load();
    if ((s == kCriFsLoaderStatusComplete || s == kCriFsLoaderStatusError) && loader->stoppedWhileLoading.load() != 0)
        s = kCriFsLoaderStatusStop;
    *status = s;
    return 0;
}

int32_t criFsLoader_GetLoadedSize(CriFsLoaderHn loader, int64_t* size) {
    if (loader == nullptr || size == nullptr) return kCriErrInvalidParameter;
    *size = loader->core.resultSize;
    return 0;
}

int32_t criFsLoader_GetError(CriFsLoaderHn loader, int32_t* kind, int32_t* code) {
    if (loader == nullptr) return kCriErrInvalidParameter;
    if (kind != nullptr) *kind = loader->core.errorKind;
    if (code != nullptr) *code = loader->core.errorCode;
    return 0;
}

int32_t criFsLoader_SetCloseFile(CriFsLoaderHn loader, bool close) {
    if (loader == nullptr) return kCriErrInvalidParameter;
    loader->closeFile = close ? 1 : 0;
    return 0;
}

int32_t criFsLoader_SetCrcCheck(CriFsLoaderHn loader, bool check) {
    if (loader == nullptr) return kCriErrInvalidParameter;
    loader->crcCheck = check ? 1 : 0;
    return 0;
}

int32_t criFsLoader_SetCompletionCallback(CriFsLoaderHn loader, CriFsLoaderCallback callback, void* argument) {
    if (loader == nullptr) return kCriErrInvalidParameter;
    loader->callback = callback;
    loader->callbackArgument = argument;
    return 0;
}
