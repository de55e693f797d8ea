// Path normalisation and directory functions over POSIX calls.
//
// Attribute mapping on this host (QTX_GetFileAttributes):
//   directory  -> 0x02
//   hidden     -> 0x04 when the name starts with "." (the host's convention)
//   read-only  -> 0x10 when the owner has no write permission
//   archive    -> 0x01 for every entry that is not a directory, as the original
//                 platform's file system sets it on every file written;
//                 "normal" (0x08) is only reported there when no other bit is
//                 set, so it never occurs here.
#include "port/qtx_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstring>
#include <list>

#include "port/qtx_path.h"

namespace {

constexpr size_t kWorkChars = 4095;  // the conversion's 4,096-byte work buffer

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 116444736000000000ull;

QTXFileTime ToFileTime(int64_t seconds, int64_t nanoseconds) {
    uint64_t t =
        kEpochDifference + static_cast<uint64_t>(seconds) * 10000000ull + static_cast<uint64_t>(nanoseconds) / 100u;
    return QTXFileTime{static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32)};
}

// Creation, last access and last write of a host file. Creation is the birth
// time when the file system keeps one, else the status change time.
bool EntryTimes(const std::string& hostPath, QTXFileTime* created, QTXFileTime* accessed, QTXFileTime* written) {
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        if (sx.stx_mask & STATX_BTIME) {
            *created = ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
        } else {
            *created = ToFileTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
        }
        *accessed = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        *written = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        return true;
    }
#endif
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return false;
    *created = ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    *accessed = ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    *written = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

}  // namespace

QTXSubdirRecord::~QTXSubdirRecord() { delete scan; }

QTXDirScan::~QTXDirScan() {
    for (QTXSubdirRecord* r : subdirectories) delete r;
}

void QTX_ReplaceSeparators(const std::string& path, std::string& out, char separator) {
    if (separator == 0) separator = '\\';
    size_t n = path.size() < kWorkChars ? path.size() : kWorkChars;
    std::string result;
    result.reserve(n);
    int run = 0;  // separators seen in a row
    for (size_t i = 0; i < n; ++i) {
        char c = path[i];
        if (IsSeparator(c)) {
            if (run == 0) result.push_back(separator);
            ++run;
        } else {
            result.push_back(c);
            run = 0;
        }
    }
    out = std::move(result);
}

void QTX_NormalizePathString(const std::string& path, std::string& out) { QTX_ReplaceSeparators(path, out, '\\'); }

std::string QTX_NormalizePathString(const std::string& path) {
    std::string out;
    QTX_NormalizePathString(path, out);
    return out;
}

char* NormalizeFilePath(const char* source, char* destination) {
    if (!source || !destination) return destination;
    std::string out;
    QTX_NormalizePathString(std::string(source), out);
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return destination;
}

std::string QTX_GetFileName(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    if (pos == std::string::npos) return path;
    return path.substr(pos + 1);
}

std::string QTX_GetParentDirectory(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    std::string parent = pos == std::string::npos ? std::string() : path.substr(0, pos);
    parent += '/';
    return QTX_NormalizePathString(parent);
}

bool QTX_CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::string host = QTX_ResolvePath(path);
    return mkdir(host.c_str(), 0755) == 0;
}

void QTX_MakeDirectoriesForPath(const std::string& path) {
    std::list<std::string> dirs;  // shallowest first
    std::string p = QTX_GetParentDirectory(path);
    while (p != "\\" && p != "/" && !p.empty()) {
        dirs.push_front(p);
        if (!p.empty() && IsSeparator(p.back())) p.pop_back();
        p = QTX_GetParentDirectory(p);
    }
    for (const std::string& d : dirs) {
        if (!d.empty()) QTX_CreateDirectory(d);
    }
}

int QTX_GetFileAttributes(const std::string& path) {
    if (path.empty()) return -1;
    std::string host = QTX_ResolvePath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return -1;
    int bits = 0;
    if (S_ISDIR(st.st_mode)) {
        bits |= QTX_ATTR_DIRECTORY;
    } else {
        bits |= QTX_ATTR_ARCHIVE;
    }
    std::string name = host.substr(host.find_last_of('/') == std::string::npos ? 0 : host.find_last_of('/') + 1);
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") bits |= QTX_ATTR_HIDDEN;
    if ((st.st_mode & S_IWUSR) == 0) bits |= QTX_ATTR_READONLY;
    return bits;
}

void QTX_FileTimeToDateTime(const QTXFileTime* time, QTXDateTime* out) {
    if (!time || !out) return;
    uint64_t t = (static_cast<uint64_t>(time->high) << 32) | time->low;
    int64_t units = static_cast<int64_t>(t) - static_cast<int64_t>(kEpochDifference);
    int64_t seconds = units / 10000000;
    int64_t rest = units % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    time_t tt = static_cast<time_t>(seconds);
    struct tm lt;
    if (!localtime_r(&tt, &lt)) {
        *out = QTXDateTime{};
        return;
    }
    out->year = static_cast<uint16_t>(lt.tm_year + 1900);
    out->month = static_cast<uint16_t>(lt.tm_mon + 1);
    out->dayOfWeek = static_cast<uint16_t>(lt.tm_wday);
    out->day = static_cast<uint16_t>(lt.tm_mday);
    out->hour = static_cast<uint16_t>(lt.tm_hour);
    out->minute = static_cast<uint16_t>(lt.tm_min);
    out->second = static_cast<uint16_t>(lt.tm_sec > 59 ? 59 : lt.tm_sec);
    out->millisecond = static_cast<uint16_t>(rest / 10000);
}

void QTX_ScanDirectory(const std::string& directory, QTXDirScan* scan) {
    if (!scan) return;
    std::string base = QTX_NormalizePathString(directory);
    std::string hostDir = QTX_ResolvePath(base);
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return;
    while (struct dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string hostPath = hostDir + "/" + name;
        struct stat st;
        bool isDir = stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isDir) {
            auto* rec = new QTXSubdirRecord;
            rec->path = QTX_NormalizePathString(base + "\\" + name);
            rec->scan = new QTXDirScan;
            // A link to a directory is listed but not entered, so a link that
            // points back up the tree cannot make the scan recurse forever.
            struct stat lst;
            bool link = lstat(hostPath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
            if (!link) QTX_ScanDirectory(rec->path, rec->scan);
            scan->subdirectories.push_back(rec);
        } else {
            QTXFileRecord rec;
            rec.name = name;
            QTXFileTime c{}, a{}, w{};
            if (EntryTimes(hostPath, &c, &a, &w)) {
                QTX_FileTimeToDateTime(&c, &rec.created);
                QTX_FileTimeToDateTime(&a, &rec.accessed);
                QTX_FileTimeToDateTime(&w, &rec.written);
            }
            scan->files.push_back(std::move(rec));
        }
    }
    closedir(dir);
}
