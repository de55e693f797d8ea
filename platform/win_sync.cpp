#include "platform/win_sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/win_thread.h"

namespace win {

struct CriticalSectionObject {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CriticalSection* cs) {
    if (cs) cs->object = new CriticalSectionObject;
}

void DeleteCriticalSection(CriticalSection* cs) {
    if (!cs) return;
    delete cs->object;
    cs->object = nullptr;
}

void EnterCriticalSection(CriticalSection* cs) {
    if (cs && cs->object) cs->object->mutex.lock();
}

bool TryEnterCriticalSection(CriticalSection* cs) { return cs && cs->object && cs->object->mutex.try_lock(); }

void LeaveCriticalSection(CriticalSection* cs) {
    if (cs && cs->object) cs->object->mutex.unlock();
}

struct EventObject {
    std::mutex lock;
    std::condition_variable signalled;
    bool manualReset = false;
    bool state = false;
};

EventHandle CreateEvent(bool manualReset, bool initialState) {
    EventObject* e = new (std::nothrow) EventObject;
    if (!e) return nullptr;
    e->manualReset = manualReset;
    e->state = initialState;
    return e;
}

bool SetEvent(EventHandle e) {
    if (!e) return false;
    std::lock_guard<std::mutex> g(e->lock);
    e->state = true;
    if (e->manualReset) e->signalled.notify_all();
    else e->signalled.notify_one();
    return true;
}

bool ResetEvent(EventHandle e) {
    if (!e) return false;
    std::lock_guard<std::mutex> g(e->lock);
    e->state = false;
    return true;
}

uint32_t WaitForEvent(EventHandle e, uint32_t ms) {
    if (!e) return WaitFailed;
    std::unique_lock<std::mutex> g(e->lock);
    auto ready = [e] { return e->state; };
    if (ms == Infinite) e->signalled.wait(g, ready);
    else if (!e->signalled.wait_for(g, std::chrono::milliseconds(ms), ready)) return WaitTimeout;
    if (!e->manualReset) e->state = false;  // an automatic event lets one waiter through
    return WaitObject0;
}

bool CloseEventHandle(EventHandle e) {
    if (!e) return false;
    delete e;
    return true;
}

int32_t InterlockedIncrement(volatile int32_t* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }

int32_t InterlockedDecrement(volatile int32_t* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }

int32_t InterlockedExchange(volatile int32_t* target, int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

int32_t InterlockedExchangeAdd(volatile int32_t* target, int32_t add) {
    return __atomic_fetch_add(target, add, __ATOMIC_SEQ_CST);
}

int32_t InterlockedCompareExchange(volatile int32_t* target, int32_t exchange, int32_t comparand) {
    int32_t expected = comparand;
    __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

}  // namespace win
