// Courtship and rest. An adult whose mating drive is full courts: it sits
// down and dances in a field of kind 171 around it; an adult touching that
// field with a mating drive above 5,000 joins, and the pair's dance ends in an
// egg whose genes mix the two partners'. Children and the special kinds 20 to
// 25 never court, and a full garden (more than seven creatures of the current
// area in the garden save) spends the drive instead. A tired creature sits
// down and rests.
#pragma once
#include <cstdint>

struct Task;

constexpr int32_t kCourtshipField = 171;

// Decision rows 15, 24 and 25.
void AL_IntentRest(Task* task, float* best);
void AL_IntentJoinCourtship(Task* task, float* best);
void AL_IntentCourtship(Task* task, float* best);

// The one who courts: waits in its field for a partner.
int32_t AL_BehaviorCourt(Task* task);
// The one who joins: approaches, dances and lays the pair's egg.
int32_t AL_BehaviorCourtshipDance(Task* task);
// Sits and rests while the tiredness (drive 320) falls.
int32_t AL_BehaviorRest(Task* task);

// The creatures of the current area in the garden save (live slots whose
// garden is the current area).
int32_t AL_CourtshipPopulation();
// The rest threshold of a creature: 2,000 to 6,000 by its personality bytes
// 330 and 341.
int32_t AL_RestThreshold(int32_t p330, int32_t p341);
