// The handheld link's port driver: one frame of the four ports
// (AL_LinkPortStep on each) with the built-in device, in nanoseconds per
// frame, beside the least such a frame must do: four records' words handed
// to a device call and back and a counter stepped.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/link_device.h"
#include "src/pomu/al_link_port.h"

namespace {

void BM_LinkPortsFrame(benchmark::State& state) {
    AL_LinkPortResetAll();
    linkdev::SetDevice(nullptr, nullptr);
    for (auto _ : state) {
        for (int32_t port = 0; port < kLinkPortCount; ++port) AL_LinkPortStep(0, port);
        benchmark::DoNotOptimize(AL_LinkPorts);
    }
    AL_LinkPortResetAll();
}
BENCHMARK(BM_LinkPortsFrame);

// The reference: the same words through the device and a counter per port.
void BM_LinkPortsReference(benchmark::State& state) {
    linkdev::SetDevice(nullptr, nullptr);
    linkdev::PortWords words[kLinkPortCount] = {};
    int32_t counters[kLinkPortCount] = {};
    for (auto _ : state) {
        for (int32_t port = 0; port < kLinkPortCount; ++port) {
            linkdev::StepDevice(port, &words[port]);
            counters[port] = (counters[port] + 1) % 16;
            words[port].answer = counters[port] == 15 ? 0 : words[port].answer;
        }
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(counters);
    }
}
BENCHMARK(BM_LinkPortsReference);

}  // namespace
