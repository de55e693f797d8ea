// The port's clocks: the performance-counter record, the frame timer (a
// singleton holding the current and previous frame times in milliseconds) and
// the local calendar time.
#pragma once
#include <cstdint>

// Performance-counter record: counts per second and the count at creation or reset.
struct QTXPerfCounter {
    uint64_t frequency;
    uint64_t startCount;
};
static_assert(sizeof(QTXPerfCounter) == 16, "performance-counter record is 16 bytes");

QTXPerfCounter* CreatePerfCounter();            // frequency and start read now
void ResetPerfCounter(QTXPerfCounter* record);  // zeroed, then frequency and start read again
void DeletePerfCounter(QTXPerfCounter* record);

// Milliseconds since the record's start count: difference / frequency x 1000.
double GetElapsedMilliseconds(const QTXPerfCounter* record);

class QTXFrameTimer {
public:
    // Made on first use (frequency and start count read then); destroyed at exit.
    static QTXFrameTimer* GetInstance();
    // Destroys the singleton (its counter record first) and clears the pointer.
    static void DestroyInstance();

    // Restarts the counter: zero the record, read frequency and start again.
    void Reset();
    // Before every frame: previous = current, current = elapsed milliseconds.
    void Advance();

    QTXPerfCounter* counter;
    alignas(8) double currentMs;  // both 0.0 at creation
    alignas(8) double previousMs;
};
#if defined(__i386__)
static_assert(sizeof(QTXFrameTimer) == 24, "frame timer keeps its 32-bit layout");
#endif

double GetElapsedMilliseconds(const QTXFrameTimer* timer);

// Local date and time: year, month (1-12), day of the week (0 = Sunday), day of
// the month, hour, minute, second; the last word is not filled (callers zero it).
struct QTXLocalDateTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t unused;
};
static_assert(sizeof(QTXLocalDateTime) == 16, "local date-time record is 16 bytes");

void GetLocalDateTime(QTXLocalDateTime* out);
int GetLocalHour();
int GetLocalMinute();
int GetLocalSecond();
