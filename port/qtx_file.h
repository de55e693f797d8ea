// The port's lowest file layer: the resource root, the switchable data folder, a
// small file object over buffered C streams, whole-file reads for the game's
// loaders and the save-file primitives. Every open goes through the path
// resolver (port/qtx_path.h), so paths written with backslashes and in any case
// open the files on disk.
//
// Result codes: whole-file reads 0 / -1; save-file primitives 0 / -4.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Fixed prefix of every game data path.
inline constexpr const char* QTX_ResourceRoot = "./resource/";

// Data folder below the root, always ending in "/"; starts as "gd_PC/".
inline constexpr size_t DataSubDirCapacity = 64;
extern char DataSubDir[DataSubDirCapacity];

// ".." selects "gd_PC/"; any other name selects "gd_PC/" + name + "/". A name too
// long for the folder buffer leaves the folder unchanged. Always returns 0.
int QTX_ChangeDataDir(const char* name);

// Copy of s with every byte passed through tolower in the C locale.
std::string QTX_ToLower(const std::string& s);

bool QTX_FileExists(const char* path);  // opens "rb" and closes
bool QTX_DeleteFile(const char* path);  // true when the file was removed

// Open modes of QTXFile: 0 "wb+", 1 "rb", 2 "wb", 3 "ab+", 4 "rb+".
enum QTXFileMode : int {
    QTX_MODE_WRITE_READ = 0,
    QTX_MODE_READ = 1,
    QTX_MODE_WRITE = 2,
    QTX_MODE_APPEND_READ = 3,
    QTX_MODE_READ_WRITE = 4,
};

class QTXFile {
public:
    QTXFile();
    ~QTXFile();
    QTXFile(const QTXFile&) = delete;
    QTXFile& operator=(const QTXFile&) = delete;

    bool Open(const char* path, int mode);       // normalises path first
    bool OpenExact(const char* path, int mode);  // path kept as given
    bool Close();                                // false when nothing was open
    // One fread/fwrite of size 1-byte elements; count gets the element count.
    // False only when no stream is open.
    bool Read(void* buffer, size_t size, size_t* count = nullptr);
    bool Write(const void* buffer, size_t size, size_t* count = nullptr);
    int32_t GetSize();  // -1 when no stream is open; position kept
    bool IsEof();       // true when no stream is open or at end of file
    bool Rewind();
    bool Delete();  // deletes the file named by path
    const std::string& Path() const { return path; }

private:
    FILE** handle;  // heap cell holding the open stream or null
    std::string path;
    bool OpenAs(const std::string& stored, int mode);
};

// The object a background read job works with. Data read by LoadAlloc is handed
// to the game's deferred-free list when replaced or destroyed.
class QTXResourceFile {
public:
    QTXResourceFile();
    ~QTXResourceFile();
    QTXResourceFile(const QTXResourceFile&) = delete;
    QTXResourceFile& operator=(const QTXResourceFile&) = delete;

    // Reads root + relativeName into buffer. Refused (false, nothing read) when
    // the file is missing or larger than capacity; size holds the file length.
    bool ReadInto(void* buffer, size_t capacity, const char* relativeName);
    // Reads root + relativeName into a new block of exactly the file's length.
    bool LoadAlloc(const char* relativeName);

    std::string root;
    void* data;
    int32_t size;

private:
    void ReplaceData(void* block);
};

// Size of DataSubDir + name rounded up to a multiple of 4 into outSize (when
// given); 0, or -1 when the file cannot be opened (outSize untouched).
int QTX_GetFileSize(const char* name, int32_t* outSize);
// Reads the whole file DataSubDir + name into buffer, which holds capacity bytes.
// The byte count goes to outSize (when given): 0 for a missing or empty file and
// for a file larger than capacity, which is not read. Returns 0 when the count is
// non-zero, -1 otherwise.
int QTX_ReadFile(const char* name, void* buffer, size_t capacity, int32_t* outSize);

// Where QTX_ReadFile runs its read job. The default runs the job at once on the
// calling thread; the background loader installs a runner that runs it on its
// worker thread and returns when the job is done.
using QTXJobRunner = void (*)(void (*job)(void*), void* arg);
void QTX_SetReadJobRunner(QTXJobRunner runner);

// Result (0 or -4) of the last create, delete or exists call on a save file.
extern int32_t LastCardResult;

// Writes the whole file or nothing: the bytes go to a temporary file in the
// save folder that replaces the old file by a rename once written, flushed and
// closed. Any failure removes the temporary file, keeps the old file and returns
// -4. A missing SAVEDATA folder is made (also by QTX_CreateSaveFile).
int QTX_WriteSaveFile(const char* path, const void* buffer, size_t size);
// Removes the temporary files that writes killed before their rename left in a
// save folder (a game path; a missing folder is nothing to do), and nothing else.
// Returns how many it removed.
int QTX_RemoveStaleSaveWrites(const char* folder);
// 0 when the file holds at least size bytes (its first size bytes are read);
// -4, buffer untouched, when it is missing or shorter.
int QTX_ReadSaveFile(const char* path, void* buffer, size_t size);
// The bounded read of a save file that may be shorter than its reader's image:
// up to size bytes into buffer, the byte count into *got (when given). 0 when
// the file opened and read without an error (a shorter or empty file too; the
// rest of buffer is left as it was); -4 when it cannot be opened or a read
// fails (*got 0).
int QTX_ReadSaveFileUpTo(const char* path, void* buffer, size_t size, size_t* got);
// Renames a save file within its folder, replacing a file of the new name, and
// flushes the folder: 0, or -4 when the old file is missing or the rename fails.
int QTX_RenameSaveFile(const char* from, const char* to);
int QTX_CreateSaveFile(const char* path);
int QTX_DeleteSaveFile(const char* path);
int QTX_SaveFileExists(const char* path);

// Steps of a save write. A probe installed by tests is asked before each step
// and makes the step fail when it returns true (null: no probe).
enum class QTXSaveWriteStep { Open, Write, Flush, Close, Rename };
using QTXSaveWriteProbe = bool (*)(QTXSaveWriteStep step);
void QTX_SetSaveWriteProbe(QTXSaveWriteProbe probe);
