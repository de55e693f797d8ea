// Stage 21's burning and glowing set pieces: four fires that hurt a player
// who touches the flame (WALL FIRE 68, FIRE2 69, FIRE3 70, FIRE4 71), the
// chimney that puffs now and then (CHIMNEY 72), the swinging lamp (LIGHT 83)
// and the torch that lights the players without a model (TAIMATSU 84).
//
// A fire: a base model, a damaging flame sphere, a crackle while player 0 is
// within 100 of its sound point (it ends 15 frames after he leaves), and a
// camera-facing flame drawn additively in the third display pass with a
// 16-frame texture animation. k = scale x + 1 scales everything.
//
// Task records: the ObjectWork; the flame frame (0 to 15), the chimney's puff
// frame (0 to 9) or the lamp's phase in the first spare word (as a 32-bit
// word); the chimney's action byte 0 idle, 1 puffing.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"

namespace stg21 {

constexpr int kWallFireRow = 68;
constexpr int kFire2Row = 69;
constexpr int kFire3Row = 70;
constexpr int kFire4Row = 71;
constexpr int kChimneyRow = 72;
constexpr int kLightRow = 83;
constexpr int kTaimatsuRow = 84;

// The four fires.
enum class Stg21Fire : uint8_t { Fire4 = 0, Fire2 = 1, WallFire = 2, Fire3 = 3 };
constexpr int kStg21Fires = 4;

struct Stg21FireRecord {
    VxVector sphereCentre;  // x k
    float sphereRadius;     // x k
    uint8_t stand;          // 1: a solid cylinder (FIRE3)
    float soundHeight;      // x k
    uint8_t crackleAtLoad;  // 1: once, by the loader; 0: every frame
    VxVector flameOffset;   // after the k scale
    float flameSize;        // the flame drawn at k x this
};
extern const Stg21FireRecord kStg21FireRecords[kStg21Fires];

// Values.
constexpr float kFireRange2 = 1000000.0f;  // 1,000 units (rows 69-71, 83)
constexpr float kChimneyRange2 = 25000000.0f;
constexpr float kStg21CrackleDistance = 100.0f;
constexpr int32_t kStg21CrackleEffect = 2;
constexpr int32_t kStg21CrackleVolume = 25;
constexpr int32_t kStg21CrackleFrames = 15;
constexpr uint32_t kStg21FlameFrames = 16;
constexpr uint32_t kChimneyPuffFrames = 10;
constexpr float kChimneyPuffHeight = 300.0f;  // x k
constexpr float kChimneyPuffChance = 0.0033333334f;
constexpr float kFire3StandRadius = 7.5f, kFire3StandHeight = 15.0f;  // x k
constexpr uint32_t kLampTint = 0x28282828u;
constexpr int32_t kLampPitch = 910, kLampPitchBase = 6371, kLampYaw = 2730;
// The torch's light template.
extern const StageLight kTorchLight;

// Load functions.
void ObjectWallFire(Task* task);
void ObjectFire2(Task* task);
void ObjectFire3(Task* task);
void ObjectFire4(Task* task);
void ObjectChimney(Task* task);
void ObjectSwingLamp(Task* task);
void ObjectTorch(Task* task);
// Execs and displays.
void Stg21FireExec(Task* task);
void Stg21FireDisplay(Task* task);
void Stg21FlameDisplay(Task* task);
void ChimneyExec(Task* task);
void ChimneyDisplay(Task* task);
void ChimneyPuffDisplay(Task* task);
void SwingLampDisplay(Task* task);
void TorchExec(Task* task);

// The fire a task is, its flame frame, the chimney's puff frame.
Stg21Fire Stg21FireOf(const Task* task);
uint32_t Stg21FlameFrame(const Task* task);
uint32_t ChimneyPuffFrame(const Task* task);
// The fire's sound point: position + (0, soundHeight x k, 0).
VxVector Stg21FireSoundPoint(const Task* task);

// The plain shapes drawn where the data lacks a model (ARGB).
constexpr uint32_t kStg21FirePlainBase = 0xFF606060u;
constexpr uint32_t kStg21FirePlainFlame = 0xFFFF6020u;
constexpr uint32_t kStg21PlainLamp = 0xFF404040u;
constexpr uint32_t kStg21PlainChimney = 0xFF705040u;
constexpr uint32_t kStg21PlainPuff = 0xFF606060u;

}  // namespace stg21
