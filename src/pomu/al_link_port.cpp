#include "src/pomu/al_link_port.h"

#include <cstring>

#include "platform/link_device.h"

AL_LinkPort AL_LinkPorts[kLinkPortCount] = {};
uint32_t AL_LinkPortStartedMask = 0;

namespace {

constexpr int32_t kAlLinkDetectFrames = 15;
constexpr int32_t kAlLinkAskLimit = 240;
constexpr int32_t kAlLinkSilentFrames = 8;
constexpr int32_t kAlLinkTransportError = -6;

// The port's words handed to the device and back.
void AlLinkToDevice(const AL_LinkPort& p, linkdev::PortWords* w) {
    w->answer = p.answer;
    w->deviceWord = p.deviceWord;
    w->subState = p.subState;
    w->result = p.result;
    w->progress = p.progress;
    w->size = p.size;
    w->buffer = p.buffer;
    w->reportStatus = 0;
    w->identifier = 0;
}

void AlLinkFromDevice(AL_LinkPort& p, const linkdev::PortWords& w) {
    p.answer = w.answer;
    p.deviceWord = w.deviceWord;
    p.subState = w.subState;
    p.result = w.result;
    p.progress = w.progress;
}

void AlLinkDetect(AL_LinkPort& p, int32_t port) {
    switch (p.subState) {
        case kLinkSubDetect:
            p.status = kLinkStatusDetecting;
            if (++p.counter >= kAlLinkDetectFrames) {
                p.subState = kLinkSubAwaitAnswer;
                p.answer = linkdev::kAnswerNone;
                p.counter = 0;
                AL_LinkPortStartedMask |= 1u << port;
            }
            break;
        case kLinkSubAwaitAnswer:
            if (p.answer == linkdev::kAnswerHandheld) {
                p.status = kLinkStatusPlain;
                p.subState = kLinkSubDetect;
                p.counter = 0;
            } else if (p.answer == linkdev::kAnswerSilent) {
                p.subState = kLinkSubDetect;
                p.counter = 0;
            }
            break;
        case kLinkSubAsk:
            if (p.answer != linkdev::kAnswerNone) break;
            if (++p.counter < kAlLinkAskLimit) {
                p.answer = linkdev::kAnswerAsk;
            } else {
                p.result = 2;
                p.subState = kLinkSubDetect;
                p.counter = 0;
            }
            break;
        case kLinkSubBackOff:
            p.counter += p.deviceWord;
            if (p.counter < 0) {
                p.subState = kLinkSubDetect;
                p.counter = 0;
            }
            break;
        default: break;
    }
}

void AlLinkFollow(AL_LinkPort& p, int32_t keep, const linkdev::PortWords& report) {
    if (p.subState != kLinkSubDetect) return;
    ++p.counter;
    if ((p.counter & 1) == 0 && (report.reportStatus & linkdev::kReportIdentifier) != 0) {
        const uint32_t id = report.identifier;
        if ((id >> 16) == kLinkIdentifierPrefix) {
            p.status = kLinkStatusPrefixed;
            p.counter = 0;
            p.identifierTail = uint16_t(id & 0xFFFFu);
        } else {
            const uint32_t plain =
                p.status == kLinkStatusPlain || keep == 0 ? kLinkIdentifierPlainA : kLinkIdentifierPlainB;
            if (id == plain) {
                p.status = kLinkStatusPlain;
                p.counter = 0;
                p.identifierTail = 0;
            }
        }
    }
    if (p.counter >= kAlLinkSilentFrames) {
        p.identifierTail = 0;
        p.status = kLinkStatusNone;
        p.subState = kLinkSubBackOff;
        p.counter = 0;
    }
}

}  // namespace

void AL_LinkPortStep(int32_t keep, int32_t port) {
    if (port < 0 || port >= kLinkPortCount) return;
    AL_LinkPort& p = AL_LinkPorts[port];
    linkdev::PortWords words{};
    AlLinkToDevice(p, &words);
    linkdev::StepDevice(port, &words);
    AlLinkFromDevice(p, words);

    if (p.deviceWord < kAlLinkTransportError) {
        p.status = kLinkStatusNone;
        p.subState = kLinkSubDetect;
        p.counter = 0;
    }
    if (p.status == kLinkStatusNone || p.status == kLinkStatusDetecting) AlLinkDetect(p, port);
    else if (p.status == kLinkStatusPlain || p.status == kLinkStatusPrefixed) AlLinkFollow(p, keep, words);
    p.deviceWord = 0;
}

int32_t AL_LinkPortStartReceive(int32_t port, uint8_t* buffer) {
    if (port < 0 || port >= kLinkPortCount) return 0;
    AL_LinkPort& p = AL_LinkPorts[port];
    if (p.status != kLinkStatusPrefixed || p.subState != kLinkSubDetect) {
        p.result = 2;
        return 0;
    }
    p.result = 0;
    p.answer = 0;
    p.progress = 0;
    p.buffer = buffer;
    p.subState = kLinkSubTransfer;
    p.size = kLinkRecordSize;
    AL_LinkPortStartedMask |= 1u << port;
    return 1;
}

void AL_LinkPortResetAll() {
    std::memset(AL_LinkPorts, 0, sizeof AL_LinkPorts);
    AL_LinkPortStartedMask = 0;
}
