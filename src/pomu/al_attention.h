// Attention and mischief: an adult creature that sees the player greets a
// player it has not met for long (shyly one it dislikes), comes close to one it
// loves or sulks by one it strongly dislikes; some adult forms play pranks.
// These are two rows of the decision maker (al_decide.h).
#pragma once
#include <cstdint>

struct Task;

// The intention countdowns these rows wait for (al_behavior.h).
constexpr int kAttentionGreetCountdown = 2;
constexpr int kAttentionCloseCountdown = 0;

void AL_IntentMischief(Task* task, float* best);
void AL_IntentPlayerAttention(Task* task, float* best);

int32_t AL_BehaviorGreet(Task* task);
// Counts the meeting with the current character and finishes.
int32_t AL_BehaviorMeetPlayer(Task* task);
int32_t AL_BehaviorShyGreet(Task* task);
int32_t AL_BehaviorComeClose(Task* task);
int32_t AL_BehaviorCuddle(Task* task);
int32_t AL_BehaviorSulk(Task* task);
int32_t AL_BehaviorPrank(Task* task);
int32_t AL_BehaviorPrankPose0(Task* task);
int32_t AL_BehaviorPrankPose1(Task* task);
int32_t AL_BehaviorPrankPose2(Task* task);
int32_t AL_BehaviorPrankPose3(Task* task);
