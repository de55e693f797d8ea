// The sound engine as tests of effect-playing objects run it: one table of
// plain rows (cue-sheet slot 0, priority 10, cue 1, no volume offset, the
// default range) stands in the engine's table slots the test names, so that
// every effect id of those slots plays and can be looked for among the
// engine's channels.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "src/sound/sound.h"

namespace soundtest {

class PlainSoundTables {
public:
    // Starts the engine (ready, neither off nor paused) with a table of `rows`
    // plain rows (at most 64) in each slot named.
    void Start(std::initializer_list<int> slots, uint32_t rows = 32);
    // Stops every effect, puts the slots' own tables back and ends the engine.
    void Stop();

private:
    std::vector<std::pair<int, const SeTable*>> saved_;
};

}  // namespace soundtest
