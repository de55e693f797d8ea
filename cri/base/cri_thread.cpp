#include "cri/base/cri_thread.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "cri/base/cri_error.h"

namespace {
const char kCsBanner[] = "\nCRI Critical Section/PCx86 Ver.1.00.10 Build:Oct 30 2009 14:00:30\n";
const char kThreadBanner[] = "\nCRI Thread/PCx86 Ver.0.91.00 Build:Oct 30 2009 14:00:32\n";
const char* volatile g_csBanner = nullptr;
const char* volatile g_threadBanner = nullptr;

// Whether an object of the given size fits in the area from its first 8-byte boundary on.
bool Fits(void* work, int32_t size, uint32_t objectSize) {
    if (work == nullptr || size < 0) return false;
    uintptr_t offset = reinterpret_cast<uintptr_t>(criBase_Align8(work)) - reinterpret_cast<uintptr_t>(work);
    return offset + objectSize <= static_cast<uint32_t>(size);
}

uint32_t ThreadEntry(void* parameter) {
    CriThread* thread = static_cast<CriThread*>(parameter);
    CriThreadFunction function = thread->function;
    void* argument = thread->argument;
    thread->started.store(1);
    win::SetEvent(thread->startEvent);
    function(argument);
    return 0;
}

void ServerLoop(void* argument) {
    CriServer* server = static_cast<CriServer*>(argument);
    const CriServerDescription& d = server->description;
    server->running.store(1);
    if (d.start != nullptr) d.start(d.startArgument);
    int32_t busy = 0;
    while (server->stopRequest.load() == 0) {
        if (busy == 0 && d.wait != nullptr) d.wait(d.waitArgument);
        if (server->stopRequest.load() != 0) break;
        busy = d.execute != nullptr ? d.execute(d.executeArgument) : 0;
    }
    if (d.end != nullptr) d.end(d.endArgument);
    server->finished.store(1);
}
}  // namespace

CriCs* criCs_Create(void* work, int32_t size) {
    criBase_RecordBanner(&g_csBanner, kCsBanner);
    if (!Fits(work, size, sizeof(CriCs))) return nullptr;
    std::memset(work, 0, static_cast<size_t>(size));
    CriCs* cs = new (criBase_Align8(work)) CriCs();
    win::InitializeCriticalSection(cs);
    return cs;
}

void criCs_Destroy(CriCs* cs) {
    if (cs == nullptr) return;
    win::DeleteCriticalSection(cs);
    std::memset(static_cast<void*>(cs), 0, sizeof *cs);
}

void criCs_Enter(CriCs* cs) {
    if (cs == nullptr || cs->object == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2006081804:EnterCriticalSection function has failed.");
        return;
    }
    win::EnterCriticalSection(cs);
}

void criCs_Leave(CriCs* cs) {
    if (cs == nullptr || cs->object == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006081805", kCriErrNg);
        return;
    }
    win::LeaveCriticalSection(cs);
}

CriThread* criThread_Create(void* work, int32_t size, CriThreadFunction function, void* argument, const char* name) {
    criBase_RecordBanner(&g_threadBanner, kThreadBanner);
    if (!Fits(work, size, sizeof(CriThread)) || function == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008073001:Failed to create thread.");
        return nullptr;
    }
    std::memset(work, 0, static_cast<size_t>(size));
    CriThread* thread = new (criBase_Align8(work)) CriThread();
    thread->function = function;
    thread->argument = argument;
    thread->name = name;
    thread->startEvent = win::CreateEvent(true, false);
    if (thread->startEvent != nullptr) {
        thread->handle = win::CreateThread(ThreadEntry, thread, 0, nullptr);
    }
    if (thread->handle == nullptr) {
        if (thread->startEvent != nullptr) win::CloseEventHandle(thread->startEvent);
        criErr_NotifyMessage(kCriErrLevelError, "E2008073001:Failed to create thread.");
        thread->~CriThread();
        std::memset(work, 0, static_cast<size_t>(size));
        return nullptr;
    }
    // The creator returns once the new thread runs.
    win::WaitForEvent(thread->startEvent, win::Infinite);
    win::CloseEventHandle(thread->startEvent);
    thread->startEvent = nullptr;
    return thread;
}

void criThread_Destroy(CriThread* thread) {
    if (thread == nullptr) return;
    if (thread->handle != nullptr) {
        win::WaitForThread(thread->handle, win::Infinite);
        win::CloseThreadHandle(thread->handle);
    }
    thread->~CriThread();
    std::memset(static_cast<void*>(thread), 0, sizeof *thread);
}

int32_t criThread_SetPriority(CriThread* thread, int32_t priority) {
    if (thread == nullptr || thread->priority == priority) return 0;
    bool ok = win::SetThreadPriority(thread->handle, priority);
    if (ok) thread->priority = priority;
    return ok ? 1 : 0;
}

void criThread_Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

CriServer* criServer_Create(void* work, int32_t size, const CriServerDescription* description) {
    if (!Fits(work, size, sizeof(CriServer)) || description == nullptr) return nullptr;
    std::memset(work, 0, static_cast<size_t>(size));
    CriServer* server = new (criBase_Align8(work)) CriServer();
    server->description = *description;
    server->thread =
        criThread_Create(server->threadWork, sizeof server->threadWork, ServerLoop, server, description->name);
    if (server->thread == nullptr) {
        server->~CriServer();
        std::memset(work, 0, static_cast<size_t>(size));
        return nullptr;
    }
    return server;
}

void criServer_Destroy(CriServer* server) {
    if (server == nullptr) return;
    for (;;) {
        server->stopRequest.store(1);
        if (server->finished.load() != 0) break;
        criServer_Wake(server);
        criThread_Sleep(10);
    }
    criThread_Destroy(server->thread);
    server->~CriServer();
    std::memset(static_cast<void*>(server), 0, sizeof *server);
}

void criServer_Wake(CriServer* server) {
    if (server != nullptr && server->description.wake != nullptr) {
        server->description.wake(server->description.wakeArgument);
    }
}

int32_t criServer_SetPriority(CriServer* server, int32_t priority) {
    return server != nullptr ? criThread_SetPriority(server->thread, priority) : 0;
}

CriEvent* criEvent_Create(void* work, int32_t size) {
    if (!Fits(work, size, sizeof(CriEvent))) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008070324:Can not create event object.");
        return nullptr;
    }
    std::memset(work, 0, static_cast<size_t>(size));
    CriEvent* event = new (criBase_Align8(work)) CriEvent();
    event->handle = win::CreateEvent(true, false);
    if (event->handle == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008070324:Can not create event object.");
        criEvent_Destroy(event);
        return nullptr;
    }
    return event;
}

void criEvent_Set(CriEvent* event) {
    if (event != nullptr && event->handle != nullptr) win::SetEvent(event->handle);
}

void criEvent_WaitReset(CriEvent* event) {
    if (event == nullptr || event->handle == nullptr) return;
    win::WaitForEvent(event->handle, win::Infinite);
    win::ResetEvent(event->handle);
}

void criEvent_Destroy(CriEvent* event) {
    if (event == nullptr) return;
    if (event->handle != nullptr) win::CloseEventHandle(event->handle);
    event->handle = nullptr;
}
