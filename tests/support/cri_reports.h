// Collects the texts the stream library reports (CRIERR_Report) while a test runs.
#pragma once
#include <string>
#include <vector>

#include "cri/adx/cri_error.h"

class CriReports {
public:
    CriReports() { CRIERR_SetCbErr(&CriReports::Collect, this); }
    ~CriReports() { CRIERR_SetCbErr(nullptr, nullptr); }
    CriReports(const CriReports&) = delete;
    CriReports& operator=(const CriReports&) = delete;
    std::vector<std::string> texts;

private:
    static void Collect(void* self, const char* text) { static_cast<CriReports*>(self)->texts.emplace_back(text); }
};
