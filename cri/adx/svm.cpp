#include "cri/adx/svm.h"

#include <mutex>

#include "cri/adx/cri_error.h"

namespace {

struct Server {
    SvmProc proc;
    void* user;
    const char* name;
};

std::recursive_mutex g_locks[kSvmKinds];
std::mutex g_flagLock;
Server g_servers[kSvmKinds][kSvmPerKind];
int g_svmInitCount = 0;
SvmErrFunc g_svmErrFunc = nullptr;
void* g_svmErrUser = nullptr;

bool ValidKind(int32_t kind) { return kind >= 0 && kind < kSvmKinds; }

}  // namespace

void SVM_Init() {
    if (g_svmInitCount++ > 0) return;
    for (auto& kind : g_servers)
        for (Server& s : kind) s = Server{};
}

void SVM_Finish() {
    if (g_svmInitCount == 0 || --g_svmInitCount > 0) return;
    g_svmErrFunc = nullptr;
    g_svmErrUser = nullptr;
}

void SVM_SetCbErr(SvmErrFunc func, void* user) {
    g_svmErrFunc = func;
    g_svmErrUser = user;
}

int32_t SVM_SetCbSvr(int32_t kind, SvmProc proc, void* user, const char* name) {
    if (!ValidKind(kind)) return -1;
    std::lock_guard<std::recursive_mutex> lock(g_locks[kind]);
    for (int32_t id = 0; id < kSvmPerKind; ++id) {
        Server& s = g_servers[kind][id];
        if (s.proc) continue;
        s = Server{proc, user, name};
        return id;
    }
    SVM_ReportError("1051001:SVM_SetCbSvr:too many server functions");
    return -1;
}

void SVM_SetCbSvrId(int32_t kind, int32_t id, SvmProc proc, void* user, const char* name) {
    if (!ValidKind(kind) || id < 0 || id >= kSvmPerKind) return SVM_ReportError("1051003:SVM_SetCbSvrId:illegal id");
    std::lock_guard<std::recursive_mutex> lock(g_locks[kind]);
    g_servers[kind][id] = Server{proc, user, name};
}

void SVM_DelCbSvr(int32_t kind, int32_t id) {
    if (!ValidKind(kind) || id < 0 || id >= kSvmPerKind) return SVM_ReportError("1051002:SVM_DelCbSvr:illegal id");
    std::lock_guard<std::recursive_mutex> lock(g_locks[kind]);
    g_servers[kind][id] = Server{};
}

void SVM_ExecSvrFunc(int32_t kind) {
    if (!ValidKind(kind)) return;
    std::lock_guard<std::recursive_mutex> lock(g_locks[kind]);
    for (const Server& s : g_servers[kind])
        if (s.proc) s.proc(s.user);
}

int32_t SVM_TestAndSet(int32_t* flag) {
    if (!flag) return 0;
    std::lock_guard<std::mutex> lock(g_flagLock);
    if (*flag == 1) return 0;
    *flag = 1;
    return 1;
}

void SVM_ReportError(const char* text) {
    char copy[256];
    CriCopyText(copy, sizeof copy, text);
    if (g_svmErrFunc) g_svmErrFunc(g_svmErrUser, copy);
    CRIERR_Report(copy);
}
