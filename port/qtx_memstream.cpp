#include "port/qtx_memstream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/qtx_path.h"

void QTXByteBuffer::Init(uint32_t initialCapacity) {
    Clear();
    if (initialCapacity != 0) Reserve(initialCapacity);
}

bool QTXByteBuffer::Reserve(uint32_t extra) {
    const uint32_t used = GetSize();
    const uint64_t needed = static_cast<uint64_t>(used) + extra;
    if (needed <= capacity_) return true;
    if (used == 0) {
        const uint32_t size = std::max<uint32_t>(extra, 512);
        uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
        if (!block) return false;
        std::free(begin_);
        begin_ = readCursor_ = writeEnd_ = block;
        capacity_ = size;
        return true;
    }
    // Growth by half of the needed size keeps repeated appends amortised.
    const uint64_t grown = needed * 3 / 2;
    if (grown > 0xFFFFFFFFull) return false;
    const size_t newCapacity = static_cast<size_t>(grown);
    uint8_t* block = static_cast<uint8_t*>(std::realloc(begin_, newCapacity));
    if (!block) {
        block = static_cast<uint8_t*>(std::malloc(newCapacity));
        if (!block) return false;
        std::memcpy(block, begin_, used);
        std::free(begin_);
    }
    begin_ = readCursor_ = block;
    writeEnd_ = block + used;
    capacity_ = static_cast<uint32_t>(newCapacity);
    return true;
}

bool QTXByteBuffer::Read(void* destination, uint32_t* count) {
    if (!count || *count == 0) return false;
    const uint32_t left = GetReadable();
    if (*count <= left) {
        std::memcpy(destination, readCursor_, *count);
        readCursor_ += *count;
        return true;
    }
    if (left != 0) std::memcpy(destination, readCursor_, left);
    readCursor_ = writeEnd_;
    *count = left;
    return false;
}

void QTXByteBuffer::AdvanceWriteEnd(uint32_t n) {
    const uint32_t room = capacity_ - GetSize();
    writeEnd_ += std::min(n, room);
}

void QTXByteBuffer::Clear() {
    std::free(begin_);
    begin_ = readCursor_ = writeEnd_ = nullptr;
    capacity_ = 0;
}

QTXMemoryFile::~QTXMemoryFile() {
    FreeBuffer();
    path_.clear();
}

void QTXMemoryFile::FreeBuffer() {
    delete buffer_;
    buffer_ = nullptr;
}

bool QTXMemoryFile::LoadFile(const std::string& path) {
    if (path.empty()) return false;
    FreeBuffer();
    path_ = path;
    FILE* f = QTX_OpenResolved(path.c_str(), "rb");
    if (!f) return false;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    const uint32_t total = static_cast<uint32_t>(length);
    buffer_ = new QTXByteBuffer();
    if (total != 0 && !buffer_->Reserve(total)) {
        std::fclose(f);
        return false;
    }
    uint32_t done = 0;
    while (done < total) {
        if (progress_ && !progress_(path_, 1, done, total)) break;
        uint32_t request = total - done;
        if (chunkSize_ != 0) request = std::min(chunkSize_, request);
        const size_t got = std::fread(buffer_->GetWriteEnd(), 1, request, f);
        buffer_->AdvanceWriteEnd(static_cast<uint32_t>(got));
        done += static_cast<uint32_t>(got);
        if (got == 0) break;
    }
    std::fclose(f);
    return done >= total;
}

void QTX_SwapElements(const void* source, void* destination, int elementSize, int count) {
    if (!source || !destination || elementSize <= 0 || count <= 0) return;
    const size_t size = static_cast<size_t>(elementSize);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    if (src == dst) {
        for (int i = 0; i < count; ++i, dst += size) std::reverse(dst, dst + size);
        return;
    }
    std::vector<uint8_t> element(size);
    for (int i = 0; i < count; ++i, src += size, dst += size) {
        std::reverse_copy(src, src + size, element.begin());
        std::memcpy(dst, element.data(), size);
    }
}
