// What the camera's own files share: the player a camera watches, its pad, and
// small vector helpers.
#pragma once
#include <cmath>
#include <cstdint>

#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/task.h"

namespace camera_detail {

inline VxVector Add(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VxVector Sub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VxVector Scale(const VxVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const VxVector& a) { return std::sqrt(Dot(a, a)); }
inline VxVector Lerp(const VxVector& a, const VxVector& b, float t) { return Add(a, Scale(Sub(b, a), t)); }

inline ObjectWork* PlayerObject(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
}
inline PlayerWork* PlayerRecord(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
}
inline float PlayerEyeHeight(int32_t player) {
    const PlayerWork* w = PlayerRecord(player);
    return w != nullptr ? w->physics.eyeHeight : 0.0f;
}
// The player's position raised by its eye height.
inline VxVector PlayerHead(int32_t player) {
    const ObjectWork* o = PlayerObject(player);
    if (o == nullptr) return {0.0f, 0.0f, 0.0f};
    return {o->pos.x, o->pos.y + PlayerEyeHeight(player), o->pos.z};
}
inline const ControlRecord& PlayerControl(int32_t player) {
    static const ControlRecord kNone{};
    return player >= 0 && player < kControlRecordCount ? ControlRecords[player] : kNone;
}
inline bool TriggerHeld(int32_t player) {
    const ControlRecord& c = PlayerControl(player);
    return c.lAnalog > 30 || c.rAnalog > 30;
}
// The camera number of a block.
inline int32_t BlockIndex(const CameraBlock* block) { return static_cast<int32_t>(block - CameraBlocks); }
// The layer's index in its block.
inline int32_t LayerIndex(const CameraBlock* block, const CameraLayer* layer) {
    return static_cast<int32_t>(layer - block->modes);
}
template <class T>
T* LayerWork(CameraLayer* layer) {
    static_assert(sizeof(T) <= sizeof(layer->work), "a layer work fits 256 bytes");
    return reinterpret_cast<T*>(layer->work);
}

// 16-bit angle units from radians, truncated toward zero.
int32_t RadiansToAngleUnits(float radians);

}  // namespace camera_detail

// Row 25 (two-player companion framing), defined with the duel camera.
void CameraModePStone2(CameraBlock* block, CameraLayer* layer);
// Row 18 (two players framed together), defined with the duel camera.
void CameraModePStone(CameraBlock* block, CameraLayer* layer);
