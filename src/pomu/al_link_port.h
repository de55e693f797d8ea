// The handheld link's port driver: one state machine per controller port,
// stepped once a frame by the link manager (al_handheld.h) and the race
// entrance's link check. It detects whether a handheld answers on the port,
// tells the kind of handheld program by the identifier it reports and starts
// the reception of a 1,024-byte record. The transport itself is the platform's
// link device (platform/link_device.h); without a handheld every port keeps
// cycling through detection.
#pragma once
#include <cstdint>

#include "platform/layout.h"

constexpr int32_t kLinkPortCount = 4;
constexpr int32_t kLinkRecordSize = 1024;

// Port status.
constexpr int32_t kLinkStatusNone = 0;
constexpr int32_t kLinkStatusDetecting = 1;
constexpr int32_t kLinkStatusPlain = 2;     // a handheld with a plain identifier
constexpr int32_t kLinkStatusPrefixed = 3;  // a handheld with a prefixed identifier
// Sub-states.
constexpr int32_t kLinkSubDetect = 0;
constexpr int32_t kLinkSubAwaitAnswer = 1;
constexpr int32_t kLinkSubAsk = 2;
constexpr int32_t kLinkSubBackOff = 3;
constexpr int32_t kLinkSubTransfer = 5;

// Identifiers: "Pomu" and "POMU" read big-endian; a prefixed one has "QZ" in
// its top 16 bits.
constexpr uint32_t kLinkIdentifierPlainA = 0x506F6D75u;
constexpr uint32_t kLinkIdentifierPlainB = 0x504F4D55u;
constexpr uint32_t kLinkIdentifierPrefix = 0x515Au;

struct AL_LinkPort {
    int32_t status;           // kLinkStatus*
    int32_t subState;         // kLinkSub*
    int32_t answer;           // the device's answer word (1 answered, 2 none); 26 asks, 0 clears
    int32_t result;           // 0 after a start; 2 detection gave up or a start was refused; 1 finished
    int32_t progress;         // transfer progress
    int32_t size;             // transfer size (1,024)
    uint8_t* buffer;          // where the received record goes
    int32_t counter;          // frames in the current phase
    int32_t deviceWord;       // written by the device; cleared at the end of every step
    uint16_t identifierTail;  // low 16 bits of the prefixed identifier while status is 3
    uint16_t pad38;
    uint8_t reserved[20];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_LinkPort) == 60, "AL_LinkPort is 60 bytes");

// The four ports (process-wide) and the started-ports mask (bit n: port n
// reached phase 1 of detection or started a transfer; never cleared here).
extern AL_LinkPort AL_LinkPorts[kLinkPortCount];
extern uint32_t AL_LinkPortStartedMask;

// One frame of a port (0-3; others do nothing). keep = 1 holds a prefixed
// link against a handheld reporting the first plain identifier.
void AL_LinkPortStep(int32_t keep, int32_t port);
// Starts receiving a 1,024-byte record into the buffer: 1 when started (the
// port is linked with a prefixed identifier and idle), else 0 with result 2.
int32_t AL_LinkPortStartReceive(int32_t port, uint8_t* buffer);
// Every port and the mask back to their start (zeroes).
void AL_LinkPortResetAll();
