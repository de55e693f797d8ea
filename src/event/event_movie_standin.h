// Stand-in of the blocking movie player of the event mode: movies are not
// played yet. Each call is recorded (name and play parameters) and returns at
// once, as if the movie had ended; the first call says so once in the debug
// output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Set by the loader for the one movie event played over a model overlay.
extern int32_t MovieOverlayFlag;
// 1 while PlayMovieBlocking runs.
extern int32_t MoviePlayingFlag;

struct MovieCallRecord {
    std::string name;
    int32_t first;
    int32_t second;
};

void PlayMovieBlocking(const char* name, int32_t first, int32_t second);
// The calls since the last clear, oldest first.
const std::vector<MovieCallRecord>& RecordedMovieCalls();
void ClearRecordedMovieCalls();
