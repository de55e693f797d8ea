#include "src/event/event_effect_standin.h"

namespace {

std::vector<EventEffectCall> gEffectCalls;

EventEffectCall& Record(const char* routine) {
    gEffectCalls.push_back(EventEffectCall{routine, std::string(), {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}});
    return gEffectCalls.back();
}

}  // namespace

void StartEventScreenSprite(int32_t texture, int32_t duration, int32_t fadeOut, int32_t x, int32_t y, float scaleX,
                            float scaleY, int32_t flag) {
    EventEffectCall& c = Record("ScreenSprite");
    c.ints[0] = texture;
    c.ints[1] = duration;
    c.ints[2] = fadeOut;
    c.ints[3] = x;
    c.ints[4] = y;
    c.ints[5] = flag;
    c.floats[0] = scaleX;
    c.floats[1] = scaleY;
}

void StartEvent3DSprite(const VxVector* position, float texture, float scaleAnimation, float id, float scale) {
    EventEffectCall& c = Record("Sprite3D");
    c.floats[0] = position->x;
    c.floats[1] = position->y;
    c.floats[2] = position->z;
    c.floats[3] = texture;
    c.floats[4] = scaleAnimation;
    c.floats[5] = id;
    c.floats[6] = scale;
}

void RemoveEvent3DSprites(float id) { Record("RemoveSprite3D").floats[0] = id; }

void StartEventModelEffect(const float position[3], const float acceleration[3], int32_t angleY, int32_t angleX,
                           int32_t spread, float speed, float scale, int32_t count, int32_t model, int32_t kind,
                           int32_t interval) {
    EventEffectCall& c = Record("ModelEffect");
    for (int i = 0; i < 3; ++i) {
        c.floats[i] = position[i];
        c.floats[3 + i] = acceleration[i];
    }
    c.floats[6] = speed;
    c.floats[7] = scale;
    c.ints[0] = angleY;
    c.ints[1] = angleX;
    c.ints[2] = spread;
    c.ints[3] = count;
    c.ints[4] = model;
    c.ints[5] = kind;
    (void)interval;
}

void CreateEffectMovie(const char* name, int32_t x, int32_t y, float depth, int32_t kind) {
    EventEffectCall& c = Record("EffectMovie");
    c.name = name;
    c.ints[0] = x;
    c.ints[1] = y;
    c.ints[2] = kind;
    c.floats[0] = depth;
}

void CreateTextureMovie(const char* name, int32_t slot) {
    EventEffectCall& c = Record("TextureMovie");
    c.name = name;
    c.ints[0] = slot;
}

void PauseCurrentMovie() { Record("PauseMovie"); }
void ResumeCurrentMovie() { Record("ResumeMovie"); }

const std::vector<EventEffectCall>& RecordedEventEffectCalls() { return gEffectCalls; }
void ClearRecordedEventEffectCalls() { gEffectCalls.clear(); }
