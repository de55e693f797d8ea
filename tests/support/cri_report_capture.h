// Captures the audio engine's error reports and debugger output for one test.
#pragma once
#include <string>
#include <vector>

#include "cri/base/cri_error.h"
#include "platform/win_debug.h"

class CriReportCapture {
public:
    CriReportCapture() {
        current_ = this;
        criErr_SetCallback([](const char* message, uintptr_t, uintptr_t, uintptr_t) {
            current_->reports.push_back(message != nullptr ? message : "");
        });
        win::SetDebugOutputSink(
            [](const char* text, void* self) { static_cast<CriReportCapture*>(self)->debug.push_back(text); }, this);
    }
    ~CriReportCapture() {
        criErr_SetCallback(nullptr);
        win::SetDebugOutputSink(nullptr, nullptr);
        current_ = nullptr;
    }
    bool Has(const std::string& text) const {
        for (const std::string& r : reports) {
            if (r == text) return true;
        }
        return false;
    }
    std::vector<std::string> reports;
    std::vector<std::string> debug;

private:
    static inline CriReportCapture* current_ = nullptr;
};
