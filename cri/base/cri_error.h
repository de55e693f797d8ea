// Error reports, debugger print, version banners and bounded strings of the audio
// engine's base library.
//
// A report is a message that starts with an identifier ("E" or "W", a date-like
// number, sometimes a capital letter), usually followed by a colon and English text.
// Reports are counted and handed to the error callback when one is installed.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    kCriErrLevelError = 0,
    kCriErrLevelWarning = 1,
};

// Generic result codes of the engine.
enum : int32_t {
    kCriOk = 0,
    kCriErrNg = -1,
    kCriErrInvalidParameter = -2,
    kCriErrFailedToAllocateMemory = -3,
    kCriErrUnsafeFunctionCall = -4,
    kCriErrFunctionNotImplemented = -5,
};

// The callback receives the message and the three parameters the report carried
// (the message may hold printf-style placeholders for them).
using CriErrCallback = void (*)(const char* message, uintptr_t parameter1, uintptr_t parameter2, uintptr_t parameter3);

void criErr_SetCallback(CriErrCallback callback);
void criErr_Notify(int32_t level, const char* message, uintptr_t parameter1, uintptr_t parameter2,
                   uintptr_t parameter3);
void criErr_NotifyMessage(int32_t level, const char* message);
void criErr_Notify1(int32_t level, const char* message, uintptr_t parameter1);
void criErr_Notify2(int32_t level, const char* message, uintptr_t parameter1, uintptr_t parameter2);
void criErr_NotifyWithObject(const void* object, const char* message, uintptr_t parameter);
// Stores a call's result code where the caller asked for it (err may be null).
inline void criErr_SetResult(int32_t* err, int32_t value) {
    if (err != nullptr) *err = value;
}
// Reports "identifier:text" with the text of a generic result code.
void criErr_NotifyCode(int32_t level, const char* identifier, int32_t code);
// The text of a generic result code ("Unknown Error." for any other value).
const char* criErr_CodeText(int32_t code);

// Counters of reports passed on and of warnings filtered (the filter is never on).
uint32_t criErr_GetNumReports();
uint32_t criErr_GetNumFilteredWarnings();

// Formats into 512 bytes and sends the text to the debugger output; returns 0.
int32_t criDbg_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bounded copies: never write more than capacity bytes and always end the text
// (a capacity of 0 writes nothing). Each returns the destination.
char* criCrw_Strcpy(char* destination, size_t capacity, const char* source);
char* criCrw_Strncpy(char* destination, size_t capacity, const char* source, size_t count);
char* criCrw_Strcat(char* destination, size_t capacity, const char* source);

// Version banners: each module records a pointer to its banner on first use.
extern const char* volatile g_criBaseBanner;
void criBase_RecordBanner(const char* volatile* slot, const char* banner);
extern const char kCriBaseBanner[];
