// Archive serialisation: the binary encoding the pak files are made of, with
// writers to a file, into a memory buffer and a size counter, and readers over a
// file loaded whole into memory and over a memory image.
//
// Encoding (no alignment anywhere):
//   tag            u8 byte-order mark (writers: 1), char[32] class name (NUL-padded,
//                  at most 31 characters), u32 version (writers: 0)   = 37 bytes
//   u32            little-endian when the mark is 1, byte-reversed otherwise
//   string         u32 length, then the bytes, no terminator
//   counted vector u32 count, then the records
//
// Readers are bounded: a string length or a record count larger than the bytes
// left marks the reader failed without allocating anything, and a read past the
// end copies only what is there (the rest reads as zero) and marks it failed. The
// pak loaders refuse a pak whose reader failed.
//
// Paths are UTF-8 byte strings opened through the path resolver; the process
// locale is never switched while an archive is read or written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "port/qtx_memstream.h"

// One member of a pak catalogue; also the out-record of a member lookup.
struct QTXPakEntry {
    std::string key;          // lower-cased normalised source path
    std::string name;         // lower-cased normalised member name
    uint32_t size = 0;        // member size in bytes
    uint32_t dataSize = 0;    // bytes of this member in the data area
    uint8_t* data = nullptr;  // member bytes, owned by the pack (never serialised)
};

// The five header words of a pak and its catalogue in file order.
struct QTXPakHeader {
    uint32_t memberCount = 0;
    uint32_t totalSize = 0;
    uint32_t totalDataSize = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    std::vector<QTXPakEntry> entries;
};

inline constexpr uint32_t kQTXArchiveTagSize = 37;
inline constexpr uint32_t kQTXArchiveClassNameSize = 32;
// Smallest encoded catalogue entry: two empty strings and two words.
inline constexpr uint32_t kQTXPakEntryMinSize = 16;

// Common part of the three writers: the encoding over a byte sink.
class QTXArchiveWriter {
public:
    virtual ~QTXArchiveWriter() = default;

    void WriteU8(uint8_t value);
    void WriteU32(uint32_t value);
    void WriteString(const std::string& text);
    void WriteBytes(const void* data, uint32_t size);
    void WritePakEntry(const QTXPakEntry& entry);
    void WritePakHeader(const QTXPakHeader& header);

    uint32_t GetByteCount() const { return byteCount_; }
    uint32_t GetVersion() const { return version_; }
    // True once a write could not be done (file not opened, buffer full, ...).
    bool Failed() const { return failed_; }

protected:
    // Writes the tag: mark 1, the class name cut to 31 characters, version 0.
    void WriteTag(const char* className);
    // Appends n bytes to the sink; false when they could not all be written.
    virtual bool Put(const void* data, uint32_t n) = 0;

    uint32_t byteCount_ = 0;
    uint32_t version_ = 0;
    bool failed_ = false;
};

// Writer to a file, created or truncated, opened for binary output.
class QTXArchiveFileWriter : public QTXArchiveWriter {
public:
    QTXArchiveFileWriter(const char* path, const char* className);
    ~QTXArchiveFileWriter() override;
    // Closes the file; false when it was not open, a write failed or closing failed.
    bool Close();

protected:
    bool Put(const void* data, uint32_t n) override;

private:
    FILE* file_ = nullptr;
};

// Writer into a caller-owned buffer of `capacity` bytes; a write that does not
// fit marks the writer failed and writes nothing.
class QTXArchiveMemoryWriter : public QTXArchiveWriter {
public:
    QTXArchiveMemoryWriter(uint8_t* buffer, uint32_t capacity, const char* className);

protected:
    bool Put(const void* data, uint32_t n) override;

private:
    uint8_t* cursor_;
    uint32_t capacity_;
};

// Adds up what a writer would produce (37 for the tag on construction). Counts
// beyond 4 GiB mark it failed.
class QTXArchiveSizeCounter : public QTXArchiveWriter {
public:
    QTXArchiveSizeCounter();

protected:
    bool Put(const void* data, uint32_t n) override;
};

// Common part of the two readers: the decoding over a bounded byte source.
class QTXArchiveReader {
public:
    virtual ~QTXArchiveReader() = default;

    uint8_t ReadU8();
    // Four bytes, reversed when the tag's mark was not 1. A short read gives the
    // bytes that were there and zeros.
    uint32_t ReadU32();
    // Resizes `text` to the length word and fills it. False (text cleared) when the
    // length runs past the end.
    bool ReadString(std::string& text);
    // Copies `size` bytes; false when fewer were left (what was left is copied).
    bool ReadBytes(void* destination, uint32_t size);
    // One catalogue entry: key, name, size, dataSize (data stays null).
    bool ReadPakEntry(QTXPakEntry& entry);
    // The five header words and the counted catalogue. A count larger than the
    // entries that can fit in the bytes left is refused before anything is reserved.
    bool ReadPakHeader(QTXPakHeader& header);

    uint32_t GetByteCount() const { return byteCount_; }
    uint32_t GetVersion() const { return version_; }
    bool IsSwapped() const { return swap_; }
    // True once any read ran past the end or a length or count was refused.
    bool Failed() const { return failed_; }
    virtual uint32_t Remaining() const = 0;

protected:
    // Reads the tag: mark, class name (a name without NUL keeps its first 31
    // characters), version. The name read replaces `className`.
    void ReadTag(std::string& className);
    // Copies at most n bytes, returns how many were copied.
    virtual uint32_t Take(void* destination, uint32_t n) = 0;

    uint32_t byteCount_ = 0;
    uint32_t version_ = 0;
    bool swap_ = false;
    bool failed_ = false;
};

// Reader over a whole file loaded into memory. A file that cannot be loaded
// holds no bytes: every read yields zero and the reader is failed.
class QTXArchiveFileReader : public QTXArchiveReader {
public:
    QTXArchiveFileReader(const char* path, std::string& className);
    ~QTXArchiveFileReader() override;
    uint32_t Remaining() const override;
    bool Loaded() const { return loaded_; }

protected:
    uint32_t Take(void* destination, uint32_t n) override;

private:
    QTXMemoryFile* file_;
    bool loaded_ = false;
};

// Reader over a caller's memory image of `size` bytes (not copied, not owned).
class QTXArchiveMemoryReader : public QTXArchiveReader {
public:
    QTXArchiveMemoryReader(const uint8_t* image, uint32_t size, std::string& className);
    uint32_t Remaining() const override { return size_ - offset_; }

protected:
    uint32_t Take(void* destination, uint32_t n) override;

private:
    const uint8_t* image_;
    uint32_t size_;
    uint32_t offset_ = 0;
};
