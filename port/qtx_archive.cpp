#include "port/qtx_archive.h"

#include <algorithm>
#include <cstring>

#include "port/byte_order.h"
#include "port/qtx_path.h"

// ---------------------------------------------------------------- writers

void QTXArchiveWriter::WriteU8(uint8_t value) {
    if (!Put(&value, 1)) failed_ = true;
}

void QTXArchiveWriter::WriteU32(uint32_t value) {
    uint8_t bytes[4];
    byte_order::WriteLe32(bytes, value);
    if (!Put(bytes, 4)) failed_ = true;
}

void QTXArchiveWriter::WriteBytes(const void* data, uint32_t size) {
    if (size != 0 && !Put(data, size)) failed_ = true;
}

void QTXArchiveWriter::WriteString(const std::string& text) {
    if (text.size() > 0xFFFFFFFFu) {
        failed_ = true;
        return;
    }
    const uint32_t length = static_cast<uint32_t>(text.size());
    WriteU32(length);
    WriteBytes(text.data(), length);
}

void QTXArchiveWriter::WritePakEntry(const QTXPakEntry& entry) {
    WriteString(entry.key);
    WriteString(entry.name);
    WriteU32(entry.size);
    WriteU32(entry.dataSize);
}

void QTXArchiveWriter::WritePakHeader(const QTXPakHeader& header) {
    WriteU32(header.memberCount);
    WriteU32(header.totalSize);
    WriteU32(header.totalDataSize);
    WriteU32(header.reserved1);
    WriteU32(header.reserved2);
    WriteU32(static_cast<uint32_t>(header.entries.size()));
    for (const QTXPakEntry& entry : header.entries) WritePakEntry(entry);
}

void QTXArchiveWriter::WriteTag(const char* className) {
    WriteU8(1);
    char name[kQTXArchiveClassNameSize] = {};
    if (className) {
        const size_t length = std::min<size_t>(std::strlen(className), kQTXArchiveClassNameSize - 1);
        std::memcpy(name, className, length);
    }
    WriteBytes(name, kQTXArchiveClassNameSize);
    version_ = 0;
    WriteU32(version_);
}

QTXArchiveFileWriter::QTXArchiveFileWriter(const char* path, const char* className) {
    file_ = (path && *path) ? QTX_OpenResolved(path, "wb") : nullptr;
    if (!file_) failed_ = true;
    WriteTag(className);
}

QTXArchiveFileWriter::~QTXArchiveFileWriter() {
    if (file_) Close();
}

bool QTXArchiveFileWriter::Put(const void* data, uint32_t n) {
    if (!file_ || failed_) return false;
    byteCount_ += n;
    return std::fwrite(data, 1, n, file_) == n;
}

bool QTXArchiveFileWriter::Close() {
    byteCount_ = 0;
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) failed_ = true;
    return !failed_;
}

QTXArchiveMemoryWriter::QTXArchiveMemoryWriter(uint8_t* buffer, uint32_t capacity, const char* className)
    : cursor_(buffer), capacity_(buffer ? capacity : 0) {
    WriteTag(className);
}

bool QTXArchiveMemoryWriter::Put(const void* data, uint32_t n) {
    if (failed_ || n > capacity_ - byteCount_) return false;
    std::memcpy(cursor_, data, n);
    cursor_ += n;
    byteCount_ += n;
    return true;
}

QTXArchiveSizeCounter::QTXArchiveSizeCounter() { WriteTag(nullptr); }

bool QTXArchiveSizeCounter::Put(const void*, uint32_t n) {
    if (n > 0xFFFFFFFFu - byteCount_) return false;
    byteCount_ += n;
    return true;
}

// ---------------------------------------------------------------- readers

uint8_t QTXArchiveReader::ReadU8() {
    uint8_t value = 0;
    if (Take(&value, 1) != 1) failed_ = true;
    return value;
}

uint32_t QTXArchiveReader::ReadU32() {
    uint8_t bytes[4] = {};
    if (Take(bytes, 4) != 4) failed_ = true;
    const uint32_t value = byte_order::ReadLe32(bytes);
    return swap_ ? byte_order::Swap32(value) : value;
}

bool QTXArchiveReader::ReadBytes(void* destination, uint32_t size) {
    if (size == 0) return !failed_;
    if (Take(destination, size) != size) failed_ = true;
    return !failed_;
}

bool QTXArchiveReader::ReadString(std::string& text) {
    const uint32_t length = ReadU32();
    if (failed_ || length > Remaining()) {
        failed_ = true;
        text.clear();
        return false;
    }
    text.resize(length);
    return ReadBytes(text.data(), length);
}

bool QTXArchiveReader::ReadPakEntry(QTXPakEntry& entry) {
    ReadString(entry.key);
    ReadString(entry.name);
    entry.size = ReadU32();
    entry.dataSize = ReadU32();
    entry.data = nullptr;
    return !failed_;
}

bool QTXArchiveReader::ReadPakHeader(QTXPakHeader& header) {
    header.memberCount = ReadU32();
    header.totalSize = ReadU32();
    header.totalDataSize = ReadU32();
    header.reserved1 = ReadU32();
    header.reserved2 = ReadU32();
    header.entries.clear();
    const uint32_t count = ReadU32();
    if (failed_ || count > Remaining() / kQTXPakEntryMinSize) {
        failed_ = true;
        return false;
    }
    header.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        QTXPakEntry entry;
        if (!ReadPakEntry(entry)) return false;
        header.entries.push_back(std::move(entry));
    }
    return true;
}

void QTXArchiveReader::ReadTag(std::string& className) {
    swap_ = ReadU8() != 1;
    char name[kQTXArchiveClassNameSize] = {};
    ReadBytes(name, kQTXArchiveClassNameSize);
    name[kQTXArchiveClassNameSize - 1] = 0;  // a name without NUL keeps its first 31
    className.assign(name);
    version_ = ReadU32();
}

QTXArchiveFileReader::QTXArchiveFileReader(const char* path, std::string& className) : file_(new QTXMemoryFile()) {
    loaded_ = path && *path && file_->LoadFile(path);
    if (!loaded_) {
        file_->FreeBuffer();  // a partial load holds no bytes either
        failed_ = true;
    }
    ReadTag(className);
}

QTXArchiveFileReader::~QTXArchiveFileReader() {
    byteCount_ = 0;
    delete file_;
}

uint32_t QTXArchiveFileReader::Remaining() const {
    const QTXByteBuffer* buffer = file_->GetBuffer();
    return buffer ? buffer->GetReadable() : 0;
}

uint32_t QTXArchiveFileReader::Take(void* destination, uint32_t n) {
    QTXByteBuffer* buffer = file_->GetBuffer();
    if (!buffer) {
        std::memset(destination, 0, n);
        return 0;
    }
    uint32_t count = n;
    buffer->Read(destination, &count);
    if (count < n) std::memset(static_cast<uint8_t*>(destination) + count, 0, n - count);
    byteCount_ += count;
    return count;
}

QTXArchiveMemoryReader::QTXArchiveMemoryReader(const uint8_t* image, uint32_t size, std::string& className)
    : image_(image), size_(image ? size : 0) {
    ReadTag(className);
}

uint32_t QTXArchiveMemoryReader::Take(void* destination, uint32_t n) {
    const uint32_t count = std::min(n, Remaining());
    if (count != 0) std::memcpy(destination, image_ + offset_, count);
    if (count < n) std::memset(static_cast<uint8_t*>(destination) + count, 0, n - count);
    offset_ += count;
    byteCount_ += count;
    return count;
}
