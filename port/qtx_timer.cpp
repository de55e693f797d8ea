#include "port/qtx_timer.h"

#include <cstring>
#include <ctime>

#include "platform/win_time.h"

namespace {

void ReadCounter(QTXPerfCounter* record) {
    win::QueryPerformanceFrequency(&record->frequency);
    win::QueryPerformanceCounter(&record->startCount);
}

QTXFrameTimer* g_frameTimer = nullptr;

// Port singletons are destroyed by static destructors at exit.
struct FrameTimerReaper {
    ~FrameTimerReaper() { QTXFrameTimer::DestroyInstance(); }
} g_frameTimerReaper;

}  // namespace

QTXPerfCounter* CreatePerfCounter() {
    QTXPerfCounter* record = new QTXPerfCounter{};
    ReadCounter(record);
    return record;
}

void ResetPerfCounter(QTXPerfCounter* record) {
    if (!record) return;
    std::memset(record, 0, sizeof(*record));
    ReadCounter(record);
}

void DeletePerfCounter(QTXPerfCounter* record) { delete record; }

double GetElapsedMilliseconds(const QTXPerfCounter* record) {
    if (!record || record->frequency == 0) return 0.0;
    uint64_t now = 0;
    win::QueryPerformanceCounter(&now);
    const uint64_t difference = now - record->startCount;
    return static_cast<double>(difference) / static_cast<double>(record->frequency) * 1000.0;
}

QTXFrameTimer* QTXFrameTimer::GetInstance() {
    if (!g_frameTimer) {
        g_frameTimer = new QTXFrameTimer;
        g_frameTimer->counter = CreatePerfCounter();
        g_frameTimer->currentMs = 0.0;
        g_frameTimer->previousMs = 0.0;
    }
    return g_frameTimer;
}

void QTXFrameTimer::DestroyInstance() {
    if (!g_frameTimer) return;
    DeletePerfCounter(g_frameTimer->counter);
    g_frameTimer->counter = nullptr;
    delete g_frameTimer;
    g_frameTimer = nullptr;
}

void QTXFrameTimer::Reset() { ResetPerfCounter(counter); }

void QTXFrameTimer::Advance() {
    previousMs = currentMs;
    currentMs = GetElapsedMilliseconds(this);
}

double GetElapsedMilliseconds(const QTXFrameTimer* timer) {
    return timer ? GetElapsedMilliseconds(timer->counter) : 0.0;
}

void GetLocalDateTime(QTXLocalDateTime* out) {
    if (!out) return;
    std::tm local{};
    if (!win::LocalTime(std::time(nullptr), &local)) return;
    out->year = static_cast<uint16_t>(local.tm_year + 1900);
    out->month = static_cast<uint16_t>(local.tm_mon + 1);
    out->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    out->day = static_cast<uint16_t>(local.tm_mday);
    out->hour = static_cast<uint16_t>(local.tm_hour);
    out->minute = static_cast<uint16_t>(local.tm_min);
    out->second = static_cast<uint16_t>(local.tm_sec);
}

namespace {
std::tm LocalNow() {
    std::tm local{};
    win::LocalTime(std::time(nullptr), &local);
    return local;
}
}  // namespace

int GetLocalHour() { return LocalNow().tm_hour; }
int GetLocalMinute() { return LocalNow().tm_min; }
int GetLocalSecond() { return LocalNow().tm_sec; }
