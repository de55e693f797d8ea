// The kart drawing's own parts: the lamps, the low-detail choice, the
// two-player markers' shared state and what the drawing takes from the data
// module (the lamp texture, the markers, the shade models).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/cart/kart.h"

struct Task;
struct VxObject;
struct VxTexlist;

// What the kart drawing takes from the data module, looked up at every draw:
// `texlist_cartData_cartSpecial` (its texture 27 is the lamp, the markers draw
// with it), "object_kart_1Psign_1Psign" (player 0's marker) and
// "object_kart_2Psign_2Psign" (player 1's), and the shade model of each kind
// (entry 5 of `exParam`). Null members where the module lacks them.
struct KartDisplayAssets {
    VxTexlist* cartSpecial;
    VxObject* markers[kKartPlayers];
    VxObject* shadeModels[kKartKinds];
};
// When set, used in place of the data module's (tests).
extern const KartDisplayAssets* KartDisplayAssetsOverride;
KartDisplayAssets FindKartDisplayAssets();

constexpr int32_t kKartLampTexture = 27;
constexpr float kKartLampScale = 0.1f;
constexpr float kKartShadeRange = 50.0f;
constexpr int32_t kKartShadeSize = 128;
// The two-player markers: scale = gap x 20 / 3,700 + 2, height = gap x 30 / 3,700 + 20.
constexpr float kKartMarkerStep = 0.00027027028f;

// Per player: the kart's position and rank of the last frame it was drawn;
// and the markers' scale and height, shared by both.
struct KartMarkerState {
    VxVector position[kKartPlayers];
    int32_t rank[kKartPlayers];
    float scale;
    float height;
};
extern KartMarkerState KartMarkers;

// 1 when the kart has a low-detail model and is more than 200 units from the
// current viewport's camera.
int32_t UseLowDetailModel(Task* kart);
// The lamp sprites of a race kart of kinds 2-7 (nothing in two-player games).
void DrawKartLamps(Task* kart);
