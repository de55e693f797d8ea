#include "port/qtx_log.h"

#include <cstdio>

#include "platform/win_debug.h"
#include "port/qtx_timer.h"

namespace {
const char* const kLevelNames[6] = {"Trace", "Warning_1", "Warning_2", "Warning_3", "Warning_4", "Error"};
constexpr int kMinimumLevel = 0;
}  // namespace

const char* LogLevelName(int level) { return (level >= 0 && level <= 5) ? kLevelNames[level] : nullptr; }

void LogPrintV(int level, const char* category, const char* format, va_list args) {
    if (level < kMinimumLevel) return;
    QTXLocalDateTime now{};
    GetLocalDateTime(&now);
    // Levels past the table are written with their number rather than a name.
    char levelText[16];
    const char* levelName = LogLevelName(level);
    if (!levelName) {
        std::snprintf(levelText, sizeof(levelText), "%d", level);
        levelName = levelText;
    }
    char prefix[QTXLogLineSize];
    std::snprintf(prefix, sizeof(prefix), "[%02d:%02d:%02d][%s.%s][%s]", now.hour, now.minute, now.second,
                  category ? category : "", "PC", levelName);
    char message[QTXLogLineSize];
    if (format) std::vsnprintf(message, sizeof(message), format, args);
    else message[0] = '\0';
    win::OutputDebugString(prefix);
    win::OutputDebugString(message);
    win::OutputDebugString("\n");
}

void LogPrint(int level, const char* category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogPrintV(level, category, format, args);
    va_end(args);
}

void QTX_DebugPrint(const char*, ...) {}

const char* TrimCharSetOrDefault(const char* set) { return (set && *set) ? set : " \t\r\n"; }
