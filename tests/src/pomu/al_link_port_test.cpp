// The link port driver over the link device: with the built-in device every
// port cycles through detection (back in sub-state 0 every 16 steps) and never
// links; a scripted device links a port, changes its status by the
// identifiers it reports (read on even counts only), drops it after 8 silent
// frames, resets it on a transport error and finishes a transfer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/link_device.h"
#include "src/pomu/al_link_port.h"

namespace {

// A scripted handheld: what it answers when asked, the identifier it reports
// (on every step while `report` is set), the device word it writes and
// whether it finishes a transfer in one step.
struct LinkScript {
    int32_t answerWith = 0;
    bool report = false;
    uint32_t identifier = 0;
    int32_t deviceWord = 0;
    bool finish = false;
    uint8_t fill = 0;
};

void ScriptedDevice(int32_t, linkdev::PortWords* w, void* user) {
    const LinkScript* s = static_cast<const LinkScript*>(user);
    if (s->answerWith != 0 && (w->answer == 0 || w->answer == 26)) w->answer = s->answerWith;
    if (s->report) {
        w->reportStatus = linkdev::kReportIdentifier;
        w->identifier = s->identifier;
    }
    if (s->deviceWord != 0) w->deviceWord = s->deviceWord;
    if (s->finish && w->subState == kLinkSubTransfer && w->buffer != nullptr) {
        std::memset(w->buffer, s->fill, size_t(w->size));
        w->progress = w->size;
        w->result = linkdev::kTransferFinished;
        w->subState = kLinkSubDetect;
    }
}

constexpr uint32_t kPomu = 0x506F6D75u;      // "Pomu"
constexpr uint32_t kPOMU = 0x504F4D55u;      // "POMU"
constexpr uint32_t kPrefixed = 0x515A1234u;  // "QZ" and a tail

class LinkPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        AL_LinkPortResetAll();
        linkdev::SetDevice(nullptr, nullptr);
    }
    void TearDown() override {
        linkdev::SetDevice(nullptr, nullptr);
        AL_LinkPortResetAll();
    }
    void Script() { linkdev::SetDevice(ScriptedDevice, &script); }
    void Steps(int32_t n, int32_t keep = 0, int32_t port = 0) {
        for (int32_t i = 0; i < n; ++i) AL_LinkPortStep(keep, port);
    }
    // Detection with a handheld that answers: 15 steps to ask, the 16th reads
    // the answer.
    void LinkPlain(int32_t port = 0) {
        script.answerWith = 1;
        Script();
        Steps(16, 0, port);
        ASSERT_EQ(AL_LinkPorts[port].status, kLinkStatusPlain);
        ASSERT_EQ(AL_LinkPorts[port].counter, 0);
    }
    // Then a prefixed identifier read on the second step.
    void LinkPrefixed(int32_t port = 0) {
        ASSERT_NO_FATAL_FAILURE(LinkPlain(port));
        script.report = true;
        script.identifier = kPrefixed;
        Steps(2, 0, port);
        ASSERT_EQ(AL_LinkPorts[port].status, kLinkStatusPrefixed);
        script.report = false;
    }
    LinkScript script;
};

TEST_F(LinkPortTest, TheBuiltInDeviceKeepsEveryPortInDetectionOnASixteenStepCycle) {
    for (int32_t step = 1; step <= 160; ++step) {
        for (int32_t port = 0; port < kLinkPortCount; ++port) {
            AL_LinkPortStep(0, port);
            const AL_LinkPort& p = AL_LinkPorts[port];
            SCOPED_TRACE(testing::Message() << "step " << step << " port " << port);
            // Counting to 15 in sub-state 0, asking on the 15th, "no answer"
            // read on the 16th.
            const int32_t inCycle = step % 16;
            EXPECT_EQ(p.status, kLinkStatusDetecting);
            EXPECT_EQ(p.subState, inCycle == 15 ? kLinkSubAwaitAnswer : kLinkSubDetect);
            EXPECT_EQ(p.counter, inCycle == 15 ? 0 : inCycle);
            EXPECT_EQ(p.deviceWord, 0);
            ASSERT_EQ(AL_LinkPortStartReceive(port, nullptr), 0);
            EXPECT_EQ(p.result, 2);
        }
    }
    EXPECT_EQ(AL_LinkPortStartedMask, 0xFu);
}

TEST_F(LinkPortTest, AnAnsweringHandheldLinksOnTheSixteenthStepAndTheMaskHasItsPort) {
    script.answerWith = 1;
    Script();
    Steps(15, 0, 2);
    EXPECT_EQ(AL_LinkPorts[2].status, kLinkStatusDetecting);
    EXPECT_EQ(AL_LinkPortStartedMask, 0x4u);
    Steps(1, 0, 2);
    EXPECT_EQ(AL_LinkPorts[2].status, kLinkStatusPlain);
    EXPECT_EQ(AL_LinkPorts[2].subState, kLinkSubDetect);
    // The other ports were never stepped.
    EXPECT_EQ(AL_LinkPorts[0].status, kLinkStatusNone);
}

TEST_F(LinkPortTest, IdentifiersChangeTheStatusByTheKeepFlag) {
    struct Case {
        int32_t from;  // status when the identifier arrives
        uint32_t identifier;
        int32_t keep;
        int32_t status;
        uint16_t tail;
    };
    const Case cases[] = {
        {kLinkStatusPrefixed, kPomu, 1, kLinkStatusPrefixed, 0x1234},  // keep 1 compares "POMU"
        {kLinkStatusPrefixed, kPomu, 0, kLinkStatusPlain, 0},
        {kLinkStatusPrefixed, kPOMU, 1, kLinkStatusPlain, 0},
        {kLinkStatusPrefixed, kPOMU, 0, kLinkStatusPrefixed, 0x1234},
        {kLinkStatusPrefixed, 0x515A00FEu, 0, kLinkStatusPrefixed, 0x00FE},
        {kLinkStatusPlain, kPomu, 1, kLinkStatusPlain, 0},
        {kLinkStatusPlain, kPOMU, 0, kLinkStatusPlain, 0},
        {kLinkStatusPlain, 0x12345678u, 0, kLinkStatusPlain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.identifier << " keep " << c.keep << " from " << c.from);
        AL_LinkPortResetAll();
        script = LinkScript{};
        if (c.from == kLinkStatusPrefixed) ASSERT_NO_FATAL_FAILURE(LinkPrefixed());
        else ASSERT_NO_FATAL_FAILURE(LinkPlain());
        script.report = true;
        script.identifier = c.identifier;
        Steps(2, c.keep);
        EXPECT_EQ(AL_LinkPorts[0].status, c.status);
        EXPECT_EQ(AL_LinkPorts[0].identifierTail, c.tail);
    }
}

TEST_F(LinkPortTest, IdentifiersAreReadOnEvenCountsOnly) {
    ASSERT_NO_FATAL_FAILURE(LinkPlain());
    script.report = true;
    script.identifier = kPrefixed;
    Steps(1);  // count 1
    EXPECT_EQ(AL_LinkPorts[0].status, kLinkStatusPlain);
    EXPECT_EQ(AL_LinkPorts[0].counter, 1);
    Steps(1);  // count 2
    EXPECT_EQ(AL_LinkPorts[0].status, kLinkStatusPrefixed);
    EXPECT_EQ(AL_LinkPorts[0].counter, 0);
    EXPECT_EQ(AL_LinkPorts[0].identifierTail, 0x1234);
}

TEST_F(LinkPortTest, EightSilentFramesDropTheLinkIntoBackOffUntilTheDeviceWordTakesItBelowZero) {
    ASSERT_NO_FATAL_FAILURE(LinkPrefixed());
    Steps(7);
    EXPECT_EQ(AL_LinkPorts[0].status, kLinkStatusPrefixed);
    Steps(1);
    EXPECT_EQ(AL_LinkPorts[0].status, kLinkStatusNone);
    EXPECT_EQ(AL_LinkPorts[0].subState, kLinkSubBackOff);
    EXPECT_EQ(AL_LinkPorts[0].counter, 0);
    EXPECT_EQ(AL_LinkPorts[0].identifierTail, 0);
    // Without a device word the back-off holds.
    script.answerWith = 0;
    Steps(20);
    EXPECT_EQ(AL_LinkPorts[0].subState, kLinkSubBackOff);
    script.deviceWord = -1;
    Steps(1);
    EXPECT_EQ(AL_LinkPorts[0].subState, kLinkSubDetect);
    EXPECT_EQ(AL_LinkPorts[0].counter, 0);
    EXPECT_EQ(AL_LinkPorts[0].deviceWord, 0);  // cleared at the end of the step
}

TEST_F(LinkPortTest, ADeviceWordBelowMinusSixResetsTheLinkToDetection) {
    struct Case {
        int32_t word;
        int32_t status, subState, counter;
    };
    // -6: the link holds (its count goes on); -7: status 0 handled at once,
    // so detection starts counting.
    const Case cases[] = {{-6, kLinkStatusPrefixed, kLinkSubDetect, 1}, {-7, kLinkStatusDetecting, kLinkSubDetect, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        AL_LinkPortResetAll();
        script = LinkScript{};
        ASSERT_NO_FATAL_FAILURE(LinkPrefixed());
        script.deviceWord = c.word;
        Steps(1);
        EXPECT_EQ(AL_LinkPorts[0].status, c.status);
        EXPECT_EQ(AL_LinkPorts[0].subState, c.subState);
        EXPECT_EQ(AL_LinkPorts[0].counter, c.counter);
        EXPECT_EQ(AL_LinkPorts[0].deviceWord, 0);
    }
}

TEST_F(LinkPortTest, AReceptionStartsOnlyOnAnIdlePrefixedLinkAndTheDeviceFinishesIt) {
    uint8_t record[kLinkRecordSize] = {};
    ASSERT_NO_FATAL_FAILURE(LinkPlain(1));
    EXPECT_EQ(AL_LinkPortStartReceive(1, record), 0);
    EXPECT_EQ(AL_LinkPorts[1].result, 2);
    script.report = true;
    script.identifier = kPrefixed;
    Steps(2, 0, 1);
    ASSERT_EQ(AL_LinkPorts[1].status, kLinkStatusPrefixed);
    AL_LinkPortStartedMask = 0;
    EXPECT_EQ(AL_LinkPortStartReceive(1, record), 1);
    const AL_LinkPort& p = AL_LinkPorts[1];
    EXPECT_EQ(p.subState, kLinkSubTransfer);
    EXPECT_EQ(p.size, 1024);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.progress, 0);
    EXPECT_EQ(p.buffer, record);
    EXPECT_EQ(AL_LinkPortStartedMask, 0x2u);
    // Busy: a second start is refused and leaves the transfer running.
    EXPECT_EQ(AL_LinkPortStartReceive(1, record), 0);
    EXPECT_EQ(p.subState, kLinkSubTransfer);
    script.finish = true;
    script.fill = 0x5A;
    Steps(1, 0, 1);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.progress, 1024);
    EXPECT_EQ(record[0], 0x5A);
    EXPECT_EQ(record[1023], 0x5A);
}

}  // namespace
