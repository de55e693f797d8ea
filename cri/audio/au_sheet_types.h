// What a cue sheet hands to the rest of the object model: its AISAC curves, its
// voice limit groups and its cue rows. The synth tree receives the first two
// through `CriAuCueSheet::FindAisac` and `FindVoiceLimitGroup` as untyped
// pointers; these are the records behind them.
#pragma once
#include <cstdint>

// ---- AISAC curves as the sheet stores them ----

struct CriAuAisacPoint {
    float x;
    float y;
};

// One curve: the parameter it drives and its points, x ascending as stored.
struct CriAuAisacGraphData {
    uint32_t graphType;
    uint32_t numPoints;
    CriAuAisacPoint* points;  // null when numPoints is 0
};

// One "ISAAC" row: what `FindAisac` hands to an AISAC group. The names point into
// the sheet's data and live while the sheet stays loaded.
struct CriAuAisacPatternData {
    const char* controlName;
    const char* aisacName;
    float randomRange;  // the row's random range / 255
    uint32_t numGraphs;
    CriAuAisacGraphData* graphs;  // null when numGraphs is 0
};

// One "VOICE_LIMIT_GROUP" row: what `FindVoiceLimitGroup` returns.
struct CriAuVoiceLimitGroupData {
    const char* name;
    uint32_t limit;
};

// A cue of the "CUE" table.
struct CriAuCueRow {
    const char* name;
    uint32_t id;
    const char* synthName;
    const char* userText;  // null when the table has fewer than 4 columns
    uint8_t flags;
};
