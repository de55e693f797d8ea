// Pak archives: one file that packs many member files behind a catalogue.
//
// File layout (little-endian when the byte-order mark is 1; every u32 byte-reversed
// otherwise; no alignment):
//   0   u8      byte-order mark (written: 1)
//   1   char[32] class name "pak", NUL-padded
//   33  u32     version (0)
//   37  u32     memberCount, totalSize, totalDataSize, reserved 0, reserved 0
//   57  u32     entryCount
//   61  entries {u32 keyLength, key, u32 nameLength, name, u32 size, u32 dataSize}
//   ... member data, each entry's dataSize bytes in catalogue order (no offsets)
// Keys are the lower-cased normalised source paths, names the lower-cased
// normalised member names ("\" separators, runs collapsed).
//
// Loading is all or nothing: a pak whose counts or lengths run past the bytes it
// has, or with a member whose size is larger than its data size, is refused and
// the pack stays empty. Loaders pass a member's dataSize, the bytes it holds.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "port/qtx_archive.h"

struct QTXDirScan;

// One stage of the optional whole-image filter chain (used when saving and when
// opening). Nothing in the game installs one.
class QTXPakFilter {
public:
    virtual ~QTXPakFilter() = default;
    // Produces an output buffer from (in, inSize) and keeps owning it; false when
    // it produced nothing (the input then passes on unchanged).
    virtual bool Process(uint8_t** outData, uint32_t* outSize, const uint8_t* in, uint32_t inSize) = 0;
    // Frees the buffer the last Process produced.
    virtual void ReleaseOutput() = 0;
};

// Operations of an opened or newly built pack.
class QTXPakFileBase {
public:
    virtual ~QTXPakFileBase() = default;
    virtual uint32_t GetMemberCount() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    virtual uint32_t GetTotalDataSize() const = 0;
    virtual uint32_t GetReserved() const = 0;
    virtual bool FindMember(const char* name, QTXPakEntry* out) const = 0;
    virtual void GetMemberList(std::vector<QTXPakEntry>& list) const = 0;
};

// One pack held entirely in memory.
class QTXPakFile : public QTXPakFileBase {
public:
    // One member's bytes in the order members were added or loaded.
    struct DataBlock {
        uint32_t size;
        uint8_t* bytes;
    };

    QTXPakFile() = default;
    ~QTXPakFile() override;
    QTXPakFile(const QTXPakFile&) = delete;
    QTXPakFile& operator=(const QTXPakFile&) = delete;

    uint32_t GetMemberCount() const override { return header_.memberCount; }
    uint32_t GetTotalSize() const override { return header_.totalSize; }
    uint32_t GetTotalDataSize() const override { return header_.totalDataSize; }
    uint32_t GetReserved() const override { return header_.reserved1; }
    // By key (the query lower-cased and normalised), else by member name (the
    // query normalised, lower-cased, one leading separator dropped), walking the
    // keys in order. On success *out gets a copy of the entry; the bytes stay
    // owned by the pack.
    bool FindMember(const char* name, QTXPakEntry* out) const override;
    // Appends a copy of every catalogue entry, in catalogue order.
    void GetMemberList(std::vector<QTXPakEntry>& list) const override;

    // Adds the whole file at `sourcePath` as member `name`. False (nothing added)
    // when either string is empty or the file cannot be read.
    bool AddMember(const std::string& name, const std::string& sourcePath);
    // Fills an empty pack from a pak image / a pak file. False, and the pack stays
    // empty, when the image is refused.
    bool LoadImage(const uint8_t* image, uint32_t size);
    bool LoadFile(const std::string& path);

    const QTXPakHeader& GetHeader() const { return header_; }
    const std::vector<DataBlock>& GetDataBlocks() const { return blocks_; }

private:
    bool LoadFrom(QTXArchiveReader& reader);
    void Clear();

    std::vector<DataBlock> blocks_;
    std::map<std::string, QTXPakEntry> keyMap_;
    QTXPakHeader header_;
    // Name -> the first entry of that name in key order, so the name fallback does
    // not walk the whole key map. Rebuilt on the first lookup after a change.
    mutable std::unordered_map<std::string, const QTXPakEntry*> nameIndex_;
    mutable bool nameIndexValid_ = false;
};

// Operations of the pak manager.
class QTXPakManagerBase {
public:
    virtual ~QTXPakManagerBase() = default;
    virtual QTXPakFile* OpenFromMemory(const uint8_t* image, int32_t size) = 0;
    virtual QTXPakFile* OpenFromFile(const char* path) = 0;
    virtual void Close(QTXPakFile* file) = 0;
    virtual void AddFile(const char* path) = 0;
    virtual void AddDirectory(const char* directory, uint32_t flags) = 0;
    virtual void AddFiles(const char* const* paths, int count) = 0;
    virtual bool Save(const char* path) = 0;
    virtual bool Extract(const char* directory) = 0;
    virtual void AddFilter(QTXPakFilter* filter) = 0;
    virtual void RemoveLastFilter() = 0;
    virtual int GetFilterCount() const = 0;
};

// AddDirectory flags.
enum : uint32_t {
    QTX_PAK_INCLUDE_HIDDEN = 0x01,
    QTX_PAK_RECURSE = 0x02,
};

// Owns at most one open pack and a chain of filters (not owned).
class QTXPakManager : public QTXPakManagerBase {
public:
    QTXPakManager() = default;
    ~QTXPakManager() override;
    QTXPakManager(const QTXPakManager&) = delete;
    QTXPakManager& operator=(const QTXPakManager&) = delete;

    // Replaces the current pack by one parsed from the image. Null (nothing
    // changed) for a null image or size <= 0; a refused image gives an empty pack.
    QTXPakFile* OpenFromMemory(const uint8_t* image, int32_t size) override;
    // Replaces the current pack by the pak file at `path`. Null (nothing changed)
    // for a null or empty path; an unreadable or refused file gives an empty pack.
    QTXPakFile* OpenFromFile(const char* path) override;
    // Deletes the given pack; clears `current` when it was the current one.
    void Close(QTXPakFile* file) override;
    // Adds the file as a member named after its file-name part.
    void AddFile(const char* path) override;
    // Adds the files of a directory (flags: QTX_PAK_INCLUDE_HIDDEN, QTX_PAK_RECURSE),
    // named by their path below the directory's parent.
    void AddDirectory(const char* directory, uint32_t flags) override;
    void AddFiles(const char* const* paths, int count) override;
    // Writes the current pack. False when there is none or the file could not be
    // written completely.
    bool Save(const char* path) override;
    // Writes every member to a file below `directory`. Members whose name is
    // absolute or has a ".." component are refused. True when every member was
    // written.
    bool Extract(const char* directory) override;
    void AddFilter(QTXPakFilter* filter) override;
    void RemoveLastFilter() override;
    int GetFilterCount() const override { return static_cast<int>(filters_.size()); }

    QTXPakFile* GetCurrent() const { return current_; }

    // True when a member name may be written below a directory: not empty, no NUL,
    // not absolute, no ".." component.
    static bool IsSafeMemberName(const std::string& name);

private:
    // Runs the filters in order over (data, size). On return (*outData, *outSize)
    // is the result and *owner the filter whose buffer holds it (null when it is
    // the input); the caller releases the owner after use.
    void RunFilters(const uint8_t* data, uint32_t size, const uint8_t** outData, uint32_t* outSize,
                    QTXPakFilter** owner) const;
    void AddDirectoryScan(const std::string& directory, const QTXDirScan& scan, const std::string& base,
                          uint32_t flags);

    QTXPakFile* current_ = nullptr;
    std::vector<QTXPakFilter*> filters_;
};
