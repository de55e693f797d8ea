// The controller manager and its eight controllers: the layer between the input
// devices and the game's pad records. A controller reads the input system's
// controller of its slot; game pads answer through the fixed pad id map, the
// keyboard through the key map (`KeyMap`, installed from the launch
// configuration at start-up).
//
// Controller ids: 0 START, 1 up, 2 down, 3 left, 4 right, 5 A, 6 B, 7 X, 8 Y,
// 9 left shoulder, 10 right shoulder, 11 L trigger, 12 R trigger, 13 and 14 the
// stick, 15 and 16 the second stick. The keyboard's second player uses the
// first player's ids + 19.
#pragma once
#include <cstdint>

#include "port/shell_state.h"
#include "port/qtx_input.h"

namespace qtx_controller {
constexpr int kSlots = 8;
constexpr int kPadIdMapEntries = 17;
constexpr int kSecondKeyboardPlayer = 19;  // offset of the second keyboard player's ids
constexpr double kUntimedVibrationMs = 1000.0;
}  // namespace qtx_controller

struct ControllerIdPair {
    int32_t controllerId;
    int32_t mappedId;
};
// Controller id -> device input id (entry n holds controller id n).
extern ControllerIdPair PadIdMap[qtx_controller::kPadIdMapEntries];
// The default keyboard map the manager installs into `KeyMap`.
extern const KeyMapEntry kDefaultKeyMap[kKeyMapEntries];

class QTXController {
public:
    QTXController(QTXInputSystem* input, int32_t slot);
    virtual ~QTXController();
    virtual void Update();
    virtual bool IsButtonPressed(int id);
    virtual bool IsButtonDown(int id);
    virtual float GetAxis(int id);
    // Starts only when the strength differs from the current one; an untimed
    // vibration ends on the device after 1,000 ms but keeps its strength.
    virtual void StartVibration(int32_t strength, int32_t secondStrength);
    virtual void StopVibration();
    virtual void StartTimedVibration(int32_t strength, int32_t secondStrength, double durationMs);
    virtual bool IsConnected();

    QTXInputSystem* input;
    int32_t slot;
    bool timedVibration;
    double vibrationDurationMs;  // 0 at construction, -1 none
    double vibrationStartMs;
    int32_t vibrationStrength;

protected:
    QTXInputDevice* Device();
};

// The any-controller object: button queries answer true when any of the eight
// controllers does; the rest answer 0 or false and do nothing.
class QTXControllerAll final : public QTXController {
public:
    QTXControllerAll(QTXInputSystem* input, QTXController* const* controllers);
    void Update() override {}
    bool IsButtonPressed(int id) override;
    bool IsButtonDown(int id) override;
    float GetAxis(int) override { return 0.0f; }
    void StartVibration(int32_t, int32_t) override {}
    void StopVibration() override {}
    void StartTimedVibration(int32_t, int32_t, double) override {}
    bool IsConnected() override { return false; }

private:
    QTXController* const* controllers_;
};

class QTXControllerManager {
public:
    // Made on first use; destroyed at exit (or by DestroyInstance).
    static QTXControllerManager* GetInstance();
    static void DestroyInstance();

    QTXControllerManager();
    virtual ~QTXControllerManager();
    // Input system update, every controller's update, then the any-controller
    // object when the preferred slot names no existing slot.
    void Update();

    int32_t preferredSlot;  // -1 none
    int32_t startSlot;      // -1 until the two-player set-up records one
    QTXController* controllers[qtx_controller::kSlots];
    QTXInputSystem* input;
    QTXControllerAll* anyController;
};

// The n-th slot (0-based) whose controller is a game pad, or null.
QTXController* FindConnectedController(QTXControllerManager* manager, int n);
// The first slot whose controller is the keyboard, or null.
QTXController* FindKeyboardController(QTXControllerManager* manager);
// The first slot whose controller has START newly pressed, or -1.
int FindStartController(QTXControllerManager* manager);
