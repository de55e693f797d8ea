// The link device layer: the built-in device answers "no answer" to a cleared
// or asking answer word and nothing else, reports nothing and moves no bytes;
// a device of the caller's replaces it until it is taken out again.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/link_device.h"

namespace {

class LinkDevice : public ::testing::Test {
protected:
    void TearDown() override { linkdev::SetDevice(nullptr, nullptr); }
};

TEST_F(LinkDevice, TheBuiltInDeviceAnswersTwoOnlyToAClearedOrAskingWord) {
    struct Case {
        int32_t answer;
        int32_t after;
    };
    const Case cases[] = {{0, 2}, {26, 2}, {1, 1}, {2, 2}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        uint8_t buffer[4] = {9, 9, 9, 9};
        linkdev::PortWords w{};
        w.answer = c.answer;
        w.subState = 5;
        w.size = 4;
        w.buffer = buffer;
        w.reportStatus = 0xFF;  // a stale report is cleared
        w.identifier = 0x506F6D75u;
        linkdev::StepDevice(1, &w);
        EXPECT_EQ(w.answer, c.after);
        EXPECT_EQ(w.reportStatus, 0);
        EXPECT_EQ(w.identifier, 0u);
        EXPECT_EQ(w.deviceWord, 0);
        EXPECT_EQ(w.result, 0);
        EXPECT_EQ(w.progress, 0);
        EXPECT_EQ(w.subState, 5);
        EXPECT_EQ(buffer[0], 9);
    }
}

struct Seen {
    int32_t calls = 0;
    int32_t port = -1;
};

void CountingDevice(int32_t port, linkdev::PortWords* w, void* user) {
    Seen* seen = static_cast<Seen*>(user);
    ++seen->calls;
    seen->port = port;
    w->reportStatus = linkdev::kReportIdentifier;
    w->identifier = 0x515A0001u;
}

TEST_F(LinkDevice, ACallersDeviceRunsInPlaceOfTheBuiltInOneForPortsZeroToThree) {
    Seen seen;
    linkdev::SetDevice(CountingDevice, &seen);
    EXPECT_TRUE(linkdev::HasCustomDevice());
    linkdev::PortWords w{};
    linkdev::StepDevice(3, &w);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.port, 3);
    EXPECT_EQ(w.identifier, 0x515A0001u);
    EXPECT_EQ(w.answer, 0);  // the built-in device did not answer
    // Ports outside 0-3 reach no device.
    linkdev::StepDevice(4, &w);
    linkdev::StepDevice(-1, &w);
    EXPECT_EQ(seen.calls, 1);
    linkdev::SetDevice(nullptr, &seen);
    EXPECT_FALSE(linkdev::HasCustomDevice());
    linkdev::PortWords again{};
    linkdev::StepDevice(0, &again);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(again.answer, 2);
}

}  // namespace
