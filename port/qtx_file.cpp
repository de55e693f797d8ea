// Port file access: data folder, file object, whole-file reads, save primitives.
#include "port/qtx_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "platform/low_memory.h"
#include "port/qtx_dir.h"
#include "port/qtx_log.h"
#include "port/qtx_path.h"

char DataSubDir[DataSubDirCapacity] = "gd_PC/";
int32_t LastCardResult = 0;

namespace {

constexpr const char* kDefaultDataDir = "gd_PC/";

const char* const kModeStrings[] = {"wb+", "rb", "wb", "ab+", "rb+"};

const char* CurrentDataDir() { return DataSubDir[0] ? DataSubDir : kDefaultDataDir; }

void RunInline(void (*job)(void*), void* arg) { job(arg); }

QTXJobRunner gReadRunner = RunInline;

bool RemoveHostFile(const std::string& path) {
    std::string host = QTX_ResolvePath(path);
    return !host.empty() && unlink(host.c_str()) == 0;
}

struct ReadJob {
    std::string relativeName;
    void* buffer;
    size_t capacity;
    int32_t count;  // out
};

void RunReadJob(void* arg) {
    auto* job = static_cast<ReadJob*>(arg);
    QTXResourceFile res;
    if (res.ReadInto(job->buffer, job->capacity, job->relativeName.c_str())) {
        job->count = res.size;
    } else {
        job->count = 0;
    }
}

}  // namespace

int QTX_ChangeDataDir(const char* name) {
    if (!name) return 0;
    if (std::strcmp(name, "..") == 0) {
        std::strcpy(DataSubDir, kDefaultDataDir);
        return 0;
    }
    size_t need = std::strlen(kDefaultDataDir) + std::strlen(name) + 2;  // "/" and NUL
    if (need > DataSubDirCapacity) return 0;                             // would not fit: folder unchanged
    std::strcpy(DataSubDir, kDefaultDataDir);
    std::strcat(DataSubDir, name);
    std::strcat(DataSubDir, "/");
    return 0;
}

std::string QTX_ToLower(const std::string& s) {
    std::string out(s);
    // tolower of the C locale, whatever locale the process runs in: only A-Z change.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool QTX_FileExists(const char* path) {
    if (!path) return false;
    FILE* f = QTX_OpenResolved(QTX_NormalizePathString(path).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool QTX_DeleteFile(const char* path) {
    if (!path || !*path) return false;
    return RemoveHostFile(QTX_NormalizePathString(path));
}

// ---------------------------------------------------------------------------
// QTXFile

QTXFile::QTXFile() : handle(new FILE*(nullptr)) {}

QTXFile::~QTXFile() {
    if (*handle) std::fclose(*handle);
    delete handle;
    handle = nullptr;
    path.clear();
}

bool QTXFile::OpenAs(const std::string& stored, int mode) {
    path = stored;
    if (*handle) {
        std::fclose(*handle);
        *handle = nullptr;
    }
    if (mode < 0 || mode > 4) return false;
    *handle = QTX_OpenResolved(path.c_str(), kModeStrings[mode]);
    return *handle != nullptr;
}

bool QTXFile::Open(const char* p, int mode) { return OpenAs(QTX_NormalizePathString(p ? p : ""), mode); }

bool QTXFile::OpenExact(const char* p, int mode) { return OpenAs(p ? p : "", mode); }

bool QTXFile::Close() {
    if (!*handle) return false;
    std::fclose(*handle);
    *handle = nullptr;
    return true;
}

bool QTXFile::Read(void* buffer, size_t size, size_t* count) {
    if (!*handle) return false;
    size_t n = size ? std::fread(buffer, 1, size, *handle) : 0;
    if (count) *count = n;
    return true;
}

bool QTXFile::Write(const void* buffer, size_t size, size_t* count) {
    if (!*handle) return false;
    size_t n = size ? std::fwrite(buffer, 1, size, *handle) : 0;
    if (count) *count = n;
    return true;
}

int32_t QTXFile::GetSize() {
    if (!*handle) return -1;
    long pos = std::ftell(*handle);
    if (pos < 0 || std::fseek(*handle, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(*handle);
    std::fseek(*handle, pos, SEEK_SET);
    return size < 0 ? -1 : static_cast<int32_t>(size);
}

bool QTXFile::IsEof() {
    if (!*handle) return true;
    return std::feof(*handle) != 0;
}

bool QTXFile::Rewind() {
    if (!*handle) return false;
    return std::fseek(*handle, 0, SEEK_SET) == 0;
}

bool QTXFile::Delete() { return !path.empty() && RemoveHostFile(path); }

// ---------------------------------------------------------------------------
// QTXResourceFile

QTXResourceFile::QTXResourceFile() : root(QTX_ResourceRoot), data(nullptr), size(0) {}

QTXResourceFile::~QTXResourceFile() { ReplaceData(nullptr); }

// Blocks read by LoadAlloc come from low memory (LowAlloc, below 4 GiB: the
// image is used in place and its records hold 32-bit references), not from the
// game's memory manager: the read runs on the background loader, where that
// manager may not be used, so the old block is released here at once rather
// than queued for ten frames.
void QTXResourceFile::ReplaceData(void* block) {
    if (data) LowFree(data);
    data = block;
}

bool QTXResourceFile::ReadInto(void* buffer, size_t capacity, const char* relativeName) {
    const char* rel = relativeName ? relativeName : "";
    QTXFile file;
    if (!file.Open((root + rel).c_str(), QTX_MODE_READ)) {
        QTX_DebugPrint("Warning! Can not Read file: %s", rel);
        return false;
    }
    size = file.GetSize();
    if (size < 0 || static_cast<size_t>(size) > capacity || (size > 0 && !buffer)) {
        // The destination cannot hold the whole file: refuse rather than overrun it.
        QTX_DebugPrint("Warning! Can not Read file: %s", rel);
        return false;
    }
    size_t got = 0;
    file.Read(buffer, static_cast<size_t>(size), &got);
    file.Close();
    QTX_DebugPrint("Warning! Reading file: %s", rel);
    size = static_cast<int32_t>(got);
    return true;
}

bool QTXResourceFile::LoadAlloc(const char* relativeName) {
    const char* rel = relativeName ? relativeName : "";
    QTXFile file;
    if (!file.Open((root + rel).c_str(), QTX_MODE_READ)) {
        QTX_DebugPrint("Warning! Can not Read file: %s", rel);
        return false;
    }
    int32_t len = file.GetSize();
    if (len < 0) return false;
    void* block = LowAlloc(len > 0 ? static_cast<size_t>(len) : 1u);
    if (!block) return false;
    size_t got = 0;
    file.Read(block, static_cast<size_t>(len), &got);
    file.Close();
    if (got != static_cast<size_t>(len)) {
        LowFree(block);
        return false;
    }
    ReplaceData(block);
    size = len;
    return true;
}

// ---------------------------------------------------------------------------
// Whole-file reads

int QTX_GetFileSize(const char* name, int32_t* outSize) {
    std::string rel = std::string(CurrentDataDir()) + (name ? name : "");
    QTXFile file;
    if (!file.Open((std::string(QTX_ResourceRoot) + rel).c_str(), QTX_MODE_READ)) {
        QTX_DebugPrint("Warning! Can not Read file: %s", rel.c_str());
        return -1;
    }
    int32_t len = file.GetSize();
    file.Close();
    if (len < 0) return -1;
    if (outSize) *outSize = static_cast<int32_t>((static_cast<uint32_t>(len) + 3u) & ~3u);
    return 0;
}

int QTX_ReadFile(const char* name, void* buffer, size_t capacity, int32_t* outSize) {
    ReadJob job{std::string(CurrentDataDir()) + (name ? name : ""), buffer, capacity, 0};
    gReadRunner(RunReadJob, &job);
    if (outSize) *outSize = job.count;
    return job.count != 0 ? 0 : -1;
}

void QTX_SetReadJobRunner(QTXJobRunner runner) { gReadRunner = runner ? runner : RunInline; }

// ---------------------------------------------------------------------------
// Save-file primitives

namespace {

QTXSaveWriteProbe gSaveWriteProbe = nullptr;

bool Faulted(QTXSaveWriteStep step) { return gSaveWriteProbe != nullptr && gSaveWriteProbe(step); }

// A save write's temporary file: this stem, then the six letters or digits the
// system puts in place of the X's.
constexpr char kSaveTempStem[] = ".korvale-write-";
constexpr size_t kSaveTempStemLength = sizeof kSaveTempStem - 1;
constexpr size_t kSaveTempSuffixLength = 6;

bool IsSaveTempName(const char* name) {
    if (std::strlen(name) != kSaveTempStemLength + kSaveTempSuffixLength) return false;
    if (std::strncmp(name, kSaveTempStem, kSaveTempStemLength) != 0) return false;
    for (size_t i = kSaveTempStemLength; i < kSaveTempStemLength + kSaveTempSuffixLength; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// The save folder is made when it is missing: only a parent folder named
// SAVEDATA is created, never a chain of folders.
void MakeSaveFolder(const std::string& normalised) {
    std::string parent = QTX_GetParentDirectory(normalised);
    std::string name = parent.size() > 1 ? QTX_GetFileName(parent.substr(0, parent.size() - 1)) : "";
    if (QTX_ToLower(name) != "savedata") return;
    if (QTX_GetFileAttributes(parent) >= 0) return;
    QTX_CreateDirectory(parent);
    QTX_FlushPathCache();
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        if (Faulted(QTXSaveWriteStep::Write)) return false;
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

void QTX_SetSaveWriteProbe(QTXSaveWriteProbe probe) { gSaveWriteProbe = probe; }

// The new contents go to a temporary file in the save folder, which is renamed
// over the old file only once every byte is written, flushed and closed: a
// failed write or an interrupted process leaves the old save as it was.
int QTX_WriteSaveFile(const char* path, const void* buffer, size_t size) {
    if (!path || !*path || (size > 0 && !buffer)) return -4;
    const std::string normalised = QTX_NormalizePathString(path);
    MakeSaveFolder(normalised);
    const std::string host = QTX_ResolvePath(normalised);
    const size_t slash = host.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
    // A leading dot and a fixed stem: no save-file name pattern matches it.
    std::string temp = folder + "/" + kSaveTempStem + std::string(kSaveTempSuffixLength, 'X');
    if (Faulted(QTXSaveWriteStep::Open)) return -4;
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return -4;
    ::fchmod(fd, 0644);
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(buffer), size);
    ok = ok && !Faulted(QTXSaveWriteStep::Flush) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0 && !Faulted(QTXSaveWriteStep::Close);
    ok = ok && closed;
    ok = ok && !Faulted(QTXSaveWriteStep::Rename) && ::rename(temp.c_str(), host.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return -4;
    }
    SyncFolder(folder);
    QTX_FlushPathCache();
    return 0;
}

// Only regular files whose whole name is a save write's temporary name go: the
// saves, anything else a user keeps there and sub-folders stay.
int QTX_RemoveStaleSaveWrites(const char* folder) {
    if (!folder || !*folder) return 0;
    const std::string host = QTX_ResolvePath(QTX_NormalizePathString(folder));
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> stale;
    while (struct dirent* e = ::readdir(dir)) {
        if (IsSaveTempName(e->d_name)) stale.emplace_back(e->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string path = host + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    if (removed > 0) {
        SyncFolder(host);
        QTX_FlushPathCache();
    }
    return removed;
}

// Every byte asked for must be there: a shorter file is a failed read and the
// buffer is left as it was; a longer file gives its first size bytes.
int QTX_ReadSaveFile(const char* path, void* buffer, size_t size) {
    QTXFile file;
    if (!file.Open(path, QTX_MODE_READ)) return -4;
    std::vector<uint8_t> staging(size);
    size_t got = 0;
    file.Read(staging.data(), size, &got);
    file.Close();
    if (got != size || (size > 0 && !buffer)) return -4;
    if (size > 0) std::memcpy(buffer, staging.data(), size);
    return 0;
}

int QTX_ReadSaveFileUpTo(const char* path, void* buffer, size_t size, size_t* got) {
    if (got) *got = 0;
    if (!path || !*path || (size > 0 && !buffer)) return -4;
    std::FILE* file = QTX_OpenResolved(QTX_NormalizePathString(path).c_str(), "rb");
    if (file == nullptr) return -4;
    size_t n = 0;
    while (n < size) {
        const size_t step = std::fread(static_cast<uint8_t*>(buffer) + n, 1, size - n, file);
        n += step;
        if (step == 0) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return -4;
    if (got) *got = n;
    return 0;
}

int QTX_RenameSaveFile(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return -4;
    const std::string source = QTX_ResolvePath(QTX_NormalizePathString(from));
    const std::string target = QTX_ResolvePath(QTX_NormalizePathString(to));
    struct stat st;
    if (source.empty() || target.empty() || ::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -4;
    if (::rename(source.c_str(), target.c_str()) != 0) return -4;
    const size_t slash = target.find_last_of('/');
    SyncFolder(slash == std::string::npos ? std::string(".") : target.substr(0, slash));
    QTX_FlushPathCache();
    return 0;
}

int QTX_CreateSaveFile(const char* path) {
    if (path && *path) MakeSaveFolder(QTX_NormalizePathString(path));
    QTXFile file;
    LastCardResult = file.Open(path, QTX_MODE_APPEND_READ) ? 0 : -4;
    return LastCardResult;
}

int QTX_DeleteSaveFile(const char* path) {
    LastCardResult = QTX_DeleteFile(path) ? 0 : -4;
    return LastCardResult;
}

int QTX_SaveFileExists(const char* path) {
    QTXFile file;
    LastCardResult = file.Open(path, QTX_MODE_READ) ? 0 : -4;
    return LastCardResult;
}
