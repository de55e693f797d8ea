// The handheld link device: the transport between a controller port and a
// handheld console. The garden's port driver steps each of the four ports once
// a frame; at the start of every step it hands the port's words to the device
// (`StepDevice`), which answers, reports and moves transfer bytes by writing
// them, and the driver reads them back.
//
// The built-in device stands for a machine with nothing plugged in: it answers
// 2 (no answer) whenever it finds 0 or 26 in the answer word, reports no
// identifier and never transfers, so the ports stay in detection. A device of
// the caller's (tests script one) replaces it through `SetDevice`.
#pragma once
#include <cstdint>

namespace linkdev {

constexpr int32_t kPorts = 4;
constexpr int32_t kTransferSize = 1024;

// Answer words.
constexpr int32_t kAnswerNone = 0;      // the driver clears the word
constexpr int32_t kAnswerHandheld = 1;  // the device: a handheld answered
constexpr int32_t kAnswerSilent = 2;    // the device: no answer
constexpr int32_t kAnswerAsk = 26;      // the driver asks for an answer
// Report status bit: an identifier arrived this step.
constexpr uint8_t kReportIdentifier = 0x08;
// Transfer results.
constexpr int32_t kTransferFinished = 1;
constexpr int32_t kTransferBroken = 2;

// One port's words as the device sees them during a step.
struct PortWords {
    int32_t answer;        // see the answer words above
    int32_t deviceWord;    // written by the device; below -6 a transport error
    int32_t subState;      // the driver's phase; 5 while a transfer runs (the device may end it)
    int32_t result;        // transfer result: 1 finished, 2 broken (0 while it runs)
    int32_t progress;      // bytes moved so far
    int32_t size;          // bytes to move (1,024)
    uint8_t* buffer;       // where the received bytes go (null: none)
    uint8_t reportStatus;  // kReportIdentifier when an identifier arrived
    uint32_t identifier;   // the identifier that arrived
};

// A device: called once at the start of each step of a port with the port's
// words (the report fields arrive cleared).
using Device = void (*)(int32_t port, PortWords* words, void* user);

// Installs a device; null puts the built-in one back.
void SetDevice(Device device, void* user);
// Whether a device of the caller's is installed.
bool HasCustomDevice();
// Clears the report and runs the installed device for the port (0-3; other
// ports are left alone).
void StepDevice(int32_t port, PortWords* words);
// The built-in device (what `StepDevice` runs without another).
void BuiltInDevice(int32_t port, PortWords* words, void* user);

}  // namespace linkdev
