#include "cri/sofdec/asvd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kAsvdBanner[] = "\nCRI ASVD/PCx86 Ver.0.14 Build:Apr 12 2010 13:11:45\n";
constexpr char kPrefix[] = "ASVD: ";
constexpr int32_t kPrefixLength = 6;
constexpr int32_t kHeader = static_cast<int32_t>(sizeof(AsvdHandle));

const AsvdModule kEmpty{};
alignas(8) uint8_t g_static[sizeof(AsvdWork)];
AsvdWork* g_work = nullptr;
int32_t g_nest = 0;
AsvdErrFn g_err_fn = nullptr;
void* g_err_user = nullptr;
const char* g_asvdVersion = nullptr;

void AsvdReport(const char* format, ...) {
    char local[sizeof(AsvdWork::message)];
    char* buffer = g_work != nullptr ? g_work->message : local;
    std::memcpy(buffer, kPrefix, kPrefixLength);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + kPrefixLength, 250, format, args);
    va_end(args);
    if (g_err_fn != nullptr) g_err_fn(g_err_user, buffer);
}

const AsvdModule* FindModule(const char* name) {
    if (g_work == nullptr || name == nullptr) return nullptr;
    for (int32_t i = 0; i < g_work->count; ++i) {
        const AsvdModule& m = g_work->modules[i];
        if (m.name != nullptr && std::strcmp(m.name, name) == 0) return &m;
    }
    return nullptr;
}

// The module a creation names, or the default one; its function table.
const AsvdFn* Resolve(const AsvdCreateParam* param, const char** name_out) {
    const char* name = param != nullptr ? param->name : nullptr;
    if (name == nullptr) {
        const AsvdModule* d = g_work != nullptr ? g_work->default_module : nullptr;
        if (d == nullptr || d->name == nullptr) {
            AsvdReport("Default module name unset.");
            return nullptr;
        }
        if (d->name[0] == '\0') {
            AsvdReport("Zero length module name set.");
            return nullptr;
        }
        name = d->name;
    }
    const AsvdModule* m = FindModule(name);
    if (m == nullptr || m->setup == nullptr) {
        AsvdReport("No setup for the module.");
        return nullptr;
    }
    *name_out = m->name;
    return m->setup();
}

template <typename F>
F Slot(const AsvdFn* table, int32_t slot) {
    return reinterpret_cast<F>(table[slot]);
}

bool Broken(const AsvdHandle* h) {
    if (h != nullptr && h->table != nullptr) return false;
    AsvdReport("Function table is broken.");
    return true;
}

}  // namespace

int32_t ASVD_Init(int32_t flags, void* work, int32_t size) {
    if (g_nest++ > 0) return 0;
    if (flags == 0 && work == nullptr && size == 0) {
        work = g_static;
        size = static_cast<int32_t>(sizeof(g_static));
    }
    if (work == nullptr || size <= 0) {
        --g_nest;
        AsvdReport("work buffer given by 0.");
        return -1;
    }
    if (size != static_cast<int32_t>(sizeof(AsvdWork))) {
        --g_nest;
        AsvdReport("wrong work size.");
        return -1;
    }
    g_asvdVersion = kAsvdBanner;
    g_work = static_cast<AsvdWork*>(work);
    g_work->count = 1;
    g_work->modules = &kEmpty;
    g_work->default_module = nullptr;
    g_work->handles = nullptr;
    std::memset(g_work->message, 0, sizeof(g_work->message));
    std::memcpy(g_work->message, kPrefix, kPrefixLength);
    return 0;
}

void ASVD_Finish() {
    if (g_nest <= 0) return;
    if (--g_nest == 0 && g_work != nullptr) {
        g_work->modules = &kEmpty;
        g_work->count = 1;
        g_work = nullptr;
    }
}

void asvd_SetModules(const AsvdModule* modules, int32_t count) {
    if (g_work == nullptr) return;
    g_work->modules = modules != nullptr && count > 0 ? modules : &kEmpty;
    g_work->count = modules != nullptr && count > 0 ? count : 1;
    g_work->default_module = nullptr;
}

void asvd_SetErrFn(AsvdErrFn fn, void* user) {
    g_err_fn = fn;
    g_err_user = user;
}

const AsvdModule* asvd_GetDefaultModule() { return g_work != nullptr ? g_work->default_module : nullptr; }
AsvdHandle* asvd_GetHandleList() { return g_work != nullptr ? g_work->handles : nullptr; }

void ASVD_SetDefaultModule(const char* name) {
    const AsvdModule* m = FindModule(name);
    if (m == nullptr) {
        AsvdReport("Module \"%s\" is not registered.", name != nullptr ? name : "");
        return;
    }
    g_work->default_module = m;
}

void ASVD_GetModuleFormats(const char* name, const int32_t** list, int32_t* count) {
    *list = nullptr;
    *count = 0;
    const AsvdModule* m = FindModule(name);
    if (m == nullptr || m->setup == nullptr) return;
    const AsvdFn* table = m->setup();
    if (table == nullptr || table[kAsvdFormats] == nullptr) return;
    Slot<void (*)(const char*, const int32_t**, int32_t*)>(table, kAsvdFormats)(name, list, count);
}

int32_t ASVD_CalcWorkSize(const AsvdCreateParam* param) {
    const char* name = nullptr;
    const AsvdFn* table = Resolve(param, &name);
    if (table == nullptr) return 0;
    const int32_t size = Slot<int32_t (*)(const AsvdCreateParam*)>(table, kAsvdWorkSize)(param);
    return size < 0 ? size : size + kHeader;
}

AsvdHandle* ASVD_Create(const AsvdCreateParam* param, void* work, int32_t size) {
    const char* name = nullptr;
    const AsvdFn* table = Resolve(param, &name);
    if (table == nullptr || work == nullptr || size < kHeader) return nullptr;
    AsvdHandle* h = static_cast<AsvdHandle*>(work);
    std::memset(static_cast<void*>(h), 0, sizeof(*h));
    void* decoder = Slot<void* (*)(const AsvdCreateParam*, void*, int32_t)>(table, kAsvdCreate)(
        param, static_cast<uint8_t*>(work) + kHeader, size - kHeader);
    if (decoder == nullptr) return nullptr;
    h->name = name;
    h->table = table;
    h->decoder = decoder;
    h->user = param != nullptr ? param->user : 0;
    h->flags = param != nullptr ? param->flags : 0;
    h->null_user = h->user == 0 ? 1 : 0;
    AsvdHandle** link = &g_work->handles;
    while (*link != nullptr) link = &(*link)->next;
    *link = h;
    return h;
}

void ASVD_Destroy(AsvdHandle* h) {
    if (h == nullptr) return;
    if (h->table != nullptr) Slot<void (*)(void*)>(h->table, kAsvdDestroy)(h->decoder);
    if (g_work == nullptr || g_work->handles == nullptr) {
        AsvdReport("No handle created.");
    } else {
        for (AsvdHandle** link = &g_work->handles; *link != nullptr; link = &(*link)->next) {
            if (*link == h) {
                *link = h->next;
                break;
            }
        }
    }
    const int32_t null_user = h->null_user, state = h->state;
    std::memset(static_cast<void*>(h), 0, sizeof(*h));
    h->null_user = null_user;
    h->state = state;
}

void ASVD_ExecServer(AsvdHandle* h) {
    if (!Broken(h)) Slot<void (*)(void*)>(h->table, kAsvdExec)(h->decoder);
}

int32_t ASVD_Start(AsvdHandle* h, void* param) {
    if (Broken(h)) return -1;
    h->obtained = h->released = 0;
    return Slot<int32_t (*)(void*, void*)>(h->table, kAsvdStart)(h->decoder, param);
}

int32_t ASVD_Stop(AsvdHandle* h, int32_t mode) {
    if (Broken(h)) return -1;
    const int32_t r = Slot<int32_t (*)(void*, int32_t)>(h->table, kAsvdStop)(h->decoder, mode);
    if (r == 0) h->state = 0;
    return r;
}

int32_t ASVD_GetStat(AsvdHandle* h) {
    if (Broken(h)) return 3;
    return Slot<int32_t (*)(void*)>(h->table, kAsvdStat)(h->decoder);
}

int32_t ASVD_PutData(AsvdHandle* h, const uint8_t* bytes, int32_t length) {
    if (Broken(h)) return 0;
    return Slot<int32_t (*)(void*, const uint8_t*, int32_t)>(h->table, kAsvdPutData)(h->decoder, bytes, length);
}

int32_t ASVD_TermSupply(AsvdHandle* h) {
    if (Broken(h)) return -1;
    const int32_t r = Slot<int32_t (*)(void*)>(h->table, kAsvdTermSupply)(h->decoder);
    if (r == 0) h->state = 1;
    return r;
}

int32_t ASVD_GetPicture(AsvdHandle* h, int32_t picture[32]) {
    if (Broken(h)) return 0;
    const int32_t r = Slot<int32_t (*)(void*, int32_t*)>(h->table, kAsvdGetPicture)(h->decoder, picture);
    if (r != 0) picture[31] = h->obtained++;
    return r;
}

int32_t ASVD_RelPicture(AsvdHandle* h, int32_t id) {
    if (Broken(h)) return -1;
    const int32_t r = Slot<int32_t (*)(void*, int32_t)>(h->table, kAsvdRelPicture)(h->decoder, id);
    if (r != -1) ++h->released;
    return r;
}

int32_t ASVD_GetNumPending(AsvdHandle* h) {
    if (Broken(h)) return 0;
    return Slot<int32_t (*)(void*)>(h->table, kAsvdNumPending)(h->decoder);
}
