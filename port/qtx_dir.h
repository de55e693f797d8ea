// Path normalisation and the directory functions built on it.
//
// Normal form: "/" and "\" are both accepted; the result uses "\" only and a run
// of separators counts as one. Files are reached through the path resolver
// (port/qtx_path.h), which accepts this form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Port attribute bits (QTX_GetFileAttributes).
enum QTXFileAttributes : int {
    QTX_ATTR_ARCHIVE = 0x01,
    QTX_ATTR_DIRECTORY = 0x02,
    QTX_ATTR_HIDDEN = 0x04,
    QTX_ATTR_NORMAL = 0x08,
    QTX_ATTR_READONLY = 0x10,
};

// Local time in the system-time order.
struct QTXDateTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t millisecond;
};
static_assert(sizeof(QTXDateTime) == 16, "eight u16 fields");

// A file time: 100-ns intervals since 1601-01-01 UTC.
struct QTXFileTime {
    uint32_t low;
    uint32_t high;
};

struct QTXFileRecord {
    QTXDateTime created{};
    QTXDateTime accessed{};
    QTXDateTime written{};
    std::string name;  // without directory
};

struct QTXDirScan;

struct QTXSubdirRecord {
    std::string path;            // full normalised path of the subdirectory
    QTXDirScan* scan = nullptr;  // owned
    QTXSubdirRecord() = default;
    ~QTXSubdirRecord();
    QTXSubdirRecord(const QTXSubdirRecord&) = delete;
    QTXSubdirRecord& operator=(const QTXSubdirRecord&) = delete;
};

struct QTXDirScan {
    std::vector<QTXFileRecord> files;
    std::vector<QTXSubdirRecord*> subdirectories;  // owned
    QTXDirScan() = default;
    ~QTXDirScan();
    QTXDirScan(const QTXDirScan&) = delete;
    QTXDirScan& operator=(const QTXDirScan&) = delete;
};

// Copies at most the first 4095 characters of path, turns every "/" and "\" into
// separator (0 means "\") and drops every separator that follows another.
void QTX_ReplaceSeparators(const std::string& path, std::string& out, char separator);
void QTX_NormalizePathString(const std::string& path, std::string& out);
std::string QTX_NormalizePathString(const std::string& path);
// The same on plain strings; destination holds at least strlen(source) + 1.
char* NormalizeFilePath(const char* source, char* destination);

// Characters after the last separator (the whole path when there is none).
std::string QTX_GetFileName(const std::string& path);
// Characters before the last separator plus one, normalised: always ends in "\".
std::string QTX_GetParentDirectory(const std::string& path);

// False for an empty path or when the directory could not be created (also when
// it exists already).
bool QTX_CreateDirectory(const std::string& path);
// Creates every directory on the way to the file path, shallowest first.
void QTX_MakeDirectoriesForPath(const std::string& path);
// -1 for an empty path or a failed query, else QTXFileAttributes bits.
int QTX_GetFileAttributes(const std::string& path);
// File time to local time; nothing when either pointer is null.
void QTX_FileTimeToDateTime(const QTXFileTime* time, QTXDateTime* out);
// Fills scan with the files and (recursively) subdirectories of directory.
void QTX_ScanDirectory(const std::string& directory, QTXDirScan* scan);
