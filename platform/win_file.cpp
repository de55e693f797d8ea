#include "platform/win_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace win {

namespace {
thread_local int32_t t_lastError = 0;

bool KeepErrno() {
    t_lastError = errno;
    return false;
}
}  // namespace

bool FileExists(const char* path) {
    struct stat st;
    if (path == nullptr || ::stat(path, &st) != 0) return KeepErrno();
    return S_ISREG(st.st_mode);
}

bool DirectoryExists(const char* path) {
    struct stat st;
    if (path == nullptr || ::stat(path, &st) != 0) return KeepErrno();
    return S_ISDIR(st.st_mode);
}

bool DeleteFile(const char* path) { return path != nullptr && ::unlink(path) == 0 ? true : KeepErrno(); }

bool MoveFile(const char* from, const char* to) {
    return from != nullptr && to != nullptr && std::rename(from, to) == 0 ? true : KeepErrno();
}

bool CreateDirectory(const char* path) { return path != nullptr && ::mkdir(path, 0777) == 0 ? true : KeepErrno(); }

FileHandle CreateFile(const char* path, uint32_t access, FileCreation creation) {
    if (path == nullptr || (access & (kFileRead | kFileWrite)) == 0) {
        t_lastError = EINVAL;
        return kInvalidFile;
    }
    int flags = (access & kFileWrite) != 0 ? ((access & kFileRead) != 0 ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (creation) {
        case FileCreation::OpenAlways: flags |= O_CREAT; break;
        case FileCreation::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
        case FileCreation::CreateNew: flags |= O_CREAT | O_EXCL; break;
        case FileCreation::OpenExisting: break;
        case FileCreation::TruncateExisting: flags |= O_TRUNC; break;
    }
    const int fd = ::open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        KeepErrno();
        return kInvalidFile;
    }
    // Regular files only: a directory opens for reading on POSIX but is no file here.
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        t_lastError = !stated ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return kInvalidFile;
    }
    return fd;
}

bool CloseFile(FileHandle file) { return file >= 0 && ::close(static_cast<int>(file)) == 0 ? true : KeepErrno(); }

bool GetFileSize(FileHandle file, int64_t* size) {
    struct stat st;
    if (file < 0 || size == nullptr || ::fstat(static_cast<int>(file), &st) != 0) return KeepErrno();
    *size = st.st_size;
    return true;
}

bool ReadFileAt(FileHandle file, int64_t offset, void* buffer, uint32_t size, uint32_t* done) {
    if (done != nullptr) *done = 0;
    if (file < 0 || offset < 0 || (buffer == nullptr && size > 0)) {
        t_lastError = EINVAL;
        return false;
    }
    uint32_t total = 0;
    while (total < size) {
        const ssize_t n = ::pread(static_cast<int>(file), static_cast<uint8_t*>(buffer) + total, size - total,
                                  static_cast<off_t>(offset + total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return KeepErrno();
        }
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
    }
    if (done != nullptr) *done = total;
    return true;
}

bool WriteFileAt(FileHandle file, int64_t offset, const void* buffer, uint32_t size, uint32_t* done) {
    if (done != nullptr) *done = 0;
    if (file < 0 || offset < 0 || (buffer == nullptr && size > 0)) {
        t_lastError = EINVAL;
        return false;
    }
    uint32_t total = 0;
    while (total < size) {
        const ssize_t n = ::pwrite(static_cast<int>(file), static_cast<const uint8_t*>(buffer) + total, size - total,
                                   static_cast<off_t>(offset + total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return KeepErrno();
        }
        total += static_cast<uint32_t>(n);
    }
    if (done != nullptr) *done = total;
    return true;
}

bool FlushFileBuffers(FileHandle file) {
    return file >= 0 && ::fsync(static_cast<int>(file)) == 0 ? true : KeepErrno();
}

bool SetEndOfFile(FileHandle file, int64_t size) {
    return file >= 0 && size >= 0 && ::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0 ? true
                                                                                                        : KeepErrno();
}

int32_t GetLastFileError() { return t_lastError; }

}  // namespace win
