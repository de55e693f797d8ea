// The handheld link manager: one record for the garden mode that follows the
// four link ports (al_link_port.h) every frame, unpacks what a handheld sends
// (a creature, an egg, items, rings) into its port's slot, and hands those
// things out through the queries below to the going-out machine, which
// delivers them. It also names the creature being sent out by the machine
// (the population leaves that slot alone).
//
// Without a handheld no port ever links, nothing is received and the queries
// find nothing.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/al_garden_save.h"

struct Task;
struct PomuData;

constexpr int32_t kHandheldPortCount = 4;
constexpr int32_t kHandheldItemCount = 8;
// Pending and present flag indices.
constexpr int32_t kHandheldFlagCreature = 0;
constexpr int32_t kHandheldFlagEgg = 1;
constexpr int32_t kHandheldFlagRings = 2;
constexpr int32_t kHandheldFlagItem0 = 3;  // 3-10: the eight items
constexpr int32_t kHandheldFlagCount = 11;
// Query answers when nothing is pending.
constexpr int32_t kHandheldNoEgg = -1;
constexpr int32_t kHandheldNoRings = -1;
constexpr int32_t kHandheldNoItem = 0xF0;
constexpr uint8_t kHandheldEmptyItem = 0xFF;

// Manager states.
constexpr int32_t kHandheldStateIdle = 0;     // not started
constexpr int32_t kHandheldStateRunning = 1;  // following the ports
constexpr int32_t kHandheldStateWaitA = 2;    // after a broken transfer: waits for pad 0's A button

// Port actions.
constexpr int32_t kHandheldActionFollow = 0;
constexpr int32_t kHandheldActionUnpack = 1;
constexpr int32_t kHandheldActionWatch = 2;  // 2-4 watch the link

// The summary bytes at the start of a received record.
constexpr int32_t kHandheldRecordCreature = 0;   // 0xFF none
constexpr int32_t kHandheldRecordEggColour = 1;  // 0xFF none
constexpr int32_t kHandheldRecordItems = 2;      // 2-9, 0xFF none
constexpr int32_t kHandheldRecordRings = 12;     // u32
constexpr int32_t kHandheldRecordFlag = 16;

struct AL_HandheldPort {
    int32_t status;   // the driver's port status, copied each step
    int32_t counter;  // frames in status 0
    uint16_t phase;   // the status the port last acted on
    uint16_t pad10;
    int32_t action;  // kHandheldAction*
    int32_t flag;    // record byte 16 was 0
    int32_t pending[kHandheldFlagCount];
    int32_t present[kHandheldFlagCount];
    PomuData* pendingCreature;
    int32_t pendingEgg;                        // -1 none
    int32_t pendingRings;                      // 0 none
    uint8_t pendingItems[kHandheldItemCount];  // 0xFF none
    uint8_t reserved[4];
    PomuSlot creature;  // the received record (its first bytes are the summary)
    PomuSlot egg;       // prepared for a received egg
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_HandheldPort) == 4228, "AL_HandheldPort is 4,228 bytes");

struct AL_HandheldManager {
    int32_t state;  // kHandheldState*
    int32_t busy;   // a port's transfer runs with no result yet
    Task* task;
    int32_t sendRequest;
    PomuData* sent;  // the creature being sent out, or null
    int32_t reserved;
    AL_HandheldPort ports[kHandheldPortCount];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_HandheldManager) == 16936, "the link manager is 16,936 bytes");

// The manager while the garden mode runs, else null.
extern AL_HandheldManager* AL_HandheldManagerRecord;

// Once per garden mode: allocates and zeroes the manager and creates its
// level-0 task "AL_HandheldManagerExecutor". A second call keeps the first.
void AL_HandheldManagerCreate();
// Frees the manager's task (and with it the manager).
void AL_HandheldManagerFree();
void AL_HandheldManagerExecutor(Task* task);
void AL_HandheldManagerDestroy(Task* task);
// While the manager is not started: empties the four ports and starts it.
void AL_HandheldManagerReset();
// Empties a port's received record, flags and pending values.
void AL_HandheldManagerClearSlot(int32_t port);
// The creature being sent out, or null (also without a manager).
PomuData* AL_HandheldManagerGetSlots();
// Names the creature being sent out (null clears the send request).
void AL_HandheldManagerSetSent(PomuData* data);
// 1 when any port has anything pending.
int32_t AL_HandheldManagerAnyPending();
// The queries: the first pending thing of the first port that has one, taken
// out; null, -1, -1 and 0xF0 when none.
PomuData* AL_HandheldManagerTakeCreature();
int32_t AL_HandheldManagerTakeEgg();
int32_t AL_HandheldManagerTakeRings();
int32_t AL_HandheldManagerTakeItem();

// The per-port steps of the executor (exposed for tests).
void AL_HandheldPortStatusStep(int32_t port);
void AL_HandheldPortScanSlot(int32_t port);
