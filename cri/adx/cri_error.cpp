#include "cri/adx/cri_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/win_sync.h"

namespace {

std::mutex g_callbackLock;
CriErrCallback g_callback = nullptr;
void* g_user = nullptr;

}  // namespace

struct CriCrsObject {
    win::CriticalSection section;
    uint32_t magic;
};
static_assert(sizeof(CriCrsObject) <= static_cast<size_t>(kCriCrsWorkSize));

namespace {
constexpr uint32_t kCrsMagic = 0x43525353u;
}

void CRIERR_SetCbErr(CriErrCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(g_callbackLock);
    g_callback = callback;
    g_user = user;
}

void CRIERR_Report(const char* text) {
    CriErrCallback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(g_callbackLock);
        callback = g_callback;
        user = g_user;
    }
    if (callback && text) callback(user, text);
}

void CRIERR_Reportf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    CRIERR_Report(text);
}

void CriCopyText(char* dest, size_t capacity, const char* text) {
    if (!dest || capacity == 0) return;
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n >= capacity) n = capacity - 1;
    std::memcpy(dest, text, n);
    dest[n] = '\0';
}

CRICRS CRICRS_Create(void* work, int32_t size) {
    if (!work) {
        CRIERR_Report("E2005100501 : NULL pointer is passed.");
        return nullptr;
    }
    if (size < kCriCrsWorkSize) {
        CRIERR_Report("E2005100502 : Work area size is too short.");
        return nullptr;
    }
    auto* lock = new (work) CriCrsObject{};
    win::InitializeCriticalSection(&lock->section);
    lock->magic = kCrsMagic;
    return lock;
}

void CRICRS_Destroy(CRICRS lock) {
    if (!lock) {
        CRIERR_Report("E2005100503 : NULL pointer is passed.");
        return;
    }
    if (lock->magic != kCrsMagic) return;
    win::DeleteCriticalSection(&lock->section);
    std::memset(static_cast<void*>(lock), 0, sizeof *lock);
}

int32_t CRICRS_Enter(CRICRS lock) {
    if (!lock) {
        CRIERR_Report("E2005100504 : NULL pointer is passed.");
        return -1;
    }
    if (lock->magic != kCrsMagic) return -1;
    win::EnterCriticalSection(&lock->section);
    return 0;
}

int32_t CRICRS_Leave(CRICRS lock) {
    if (!lock) {
        CRIERR_Report("E2005100505 : NULL pointer is passed.");
        return -1;
    }
    if (lock->magic != kCrsMagic) return -1;
    win::LeaveCriticalSection(&lock->section);
    return 0;
}
