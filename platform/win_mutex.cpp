#include "platform/win_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace win {

struct NamedMutex {
    int fd = -1;
};

namespace {

unsigned long g_lastError = ERROR_SUCCESS_;

// A directory is used only when it is a real directory (not a link) owned by us
// and closed to others, so no other user can plant or remove our lock file.
bool IsPrivateDirectory(const std::string& dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != geteuid()) return false;
    return (st.st_mode & 0077) == 0;
}

// Mutex names may only produce a plain file name.
bool IsValidName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > 200) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20) return false;
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

std::string LockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string dir(runtime);
        if (IsPrivateDirectory(dir)) return dir;
    }
    std::string dir = "/tmp/korvale-" + std::to_string(static_cast<unsigned long>(geteuid()));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    if (!IsPrivateDirectory(dir)) return std::string();
    return dir;
}

MutexHandle CreateNamedMutex(const char* name) {
    if (!IsValidName(name)) {
        g_lastError = ERROR_ACCESS_DENIED_;
        return nullptr;
    }
    const std::string dir = LockDirectory();
    if (dir.empty()) {
        g_lastError = ERROR_ACCESS_DENIED_;
        return nullptr;
    }
    const std::string path = dir + "/" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        g_lastError = ERROR_ACCESS_DENIED_;
        return nullptr;
    }
    auto* handle = new NamedMutex;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Held by another process: the handle exists but owns nothing.
        close(fd);
        g_lastError = ERROR_ALREADY_EXISTS_;
        return handle;
    }
    handle->fd = fd;
    g_lastError = ERROR_SUCCESS_;
    return handle;
}

unsigned long MutexLastError() { return g_lastError; }

void CloseMutex(MutexHandle handle) {
    if (handle == nullptr) return;
    if (handle->fd >= 0) close(handle->fd);  // closing the file drops the lock
    delete handle;
}

}  // namespace win
