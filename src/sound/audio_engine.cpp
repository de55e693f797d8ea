#include "src/sound/audio_engine.h"

#include <atomic>

#include "cri/audio/stream_decoders.h"
#include "cri/base/cri_error.h"
#include "port/qtx_log.h"

namespace {
std::atomic<uint32_t> g_reports{0};

// The message is logged as text, never used as a format: its placeholders stay
// as they are and the parameters follow as numbers.
void LogReport(const char* message, uintptr_t p1, uintptr_t p2, uintptr_t p3) {
    g_reports.fetch_add(1);
    const bool warning = message != nullptr && message[0] == 'W';
    LogPrint(warning ? QTXLog_Warning1 : QTXLog_Error, "AudioEngine", "%s (%#lx, %#lx, %#lx)",
             message != nullptr ? message : "", static_cast<unsigned long>(p1), static_cast<unsigned long>(p2),
             static_cast<unsigned long>(p3));
}
}  // namespace

void SetUpAudioEngine() {
    criErr_SetCallback(LogReport);
    criAudio_InstallStreamDecoders();
}

uint32_t AudioEngineReportCount() { return g_reports.load(); }
