// The port's diagnostic lines: "[hh:mm:ss][category.PC][level] message" to the
// debug output (see platform/win_debug.h), and QTX_DebugPrint, which discards.
#pragma once
#include <cstdarg>

enum QTXLogLevel {
    QTXLog_Trace = 0,
    QTXLog_Warning1 = 1,
    QTXLog_Warning2 = 2,
    QTXLog_Warning3 = 3,
    QTXLog_Warning4 = 4,
    QTXLog_Error = 5,
};

constexpr int QTXLogLineSize = 1024;  // prefix and message each fit in 1,024 bytes

// Lines below level 0 are dropped. The message is cut to fit its buffer.
void LogPrint(int level, const char* category, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogPrintV(int level, const char* category, const char* format, va_list args);

// The level's name: "Trace", "Warning_1" .. "Warning_4", "Error"; null outside 0-5.
const char* LogLevelName(int level);

// The port's debug print: formats nothing and writes nothing.
void QTX_DebugPrint(const char* format, ...);

// Character-set argument of the trimming functions: a null or empty set stands
// for the whitespace set " \t\r\n".
const char* TrimCharSetOrDefault(const char* set);
