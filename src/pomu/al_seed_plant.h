// Seed planting and watering: a creature offered a seed from the player's
// hands takes it, carries it about, looks for a free tree plot, digs, plants
// the seed and waters the sprout; one that knows how also walks to a thirsty
// tree and waters it. Planting needs bit 10 and watering bit 11 of the
// creature's toy knowledge; without them it tries, fails and shows it.
#pragma once
#include <cstdint>

struct Task;

// Toy-knowledge bits (PomuData::toyKnowledge).
constexpr uint16_t kSeedKnowsPlanting = 1u << 10;
constexpr uint16_t kSeedKnowsWatering = 1u << 11;

// The seed reaction check: 1 when it started the approach to a seed the
// player offers.
int32_t AL_CheckSeedOffer(Task* task);
int32_t AL_BehaviorApproachSeed(Task* task);
int32_t AL_BehaviorHoldSeed(Task* task);
int32_t AL_BehaviorSeekPlot(Task* task);
int32_t AL_BehaviorPlantSeed(Task* task);
// Started by the decision making with a thirsty tree as the registry target.
int32_t AL_BehaviorGoWaterTree(Task* task);
int32_t AL_BehaviorWater(Task* task);
int32_t AL_BehaviorPourWater(Task* task);
