// A creature's memory of the six player characters: how much it likes and
// fears each, how long since it last met it and how often it has met it. The
// record of the character the player is playing decides how the creature
// answers the player.
#pragma once
#include <cstdint>

struct Task;
struct PomuRelation;

// Player 0's character as a record index: ids 1-5 their own record, id 0 and
// every other id (the walking machines, no player) record 0.
int32_t AL_CurrentCharacterIndex();
// The record of the current character, null without a creature record.
PomuRelation* AL_CurrentRelation(Task* task);
// Liking += delta within -100..100; a pleasing act (delta > 0) also lowers the
// fear by 12 to 26 by the personality; either way it counts as a meeting.
void AL_ChangeLiking(Task* task, int32_t delta);
// Fear += amount scaled down by the personality, within 0..200.
void AL_AddFear(Task* task, int32_t amount);
// One more meeting (up to 65,535); the absence drops to two thirds.
void AL_MeetCharacter(Task* task);
