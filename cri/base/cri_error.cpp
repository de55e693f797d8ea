#include "cri/base/cri_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"

const char kCriBaseBanner[] = "\nCRI Base/PCx86 Ver.2.08.02 Build:Oct 30 2009 14:00:34\n";
const char* volatile g_criBaseBanner = nullptr;

namespace {
const char kErrorBanner[] = "\nCRI Error/PCx86 Ver.1.02.00 Build:Oct 30 2009 14:00:34\n";
const char kCrwBanner[] = "\nCRI C Runtime Wrapper/PCx86 Ver.1.01.01 Build:Oct 30 2009 14:00:34\n";

std::atomic<CriErrCallback> g_callback{nullptr};
// Warnings are only counted while this is 1; nothing switches it on.
std::atomic<int> g_warningFilter{0};
std::atomic<uint32_t> g_reports{0};
std::atomic<uint32_t> g_filteredWarnings{0};
}  // namespace

void criBase_RecordBanner(const char* volatile* slot, const char* banner) { *slot = banner; }

void criErr_SetCallback(CriErrCallback callback) { g_callback.store(callback); }

void criErr_Notify(int32_t level, const char* message, uintptr_t parameter1, uintptr_t parameter2,
                   uintptr_t parameter3) {
    criBase_RecordBanner(&g_criBaseBanner, kCriBaseBanner);
    (void)kErrorBanner;
    if (g_warningFilter.load() == 1 && level == kCriErrLevelWarning) {
        g_filteredWarnings.fetch_add(1);
        return;
    }
    g_reports.fetch_add(1);
    CriErrCallback callback = g_callback.load();
    if (callback != nullptr) callback(message, parameter1, parameter2, parameter3);
}

void criErr_NotifyMessage(int32_t level, const char* message) { criErr_Notify(level, message, 0, 0, 0); }
void criErr_Notify1(int32_t level, const char* message, uintptr_t parameter1) {
    criErr_Notify(level, message, parameter1, 0, 0);
}
void criErr_Notify2(int32_t level, const char* message, uintptr_t parameter1, uintptr_t parameter2) {
    criErr_Notify(level, message, parameter1, parameter2, 0);
}
void criErr_NotifyWithObject(const void* object, const char* message, uintptr_t parameter) {
    criErr_Notify(kCriErrLevelError, message, parameter, 0, reinterpret_cast<uintptr_t>(object));
}

const char* criErr_CodeText(int32_t code) {
    switch (code) {
        case kCriOk: return "<No Error>";
        case kCriErrNg: return "Some kind of error.";
        case kCriErrInvalidParameter: return "Invalid parameter. ";
        case kCriErrFailedToAllocateMemory: return "Failed to allocate memory.";
        case kCriErrUnsafeFunctionCall: return "Thread-unsafe function has been executed in parallel.";
        case kCriErrFunctionNotImplemented: return "Function not implemented.";
        default: return "Unknown Error.";
    }
}

void criErr_NotifyCode(int32_t level, const char* identifier, int32_t code) {
    // A local buffer: concurrent reports cannot mix their texts.
    char message[256];
    message[0] = '\0';
    criCrw_Strcpy(message, sizeof message, identifier != nullptr ? identifier : "");
    criCrw_Strcat(message, sizeof message, ":");
    criCrw_Strcat(message, sizeof message, criErr_CodeText(code));
    criErr_Notify(level, message, 0, 0, 0);
}

uint32_t criErr_GetNumReports() { return g_reports.load(); }
uint32_t criErr_GetNumFilteredWarnings() { return g_filteredWarnings.load(); }

int32_t criDbg_Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    win::OutputDebugString(text);
    return 0;
}

char* criCrw_Strcpy(char* destination, size_t capacity, const char* source) {
    (void)kCrwBanner;
    if (destination == nullptr || capacity == 0) return destination;
    size_t length = source != nullptr ? std::strlen(source) : 0;
    if (length >= capacity) length = capacity - 1;
    if (length > 0) std::memcpy(destination, source, length);
    destination[length] = '\0';
    return destination;
}

char* criCrw_Strncpy(char* destination, size_t capacity, const char* source, size_t count) {
    if (destination == nullptr || capacity == 0) return destination;
    size_t length = source != nullptr ? strnlen(source, count) : 0;
    if (length >= capacity) length = capacity - 1;
    if (length > 0) std::memcpy(destination, source, length);
    destination[length] = '\0';
    return destination;
}

char* criCrw_Strcat(char* destination, size_t capacity, const char* source) {
    if (destination == nullptr || capacity == 0) return destination;
    size_t used = strnlen(destination, capacity);
    if (used >= capacity) {
        destination[capacity - 1] = '\0';
        return destination;
    }
    criCrw_Strcpy(destination + used, capacity - used, source);
    return destination;
}
