// The lens flare of a bright point light (the sun): a flare sprite at the
// light's screen point, a glare when the camera looks almost straight at it,
// and a row of ghost rings along the line from the light through the screen
// centre. "EFLENSF0" places one; stage code may call `DrawLensFlare` itself.
// Also the display of "MODMOD" (`DrawModelModifier`): its matrix, nothing drawn.
//
// Sample data: no models. The eight textures "lens01" ... "lens07" and
// "panlight" are the last of the common effect pack (src/object/
// common_textures.h), whose loader hands them over through
// `AssignLensFlareTextures` (matched by name); without them nothing is drawn.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxSpriteFrame;

// One row of the flare table: the sprite frame (-1 ends the table), where it
// sits on the line from the light (0) through the screen centre (1), its
// scale, how much it shrinks while the camera looks away, its alpha and its
// depth.
struct LensFlareRow {
    int32_t frame;
    float position;
    float scale;
    float shrink;
    float alpha;
    float depth;
};
KORVALE_ASSERT_LAYOUT32(sizeof(LensFlareRow) == 24, "LensFlareRow is 24 bytes");
constexpr int32_t kLensFlareRows = 10;
extern const LensFlareRow LensFlareTable[kLensFlareRows + 1];

// The eight frames, texture i for frame i: frame 0 the flare, 7 the glare.
constexpr int32_t kLensFlareFrames = 8;
constexpr int32_t kLensFlareFrameSize = 64;  // each frame 64 x 64, centred
extern const char* const kLensFlareTextureNames[kLensFlareFrames];
extern VxTexlist LensFlareTexlist;
extern const VxSpriteFrame LensFlareFrames[kLensFlareFrames];
void AssignLensFlareTextures(const VxTexlist* loaded);
void ClearLensFlareTextures();

// The flare for the current camera and viewport: nothing unless the light
// lies in front of the camera (the view direction's dot product with the
// direction to the light above 0).
void DrawLensFlare(const VxVector* light);

// The sources that take part in the nearest-source rule.
constexpr int32_t kLensFlareSlots = 6;
extern Task* LensFlareSlots[kLensFlareSlots];

// "EFLENSF0" (work flags 2, level 2): the exec does nothing (the object is
// never unloaded by range), `LensFlarePass` draws in the display pass after
// the screen fade; with bit 0 of the X angle it takes the first free slot
// (none when all six are taken) and draws only while no slotted source is
// nearer to the camera.
void InitLensFlareObject(Task* task);
void LensFlarePass(Task* task);
bool IsNearestLensFlare(Task* task);
void OnLensFlareFreed(Task* task);
// Clears every slot that holds the task.
void UnregisterLensFlare(Task* task);

// The display of "MODMOD": translate to its position, turn about X and Y,
// scale by 1 + its scale, and pop again without drawing.
void DrawModelModifier(Task* task);
