#include "src/event/event_timeline.h"

const EventVoiceRow EventVoiceTable[kEventVoiceRows + 1] = {};
const EventParticleSpawner EventParticleSpawners[19] = {};
EventLightSettings EventLights[4] = {};
int32_t EventLightModes[4] = {1, 1, 1, 1};
uint32_t EventFadeColour = 0, EventFadeTarget = 0;
uint32_t EventSecondColour = 0, EventSecondTarget = 0;
EventAfterImageSwitch EventAfterImageSwitches[64] = {};
int32_t EventLensFlareOn = 0;
VxVector EventLensFlarePosition = {};
int32_t EventSceneStarts[64] = {};

int32_t FindEventVoice(int32_t) { return -1; }
void SetPlaybackTimeline(uint8_t*) {}
void SetEventTimelineCaption(const uint8_t*) {}
void ResetEventTimeline() {}
void StepEventTimeline() {}
void PlayEventVoice(int32_t) {}
