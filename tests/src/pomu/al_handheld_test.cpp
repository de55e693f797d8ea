// The handheld link manager: its queries with nothing pending and without a
// manager, a port that loses its link for more than 50 frames emptied once,
// items taken port by port, and a scripted device's transfer unpacked into
// pending things (the received creature checked as a loaded save slot is).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/link_device.h"
#include "port/pad.h"
#include "src/kernel/task.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_link_port.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

// A handheld on port 0 that answers, reports a prefixed identifier and sends
// `record` (1,024 bytes) in one step, or breaks the transfer; the other ports
// have nothing plugged in.
struct HandheldScript {
    uint8_t record[kLinkRecordSize] = {};
    bool breaks = false;
};

void HandheldDevice(int32_t port, linkdev::PortWords* w, void* user) {
    if (port != 0) {
        linkdev::BuiltInDevice(port, w, nullptr);
        return;
    }
    const HandheldScript* s = static_cast<const HandheldScript*>(user);
    if (w->answer == 0 || w->answer == 26) w->answer = 1;
    w->reportStatus = linkdev::kReportIdentifier;
    w->identifier = 0x515A0042u;
    if (w->subState == kLinkSubTransfer && w->buffer != nullptr) {
        if (s->breaks) {
            w->result = linkdev::kTransferBroken;
        } else {
            std::memcpy(w->buffer, s->record, size_t(w->size));
            w->progress = w->size;
            w->result = linkdev::kTransferFinished;
        }
        w->subState = kLinkSubDetect;
    }
}

// A record that holds nothing: bytes 0-9 0xFF, the rest 0.
void EmptyRecord(uint8_t* r) {
    std::memset(r, 0, kLinkRecordSize);
    std::memset(r, 0xFF, 10);
}

class HandheldTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        AL_LinkPortResetAll();
        linkdev::SetDevice(nullptr, nullptr);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_PreviousArea = kAreaLobby;
        PadStates[0].pressed = 0;
        AL_HandheldManagerCreate();
        ASSERT_NE(AL_HandheldManagerRecord, nullptr);
    }
    void TearDown() override {
        AL_HandheldManagerFree();
        FreeAllTasks();
        linkdev::SetDevice(nullptr, nullptr);
        AL_LinkPortResetAll();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        PadStates[0].pressed = 0;
        hooks.Restore();
    }
    AL_HandheldPort& Port(int32_t n) { return AL_HandheldManagerRecord->ports[n]; }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) AL_HandheldManagerExecutor(AL_HandheldManagerRecord->task);
    }
    // Linked on frame 16 (plain), prefixed on frame 18 where the reception
    // starts; the record arrives on frame 19.
    void Receive() {
        linkdev::SetDevice(HandheldDevice, &script);
        AL_HandheldManagerReset();
        Frames(18);
        ASSERT_EQ(Port(0).status, kLinkStatusPrefixed);
        ASSERT_EQ(Port(0).action, kHandheldActionUnpack);
        ASSERT_EQ(AL_HandheldManagerRecord->busy, 1);
        Frames(1);
    }
    sampletest::ObjectKernelHooks hooks;
    HandheldScript script;
};

TEST_F(HandheldTest, QueriesWithNothingPendingFindNothingAndChangeNothing) {
    AL_HandheldManagerReset();
    std::vector<uint8_t> before(sizeof(AL_HandheldManager));
    std::memcpy(before.data(), AL_HandheldManagerRecord, before.size());
    EXPECT_EQ(AL_HandheldManagerTakeCreature(), nullptr);
    EXPECT_EQ(AL_HandheldManagerTakeEgg(), -1);
    EXPECT_EQ(AL_HandheldManagerTakeRings(), -1);
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 0xF0);
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 0);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
    EXPECT_EQ(std::memcmp(before.data(), AL_HandheldManagerRecord, before.size()), 0);
    // Without a manager the same answers.
    AL_HandheldManagerFree();
    EXPECT_EQ(AL_HandheldManagerRecord, nullptr);
    EXPECT_EQ(AL_HandheldManagerTakeCreature(), nullptr);
    EXPECT_EQ(AL_HandheldManagerTakeEgg(), -1);
    EXPECT_EQ(AL_HandheldManagerTakeRings(), -1);
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 0xF0);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
}

TEST_F(HandheldTest, ResetEmptiesThePortsOnlyWhileNotStarted) {
    EXPECT_EQ(AL_HandheldManagerRecord->state, 0);
    Port(2).pending[kHandheldFlagRings] = 1;
    Port(2).pendingRings = 30;
    AL_HandheldManagerReset();
    EXPECT_EQ(AL_HandheldManagerRecord->state, 1);
    EXPECT_EQ(AL_HandheldManagerTakeRings(), -1);
    const uint8_t* r = reinterpret_cast<const uint8_t*>(&Port(2).creature);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r[i], 0xFF) << i;
    EXPECT_EQ(Port(2).pendingEgg, -1);
    // Running: a second reset keeps what is pending.
    Port(2).pending[kHandheldFlagRings] = 1;
    Port(2).pendingRings = 30;
    AL_HandheldManagerReset();
    EXPECT_EQ(AL_HandheldManagerTakeRings(), 30);
}

TEST_F(HandheldTest, WithTheBuiltInDeviceThePortsNeverLinkAndNothingArrives) {
    AL_HandheldManagerReset();
    Frames(600);
    for (int32_t i = 0; i < kHandheldPortCount; ++i) {
        EXPECT_LE(Port(i).status, kLinkStatusDetecting) << i;
        EXPECT_EQ(Port(i).action, kHandheldActionFollow) << i;
    }
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 0);
    EXPECT_EQ(AL_HandheldManagerRecord->busy, 0);
}

TEST_F(HandheldTest, APortSilentForMoreThanFiftyFramesIsEmptiedOnce) {
    AL_HandheldManagerReset();
    AL_LinkPorts[1].status = kLinkStatusDetecting;
    AL_HandheldPortStatusStep(1);
    ASSERT_EQ(Port(1).phase, 1);
    AL_LinkPorts[1].status = kLinkStatusNone;
    Port(1).pending[kHandheldFlagItem0] = 1;
    Port(1).pendingItems[0] = 7;
    for (int32_t i = 0; i < 50; ++i) AL_HandheldPortStatusStep(1);
    EXPECT_EQ(Port(1).counter, 50);
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 1);
    AL_HandheldPortStatusStep(1);  // the 51st
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 0);
    EXPECT_EQ(Port(1).phase, 0);
    // Once: what is pending later stays however long the port is silent.
    Port(1).pending[kHandheldFlagItem0] = 1;
    Port(1).pendingItems[0] = 7;
    for (int32_t i = 0; i < 200; ++i) AL_HandheldPortStatusStep(1);
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 7);
}

TEST_F(HandheldTest, TakeItemEmptiesPortZeroFirstThenTheOthersInOrder) {
    AL_HandheldManagerReset();
    // One item a port, in a different slot each; port 0's comes first.
    const int32_t slots[4] = {5, 0, 7, 2};
    const uint8_t codes[4] = {21, 11, 12, 13};
    for (int32_t p = 3; p >= 0; --p) {
        Port(p).pending[kHandheldFlagItem0 + slots[p]] = 1;
        Port(p).pendingItems[slots[p]] = codes[p];
    }
    for (int32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(AL_HandheldManagerTakeItem(), codes[p]) << p;
        EXPECT_EQ(Port(p).pendingItems[slots[p]], 0xFF);
    }
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 0xF0);
}

TEST_F(HandheldTest, AFinishedTransferBecomesPendingEggRingsAndItems) {
    EmptyRecord(script.record);
    script.record[1] = 3;    // an egg of colour 3
    script.record[2] = 4;    // item 0
    script.record[9] = 200;  // item 7
    const uint32_t rings = 120;
    std::memcpy(script.record + 12, &rings, 4);
    script.record[16] = 0;
    ASSERT_NO_FATAL_FAILURE(Receive());
    const AL_HandheldPort& p = Port(0);
    EXPECT_EQ(p.action, kHandheldActionWatch);
    EXPECT_EQ(p.flag, 1);
    EXPECT_EQ(p.present[kHandheldFlagCreature], 0);
    EXPECT_EQ(p.present[kHandheldFlagEgg], 1);
    EXPECT_EQ(p.present[kHandheldFlagRings], 1);
    // The egg's colour: 3 + 53 in both colour alleles.
    EXPECT_EQ(p.egg.data.genes.colour[0], 56);
    EXPECT_EQ(p.egg.data.genes.colour[1], 56);
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 1);
    EXPECT_EQ(AL_HandheldManagerTakeCreature(), nullptr);
    EXPECT_EQ(AL_HandheldManagerTakeEgg(), 3);
    EXPECT_EQ(AL_HandheldManagerTakeRings(), 120);
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 4);
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 200);
    EXPECT_EQ(AL_HandheldManagerTakeItem(), 0xF0);
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 0);
}

TEST_F(HandheldTest, AReceivedCreaturePassesTheLoadedSlotChecks) {
    struct Case {
        uint8_t kind, garden, restEye;
        bool delivered;
        uint8_t eyeAfter;
    };
    const Case cases[] = {
        {kPomuKindChild, 1, 5, true, 5},
        {kPomuKindChild, 2, 20, true, 0},  // an eye past 13 reads 0
        {30, 1, 5, false, 0},              // a kind past 25 empties the record
        {kPomuKindChild, 7, 5, false, 0},  // so does a garden outside 1-3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << int(c.garden) << "/" << int(c.restEye));
        TearDown();
        SetUp();
        EmptyRecord(script.record);
        PomuData d{};
        std::memcpy(&d, script.record, sizeof d < kLinkRecordSize ? sizeof d : kLinkRecordSize);
        d.valid = 1;  // byte 0: a creature
        d.kind = c.kind;
        d.garden = c.garden;
        d.restEye = c.restEye;
        d.genes.applied = 1;  // its genes came with it
        static_assert(sizeof(PomuData) > kLinkRecordSize, "the record's first 1,024 bytes arrive");
        std::memcpy(script.record, &d, kLinkRecordSize);
        ASSERT_NO_FATAL_FAILURE(Receive());
        PomuData* got = AL_HandheldManagerTakeCreature();
        if (!c.delivered) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got, &Port(0).creature.data);
        EXPECT_EQ(got->kind, c.kind);
        EXPECT_EQ(got->restEye, c.eyeAfter);
        EXPECT_EQ(AL_HandheldManagerTakeCreature(), nullptr);
    }
}

TEST_F(HandheldTest, ABrokenTransferWaitsForTheAButton) {
    script.breaks = true;
    ASSERT_NO_FATAL_FAILURE(Receive());
    EXPECT_EQ(AL_HandheldManagerRecord->state, kHandheldStateWaitA);
    EXPECT_EQ(Port(0).action, kHandheldActionFollow);
    const int32_t status = Port(0).status;
    Frames(30);  // waiting: the ports are not followed
    EXPECT_EQ(Port(0).status, status);
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 0);
    PadStates[0].pressed = pad_bits::kA;
    Frames(1);
    EXPECT_EQ(AL_HandheldManagerRecord->state, kHandheldStateRunning);
}

TEST_F(HandheldTest, TheSentCreatureIsNamedUntilCleared) {
    PomuData sent{};
    AL_HandheldManagerSetSent(&sent);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), &sent);
    EXPECT_EQ(AL_HandheldManagerRecord->sendRequest, 1);
    AL_HandheldManagerSetSent(nullptr);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
    EXPECT_EQ(AL_HandheldManagerRecord->sendRequest, 0);
}

}  // namespace
