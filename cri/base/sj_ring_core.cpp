#include "cri/base/sj_ring_core.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void SjRingCore::Attach(uint8_t* buffer, uint32_t ringSize, uint32_t extraSize) {
  buffer_ = buffer;
  ringSize_ = ringSize;
  extraSize_ = extraSize;
  Reset();
}

void SjRingCore::Reset() {
  data_ = 0;
  write_ = read_ = 0;
  std::fill(std::begin(totals_), std::end(totals_), 0u);
  free_ = ringSize_;
}

SjRingChunk SjRingCore::Get(int32_t line, uint32_t maximum) {
  if ((line != 0 && line != 1) || ringSize_ == 0) return {nullptr, 0};
  uint32_t& position = line == 0 ? write_ : read_;
  uint32_t& amount = line == 0 ? free_ : data_;
  const uint32_t room = ringSize_ + extraSize_ - position;
  const uint32_t length = std::min({maximum, amount, room});
  SjRingChunk chunk{buffer_ + position, length};
  position = static_cast<uint32_t>((uint64_t{position} + length) % ringSize_);
  amount -= length;
  totals_[line == 0 ? kTakenFree : kTakenData] += length;
  return chunk;
}

void SjRingCore::MirrorForPut(const SjRingChunk& chunk) const {
  if (chunk.data == nullptr || chunk.size == 0 || buffer_ == nullptr) return;
  if (chunk.data < buffer_ || chunk.data >= buffer_ + ringSize_ + extraSize_) return;
  const uint32_t o = static_cast<uint32_t>(chunk.data - buffer_);
  const uint32_t length = std::min(chunk.size, ringSize_ + extraSize_ - o);
  if (o < extraSize_) {
    const uint32_t n = std::min(length, extraSize_ - o);
    std::memmove(buffer_ + ringSize_ + o, chunk.data, n);
  }
  if (o + length > ringSize_) {
    const uint32_t n = std::min(length, o + length - ringSize_);
    std::memmove(buffer_ + (o + length - n - ringSize_), chunk.data + length - n, n);
  }
}

void SjRingCore::Put(int32_t line, const SjRingChunk& chunk) {
  if (chunk.data == nullptr || chunk.size == 0) return;
  if (line == 1) {
    data_ += chunk.size;
    totals_[kPutData] += chunk.size;
  } else if (line == 0) {
    free_ += chunk.size;
    totals_[kReturnedFree] += chunk.size;
  }
}

void SjRingCore::Unget(int32_t line, const SjRingChunk& chunk) {
  if ((line != 0 && line != 1) || chunk.data == nullptr || chunk.size == 0 || ringSize_ == 0) return;
  if (chunk.size > ringSize_ || chunk.data < buffer_) return;
  uint32_t& position = line == 0 ? write_ : read_;
  uint32_t& amount = line == 0 ? free_ : data_;
  const uint32_t back = (position + ringSize_ - chunk.size) % ringSize_;
  const uint32_t start = static_cast<uint32_t>(chunk.data - buffer_) % ringSize_;
  if (back != start) return;  // only the chunk most recently taken goes back
  position = back;
  amount += chunk.size;
  totals_[line == 0 ? kTakenFree : kTakenData] -= chunk.size;
}

uint32_t SjRingCore::Amount(int32_t line) const {
  if (line == 0) return free_;
  if (line == 1) return data_;
  return 0;
}
