// The server manager: lists of server procedures by kind, run by the framework's
// threads (V-sync: kind 2, idle: kind 6) or, for kind 5 and without threads, by
// the caller of ExecServers.
#pragma once
#include <cstdint>

constexpr int32_t kSvmKinds = 8;
constexpr int32_t kSvmPerKind = 16;
constexpr int32_t kSvmKindVsync = 2;
constexpr int32_t kSvmKindMain = 5;
constexpr int32_t kSvmKindIdle = 6;

using SvmProc = int32_t (*)(void* user);
using SvmErrFunc = void (*)(void* user, const char* text);

void SVM_Init();    // counted; the first creates one lock per kind
void SVM_Finish();  // the last destroys them and removes the error hook
void SVM_SetCbErr(SvmErrFunc func, void* user);
// Registers a procedure in a kind's list: its id, or -1 when the list is full or
// the kind is out of range.
int32_t SVM_SetCbSvr(int32_t kind, SvmProc proc, void* user, const char* name);
// Registers it under a fixed id (replacing what was there).
void SVM_SetCbSvrId(int32_t kind, int32_t id, SvmProc proc, void* user, const char* name);
void SVM_DelCbSvr(int32_t kind, int32_t id);
// Runs every procedure of a kind once, in id order.
void SVM_ExecSvrFunc(int32_t kind);
// 1 when the word was not 1 (it is 1 afterwards), else 0; under the manager's lock.
int32_t SVM_TestAndSet(int32_t* flag);
// Copies the text into a 256-byte buffer and reports it to the hook, then CRIERR_Report.
void SVM_ReportError(const char* text);
