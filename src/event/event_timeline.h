// The event timeline: fires the cues of the loaded timeline file as the scene
// clock passes their frames (a cue at frame f fires in the step where
// PrevSceneFrame < f <= SceneFrame): subtitle windows, sound effects, voices,
// music and jingles, the staff roll, fades and the second colour, screen
// sprites, particles, lens flare and 3D sprites, light settings, after-image
// switches, model effects and movie cues. It also starts the step sequence on
// the A button and moves the two screen colours toward their targets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/vx_math.h"

// Cue records of the converted timeline (host order).
struct TimelineCaptionTiming {
    int32_t frame;
    int32_t frames;
};
struct TimelineSoundCue {
    int32_t frame;
    int8_t effect;
    int8_t staffRoll;
    int16_t voice;
    char music[16];
    char jingle[16];
    uint32_t unused[8];
};
static_assert(sizeof(TimelineSoundCue) == 72, "sound cue is 72 bytes");
struct TimelineScreenCue {
    int32_t frame;
    int8_t kind;
    uint8_t pad[3];
    uint32_t colour;
    int16_t fadeOut;
    int16_t texture;
    int32_t duration;
    int16_t x, y;
    float scaleX, scaleY;
    uint32_t unused[8];
};
static_assert(sizeof(TimelineScreenCue) == 64, "screen cue is 64 bytes");
struct TimelineParticleCue {
    int32_t frame;
    int8_t kind;
    int8_t locator;
    uint8_t pad[2];
    float size;
    float velocity[3];
    uint32_t unused[8];
};
static_assert(sizeof(TimelineParticleCue) == 56, "particle cue is 56 bytes");
struct TimelineLightCue {
    int32_t frame;
    int32_t kind;
    float settings[10];
    uint32_t unused[5];
};
static_assert(sizeof(TimelineLightCue) == 68, "light cue is 68 bytes");
struct TimelineAfterImageCue {
    int32_t frame;
    int32_t duration;
    int8_t slots[6];
    uint8_t pad[2];
    int32_t lifetime;
    uint32_t unused[11];
};
static_assert(sizeof(TimelineAfterImageCue) == 64, "after-image cue is 64 bytes");
struct TimelineModelEffectCue {
    float position[3];
    float acceleration[3];
    int16_t unused0;
    int16_t angleY;
    int16_t angleX;
    int16_t unused1;
    int32_t frame;
    int32_t spread;
    float speed;
    float scale;
    int32_t count;
    int32_t model;
    int32_t particleKind;
    int32_t interval;
};
static_assert(sizeof(TimelineModelEffectCue) == 64, "model effect cue is 64 bytes");
struct TimelineMovieCue {
    int32_t frame;
    int32_t position;  // x low 16 bits, y high 16 bits
    float depth;
    int8_t kind;
    int8_t slot;
    int16_t unused0;
    char name[32];
    uint32_t unused[4];
};
static_assert(sizeof(TimelineMovieCue) == 64, "movie cue is 64 bytes");

constexpr size_t kTimelineCaptionOffset = 0x00000, kTimelineCaptionCount = 256;
constexpr size_t kTimelineSoundOffset = 0x00800, kTimelineSoundCount = 512;
constexpr size_t kTimelineScreenOffset = 0x09800, kTimelineScreenCount = 64;
constexpr size_t kTimelineParticleOffset = 0x0A800, kTimelineParticleCount = 2048;
constexpr size_t kTimelineLightOffset = 0x26800, kTimelineLightTracks = 4, kTimelineLightCount = 256;
constexpr size_t kTimelineAfterImageOffset = 0x37800, kTimelineAfterImageCount = 64;
constexpr size_t kTimelineModelEffectOffset = 0x38800, kTimelineModelEffectCount = 64;
constexpr size_t kTimelineMovieOffset = 0x39800, kTimelineMovieCount = 64;

// One row of the event voice table: key = event x 1000 + cue voice number,
// voice = the member of the voice archive (equal to the row number).
struct EventVoiceRow {
    int32_t key;
    int32_t voice;
};
constexpr int32_t kEventVoiceRows = 720;
// 720 rows in ascending key order, then the end row {-1, -1}.
extern const EventVoiceRow EventVoiceTable[kEventVoiceRows + 1];
// The voice index of a key, or -1.
int32_t FindEventVoice(int32_t key);

// Particle spawners by cue kind (1-18; null where the kind has none).
using EventParticleSpawner = struct ParticleNode* (*)(const VxVector* position, const VxVector* velocity, float size);
extern const EventParticleSpawner EventParticleSpawners[19];

// Light settings: direction x, y, z; colour r, g, b; ambient intensity;
// ambient colour r, g, b.
struct EventLightSettings {
    float direction[3];
    float colour[3];
    float ambient;
    float ambientColour[3];
};
static_assert(sizeof(EventLightSettings) == 40, "light settings are ten floats");
extern EventLightSettings EventLights[4];
extern int32_t EventLightModes[4];  // 1 set, 2 interpolate

// Screen colours (packed ARGB), current and target.
extern uint32_t EventFadeColour, EventFadeTarget;
extern uint32_t EventSecondColour, EventSecondTarget;

struct EventAfterImageSwitch {
    int32_t active;
    int32_t lifetime;
    int32_t duration;
    int32_t counter;
};
extern EventAfterImageSwitch EventAfterImageSwitches[64];

extern int32_t EventLensFlareOn;
extern VxVector EventLensFlarePosition;

// Start frames of the scenes (entry i = start of cut i + 1; entry n = length
// of scene 0), as set by the reset.
extern int32_t EventSceneStarts[64];

// The timeline the step reads (the loader's when null is given).
void SetPlaybackTimeline(uint8_t* timeline);
// The caption entry of the event ({s32 event, rows, s32 row count}, converted;
// null for none) whose rows the timing table times; at most 256 rows are used.
void SetEventTimelineCaption(const uint8_t* entry);
void ResetEventTimeline();
void StepEventTimeline();
void PlayEventVoice(int32_t number);
