// The garden menus' 2D drawing: sprite frames, plain rectangles, gauges, digits
// and short names placed on a virtual 640 x 480 screen and drawn as quads just
// in front of the current camera, so that menu parts sort against each other
// by their depth. Also the point in front of the camera for models shown in
// menus, the menu icon of a creature's kind and the carry angle of an object
// held by the player.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxTexlist;
struct MoveWork;

// ---- Sprite frames ----
// One picture of a menu: the coordinate mode (non-zero: texture corners 0 to 1
// as stored; 0: pixels of a 256-pixel texture, divided by 256 when drawn), its
// size on the virtual screen at scale 1, the texture corners (left, top,
// right, bottom), and the list entry that holds its texture.
struct AL_SpriteFrame {
    uint32_t coordinateMode;
    float width, height;
    float ul, vt, ur, vb;
    VxTexlist* texlist;
    uint32_t textureIndex;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_SpriteFrame) == 36, "a sprite frame is 36 bytes");

// The menu texture list "AL_TEX_COMMON" (the garden mode loads it) and what its
// textures hold: 0 the frames and labels, 1 the 22 x 22 glyph atlas (23 a row,
// 512 x 256), 2 the ten 12 x 14 digits and the plus sign.
VxTexlist* AL_MenuTexlist();
// The list drawn from in its place while set (tests; null: the garden's).
extern VxTexlist* AL_MenuTexlistInUse;
constexpr uint32_t kMenuTextureFrames = 0;
constexpr uint32_t kMenuTextureGlyphs = 1;
constexpr uint32_t kMenuTextureDigits = 2;
constexpr int32_t kMenuGlyphCell = 22;
constexpr int32_t kMenuGlyphsPerRow = 23;
constexpr int32_t kMenuGlyphAtlasWidth = 512, kMenuGlyphAtlasHeight = 256;
// The digit pictures of texture 2 (a 256 x 256 picture; coordinates in its
// pixels): entry d (0-9) the digit d, entry 10 the plus sign, each 12 x 14 at
// (16 e + 2, 1).
constexpr int32_t kMenuDigitEntries = 11;
constexpr int32_t kMenuDigitWidth = 12, kMenuDigitHeight = 14;
constexpr int32_t MenuDigitLeft(int32_t entry) { return 16 * entry + 2; }
constexpr int32_t kMenuDigitTop = 1;
// The digit frames (11 entries, the plus sign last).
const AL_SpriteFrame* AL_MenuDigitFrames();

// ---- Colour and blending ----
// The sprite colour every sprite is drawn in (initially 0xFFFFFFFF): alpha in
// bits 24-31, then red 16-23, green 8-15, blue 0-7.
extern uint32_t AL_SpriteColor;
// Four factors 0 to 1, each x 255 truncated: the first into bits 24-31, the
// second 0-7, the third 8-15, the fourth 16-23.
void AL_SetSpriteColor(float first, float second, float third, float fourth);
// The sprite blend mode: 0 source alpha over the picture, 1 added.
extern int32_t AL_SpriteBlendMode;

// ---- The screen in front of the camera ----
// Depth d of a quad in camera space: -1 - 0.00999999 / (d + 1) for d >= 0,
// else d - 1.01.
float AL_MenuDepthToZ(float depth);
// Camera-space units per screen unit at camera z: tan(H / 2) (-z) / 320 with
// H the horizontal field of view (halved as a whole number of angle units).
float AL_MenuScaleAt(float z);
// The point in front of the camera of screen point (x, y) at camera depth z
// (screen.z): ((x - 320) k, (240 - y) k + camera y, z + camera z).
void AL_ScreenToWorld(const VxVector* screen, VxVector* out);

// ---- Quads ----
// Anchors: x anchor 0 centres the quad on x, 1 puts its right edge there, any
// other value its left edge; y anchor 0 centres it on y, 1 its bottom edge,
// any other its top edge.
void AL_DrawSprite(const AL_SpriteFrame* frame, float x, float y, float depth, float xScale, float yScale,
                   int32_t xAnchor, int32_t yAnchor);
void AL_DrawSpriteSimple(int32_t yAnchor, int32_t xAnchor, const AL_SpriteFrame* frame, float x, float y, float depth);
// The quad of a frame in the sprite colour (the texture as bound).
void AL_DrawSpriteQuad(const AL_SpriteFrame* frame, float x, float y, float depth, float xScale, float yScale,
                       int32_t xAnchor, int32_t yAnchor);
// The frame's texture stretched over (x0, y0) to (x1, y1), its corners taken as
// pixels of a 256-pixel texture.
void AL_DrawSpriteRect(const AL_SpriteFrame* frame, float x0, float y0, float x1, float y1, float depth);
// An untextured rectangle (colour as the sprite colour's layout): translucent
// when its alpha is below 0xFF.
void AL_DrawColorRect(uint32_t colour, float x0, float y0, float x1, float y1, float depth);
// A quad over the whole viewport at camera depth `depth` that writes depth
// only: depth test on, always passing, depth writes on, colour writes held to
// alpha during the draw and all channels on afterwards.
void AL_DrawScreenMask(float depth);

// ---- Digits, text and bars ----
// The last four decimal digits of the number at x, x + 14, x + 28, x + 42
// (top-left anchors, depth -1.2), in white with the alpha.
void AL_DrawNumber4(int32_t number, float x, float y, float alpha);
// A short byte string in the glyph atlas. Alignment -1 starts at x, 0 centres
// on x, 1 ends at x; the advance is cell width - 1. Without the all flag at
// most 7 characters. Codes 1-94 are glyphs code - 1, 96-254 glyphs code - 2;
// 95 and 255 leave their cell blank.
void AL_DrawText(int32_t alignment, const uint8_t* bytes, float x, float y, float cellWidth, float cellHeight,
                 uint32_t colour, int32_t all);
void AL_DrawTextSimple(const uint8_t* bytes, float x, float y, float cellWidth, float cellHeight, int32_t alignment,
                       uint32_t colour);
// The glyph of a text code, -1 for none (0, 95, 255).
int32_t AL_MenuGlyphOfCode(uint8_t code);
// The level gauge colours of levels 0 to 10.
extern const uint32_t kLevelGaugeColours[11];
// A gauge of level x 1000 + progress: a black frame, the level's colour inside
// and the next level's colour filled by progress / 1000. Levels above 9 are
// drawn as 9.
void AL_DrawLevelGauge(int32_t value, float x, float y, float width, float height, float alpha);
// Ten cells comparing two counts (both: 0xFF5A5A; count only: 0x0000FF; n
// only: 0x00FFFF; neither: 0x7F7F7F) in a black frame.
void AL_DrawCompareBar(int32_t count, int32_t n, float x, float y, float width, float height, float alpha);

// ---- Creatures and held objects ----
// The menu icon of the creature's kind: -1 none (0, 3, 4, and 23 to 25, which
// draw their icons their own way), 0 an egg, 1 a child, (kind - 5) / 3 + 2 for
// the adults.
int32_t AL_GetKindIconIndex(Task* creature);
// The carry angle of a held object of the height for player 0's character
// (0 without player 0 or for a character outside 0-5).
int32_t AL_HoldTiltForPlayer(float height);
// The MoveWork word that holds an object's carry angle.
int32_t& AL_MoveCarryAngle(MoveWork* move);
