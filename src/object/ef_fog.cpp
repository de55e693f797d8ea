// Stage fog: see ef_fog.h.
#include "src/object/ef_fog.h"

#include <cstring>

#include "port/byte_order.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/particlecore.h"

FogControlRecord FogControl = {nullptr, nullptr, 0.0f};
Task* FogTask = nullptr;
Task* FogWorkerTask = nullptr;
int32_t StageFogFileActive = 0;
int32_t UnfoggedItemsFlag = 0;

namespace {

// Guards the worker while the start, stop and destructor routines change the
// fields above (task creation and freeing can run destructors re-entrantly).
bool gFogBusy = false;
// The record a caller without a buffer of its own loads into.
FogData gOwnFogData;

constexpr int32_t kModeTable[6] = {0, 2, 4, 5, 6, 7};
constexpr int32_t kDefaultMode = 5;

// The graphics layer keeps the colour as bytes R, G, B, A with R lowest; the
// alpha byte is left as it is.
void StoreColour(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xFFu, g = (argb >> 8) & 0xFFu, b = argb & 0xFFu;
    vxFogSettings.color = (vxFogSettings.color & 0xFF000000u) | r | (g << 8) | (b << 16);
}

void StoreOff(float farDistance, uint32_t argb) {
    vxFogSettings.mode = 0;
    vxFogSettings.start = -10.0f;
    vxFogSettings.end = farDistance;
    StoreColour(argb);
    vxFogSettings.enable = 0;
}

// The settings left behind when the fog stops: mode 0, near -10, far -100000,
// white, disabled.
void StoreStopped() { StoreOff(-100000.0f, 0x00FFFFFFu); }

void NoFogRecord(FogData* out) {
    std::memset(out, 0, sizeof *out);
    out->farDistance = kFogOffDistance;
}

Task* StartManager(FogData* data) {
    gFogBusy = true;
    FogControl.a = data;
    FogControl.b = nullptr;
    vxFogSettings.enable = 0;
    vxApplyFog();
    Task* task = CreateTask(1, &FogtaskManExec, "FogtaskManExec");
    if (task != nullptr) {
        task->destructor = &OnFogManagerFreed;
        FogTask = task;
    }
    gFogBusy = false;
    return task;
}

}  // namespace

int32_t FogModeOf(const FogData& data) {
    const uint32_t index = (data.flags >> 16) & 0xFu;
    return index < 6 ? kModeTable[index] : kDefaultMode;
}

int32_t LoadFogFile(const char* name, FogData* out) {
    if (out == nullptr) return 0;
    int32_t size = 0;
    if (name == nullptr || ReadFileToBuffer(name, &size, FileScratchArea, FileScratchSize) != 0 ||
        size < kFogHeaderBytes) {
        NoFogRecord(out);
        return 0;
    }
    // Only the file's own bytes: the rest of the record stays zero.
    std::memset(out, 0, sizeof *out);
    const size_t take = static_cast<size_t>(size) < sizeof *out ? static_cast<size_t>(size) : sizeof *out;
    std::memcpy(out, FileScratchArea, take);
    // Freshly read data are big-endian whatever was converted before at this address.
    uint32_t* words = reinterpret_cast<uint32_t*>(out);
    for (size_t i = 0; i < sizeof *out / 4; ++i) words[i] = byte_order::Swap32(words[i]);
    return 1;
}

void ApplyFogData(const FogData* d) {
    if (d == nullptr) return;
    if (d->farDistance >= kFogOffDistance) {
        StoreOff(d->farDistance, d->colour);
        return;
    }
    vxFogSettings.enable = 1;
    if ((d->flags & kFogFlagNearAndMode) != 0) {
        vxFogSettings.start = d->nearDistance;
        vxFogSettings.mode = FogModeOf(*d);
    } else {
        vxFogSettings.start = -10.0f;
        vxFogSettings.mode = kDefaultMode;
    }
    vxFogSettings.end = d->farDistance;
    StoreColour(d->colour);
    vxApplyFog();
}

void BlendFogData() {
    const FogData* a = FogControl.a;
    const FogData* b = FogControl.b;
    if (a == nullptr) return;
    if (b == nullptr) {
        ApplyFogData(a);
        return;
    }
    if (a->farDistance >= kFogOffDistance && b->farDistance >= kFogOffDistance) {
        StoreOff(a->farDistance, a->colour);
        return;
    }
    float t = FogControl.blend;
    if (!(t >= 0.0f)) t = 0.0f;  // also a NaN
    if (t > 1.0f) t = 1.0f;
    StoreColour(LerpColor(a->colour, b->colour, t));
    const float farDistance = a->farDistance + t * (b->farDistance - a->farDistance);
    vxFogSettings.end = static_cast<float>(static_cast<int32_t>(farDistance));
    if ((a->flags & kFogFlagNearAndMode) != 0) {
        vxFogSettings.mode = FogModeOf(*a);
        vxFogSettings.start = a->nearDistance + t * (b->nearDistance - a->nearDistance);
    } else {
        vxFogSettings.mode = kDefaultMode;
        vxFogSettings.start = -50.0f;
    }
    vxFogSettings.enable = 1;
    vxApplyFog();
}

Task* StartFogTask(const char* fileName, FogData* buffer) {
    if (FogTask != nullptr) return FogTask;
    FogData* data = buffer != nullptr ? buffer : &gOwnFogData;
    LoadFogFile(fileName, data);
    StageFogFileActive = 1;
    Task* task = StartManager(data);
    if (task == nullptr) StageFogFileActive = 0;
    return task;
}

Task* StartFogTaskNoFile() {
    if (FogTask != nullptr) return FogTask;
    return StartManager(nullptr);
}

void FogtaskManExec(Task*) {
    if (FogWorkerTask != nullptr) return;
    gFogBusy = true;
    Task* worker = CreateTask(1, &FogTaskExec, "FogTaskExec");
    if (worker != nullptr) {
        worker->destructor = &OnFogTaskFreed;
        FogWorkerTask = worker;
    }
    gFogBusy = false;
}

void FogTaskExec(Task* task) {
    if (task != FogWorkerTask || gFogBusy) return;
    gFogBusy = true;
    if (FogControl.a != nullptr) {
        if (FogControl.b != nullptr) BlendFogData();
        else ApplyFogData(FogControl.a);
    }
    gFogBusy = false;
}

void OnFogTaskFreed(Task* task) {
    if (task == FogWorkerTask) FogWorkerTask = nullptr;
}

void OnFogManagerFreed(Task* task) {
    const bool wasBusy = gFogBusy;
    gFogBusy = true;
    if (FogWorkerTask != nullptr) FreeTask(FogWorkerTask);
    gFogBusy = wasBusy;
    if (task == FogTask) {
        StoreStopped();
        vxApplyFog();
        FogTask = nullptr;
        FogControl.a = FogControl.b = nullptr;
        StageFogFileActive = 0;
    }
}

void ResetFog() {
    if (FogTask != nullptr) FreeTask(FogTask);
    StoreStopped();
    StageFogFileActive = 0;
    if (!vxFogSettings.lock) vxSetFog(0, -10.0f, -100000.0f, vxFogSettings.color);
}
