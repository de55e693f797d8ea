#include "src/event/event_movie_standin.h"

#include "port/qtx_log.h"

int32_t MovieOverlayFlag = 0;
int32_t MoviePlayingFlag = 0;

namespace {
std::vector<MovieCallRecord> gMovieCalls;
bool gSaid = false;
}  // namespace

void PlayMovieBlocking(const char* name, int32_t first, int32_t second) {
    if (!gSaid) {
        QTX_DebugPrint("event movies are skipped in this build\n");
        gSaid = true;
    }
    MoviePlayingFlag = 1;
    gMovieCalls.push_back({name != nullptr ? name : "", first, second});
    MoviePlayingFlag = 0;
}

const std::vector<MovieCallRecord>& RecordedMovieCalls() { return gMovieCalls; }
void ClearRecordedMovieCalls() { gMovieCalls.clear(); }
