// C runtime behaviour the game relies on, the same on every host.
#pragma once
#include <cstdint>

namespace crt {

// The game's random generator: x = x * 214013 + 2531011 (mod 2^32), result
// (x >> 16) & 0x7FFF. Formulas in the game assume results 0..32767 and demos
// replay only when the sequence is the same, so game code calls these and never
// the host C library's rand.
constexpr int RandMax = 0x7FFF;
int rand();
void srand(uint32_t seed);
uint32_t RandState();  // current generator word, for tests and saving
// The next random number as a fraction in [0, 1): the result over 32768
// (exact in single precision).
inline float Rand01() { return static_cast<float>(rand()) / 32768.0f; }

// Float-to-int truncation for values that come from data. In-range values truncate
// toward zero; NaN and values outside the int32 range give INT32_MIN, the x86
// "integer indefinite" result, so the outcome is defined instead of undefined.
int32_t FloatToInt(float v);
int32_t DoubleToInt(double v);

// Whether the processor runs AVX2 instructions: conversions with a 256-bit
// vector form use it only then.
bool HasAvx2();

}  // namespace crt
