// Files in the manner of the system file calls the middleware's file system
// expects, over POSIX: paths are host paths (the caller resolves the game's
// paths first), sizes and offsets are 64-bit, reads and writes are positioned
// and synchronous. Every failing call leaves its system error code for
// GetLastFileError on the calling thread.
#pragma once
#include <cstdint>

namespace win {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidFile = -1;

enum : uint32_t {
    kFileRead = 1,
    kFileWrite = 2,
};

enum class FileCreation : int32_t {
    OpenAlways,        // open, or create when missing
    CreateAlways,      // create, truncating an existing file
    CreateNew,         // create; fails when the file exists
    OpenExisting,      // open; fails when missing
    TruncateExisting,  // open and truncate; fails when missing
};

// Whether a regular file (not a directory) is at the path.
bool FileExists(const char* path);
bool DirectoryExists(const char* path);
bool DeleteFile(const char* path);
bool MoveFile(const char* from, const char* to);
bool CreateDirectory(const char* path);
// kInvalidFile on failure. `access` is a mask of kFileRead and kFileWrite.
FileHandle CreateFile(const char* path, uint32_t access, FileCreation creation);
bool CloseFile(FileHandle file);
bool GetFileSize(FileHandle file, int64_t* size);
// Reads up to `size` bytes at `offset`; *done receives the count read (0 at the end).
bool ReadFileAt(FileHandle file, int64_t offset, void* buffer, uint32_t size, uint32_t* done);
bool WriteFileAt(FileHandle file, int64_t offset, const void* buffer, uint32_t size, uint32_t* done);
bool FlushFileBuffers(FileHandle file);
// Sets the file's length.
bool SetEndOfFile(FileHandle file, int64_t size);
// The system error code of this thread's last failing call above.
int32_t GetLastFileError();

}  // namespace win
