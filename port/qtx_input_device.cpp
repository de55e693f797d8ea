#include "port/qtx_input_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using qtx_input::AxisDeadZone;
using qtx_input::kDigitalThreshold;
using qtx_input::KeyIdOfVirtualKey;
using qtx_input::kKeyEventLife;
using qtx_input::kKeyEventRing;
using qtx_input::kKeyFlagAlt;
using qtx_input::kKeyFlagControl;
using qtx_input::kKeyFlagDown;
using qtx_input::kKeyFlagRepeat;
using qtx_input::kKeyFlagShift;
using qtx_input::kKeyFlagUp;
using qtx_input::kLeftStick;
using qtx_input::kLeftStickX;
using qtx_input::kLeftStickY;
using qtx_input::kRightStick;
using qtx_input::kRightStickX;
using qtx_input::kRightStickY;
using qtx_input::kStickDeadZone;
using qtx_input::kTriggerDeadZone;
using qtx_input::kTriggerLeft;
using qtx_input::kTriggerRight;
using qtx_input::RadialDeadZone;
using qtx_input::ScanCodeOfKeyId;

namespace qtx_input {
namespace {

// Key id k names the k-th keyboard scan code in ascending order: ids 0-82 are
// the codes 1-83, ids 83-143 the codes below.
constexpr uint8_t kUpperKeyCodes[61] = {
    86,  87,  88,  100, 101, 102, 112, 115, 121, 123, 125, 126, 141, 144, 145, 146, 147, 148, 149, 150, 151,
    153, 156, 157, 160, 161, 162, 164, 174, 176, 178, 179, 181, 183, 184, 197, 199, 200, 201, 203, 205, 207,
    208, 209, 210, 211, 219, 220, 221, 222, 223, 227, 229, 230, 231, 232, 233, 234, 235, 236, 237,
};
static_assert(83 + sizeof(kUpperKeyCodes) == kKeyIdCount, "144 key ids");

// Window virtual-key codes and the scan code of the same physical key. Codes not
// listed carry no key id (among them the generic Shift, Control and Alt).
struct VirtualKeyPair {
    uint8_t vk;
    uint8_t code;
};
constexpr VirtualKeyPair kVirtualKeys[] = {
    {8, 14},
    {9, 15},
    {13, 28},
    {19, 197},
    {20, 58},
    {21, 112},
    {27, 1},
    {28, 121},
    {29, 123},
    {32, 57},
    {33, 201},
    {34, 209},
    {35, 207},
    {36, 199},
    {37, 203},
    {38, 200},
    {39, 205},
    {40, 208},
    {45, 210},
    {46, 211},
    // digits 0-9
    {48, 11},
    {49, 2},
    {50, 3},
    {51, 4},
    {52, 5},
    {53, 6},
    {54, 7},
    {55, 8},
    {56, 9},
    {57, 10},
    // letters A-Z
    {65, 30},
    {66, 48},
    {67, 46},
    {68, 32},
    {69, 18},
    {70, 33},
    {71, 34},
    {72, 35},
    {73, 23},
    {74, 36},
    {75, 37},
    {76, 38},
    {77, 50},
    {78, 49},
    {79, 24},
    {80, 25},
    {81, 16},
    {82, 19},
    {83, 31},
    {84, 20},
    {85, 22},
    {86, 47},
    {87, 17},
    {88, 45},
    {89, 21},
    {90, 44},
    // left and right system keys, application key
    {91, 219},
    {92, 220},
    {93, 221},
    // sleep, number pad 0-9, * + separator - . /
    {95, 223},
    {96, 82},
    {97, 79},
    {98, 80},
    {99, 81},
    {100, 75},
    {101, 76},
    {102, 77},
    {103, 71},
    {104, 72},
    {105, 73},
    {106, 55},
    {107, 78},
    {108, 156},
    {109, 74},
    {110, 83},
    {111, 181},
    // F1-F15
    {112, 59},
    {113, 60},
    {114, 61},
    {115, 62},
    {116, 63},
    {117, 64},
    {118, 65},
    {119, 66},
    {120, 67},
    {121, 68},
    {122, 87},
    {123, 88},
    {124, 100},
    {125, 101},
    {126, 102},
    // num lock, scroll lock
    {144, 69},
    {145, 70},
    // left/right shift, control, alt
    {160, 42},
    {161, 54},
    {162, 29},
    {163, 157},
    {164, 56},
    {165, 184},
    // browser keys, volume, next track
    {166, 234},
    {167, 233},
    {168, 231},
    {169, 232},
    {170, 229},
    {171, 230},
    {172, 178},
    {173, 160},
    {174, 174},
    {175, 176},
    {176, 153},
    // media stop, play/pause, mail, media select
    {178, 164},
    {179, 162},
    {180, 236},
    {181, 237},
    // punctuation at its place on a US keyboard
    {186, 39},
    {187, 13},
    {188, 51},
    {189, 12},
    {190, 52},
    {191, 53},
    {192, 41},
    {219, 26},
    {220, 43},
    {221, 27},
    {222, 40},
    {226, 86},
};
static_assert(sizeof(kVirtualKeys) / sizeof(kVirtualKeys[0]) == 126, "126 virtual keys carry a key id");

int KeyIdOfScanCode(int code) {
    if (code >= 1 && code <= 83) return code - 1;
    for (int i = 0; i < 61; ++i)
        if (kUpperKeyCodes[i] == code) return 83 + i;
    return -1;
}

}  // namespace

int ScanCodeOfKeyId(int keyId) {
    if (keyId < 0 || keyId >= kKeyIdCount) return 0;
    return keyId <= 82 ? keyId + 1 : kUpperKeyCodes[keyId - 83];
}

int KeyIdOfVirtualKey(int vk) {
    for (const VirtualKeyPair& p : kVirtualKeys)
        if (p.vk == vk) return KeyIdOfScanCode(p.code);
    return -1;
}

float AxisDeadZone(float v, float d) {
    if (v >= d) return (v - d) / (1.0f - d);
    if (v <= -d) return (v + d) / (1.0f - d);
    return 0.0f;
}

QTXStick RadialDeadZone(QTXStick v, float d) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length < d) return {0.0f, 0.0f};
    QTXStick unit = v;
    if (length >= kVectorLengthFloor) {
        unit.x = v.x / length;
        unit.y = v.y / length;
    }
    return {(v.x - d * unit.x) / (1.0f - d), (v.y - d * unit.y) / (1.0f - d)};
}

}  // namespace qtx_input

namespace {

float Length(QTXStick v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The no-device objects answer false to every query, their kind query included.
class NoMouse final : public QTXMouseDevice {
public:
    using QTXMouseDevice::QTXMouseDevice;
    bool IsMouse() const override { return false; }
};
class NoKeyboard final : public QTXKeyboardDevice {
public:
    using QTXKeyboardDevice::QTXKeyboardDevice;
    bool IsKeyboard() const override { return false; }
};
class NoPad final : public QTXPadDevice {
public:
    using QTXPadDevice::QTXPadDevice;
    bool IsPad() const override { return false; }
    int GetCapability() override { return 0; }
};
NoMouse g_noMouse(-1);
NoKeyboard g_noKeyboard(-1);
NoPad g_noPad(-1);
QTXInputDevice g_noController(-1);

}  // namespace

QTXMouseDevice* GetNoMouse() { return &g_noMouse; }
QTXKeyboardDevice* GetNoKeyboard() { return &g_noKeyboard; }
QTXPadDevice* GetNoPad() { return &g_noPad; }
QTXInputDevice* GetNoController() { return &g_noController; }

bool QTXMouseDevice::GetCursorPixels(int* x, int* y) const {
    int cx = 0, cy = 0, w = 0, h = 0;
    const bool ok = IsConnected() && win::GetClientCursor(&cx, &cy, &w, &h);
    if (x) *x = ok ? cx : 0;
    if (y) *y = ok ? cy : 0;
    return ok;
}

bool QTXMouseDevice::GetCursorRelative(float out[2]) const {
    int cx = 0, cy = 0, w = 0, h = 0;
    const bool ok = IsConnected() && win::GetClientCursor(&cx, &cy, &w, &h) && w > 0 && h > 0;
    out[0] = ok ? static_cast<float>(cx) / static_cast<float>(w) : 0.0f;
    out[1] = ok ? static_cast<float>(cy) / static_cast<float>(h) : 0.0f;
    return ok;
}

// ---- System keyboard and mouse devices ----

namespace {

// Opens the system keyboard or mouse: created, given its data format, shared with
// other programs while the window is in front, and acquired. Null on failure.
bool OpenSystemDevice(win::IDirectInput8* di, win::DIDeviceKind kind, win::DIDataFormat format,
                      win::WindowHandle window, win::IDirectInputDevice8** device) {
    if (*device) return true;
    if (!di || win::Failed(di->CreateDevice(kind, nullptr, device))) {
        *device = nullptr;
        return false;
    }
    if (win::Failed((*device)->SetDataFormat(format)) ||
        win::Failed((*device)->SetCooperativeLevel(window, win::DISCL_NONEXCLUSIVE | win::DISCL_FOREGROUND))) {
        (*device)->Release();
        *device = nullptr;
        return false;
    }
    (*device)->Acquire();
    return true;
}

void CloseSystemDevice(win::IDirectInputDevice8** device) {
    if (!*device) return;
    (*device)->Unacquire();
    (*device)->Release();
    *device = nullptr;
}

}  // namespace

// ---- Keyboard ----

QTXKeyboard::QTXKeyboard(win::IDirectInput8* di, win::WindowHandle window) : di_(di), window_(window) {}

QTXKeyboard::~QTXKeyboard() { Close(); }

bool QTXKeyboard::Open() {
    return OpenSystemDevice(di_, win::DIDeviceKind::SysKeyboard, win::DIDataFormat::Keyboard, window_, &device_);
}

void QTXKeyboard::Close() { CloseSystemDevice(&device_); }

void QTXKeyboard::Update() {
    std::swap(current_, previous_);
    bool read = false;
    if (device_) {
        win::HRESULT hr = device_->Poll();
        if (win::Failed(hr)) {
            // Acquire again while the input counts as lost (bounded: a device that
            // keeps reporting the loss reads as all keys up this frame).
            int tries = 0;
            do hr = device_->Acquire();
            while (hr == win::DIERR_INPUTLOST && ++tries < 8);
        }
        read = !win::Failed(device_->GetDeviceState(256, keys_[current_]));
    }
    if (!read) std::memset(keys_[current_], 0, 256);

    // Queued key events age with every update; the oldest go when their life ends.
    for (int i = 0; i < count_; ++i) --ring_[(head_ + i) % kKeyEventRing].life;
    while (count_ > 0 && ring_[head_].life <= 0) Drop();
}

bool QTXKeyboard::DownIn(int id, int which) const {
    const int code = ScanCodeOfKeyId(id);
    return code != 0 && (keys_[which == 0 ? current_ : previous_][code] & 0x80) != 0;
}

void QTXKeyboard::Drop() {
    head_ = (head_ + 1) % kKeyEventRing;
    --count_;
}

void QTXKeyboard::Queue(const QTXKeyEvent& e) {
    if (count_ == kKeyEventRing) Drop();
    ring_[(head_ + count_) % kKeyEventRing] = {e, kKeyEventLife};
    ++count_;
}

bool QTXKeyboard::NextKeyEvent(QTXKeyEvent* out) {
    if (count_ == 0) return false;
    if (out) *out = ring_[head_].event;
    Drop();
    return true;
}

void QTXKeyboard::HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam) {
    int32_t flags;
    if (message == win::WM_KEYDOWN || message == win::WM_SYSKEYDOWN)
        flags = (lParam & (win::LPARAM(1) << 30)) ? kKeyFlagDown | kKeyFlagRepeat : kKeyFlagDown;
    else if (message == win::WM_KEYUP || message == win::WM_SYSKEYUP) flags = kKeyFlagUp;
    else return;
    if (wParam >= 256) return;
    if (win::IsScanCodeDown(56) || win::IsScanCodeDown(184)) flags += kKeyFlagAlt;
    if (win::IsScanCodeDown(29) || win::IsScanCodeDown(157)) flags += kKeyFlagControl;
    if (win::IsScanCodeDown(42) || win::IsScanCodeDown(54)) flags += kKeyFlagShift;
    Queue({KeyIdOfVirtualKey(static_cast<int>(wParam)), flags, 0});
}

// ---- Mouse ----

QTXMouse::QTXMouse(win::IDirectInput8* di, win::WindowHandle window) : di_(di), window_(window) {}

QTXMouse::~QTXMouse() { Close(); }

bool QTXMouse::Open() {
    return OpenSystemDevice(di_, win::DIDeviceKind::SysMouse, win::DIDataFormat::Mouse, window_, &device_);
}

void QTXMouse::Close() { CloseSystemDevice(&device_); }

void QTXMouse::Update() {
    std::swap(current_, previous_);
    bool read = false;
    if (device_) {
        if (win::Failed(device_->Poll())) device_->Acquire();
        read = !win::Failed(device_->GetDeviceState(sizeof(win::DIMOUSESTATE), &state_[current_]));
    }
    if (!read) state_[current_] = win::DIMOUSESTATE{};
}

bool QTXMouse::DownIn(int id, int which) const {
    return id >= 0 && id < 4 && (state_[which == 0 ? current_ : previous_].rgbButtons[id] & 0x80) != 0;
}

// ---- XInput pad ----

namespace {
constexpr uint16_t kXInputButtonOfId[10] = {
    win::XINPUT_GAMEPAD_A,
    win::XINPUT_GAMEPAD_B,
    win::XINPUT_GAMEPAD_X,
    win::XINPUT_GAMEPAD_Y,
    win::XINPUT_GAMEPAD_LEFT_SHOULDER,
    win::XINPUT_GAMEPAD_RIGHT_SHOULDER,
    win::XINPUT_GAMEPAD_BACK,
    win::XINPUT_GAMEPAD_START,
    win::XINPUT_GAMEPAD_LEFT_THUMB,
    win::XINPUT_GAMEPAD_RIGHT_THUMB,
};
constexpr uint16_t kXInputDpadOfId[4] = {win::XINPUT_GAMEPAD_DPAD_UP, win::XINPUT_GAMEPAD_DPAD_DOWN,
                                         win::XINPUT_GAMEPAD_DPAD_LEFT, win::XINPUT_GAMEPAD_DPAD_RIGHT};

bool IsAnalogId(int id) { return (id >= kTriggerLeft && id <= kRightStickY) || id == kLeftStick || id == kRightStick; }

uint16_t MotorSpeed(int32_t value, uint16_t keep) {
    if (value == -1) return keep;
    return static_cast<uint16_t>(std::clamp<int64_t>(int64_t(value) * 2, 0, 65535));
}
}  // namespace

QTXXInputPad::QTXXInputPad(uint32_t user) : user_(user) {}

QTXXInputPad::~QTXXInputPad() { Close(); }

bool QTXXInputPad::Open() {
    connected_ = win::XInputGetCapabilities(user_, win::XINPUT_FLAG_GAMEPAD, nullptr) == win::ERROR_SUCCESS;
    if (connected_ && win::XInputGetState(user_, &state_[current_]) == win::ERROR_SUCCESS)
        state_[previous_] = state_[current_];
    return connected_;
}

void QTXXInputPad::Close() {
    if (vibrating_) StopVibration();
}

void QTXXInputPad::Update() {
    std::swap(current_, previous_);
    connected_ = win::XInputGetCapabilities(user_, win::XINPUT_FLAG_GAMEPAD, nullptr) == win::ERROR_SUCCESS;
    state_[current_] = state_[previous_];  // kept when the read fails
    if (connected_) win::XInputGetState(user_, &state_[current_]);
}

bool QTXXInputPad::DownIn(int id, int which) const {
    if (id >= 0 && id < 10) return (Pad(which).wButtons & kXInputButtonOfId[id]) != 0;
    if (id >= 32 && id < 36) return (Pad(which).wButtons & kXInputDpadOfId[id - 32]) != 0;
    if (IsAnalogId(id)) return ValueIn(id, which) > kDigitalThreshold;
    return false;
}

float QTXXInputPad::ValueIn(int id, int which) const {
    const win::XINPUT_GAMEPAD& p = Pad(which);
    switch (id) {
        case kTriggerLeft: return AxisDeadZone(p.bLeftTrigger / 255.0f, kTriggerDeadZone);
        case kTriggerRight: return AxisDeadZone(p.bRightTrigger / 255.0f, kTriggerDeadZone);
        case kLeftStickX: return AxisDeadZone(p.sThumbLX / 32768.0f, kStickDeadZone);
        case kLeftStickY: return AxisDeadZone(p.sThumbLY / 32768.0f, kStickDeadZone);
        case kRightStickX: return AxisDeadZone(p.sThumbRX / 32768.0f, kStickDeadZone);
        case kRightStickY: return AxisDeadZone(p.sThumbRY / 32768.0f, kStickDeadZone);
        case kLeftStick:
        case kRightStick: return Length(StickIn(id, which));
        default: return (id >= 0 && id < 36 && DownIn(id, which)) ? 1.0f : 0.0f;
    }
}

QTXStick QTXXInputPad::StickIn(int id, int which) const {
    const win::XINPUT_GAMEPAD& p = Pad(which);
    if (id == kLeftStick) return RadialDeadZone({p.sThumbLX / 32768.0f, p.sThumbLY / 32768.0f}, kStickDeadZone);
    if (id == kRightStick) return RadialDeadZone({p.sThumbRX / 32768.0f, p.sThumbRY / 32768.0f}, kStickDeadZone);
    return {0.0f, 0.0f};
}

void QTXXInputPad::SetVibration(int32_t left, int32_t right) {
    vibration_.wLeftMotorSpeed = MotorSpeed(left, vibration_.wLeftMotorSpeed);
    vibration_.wRightMotorSpeed = MotorSpeed(right, vibration_.wRightMotorSpeed);
    vibrating_ = true;
    win::XInputSetState(user_, &vibration_);
}

void QTXXInputPad::StopVibration() {
    if (!vibrating_) return;
    vibration_ = {0, 0};
    vibrating_ = false;
    win::XInputSetState(user_, &vibration_);
}

// ---- DirectInput pad ----

QTXDirectInputPad::QTXDirectInputPad(win::IDirectInputDevice8* device, win::WindowHandle window)
    : device_(device), window_(window) {}

QTXDirectInputPad::~QTXDirectInputPad() {
    Close();
    if (device_) device_->Release();
}

bool QTXDirectInputPad::Open() {
    if (!device_) return false;
    if (win::Failed(device_->SetDataFormat(win::DIDataFormat::Joystick)) ||
        win::Failed(device_->SetCooperativeLevel(window_, win::DISCL_EXCLUSIVE | win::DISCL_FOREGROUND)))
        return false;
    device_->SetAutoCenter(false);
    const int axes = std::min(device_->CountForceFeedbackAxes(), 2);
    for (int a = 0; a < axes; ++a) {
        win::IDirectInputEffect* effect = nullptr;
        if (!win::Failed(device_->CreateConstantForceEffect(a, &effect)) && effect) effects_[effectCount_++] = effect;
    }
    device_->Acquire();
    ReadState();
    state_[previous_] = state_[current_];
    valid_ = true;
    return true;
}

void QTXDirectInputPad::Close() {
    for (win::IDirectInputEffect*& effect : effects_) {
        if (!effect) continue;
        effect->Stop();
        effect->Release();
        effect = nullptr;
    }
    effectCount_ = 0;
    if (device_) device_->Unacquire();
    valid_ = false;
}

void QTXDirectInputPad::ReadState() {
    win::HRESULT hr = device_->Poll();
    if (win::Failed(hr)) {
        int tries = 0;
        do hr = device_->Acquire();
        while (hr == win::DIERR_INPUTLOST && ++tries < 8);
    }
    if (win::Failed(device_->GetDeviceState(sizeof(win::DIJOYSTATE), &state_[current_]))) {
        // A failed read gives the neutral state.
        win::DIJOYSTATE& s = state_[current_];
        s = win::DIJOYSTATE{};
        s.lX = s.lY = 32768;
        for (uint32_t& pov : s.rgdwPOV) pov = 0xFFFFFFFFu;
    }
}

void QTXDirectInputPad::Update() {
    std::swap(current_, previous_);
    if (device_) ReadState();
}

bool QTXDirectInputPad::DownIn(int id, int which) const {
    const win::DIJOYSTATE& s = State(which);
    if (id >= 0 && id < 32) return (s.rgbButtons[id] & 0x80) != 0;
    if (id >= 32 && id < 36) {
        const uint32_t pov = s.rgdwPOV[0];
        if ((pov & 0xFFFF) == 0xFFFF) return false;  // centred
        const int degrees = static_cast<int>(pov / 100);
        switch (id) {
            case 32: return degrees >= 315 || degrees <= 45;
            case 33: return degrees >= 135 && degrees <= 225;
            case 34: return degrees >= 225 && degrees <= 315;
            default: return degrees >= 45 && degrees <= 135;
        }
    }
    if (IsAnalogId(id)) return ValueIn(id, which) > kDigitalThreshold;
    return false;
}

float QTXDirectInputPad::ValueIn(int id, int which) const {
    const win::DIJOYSTATE& s = State(which);
    switch (id) {
        case kTriggerLeft:
            // The shared Z axis: above the centre is the left trigger.
            return s.lZ > 32768 ? AxisDeadZone((s.lZ - 32768) / 32767.0f, kTriggerDeadZone) : 0.0f;
        case kTriggerRight:
            return (s.lZ > 0 && s.lZ <= 32767) ? AxisDeadZone((32767 - s.lZ) / 32767.0f, kTriggerDeadZone) : 0.0f;
        case kLeftStickX: return AxisDeadZone((s.lX - 32768) / 32767.0f, kStickDeadZone);
        case kLeftStickY: return AxisDeadZone((32768 - s.lY) / 32767.0f, kStickDeadZone);
        case kRightStickX: return s.lRx == 0 ? 0.0f : AxisDeadZone((s.lRx - 32768) / 32767.0f, kStickDeadZone);
        case kRightStickY: return s.lRy == 0 ? 0.0f : AxisDeadZone((32768 - s.lRy) / 32767.0f, kStickDeadZone);
        case kLeftStick:
        case kRightStick: return Length(StickIn(id, which));
        default: return (id >= 0 && id < 36 && DownIn(id, which)) ? 1.0f : 0.0f;
    }
}

QTXStick QTXDirectInputPad::StickIn(int id, int which) const {
    const win::DIJOYSTATE& s = State(which);
    if (id == kLeftStick) return RadialDeadZone({(s.lX - 32768) / 32767.0f, (32768 - s.lY) / 32767.0f}, kStickDeadZone);
    if (id == kRightStick) {
        const float x = s.lRx == 0 ? 0.0f : (s.lRx - 32768) / 32767.0f;
        const float y = s.lRy == 0 ? 0.0f : (32768 - s.lRy) / 32767.0f;
        return RadialDeadZone({x, y}, kStickDeadZone);
    }
    return {0.0f, 0.0f};
}

void QTXDirectInputPad::SetVibration(int32_t left, int32_t right) {
    const int32_t values[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        if (!effects_[i] || values[i] == -1) continue;
        const double scaled = std::trunc(values[i] / 32767.0 * 10000.0);
        const int32_t magnitude = static_cast<int32_t>(std::clamp(scaled, 0.0, 65535.0));
        effects_[i]->SetParameters(magnitude, win::DIEP_TYPESPECIFICPARAMS | win::DIEP_DIRECTION | win::DIEP_START);
    }
}

void QTXDirectInputPad::StopVibration() {
    for (win::IDirectInputEffect* effect : effects_)
        if (effect) effect->Stop();
}

// ---- Back end ----

QTXInputBackend::~QTXInputBackend() { Finalize(); }

namespace {
struct EnumContext {
    win::IDirectInput8* di;
    win::WindowHandle window;
    std::vector<QTXPadDevice*>* pads;
};

bool AddGameController(const win::DIDEVICEINSTANCE* device, void* context) {
    auto* ctx = static_cast<EnumContext*>(context);
    win::IDirectInputDevice8* d = nullptr;
    if (win::Failed(ctx->di->CreateDevice(win::DIDeviceKind::GameController, device, &d)) || !d) return true;
    if (win::IsXInputDevice(device)) {
        d->Release();  // read through the game-pad slots instead
        return true;
    }
    auto* pad = new QTXDirectInputPad(d, ctx->window);
    if (!pad->Open()) {
        delete pad;
        return true;
    }
    ctx->pads->push_back(pad);
    return true;
}
}  // namespace

bool QTXInputBackend::Initialize(void* instance, win::WindowHandle window) {
    Finalize();
    window_ = window;
    if (win::Failed(win::DirectInput8Create(instance, win::DIRECTINPUT_VERSION, &di_)) || !di_) {
        di_ = nullptr;
        return false;
    }
    keyboard_ = new QTXKeyboard(di_, window);
    if (!keyboard_->Open()) {
        delete keyboard_;
        keyboard_ = nullptr;
    }
    mouse_ = new QTXMouse(di_, window);
    if (!mouse_->Open()) {
        delete mouse_;
        mouse_ = nullptr;
    }
    EnumContext ctx{di_, window, &pads_};
    di_->EnumDevices(win::DI8DEVCLASS_GAMECTRL, AddGameController, &ctx, win::DIEDFL_ATTACHEDONLY);
    directInputPads_ = pads_.size();
    AddXInputPads();
    RebuildControllerList();
    return true;
}

void QTXInputBackend::AddXInputPads() {
    for (uint32_t user = 0; user < win::XUSER_MAX_COUNT; ++user) {
        bool known = false;
        for (const XInputSlot& slot : xinputSlots_) known = known || slot.user == user;
        if (known) continue;
        if (win::XInputGetCapabilities(user, win::XINPUT_FLAG_GAMEPAD, nullptr) != win::ERROR_SUCCESS) continue;
        auto* pad = new QTXXInputPad(user);
        pad->Open();
        xinputSlots_.push_back({user, static_cast<int>(pads_.size())});
        pads_.push_back(pad);
    }
}

void QTXInputBackend::RebuildControllerList() {
    controllers_.clear();
    if (keyboard_) controllers_.push_back(keyboard_);
    if (mouse_) controllers_.push_back(mouse_);
    for (size_t i = 0; i < directInputPads_; ++i) controllers_.push_back(pads_[i]);
    for (const XInputSlot& slot : xinputSlots_) controllers_.push_back(pads_[slot.padPosition]);
}

void QTXInputBackend::Finalize() {
    controllers_.clear();
    xinputSlots_.clear();
    for (QTXPadDevice* pad : pads_) delete pad;
    pads_.clear();
    directInputPads_ = 0;
    delete keyboard_;
    keyboard_ = nullptr;
    delete mouse_;
    mouse_ = nullptr;
    if (di_) di_->Release();
    di_ = nullptr;
}

void QTXInputBackend::Update() {
    if (keyboard_) keyboard_->Update();
    if (mouse_) mouse_->Update();
    for (QTXPadDevice* pad : pads_) pad->Update();
}

QTXMouseDevice* QTXInputBackend::GetMouse(int n) { return n == 0 && mouse_ ? mouse_ : GetNoMouse(); }

QTXKeyboardDevice* QTXInputBackend::GetKeyboard(int n) { return n == 0 && keyboard_ ? keyboard_ : GetNoKeyboard(); }

QTXPadDevice* QTXInputBackend::GetPad(int n) {
    return n >= 0 && n < static_cast<int>(pads_.size()) ? pads_[n] : GetNoPad();
}

QTXInputDevice* QTXInputBackend::GetController(int n) {
    return n >= 0 && n < static_cast<int>(controllers_.size()) ? controllers_[n] : GetNoController();
}

void QTXInputBackend::HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam) {
    if (keyboard_) keyboard_->HandleWindowMessage(message, wParam, lParam);
}

bool QTXInputBackend::IsMouseConnected() { return mouse_ && mouse_->IsConnected(); }

bool QTXInputBackend::IsKeyboardConnected() { return keyboard_ && keyboard_->IsConnected(); }

int QTXInputBackend::CountConnectedPads() {
    int n = 0;
    for (QTXPadDevice* pad : pads_) n += pad->IsConnected() ? 1 : 0;
    return n;
}

bool QTXInputBackend::RescanPads() {
    if (!di_) return false;
    const size_t before = controllers_.size();
    AddXInputPads();
    RebuildControllerList();
    return controllers_.size() != before;
}
