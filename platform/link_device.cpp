#include "platform/link_device.h"

namespace linkdev {

namespace {

Device g_device = nullptr;
void* g_deviceUser = nullptr;

}  // namespace

void SetDevice(Device device, void* user) {
    g_device = device;
    g_deviceUser = device != nullptr ? user : nullptr;
}

bool HasCustomDevice() { return g_device != nullptr; }

void StepDevice(int32_t port, PortWords* words) {
    if (words == nullptr || port < 0 || port >= kPorts) return;
    words->reportStatus = 0;
    words->identifier = 0;
    if (g_device != nullptr) g_device(port, words, g_deviceUser);
    else BuiltInDevice(port, words, nullptr);
}

void BuiltInDevice(int32_t, PortWords* words, void*) {
    if (words == nullptr) return;
    if (words->answer == kAnswerNone || words->answer == kAnswerAsk) words->answer = kAnswerSilent;
}

}  // namespace linkdev
