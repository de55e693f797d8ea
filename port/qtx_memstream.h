// Memory streams: a growable byte buffer with a separate read cursor, a loader
// that reads a whole named file into such a buffer, and the element byte-reversal
// used by the big-endian data converters.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Growable byte buffer. The content is [begin, writeEnd); reads start at the read
// cursor. Storage comes from the C heap, not from the game's allocator.
// Invariant: begin <= readCursor <= writeEnd <= begin + capacity.
class QTXByteBuffer {
public:
    QTXByteBuffer() = default;
    ~QTXByteBuffer() { Clear(); }
    QTXByteBuffer(const QTXByteBuffer&) = delete;
    QTXByteBuffer& operator=(const QTXByteBuffer&) = delete;

    // Zeroes every field (dropping any storage) and reserves `initialCapacity`
    // bytes when it is non-zero.
    void Init(uint32_t initialCapacity);
    // Makes room for `extra` more bytes after the write end. The first block is at
    // least 512 bytes; later growth goes to (used + extra) * 1.5. Growing moves the
    // read cursor back to the start. False (buffer unchanged) when memory runs out
    // or the size would pass 4 GiB.
    bool Reserve(uint32_t extra);
    // Copies *count bytes from the read cursor. True when all of them were there;
    // otherwise copies what is left, stores that number in *count and returns false.
    // A count of 0 returns false and moves nothing.
    bool Read(void* destination, uint32_t* count);
    // Moves the write end after the caller wrote n bytes at the old write end; it
    // never passes the end of the storage.
    void AdvanceWriteEnd(uint32_t n);

    uint32_t GetSize() const { return static_cast<uint32_t>(writeEnd_ - begin_); }
    uint8_t* GetBegin() const { return begin_; }
    uint8_t* GetWriteEnd() const { return writeEnd_; }
    uint8_t* GetReadCursor() const { return readCursor_; }
    uint32_t GetCapacity() const { return capacity_; }
    // Bytes between the read cursor and the write end.
    uint32_t GetReadable() const { return static_cast<uint32_t>(writeEnd_ - readCursor_); }

    // Frees the storage and zeroes every field.
    void Clear();

private:
    uint8_t* begin_ = nullptr;
    uint8_t* readCursor_ = nullptr;
    uint8_t* writeEnd_ = nullptr;
    uint32_t capacity_ = 0;
};

// Progress callback of a load: (path, operation code, bytes done, total bytes).
// Returning false cancels the load. Loads pass operation code 1.
using QTXProgressCallback = std::function<bool(const std::string&, int, uint32_t, uint32_t)>;

// A named file loaded whole into a byte buffer.
class QTXMemoryFile {
public:
    QTXMemoryFile() = default;
    ~QTXMemoryFile();
    QTXMemoryFile(const QTXMemoryFile&) = delete;
    QTXMemoryFile& operator=(const QTXMemoryFile&) = delete;

    // Reads the whole file at `path` (a game path, resolved on this host) into a
    // new buffer, in one request unless a chunk size is set. True when every byte
    // was read; an empty file loads as an empty buffer.
    bool LoadFile(const std::string& path);

    uint32_t GetSize() const { return buffer_ ? buffer_->GetSize() : 0; }
    uint8_t* GetData() const { return buffer_ ? buffer_->GetBegin() : nullptr; }
    QTXByteBuffer* GetBuffer() const { return buffer_; }
    const std::string& GetPath() const { return path_; }
    void FreeBuffer();

    void SetChunkSize(uint32_t bytes) { chunkSize_ = bytes; }
    void SetProgress(QTXProgressCallback callback) { progress_ = std::move(callback); }

private:
    QTXByteBuffer* buffer_ = nullptr;
    uint32_t chunkSize_ = 0;
    QTXProgressCallback progress_;
    std::string path_;
};

// Reverses the bytes of each of `count` elements of `elementSize` bytes from
// `source` into `destination` (in place when they are equal; the source is left
// untouched otherwise). Does nothing for null pointers or non-positive sizes.
void QTX_SwapElements(const void* source, void* destination, int elementSize, int count);
