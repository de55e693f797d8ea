#include "cri/adx/sj_ring.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void SjRing_Setup(SjRingCore* ring, uint8_t* buffer, uint32_t size, uint32_t extra) {
    ring->buffer = buffer;
    ring->size = size;
    ring->extra = extra;
    SjRing_Reset(ring);
}

void SjRing_Reset(SjRingCore* ring) {
    ring->data = 0;
    ring->write = 0;
    ring->read = 0;
    ring->free = ring->size;
    std::fill(std::begin(ring->totals), std::end(ring->totals), 0u);
}

void SjRing_Get(SjRingCore* ring, int32_t line, uint32_t max, uint8_t** data, uint32_t* length) {
    *data = nullptr;
    *length = 0;
    if (ring->size == 0 || (line != 0 && line != 1)) return;
    uint32_t& position = line == 0 ? ring->write : ring->read;
    uint32_t& amount = line == 0 ? ring->free : ring->data;
    uint32_t n = std::min({max, amount, ring->size + ring->extra - position});
    if (n == 0) return;
    *data = ring->buffer + position;
    *length = n;
    position = static_cast<uint32_t>((uint64_t{position} + n) % ring->size);
    amount -= n;
    ring->totals[line == 0 ? 0 : 2] += n;
}

void SjRing_Mirror(SjRingCore* ring, const uint8_t* data, uint32_t length) {
    if (!data || length == 0 || data < ring->buffer) return;
    uint32_t offset = static_cast<uint32_t>(data - ring->buffer);
    uint32_t total = ring->size + ring->extra;
    if (offset > total || length > total - offset) return;  // not a chunk of this ring
    if (offset < ring->extra) {
        uint32_t n = std::min(length, ring->extra - offset);
        std::memmove(ring->buffer + ring->size + offset, data, n);
    }
    if (offset + length > ring->size) {
        uint32_t n = std::min(length, offset + length - ring->size);
        uint32_t skip = length - n;
        // The bytes written into the extra area belong at the ring's start.
        std::memmove(ring->buffer + (offset + skip - ring->size), data + skip, n);
    }
}

void SjRing_Put(SjRingCore* ring, int32_t line, const uint8_t* data, uint32_t length) {
    if (!data || length == 0) return;
    if (line == 1) {
        ring->data += length;
        ring->totals[3] += length;
    } else if (line == 0) {
        ring->free += length;
        ring->totals[1] += length;
    }
}

void SjRing_Unget(SjRingCore* ring, int32_t line, const uint8_t* data, uint32_t length) {
    if (!data || length == 0 || ring->size == 0 || (line != 0 && line != 1)) return;
    if (data < ring->buffer) return;
    uint32_t& position = line == 0 ? ring->write : ring->read;
    uint32_t& amount = line == 0 ? ring->free : ring->data;
    uint32_t back = static_cast<uint32_t>((uint64_t{position} + ring->size - length % ring->size) % ring->size);
    uint32_t start = static_cast<uint32_t>(static_cast<uint64_t>(data - ring->buffer) % ring->size);
    if (back != start || length > ring->size - amount) return;
    position = back;
    amount += length;
    ring->totals[line == 0 ? 0 : 2] -= length;
}

uint32_t SjRing_Amount(const SjRingCore* ring, int32_t line) {
    if (line == 0) return ring->free;
    if (line == 1) return ring->data;
    return 0;
}

uint32_t SjRing_LineValue(const SjRingCore* ring, int32_t line, int32_t index) {
    if ((line != 0 && line != 1) || (index != 0 && index != 1)) return 0;
    return ring->totals[line * 2 + index];
}
