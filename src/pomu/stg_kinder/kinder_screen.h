// The kindergarten's flat screen graphics: the screen-space drawing mode, the
// sprite rectangle record and its drawing (single, tiled, interpolated),
// untextured rectangles, the highlight bar, the glyph mapping of the name
// grid, the placement of models at screen points and the room title banner.
//
// Screen units: a virtual screen of 640 x 480, x to the right, y downward,
// origin at the top left of the central 4:3 area. A wider window widens it on
// both sides: with r = (width / 640) / (height / 480) the left edge lies at
// -320 (r - 1) and the right edge at 640 + 320 (r - 1). A screen point (x, y)
// at depth d is sent as the vertex (x d, y d, d) and the mode divides it back;
// sprites use d = -1.
//
// Colours given to the primitives are RGBA words (0xRRGGBBAA); the vertex
// colour is the word rotated right by 8 bits (ARGB). -1 is opaque white.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct VxTexlist;

// One sprite of a layout table: screen rectangle and texture rectangle (in
// 1/4096 of the texture's width and height).
struct KinderSpriteRect {
    int16_t x0, x1, y0, y1;
    int16_t u0, u1, v0, v1;
};
static_assert(sizeof(KinderSpriteRect) == 16, "a sprite rect is eight 16-bit values");

// The screen texture list "al_stg_kinder_ad_tex" (loaded by the master) and
// the numbers of its textures.
extern VxTexlist KinderScreenTexlist;
constexpr const char* kKinderScreenTexlistName = "al_stg_kinder_ad_tex";
constexpr int32_t kKinderTexFrames = 0;  // frames, bars and buttons
constexpr int32_t kKinderTexPanels = 1;
constexpr int32_t kKinderTexTitleA = 2;
constexpr int32_t kKinderTexTitleB = 3;
constexpr int32_t kKinderTexLabelsJ = 4;  // text language 0
constexpr int32_t kKinderTexLabelsE = 5;  // the other languages
constexpr int32_t kKinderTexChart = 7;

// The room title of the current room (set by each titled room at set-up).
extern int32_t KinderRoomTitleIndex;
extern uint32_t KinderRoomTitleColor;  // RGBA
// The titled rooms' index and banner colour: reading room 0, health room 1,
// shop 2, classroom 4, front office 5 (no room uses 3).
constexpr int32_t kKinderTitleReading = 0;
constexpr int32_t kKinderTitleHealth = 1;
constexpr int32_t kKinderTitleShop = 2;
constexpr int32_t kKinderTitleClass = 4;
constexpr int32_t kKinderTitleFront = 5;
constexpr uint32_t kKinderBannerReading = 0x00922DFFu;
constexpr uint32_t kKinderBannerHealth = 0x3252C4FFu;
constexpr uint32_t kKinderBannerShop = 0x99282FFFu;
constexpr uint32_t kKinderBannerClass = 0xF21C03FFu;
constexpr uint32_t kKinderBannerFront = 0xBB17C4FFu;
void KinderSetRoomTitle(int32_t index, uint32_t color);

// The widened screen's edges for a window of the size (0 x 0 or narrower
// than 4:3: the 4:3 edges 0 and 640), and for the current window.
float KinderScreenLeftFor(float width, float height);
float KinderScreenRightFor(float width, float height);
float KinderScreenLeft();
float KinderScreenRight();

// RGBA to the vertex colour (ARGB).
constexpr uint32_t KinderVertexColor(uint32_t rgba) { return (rgba >> 8) | (rgba << 24); }

// The screen matrix of the mode (set by KinderBegin2D).
extern VxMatrix KinderScreenMatrix;

// Enters the screen-space mode for textured sprites (lighting channels 0 and
// 2 off, fog off, the screen texture list current). The callers set the blend
// factors (4, 5, 1) and the translucent z mode first.
void KinderBegin2D();
// The same projection for untextured rectangles.
void KinderBegin2DNoTexture();
// Binds a texture of the screen texture list (nothing when it is not loaded).
void KinderBindTexture(int32_t texture);

// An untextured rectangle in the colour at the depth.
void KinderDrawRect(uint32_t color, float left, float right, float top, float bottom, float depth);
// A rectangle over the whole widened screen (the fade and dimming layers).
void KinderDrawFullScreenRect(uint32_t color, float depth);
// One sprite from the bound texture at depth -1.
void KinderDrawSprite(const KinderSpriteRect* rect, uint32_t color);
// A sprite moved by (dx, dy) screen units.
void KinderDrawSpriteAt(const KinderSpriteRect* rect, uint32_t color, int32_t dx, int32_t dy);
// Each of `rows` rects drawn `columns` times to the right by its width, the
// row repeated `repeats` times downward by its height.
void KinderDrawSpriteTiled(int32_t rows, const KinderSpriteRect* rects, int32_t columns, int32_t repeats);
// The six pieces of the highlight bar at y (x + 32, y + the given y).
void KinderDrawCursorBar(float y, uint32_t color);
// The rect five times in white at half alpha, moving down by its height.
void KinderDrawCursorFrame(float y, const KinderSpriteRect* rect);
// base + offset x t / 16 (rounded toward zero), value by value.
KinderSpriteRect KinderLerpRect(const KinderSpriteRect& offset, const KinderSpriteRect& base, int32_t t);
void KinderDrawSpriteLerp(const KinderSpriteRect* offsets, const KinderSpriteRect* bases, int32_t t, int32_t count,
                          uint32_t color);
// Pushes a matrix that puts a model's origin at the screen point at the
// depth (negative: in front of the eye); the caller pops it after drawing.
void KinderSetScreenMatrix(float x, float y, float depth);
// The texture rectangle of a name-grid character code in the 23-column glyph
// atlas; codes 0, 95 and 255 empty the texture rectangle.
void KinderGlyphRect(int32_t code, KinderSpriteRect* rect);
// The room title banner of KinderRoomTitleIndex and KinderRoomTitleColor.
void KinderDrawRoomTitle();

// The title banner's pieces (also read by the tests' probes).
constexpr int32_t kKinderTitleBarPieces = 4;
extern const KinderSpriteRect kKinderTitleBar[kKinderTitleBarPieces];
