// The ring rules shared by the engine's ring joint and any other ring-buffer
// stream joint: a ring of S bytes followed by an extra area of X bytes that mirrors
// the ring's first X bytes, so a chunk may run past the ring end by up to X bytes.
// Line 0 carries free space, line 1 data.
#pragma once
#include <cstdint>

struct SjRingChunk {
  uint8_t* data;
  uint32_t size;
};

class SjRingCore {
 public:
  // Running totals, in this order: taken from line 0, returned to line 0, taken
  // from line 1, put on line 1.
  enum Total { kTakenFree = 0, kReturnedFree = 1, kTakenData = 2, kPutData = 3 };

  // buffer holds ringSize + extraSize bytes.
  void Attach(uint8_t* buffer, uint32_t ringSize, uint32_t extraSize);
  void Reset();
  SjRingChunk Get(int32_t line, uint32_t maximum);
  // The mirror copy of a put on line 1 is made first (outside any lock of the caller).
  void MirrorForPut(const SjRingChunk& chunk) const;
  void Put(int32_t line, const SjRingChunk& chunk);
  void Unget(int32_t line, const SjRingChunk& chunk);
  uint32_t Amount(int32_t line) const;
  uint32_t TotalValue(Total which) const { return totals_[which]; }

  uint32_t ringSize() const { return ringSize_; }
  uint32_t extraSize() const { return extraSize_; }
  uint8_t* buffer() const { return buffer_; }

 private:
  uint8_t* buffer_ = nullptr;
  uint32_t ringSize_ = 0;
  uint32_t extraSize_ = 0;
  uint32_t data_ = 0;   // D, bytes on line 1
  uint32_t free_ = 0;   // F, bytes on line 0
  uint32_t write_ = 0;  // W, where line 0 continues
  uint32_t read_ = 0;   // R, where line 1 continues
  uint32_t totals_[4] = {};
};
