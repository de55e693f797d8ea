#include "src/pomu/al_relation.h"

#include <algorithm>

#include "src/player/player.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"

namespace {

// The base of the fear steps (a pleasing act lowers the fear, a hit raises it).
constexpr int32_t kFearStepBase = 10;

// Personality bytes 332 and 341 of the record.
int32_t P332(const PomuData* d) { return d->emotion.personality[332 - 330]; }
int32_t P341(const PomuData* d) { return d->emotion.personality[341 - 330]; }

}  // namespace

int32_t AL_CurrentCharacterIndex() {
    const PlayerWork* player = PlayerWorks[0];
    if (player == nullptr) return 0;
    const int32_t id = player->characterId;
    return id >= 1 && id <= 5 ? id : 0;
}

PomuRelation* AL_CurrentRelation(Task* task) {
    PomuData* d = PomuDataOf(task);
    return d != nullptr ? &d->relations[AL_CurrentCharacterIndex()] : nullptr;
}

void AL_ChangeLiking(Task* task, int32_t delta) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return;
    PomuRelation& r = d->relations[AL_CurrentCharacterIndex()];
    r.liking = static_cast<int8_t>(std::clamp<int32_t>(r.liking + delta, -100, 100));
    if (delta > 0) {
        const int32_t fall = (P332(d) + 300) * kFearStepBase / 300 + (P341(d) + 300) * kFearStepBase / 300;
        r.fear = static_cast<uint8_t>(std::clamp<int32_t>(r.fear - fall, 0, 200));
    }
    AL_MeetCharacter(task);
}

void AL_AddFear(Task* task, int32_t amount) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return;
    PomuRelation& r = d->relations[AL_CurrentCharacterIndex()];
    const int32_t rise = (300 - P341(d)) * amount / 300 + (300 - P332(d)) * amount / 300;
    r.fear = static_cast<uint8_t>(std::clamp<int32_t>(r.fear + rise, 0, 200));
}

void AL_MeetCharacter(Task* task) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return;
    PomuRelation& r = d->relations[AL_CurrentCharacterIndex()];
    if (r.meetings < 65535) ++r.meetings;
    r.absence = static_cast<uint16_t>(r.absence / 3 * 2);
}
