#include "src/kernel/world_freeze.h"

#include "src/kernel/main_gc.h"

uint8_t WorldFreeze = 0;
uint8_t& ParticleFreeze = WorldFreeze;
uint8_t& FrozenPlayersMask = WorldFreeze;
uint8_t& ObjectFreezeFlag = WorldFreeze;
uint8_t& TimeStopMask = WorldFreeze;
uint8_t& FreezeByte = WorldFreeze;
uint32_t& StageFrameCounter = GlobalFrameCounter;
