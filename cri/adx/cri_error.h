// Error reports and small locks of the stream library's base: every module of the
// library (joints, servers, stream players, loop streams, delegates) hands its
// error texts to CRIERR_Report, which passes them to one registered callback.
#pragma once
#include <cstddef>
#include <cstdint>

using CriErrCallback = void (*)(void* user, const char* text);

// Installs (or with a null function removes) the callback and its user value.
void CRIERR_SetCbErr(CriErrCallback callback, void* user);
// Passes the text to the callback; nothing when none is registered.
void CRIERR_Report(const char* text);
// Formats into a bounded local buffer (texts longer than it are truncated) and reports.
void CRIERR_Reportf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A lock over a recursive critical section placed in the caller's 28-byte work
// area. Each call given a null lock reports its code followed by
// " : NULL pointer is passed." and does nothing else.
struct CriCrsObject;
using CRICRS = CriCrsObject*;
constexpr int32_t kCriCrsWorkSize = 28;
CRICRS CRICRS_Create(void* work, int32_t size);  // null when the area is null or too small
void CRICRS_Destroy(CRICRS lock);
int32_t CRICRS_Enter(CRICRS lock);  // 0, or a negative value on failure
int32_t CRICRS_Leave(CRICRS lock);

// Copies text into a buffer of `capacity` bytes, truncating and always terminating.
void CriCopyText(char* dest, size_t capacity, const char* text);
