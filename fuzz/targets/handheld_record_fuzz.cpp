// A record received over the handheld link: a scripted device links port 0
// and sends the input as the 1,024-byte record (shorter inputs padded with
// 0xFF, longer ones cut); the manager unpacks it (the received creature
// checked as a loaded save slot), then every query takes what it can.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/link_device.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_link_port.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"

namespace {

struct FuzzHandheld {
    uint8_t record[kLinkRecordSize];
};

void FuzzHandheldDevice(int32_t port, linkdev::PortWords* w, void* user) {
    if (port != 0) {
        linkdev::BuiltInDevice(port, w, nullptr);
        return;
    }
    const FuzzHandheld* h = static_cast<const FuzzHandheld*>(user);
    if (w->answer == 0 || w->answer == 26) w->answer = 1;
    w->reportStatus = linkdev::kReportIdentifier;
    w->identifier = 0x515A0001u;
    if (w->subState == kLinkSubTransfer && w->buffer != nullptr && w->size <= kLinkRecordSize) {
        std::memcpy(w->buffer, h->record, size_t(w->size));
        w->progress = w->size;
        w->result = linkdev::kTransferFinished;
        w->subState = kLinkSubDetect;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    if (GameHooks.freeCollision == nullptr) GameHooks.freeCollision = &CollisionFree;
    static FuzzHandheld handheld;
    std::memset(handheld.record, 0xFF, sizeof handheld.record);
    std::memcpy(handheld.record, data, size < sizeof handheld.record ? size : sizeof handheld.record);
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    AL_PreviousArea = kAreaNeutralGarden;
    AL_LinkPortResetAll();
    linkdev::SetDevice(FuzzHandheldDevice, &handheld);
    AL_HandheldManagerCreate();
    AL_HandheldManagerReset();
    for (int frame = 0; frame < 24 && AL_HandheldManagerRecord != nullptr; ++frame)
        AL_HandheldManagerExecutor(AL_HandheldManagerRecord->task);
    if (PomuData* d = AL_HandheldManagerTakeCreature()) {
        volatile uint8_t kind = d->kind;
        (void)kind;
    }
    AL_HandheldManagerTakeEgg();
    AL_HandheldManagerTakeRings();
    while (AL_HandheldManagerTakeItem() != kHandheldNoItem) {}
    AL_HandheldManagerFree();
    linkdev::SetDevice(nullptr, nullptr);
    AL_LinkPortResetAll();
    FreeAllTasks();
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    return 0;
}
