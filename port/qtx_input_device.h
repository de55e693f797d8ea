// The port's input devices and the input back end that finds and owns them.
//
// Every device kind answers the same queries over one numbering of inputs (the
// ids below), so the controller layer treats an XInput pad, another game
// controller and the keyboard alike. State is double-buffered: each Update makes
// the current state the previous one and reads a new current state.
//
// Input ids of the pads:
//   0-9 face buttons 1-4, shoulders, back, start, stick presses; 10-31 further
//   buttons; 32-35 d-pad up, down, left, right; 36, 37 left and right trigger
//   (0..1); 38, 39 left stick X and Y (up positive, -1..1); 40, 41 right stick;
//   78, 79 the left and right stick as vectors.
// The keyboard answers key ids 0-143 (the keyboard scan codes in ascending order);
// the mouse answers its buttons 0-3.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win_input.h"
#include "platform/win_window.h"

struct QTXStick {
    float x, y;
};

namespace qtx_input {
constexpr int kInputIdCount = 80;
constexpr int kTriggerLeft = 36, kTriggerRight = 37;
constexpr int kLeftStickX = 38, kLeftStickY = 39, kRightStickX = 40, kRightStickY = 41;
constexpr int kLeftStick = 78, kRightStick = 79;
constexpr float kTriggerDeadZone = 0.1f;
constexpr float kStickDeadZone = 0.24f;
constexpr float kDigitalThreshold = 0.5f;
constexpr float kVectorLengthFloor = 0.00001f;

constexpr int kKeyIdCount = 144;
// Scan code of a key id (0-143), 0 for any other id.
int ScanCodeOfKeyId(int keyId);
// Key id of a window virtual-key code, -1 for none.
int KeyIdOfVirtualKey(int vk);

// Per-axis dead zone: v >= d gives (v - d) / (1 - d), v <= -d gives
// (v + d) / (1 - d), anything between 0.
float AxisDeadZone(float v, float d);
// Radial dead zone: shorter than d gives (0, 0), else (v - d v / |v|) / (1 - d).
QTXStick RadialDeadZone(QTXStick v, float d);

// Key events queued from the window's key messages.
constexpr int kKeyEventRing = 32;
constexpr int kKeyEventLife = 4;
constexpr int32_t kKeyFlagDown = 1, kKeyFlagUp = 2, kKeyFlagRepeat = 4, kKeyFlagAlt = 8, kKeyFlagControl = 16,
                  kKeyFlagShift = 32;
}  // namespace qtx_input

struct QTXKeyEvent {
    int32_t key;    // key id, -1 for a key without one
    int32_t flags;  // down 1 (5 repeated), up 2; Alt +8, Control +16, Shift +32
    int32_t reserved;
};

// ---- The shared device interface ----
class QTXInputDevice {
public:
    explicit QTXInputDevice(int32_t index = 0) : deviceIndex(index) {}
    virtual ~QTXInputDevice() = default;
    virtual bool IsMouse() const { return false; }
    virtual bool IsKeyboard() const { return false; }
    virtual bool IsPad() const { return false; }
    virtual bool IsConnected() const { return false; }
    virtual bool Open() { return false; }
    virtual void Close() {}
    virtual void Update() {}
    virtual bool Pressed(int id) const { return DownIn(id, 0) && !DownIn(id, 1); }
    virtual bool Released(int id) const { return !DownIn(id, 0) && DownIn(id, 1); }
    virtual bool Held(int id) const { return DownIn(id, 0) && DownIn(id, 1); }
    virtual bool IsUp(int id) const { return !IsDown(id); }
    virtual bool IsDown(int id) const { return DownIn(id, 0); }

    int32_t deviceIndex;

protected:
    // Down in the current (0) or previous (1) state.
    virtual bool DownIn(int id, int which) const { return false; }
};

class QTXKeyboardDevice : public QTXInputDevice {
public:
    using QTXInputDevice::QTXInputDevice;
    bool IsKeyboard() const override { return true; }
    // Copies the oldest queued key event and removes it; false when none.
    virtual bool NextKeyEvent(QTXKeyEvent* out) { return false; }
    virtual void HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam) {}
};

class QTXMouseDevice : public QTXInputDevice {
public:
    using QTXInputDevice::QTXInputDevice;
    bool IsMouse() const override { return true; }
    virtual int32_t GetMoveX() const { return 0; }
    virtual int32_t GetMoveY() const { return 0; }
    virtual int32_t GetWheel() const { return 0; }
    virtual bool GetCursorPixels(int* x, int* y) const;
    virtual bool GetCursorRelative(float out[2]) const;
};

class QTXPadDevice : public QTXInputDevice {
public:
    using QTXInputDevice::QTXInputDevice;
    bool IsPad() const override { return true; }
    virtual bool Reserved() { return false; }
    // Converted analog value of ids 36-41, 1 or 0 for digital ids, the vector
    // length for ids 78 and 79.
    virtual float GetValue(int id) const { return ValueIn(id, 0); }
    // The converted vector for ids 78 and 79; (0, 0) for any other id.
    virtual QTXStick GetStick(int id) const { return StickIn(id, 0); }
    // Motor strengths; -1 leaves that motor as it is.
    virtual void SetVibration(int32_t left, int32_t right) {}
    virtual void StopVibration() {}
    virtual bool SetVibrationTimed() { return false; }
    virtual int GetCapability() { return 1; }

protected:
    virtual float ValueIn(int id, int which) const { return 0.0f; }
    virtual QTXStick StickIn(int id, int which) const { return {0.0f, 0.0f}; }
};

// ---- The devices ----
class QTXKeyboard final : public QTXKeyboardDevice {
public:
    QTXKeyboard(win::IDirectInput8* di, win::WindowHandle window);
    ~QTXKeyboard() override;
    bool IsConnected() const override { return device_ != nullptr; }
    bool Open() override;
    void Close() override;
    void Update() override;
    bool NextKeyEvent(QTXKeyEvent* out) override;
    void HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam) override;
    int QueuedKeyEvents() const { return count_; }

protected:
    bool DownIn(int id, int which) const override;

private:
    struct QueuedEvent {
        QTXKeyEvent event;
        int life;
    };
    void Queue(const QTXKeyEvent& e);
    void Drop();
    win::IDirectInput8* di_;
    win::WindowHandle window_;
    win::IDirectInputDevice8* device_ = nullptr;
    uint8_t keys_[2][256] = {};
    int current_ = 0, previous_ = 1;
    QueuedEvent ring_[qtx_input::kKeyEventRing] = {};
    int head_ = 0, count_ = 0;
};

class QTXMouse final : public QTXMouseDevice {
public:
    QTXMouse(win::IDirectInput8* di, win::WindowHandle window);
    ~QTXMouse() override;
    bool IsConnected() const override { return device_ != nullptr; }
    bool Open() override;
    void Close() override;
    void Update() override;
    int32_t GetMoveX() const override { return state_[current_].lX; }
    int32_t GetMoveY() const override { return state_[current_].lY; }
    int32_t GetWheel() const override { return state_[current_].lZ; }

protected:
    bool DownIn(int id, int which) const override;

private:
    win::IDirectInput8* di_;
    win::WindowHandle window_;
    win::IDirectInputDevice8* device_ = nullptr;
    win::DIMOUSESTATE state_[2] = {};
    int current_ = 0, previous_ = 1;
};

class QTXXInputPad final : public QTXPadDevice {
public:
    explicit QTXXInputPad(uint32_t user);
    ~QTXXInputPad() override;
    bool IsConnected() const override { return connected_; }
    bool Open() override;
    void Close() override;
    void Update() override;
    void SetVibration(int32_t left, int32_t right) override;
    void StopVibration() override;
    uint32_t user() const { return user_; }
    bool vibrating() const { return vibrating_; }
    win::XINPUT_VIBRATION vibration() const { return vibration_; }

protected:
    bool DownIn(int id, int which) const override;
    float ValueIn(int id, int which) const override;
    QTXStick StickIn(int id, int which) const override;

private:
    const win::XINPUT_GAMEPAD& Pad(int which) const { return state_[which == 0 ? current_ : previous_].Gamepad; }
    uint32_t user_;
    bool connected_ = false;
    win::XINPUT_STATE state_[2] = {};
    int current_ = 0, previous_ = 1;
    win::XINPUT_VIBRATION vibration_ = {};
    bool vibrating_ = false;
};

class QTXDirectInputPad final : public QTXPadDevice {
public:
    QTXDirectInputPad(win::IDirectInputDevice8* device, win::WindowHandle window);
    ~QTXDirectInputPad() override;
    bool IsConnected() const override { return valid_; }
    bool Open() override;
    void Close() override;
    void Update() override;
    void SetVibration(int32_t left, int32_t right) override;
    void StopVibration() override;
    // Queries against a given state: 0 current, 1 previous.
    bool IsDownIn(int id, int which) const { return DownIn(id, which); }
    float GetValueIn(int id, int which) const { return ValueIn(id, which); }
    QTXStick GetStickIn(int id, int which) const { return StickIn(id, which); }
    int effectCount() const { return effectCount_; }

protected:
    bool DownIn(int id, int which) const override;
    float ValueIn(int id, int which) const override;
    QTXStick StickIn(int id, int which) const override;

private:
    const win::DIJOYSTATE& State(int which) const { return state_[which == 0 ? current_ : previous_]; }
    void ReadState();
    win::IDirectInputDevice8* device_;
    win::WindowHandle window_;
    win::DIJOYSTATE state_[2] = {};
    int current_ = 0, previous_ = 1;
    bool valid_ = false;
    win::IDirectInputEffect* effects_[2] = {nullptr, nullptr};
    int effectCount_ = 0;
};

// ---- No-device objects: one per kind, device index -1; every query answers
// not connected, false, 0 or (0, 0). ----
QTXMouseDevice* GetNoMouse();
QTXKeyboardDevice* GetNoKeyboard();
QTXPadDevice* GetNoPad();
QTXInputDevice* GetNoController();

// ---- The input back end ----
class QTXInputBackend {
public:
    QTXInputBackend() = default;
    virtual ~QTXInputBackend();
    virtual bool Initialize(void* instance, win::WindowHandle window);
    virtual void Finalize();
    // Keyboard, mouse, then every pad.
    virtual void Update();
    // Mouse and keyboard: index 0 only. Beyond the lists: the no-device objects.
    virtual QTXMouseDevice* GetMouse(int n);
    virtual QTXKeyboardDevice* GetKeyboard(int n);
    virtual QTXPadDevice* GetPad(int n);
    virtual QTXInputDevice* GetController(int n);
    virtual void HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam);
    virtual bool IsMouseConnected();
    virtual bool IsKeyboardConnected();
    virtual int CountConnectedPads();
    // Tests the four game-pad slots again; true when the number of controllers changed.
    virtual bool RescanPads();

    int ControllerCount() const { return static_cast<int>(controllers_.size()); }

private:
    struct XInputSlot {
        uint32_t user;
        int padPosition;
    };
    void AddXInputPads();
    void RebuildControllerList();
    win::IDirectInput8* di_ = nullptr;
    win::WindowHandle window_ = nullptr;
    QTXKeyboard* keyboard_ = nullptr;
    QTXMouse* mouse_ = nullptr;
    std::vector<QTXPadDevice*> pads_;           // DirectInput pads, then XInput pads
    std::vector<QTXInputDevice*> controllers_;  // keyboard, mouse, then the pads
    std::vector<XInputSlot> xinputSlots_;
    std::size_t directInputPads_ = 0;
};
