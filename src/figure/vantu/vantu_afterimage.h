// The hero family's spin-ball afterimages: copies of the character's ball
// model that pop up round the body and shrink away. The exec starts one a
// step while the character curls: kind A in the spin-dash charge (action 3),
// B while rolling (4 at jogging speed or more, and 5), C in the spin jump (6)
// and D in the bounce (69). Each is a level-3 task "exec" with its record in
// the user slot; it draws in the third display pass with one entry (ball_a or
// ball_b, at random) of the family member's effect texture list.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"

struct VxObject;
namespace Ostrel::RenderCore {
class RenderTexture;
}

// Around an effect's draw: the texture list the render state points at and
// the texture bound for drawing come back as they were. Lists that live in an
// effect's record are not left current, and a model drawn later whose texture
// is missing (it keeps the texture bound before it) looks as it would without
// the effect.
class VantuDrawStateScope {
public:
    VantuDrawStateScope();
    ~VantuDrawStateScope();
    VantuDrawStateScope(const VantuDrawStateScope&) = delete;
    VantuDrawStateScope& operator=(const VantuDrawStateScope&) = delete;

private:
    VxTexlist* list_;
    Ostrel::RenderCore::RenderTexture* texture_;
};

enum class VantuAfterimageKind : uint8_t { Charge, Roll, Jump, Bounce };

// The afterimage's record (user slot, allocated by the memory manager).
struct VantuAfterimageRecord {
    uint8_t state;
    int8_t owner;  // player number
    int16_t age;
    float offset[3];  // A, B: from the body point; C, D: the fixed point
    VxObject* tree;
    VxTexlist texture;  // one entry of the member's list, count 1
    float scale;
    uint8_t kind;  // VantuAfterimageKind
    uint8_t pad[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(VantuAfterimageRecord) == 36, "afterimage record: nine words");

// The family's effect texture lists (39 entries each, in the fixed order:
// ball_a, ball_b, dash01-dash23, the two charge glows, eight fire frames, the
// time stop's glow, particle and ring, the fire summary), filled by the
// members' loaders (vantu_effects.h); an empty entry draws no texture.
enum class VantuEffectList : uint8_t { Hero, Rival, PinkSprinter, RobotDouble };
constexpr uint32_t kVantuEffectTextureCount = 39;
VxTexlist* VantuEffectTexlist(VantuEffectList list);

// The member's list and ball model (a CharacterModelTable row) by the
// character kind and id: kind 8 the pink sprinter (row 19), kind 12 the robot
// double (436), any other non-zero id the rival (84), else the hero (19).
VantuEffectList VantuMemberList(int32_t kind, int32_t characterId);
int32_t VantuMemberBallRow(int32_t kind, int32_t characterId);

// Starts one afterimage of the kind for the player; null when the player, its
// ball model or the task or record is missing.
Task* StartVantuAfterimage(int32_t player, VantuAfterimageKind kind);

// The start scale and the shrink a step of a kind.
float VantuAfterimageStartScale(VantuAfterimageKind kind);
