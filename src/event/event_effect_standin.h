// Stand-ins of the event effects and the event movies that the timeline and
// the scene display start: screen sprites, 3D sprites, model effects, the lens
// flare, effect and texture movies and the current movie's pause and resume.
// Nothing is drawn or played yet; every call is recorded with its arguments so
// that the callers can be checked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_math.h"

struct EventEffectCall {
    std::string routine;  // "ScreenSprite", "Sprite3D", "RemoveSprite3D", "ModelEffect",
                          // "EffectMovie", "TextureMovie", "PauseMovie", "ResumeMovie"
    std::string name;     // movie name
    int32_t ints[6];
    float floats[8];
};

void StartEventScreenSprite(int32_t texture, int32_t duration, int32_t fadeOut, int32_t x, int32_t y, float scaleX,
                            float scaleY, int32_t flag);
void StartEvent3DSprite(const VxVector* position, float texture, float scaleAnimation, float id, float scale);
void RemoveEvent3DSprites(float id);
void StartEventModelEffect(const float position[3], const float acceleration[3], int32_t angleY, int32_t angleX,
                           int32_t spread, float speed, float scale, int32_t count, int32_t model, int32_t kind,
                           int32_t interval);
void CreateEffectMovie(const char* name, int32_t x, int32_t y, float depth, int32_t kind);
void CreateTextureMovie(const char* name, int32_t slot);
void PauseCurrentMovie();
void ResumeCurrentMovie();

const std::vector<EventEffectCall>& RecordedEventEffectCalls();
void ClearRecordedEventEffectCalls();
