#include "src/pomu/al_handheld.h"

#include <cstring>

#include "port/pad.h"
#include "src/kernel/task.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_link_port.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"

AL_HandheldManager* AL_HandheldManagerRecord = nullptr;

namespace {

constexpr int32_t kAlLinkSilentLimit = 50;
constexpr uint8_t kAlLinkEggColourBase = 53;
constexpr size_t kAlLinkPartSlots = 284;

// The manager's one record: the garden mode has at most one.
AL_HandheldManager g_alLinkManager;
// A garden record the received creature is checked in, as a loaded slot is.
GardenRecord g_alLinkCheck;

AL_HandheldPort* AlLinkPortOf(int32_t port) {
    if (AL_HandheldManagerRecord == nullptr || port < 0 || port >= kHandheldPortCount) return nullptr;
    return &AL_HandheldManagerRecord->ports[port];
}

uint8_t* AlLinkBytes(PomuSlot& slot) { return reinterpret_cast<uint8_t*>(&slot); }

bool AlLinkGenesBlank(const PomuGenes& genes) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&genes);
    for (size_t i = 0; i < sizeof genes; ++i)
        if (p[i] != 0) return false;
    return true;
}

// The received creature passes the same checks as a slot read from the save
// file; a record the checks empty holds no creature.
bool AlLinkCheckCreature(PomuSlot& slot) {
    std::memset(&g_alLinkCheck, 0, sizeof g_alLinkCheck);
    g_alLinkCheck.slots[0] = slot;
    AL_ValidateGardenData(&g_alLinkCheck);
    slot = g_alLinkCheck.slots[0];
    const PomuData& d = slot.data;
    return d.kind <= kPomuKindMax && !(d.kind == 0 && d.valid == 0 && AlLinkGenesBlank(d.genes));
}

// What the received record holds becomes the port's pending things.
void AlLinkUnpack(AL_HandheldPort& p) {
    uint8_t* bytes = AlLinkBytes(p.creature);
    const int32_t port = int32_t(&p - AL_HandheldManagerRecord->ports);
    AL_HandheldPortScanSlot(port);
    p.flag = bytes[kHandheldRecordFlag] == 0 ? 1 : 0;
    PomuData& d = p.creature.data;
    if (bytes[kHandheldRecordCreature] == 0 && AlLinkGenesBlank(d.genes)) {
        PomuGenes genes{};
        AL_GeneFromHandheldGrades(&d, &genes);
        d.genes = genes;
        d.garden = uint8_t(AL_PreviousArea);
        AL_InitDataFromGenes(&d.genes, &d);
        std::memset(bytes + kAlLinkPartSlots, 0xFF, 8);
    }
    std::memset(&p.egg, 0, sizeof p.egg);
    AL_GeneFromHandheldEgg(&p.egg.data.genes, bytes);
    const uint8_t colour = bytes[kHandheldRecordEggColour];
    const uint8_t code = colour != 0 && colour != 0xFF ? uint8_t(colour + kAlLinkEggColourBase) : 0;
    p.egg.data.genes.colour[0] = p.egg.data.genes.colour[1] = code;

    if (p.present[kHandheldFlagCreature] != 0 && !AlLinkCheckCreature(p.creature)) p.present[kHandheldFlagCreature] = 0;
    for (int32_t k = 0; k < kHandheldFlagCount; ++k) p.pending[k] = p.present[k];
    p.pendingCreature = p.pending[kHandheldFlagCreature] != 0 ? &p.creature.data : nullptr;
    p.pendingEgg = p.pending[kHandheldFlagEgg] != 0 ? int32_t(colour) : kHandheldNoEgg;
    uint32_t rings = 0;
    std::memcpy(&rings, bytes + kHandheldRecordRings, sizeof rings);
    p.pendingRings = p.pending[kHandheldFlagRings] != 0 ? int32_t(rings) : 0;
    for (int32_t k = 0; k < kHandheldItemCount; ++k)
        p.pendingItems[k] =
            p.pending[kHandheldFlagItem0 + k] != 0 ? bytes[kHandheldRecordItems + k] : kHandheldEmptyItem;
}

void AlLinkFollowPorts(AL_HandheldManager& m) {
    m.busy = 0;
    for (int32_t i = 0; i < kHandheldPortCount; ++i) {
        AL_HandheldPort& p = m.ports[i];
        const int32_t keep =
            (AL_CurrentArea == kAreaRace || AL_CurrentArea == kAreaRaceEntrance) && p.status == kLinkStatusPrefixed ? 1
                                                                                                                    : 0;
        AL_LinkPortStep(keep, i);
        const int32_t result = AL_LinkPorts[i].result;
        switch (p.action) {
            case kHandheldActionFollow: AL_HandheldPortStatusStep(i); break;
            case kHandheldActionUnpack:
                if (result == 1) {
                    AlLinkUnpack(p);
                    p.action = kHandheldActionWatch;
                } else if (result == 2) {
                    p.action = kHandheldActionFollow;
                    m.state = kHandheldStateWaitA;
                } else {
                    m.busy = 1;
                }
                break;
            default:
                if (result == 2) p.action = kHandheldActionFollow;
                else m.busy = 1;
                break;
        }
    }
}

}  // namespace

void AL_HandheldManagerCreate() {
    if (AL_HandheldManagerRecord != nullptr) return;
    std::memset(&g_alLinkManager, 0, sizeof g_alLinkManager);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 0, AL_HandheldManagerExecutor, "AL_HandheldManagerExecutor");
    if (task == nullptr) return;
    task->destructor = AL_HandheldManagerDestroy;
    g_alLinkManager.task = task;
    AL_HandheldManagerRecord = &g_alLinkManager;
}

void AL_HandheldManagerFree() {
    if (AL_HandheldManagerRecord == nullptr) return;
    Task* task = AL_HandheldManagerRecord->task;
    if (task != nullptr) FreeTask(task);
    AL_HandheldManagerRecord = nullptr;
}

void AL_HandheldManagerDestroy(Task* task) {
    if (AL_HandheldManagerRecord != nullptr && AL_HandheldManagerRecord->task == task) {
        AL_HandheldManagerRecord->task = nullptr;
        AL_HandheldManagerRecord = nullptr;
    }
}

void AL_HandheldManagerExecutor(Task*) {
    AL_HandheldManager* m = AL_HandheldManagerRecord;
    if (m == nullptr) return;
    if (m->state == kHandheldStateWaitA) {
        if ((PadStates[0].pressed & pad_bits::kA) != 0) m->state = kHandheldStateRunning;
        return;
    }
    if (m->state == kHandheldStateRunning) AlLinkFollowPorts(*m);
}

void AL_HandheldManagerReset() {
    AL_HandheldManager* m = AL_HandheldManagerRecord;
    if (m == nullptr || m->state != kHandheldStateIdle) return;
    for (int32_t i = 0; i < kHandheldPortCount; ++i) AL_HandheldManagerClearSlot(i);
    m->state = kHandheldStateRunning;
}

void AL_HandheldManagerClearSlot(int32_t port) {
    AL_HandheldPort* p = AlLinkPortOf(port);
    if (p == nullptr) return;
    uint8_t* bytes = AlLinkBytes(p->creature);
    std::memset(bytes, 0, sizeof p->creature);
    std::memset(bytes, 0xFF, kHandheldRecordItems + kHandheldItemCount);
    for (int32_t k = 0; k < kHandheldFlagCount; ++k) p->pending[k] = p->present[k] = 0;
    p->pendingCreature = nullptr;
    p->pendingEgg = kHandheldNoEgg;
    p->pendingRings = 0;
    std::memset(p->pendingItems, kHandheldEmptyItem, sizeof p->pendingItems);
}

PomuData* AL_HandheldManagerGetSlots() {
    return AL_HandheldManagerRecord != nullptr ? AL_HandheldManagerRecord->sent : nullptr;
}

void AL_HandheldManagerSetSent(PomuData* data) {
    AL_HandheldManager* m = AL_HandheldManagerRecord;
    if (m == nullptr) return;
    m->sent = data;
    m->sendRequest = data != nullptr ? 1 : 0;
}

int32_t AL_HandheldManagerAnyPending() {
    if (AL_HandheldManagerRecord == nullptr) return 0;
    for (const AL_HandheldPort& p : AL_HandheldManagerRecord->ports)
        for (int32_t flag : p.pending)
            if (flag != 0) return 1;
    return 0;
}

PomuData* AL_HandheldManagerTakeCreature() {
    if (AL_HandheldManagerRecord == nullptr) return nullptr;
    for (AL_HandheldPort& p : AL_HandheldManagerRecord->ports) {
        if (p.pending[kHandheldFlagCreature] != 0 && p.pendingCreature != nullptr) {
            PomuData* data = p.pendingCreature;
            p.pending[kHandheldFlagCreature] = 0;
            p.pendingCreature = nullptr;
            return data;
        }
    }
    return nullptr;
}

int32_t AL_HandheldManagerTakeEgg() {
    if (AL_HandheldManagerRecord == nullptr) return kHandheldNoEgg;
    for (AL_HandheldPort& p : AL_HandheldManagerRecord->ports) {
        if (p.pending[kHandheldFlagEgg] != 0) {
            p.pending[kHandheldFlagEgg] = 0;
            const int32_t egg = p.pendingEgg;
            p.pendingEgg = kHandheldNoEgg;
            return egg;
        }
    }
    return kHandheldNoEgg;
}

int32_t AL_HandheldManagerTakeRings() {
    if (AL_HandheldManagerRecord == nullptr) return kHandheldNoRings;
    for (AL_HandheldPort& p : AL_HandheldManagerRecord->ports) {
        if (p.pending[kHandheldFlagRings] != 0) {
            p.pending[kHandheldFlagRings] = 0;
            const int32_t rings = p.pendingRings;
            p.pendingRings = 0;
            return rings;
        }
    }
    return kHandheldNoRings;
}

int32_t AL_HandheldManagerTakeItem() {
    if (AL_HandheldManagerRecord == nullptr) return kHandheldNoItem;
    for (AL_HandheldPort& p : AL_HandheldManagerRecord->ports) {
        for (int32_t k = 0; k < kHandheldItemCount; ++k) {
            if (p.pending[kHandheldFlagItem0 + k] == 0) continue;
            p.pending[kHandheldFlagItem0 + k] = 0;
            const int32_t item = p.pendingItems[k];
            p.pendingItems[k] = kHandheldEmptyItem;
            return item;
        }
    }
    return kHandheldNoItem;
}

void AL_HandheldPortStatusStep(int32_t port) {
    AL_HandheldPort* p = AlLinkPortOf(port);
    if (p == nullptr) return;
    const int32_t previous = p->status;
    const int32_t status = AL_LinkPorts[port].status;
    p->status = status;
    switch (status) {
        case kLinkStatusNone:
            ++p->counter;
            if (p->counter > kAlLinkSilentLimit && p->phase != 0) {
                AL_HandheldManagerClearSlot(port);
                p->phase = 0;
            }
            break;
        case kLinkStatusDetecting:
        case kLinkStatusPlain:
            p->counter = 0;
            if (p->phase != uint16_t(status)) {
                AL_HandheldManagerClearSlot(port);
                p->phase = uint16_t(status);
            }
            break;
        case kLinkStatusPrefixed:
            p->counter = 0;
            if (previous != kLinkStatusPrefixed && p->phase != kLinkStatusPrefixed) {
                AL_LinkPortStartReceive(port, AlLinkBytes(p->creature));
                p->action = kHandheldActionUnpack;
                if (AL_LinkPorts[port].result == 0) AL_HandheldManagerRecord->busy = 1;
            }
            p->phase = kLinkStatusPrefixed;
            break;
        default: break;
    }
}

void AL_HandheldPortScanSlot(int32_t port) {
    AL_HandheldPort* p = AlLinkPortOf(port);
    if (p == nullptr) return;
    const uint8_t* bytes = AlLinkBytes(p->creature);
    for (int32_t k = 0; k < kHandheldFlagCount; ++k) p->pending[k] = p->present[k] = 0;
    uint32_t rings = 0;
    std::memcpy(&rings, bytes + kHandheldRecordRings, sizeof rings);
    p->present[kHandheldFlagCreature] = bytes[kHandheldRecordCreature] != 0xFF ? 1 : 0;
    p->present[kHandheldFlagEgg] = bytes[kHandheldRecordEggColour] != 0xFF ? 1 : 0;
    p->present[kHandheldFlagRings] = int32_t(rings) > 0 ? 1 : 0;
    for (int32_t k = 0; k < kHandheldItemCount; ++k)
        p->present[kHandheldFlagItem0 + k] = bytes[kHandheldRecordItems + k] != 0xFF ? 1 : 0;
}
