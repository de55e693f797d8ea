// A registry of video decoder modules that are not built into the movie library:
// modules are known by name, give a table of functions, and decoder handles made
// through the registry forward every call to their module. Nothing registers a
// module in this system, so every lookup fails with its message; an embedding (or
// a test) installs modules with asvd_SetModules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

using AsvdFn = void (*)();  // a slot of a module's function table (cast per slot)
using AsvdSetupFn = const AsvdFn* (*)();
using AsvdErrFn = void (*)(void* user, const char* message);

struct AsvdModule {
    const char* name;  // null: skipped
    AsvdSetupFn setup;
    int32_t reserved[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AsvdModule) == 16, "a module record is 16 bytes");

struct AsvdHandle;
struct AsvdWork {
    int32_t count;
    const AsvdModule* modules;
    const AsvdModule* default_module;
    AsvdHandle* handles;
    char message[256];  // "ASVD: " and the text
};
KORVALE_ASSERT_LAYOUT32(sizeof(AsvdWork) == 272, "the registry's work is 272 bytes");

struct AsvdHandle {
    const char* name;
    const AsvdFn* table;
    void* decoder;
    AsvdHandle* next;
    int32_t user;
    int32_t obtained;
    int32_t released;
    int32_t flags;
    int32_t null_user;
    int32_t state;  // 0 after creation and a stop, 1 after the end of input
    int32_t reserved[6];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AsvdHandle) == 64, "the handle header is 64 bytes");

// Creation parameters: word 1 the module name (null: the default module), word 3
// a user value, word 8 a flags word; the rest is the module's.
struct AsvdCreateParam {
    int32_t word0;
    const char* name;
    int32_t word2;
    int32_t user;
    int32_t words4[4];
    int32_t flags;
    int32_t rest[7];
};

enum AsvdSlot : int32_t {
    kAsvdFormats = 1,
    kAsvdExec = 2,
    kAsvdWorkSize = 6,
    kAsvdCreate = 7,
    kAsvdDestroy = 8,
    kAsvdStart = 9,
    kAsvdStop = 10,
    kAsvdStat = 11,
    kAsvdPutData = 18,
    kAsvdTermSupply = 19,
    kAsvdGetPicture = 21,
    kAsvdRelPicture = 22,
    kAsvdNumPending = 23,
};

int32_t ASVD_Init(int32_t flags, void* work, int32_t size);
void ASVD_Finish();
void ASVD_SetDefaultModule(const char* name);
void ASVD_GetModuleFormats(const char* name, const int32_t** list, int32_t* count);
int32_t ASVD_CalcWorkSize(const AsvdCreateParam* param);
AsvdHandle* ASVD_Create(const AsvdCreateParam* param, void* work, int32_t size);
void ASVD_Destroy(AsvdHandle* h);
void ASVD_ExecServer(AsvdHandle* h);
int32_t ASVD_Start(AsvdHandle* h, void* param);
int32_t ASVD_Stop(AsvdHandle* h, int32_t mode);
int32_t ASVD_GetStat(AsvdHandle* h);
int32_t ASVD_PutData(AsvdHandle* h, const uint8_t* bytes, int32_t length);
int32_t ASVD_TermSupply(AsvdHandle* h);
int32_t ASVD_GetPicture(AsvdHandle* h, int32_t picture[32]);
int32_t ASVD_RelPicture(AsvdHandle* h, int32_t id);
int32_t ASVD_GetNumPending(AsvdHandle* h);

// Embedding hooks: the module array (null: the built-in empty record) and the
// error callback, which receives the whole message buffer.
void asvd_SetModules(const AsvdModule* modules, int32_t count);
void asvd_SetErrFn(AsvdErrFn fn, void* user);
const AsvdModule* asvd_GetDefaultModule();
AsvdHandle* asvd_GetHandleList();
