// Input stand-ins over SDL2: the game-pad interface (four user slots), the
// device interface for the keyboard, the mouse and other game controllers, and
// the check that tells the two kinds of game controller apart.
//
// - Game pads: SDL game controllers (SDL's controller database decides what is
//   one) take the user slots 0-3 in the order they appear and keep their slot
//   while attached. Triggers are 0..255, thumbs -32768..32767 with up positive,
//   motor speeds 0..65535.
// - Other joysticks are read as generic game controllers: axes 0..65535 centred
//   at 32768 (absent axes read 0), hats as point-of-view angles in hundredths of
//   degrees (-1 centred), 32 buttons (bit 7 = down); rumble stands for the two
//   constant-force effects.
// - The keyboard state is 256 bytes indexed by scan-code number (bit 7 = down),
//   kept from SDL's key events; every key goes up when the window loses focus.
//   Return or the keypad's Enter pressed while Alt is held (the window-mode
//   switch, a window message) stays up in it.
// - The mouse reports relative movement and wheel counts (120 per notch) since
//   its last read, and its buttons, all kept from SDL's mouse events.
// Main thread only.
#pragma once
#include <cstdint>

namespace win {

// ---- Game pads ----
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr uint32_t XINPUT_FLAG_GAMEPAD = 1;
constexpr int XUSER_MAX_COUNT = 4;

constexpr uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr uint16_t XINPUT_GAMEPAD_START = 0x0010;
constexpr uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
constexpr uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr uint16_t XINPUT_GAMEPAD_A = 0x1000;
constexpr uint16_t XINPUT_GAMEPAD_B = 0x2000;
constexpr uint16_t XINPUT_GAMEPAD_X = 0x4000;
constexpr uint16_t XINPUT_GAMEPAD_Y = 0x8000;

struct XINPUT_GAMEPAD {
    uint16_t wButtons;
    uint8_t bLeftTrigger;
    uint8_t bRightTrigger;
    int16_t sThumbLX;
    int16_t sThumbLY;
    int16_t sThumbRX;
    int16_t sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12, "game-pad state is 12 bytes");

struct XINPUT_STATE {
    uint32_t dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16, "pad state is 16 bytes");

struct XINPUT_VIBRATION {
    uint16_t wLeftMotorSpeed;
    uint16_t wRightMotorSpeed;
};

struct XINPUT_CAPABILITIES {
    uint8_t Type;
    uint8_t SubType;
    uint16_t Flags;
    XINPUT_GAMEPAD Gamepad;
    XINPUT_VIBRATION Vibration;
};

// ERROR_SUCCESS when a game pad holds the user slot, else ERROR_DEVICE_NOT_CONNECTED.
// Also takes newly attached pads into free slots and frees slots of removed ones.
uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, XINPUT_CAPABILITIES* caps);
uint32_t XInputGetState(uint32_t user, XINPUT_STATE* state);
uint32_t XInputSetState(uint32_t user, XINPUT_VIBRATION* vibration);
// Calls of XInputSetState that reached a pad, per user slot (for diagnostics).
int XInputSetStateCount(uint32_t user);

// ---- Device interface ----
using HRESULT = int32_t;
constexpr HRESULT DI_OK = 0;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline bool Failed(HRESULT hr) { return hr < 0; }

constexpr uint32_t DIRECTINPUT_VERSION = 0x0800;
constexpr uint32_t DISCL_EXCLUSIVE = 1;
constexpr uint32_t DISCL_NONEXCLUSIVE = 2;
constexpr uint32_t DISCL_FOREGROUND = 4;
constexpr uint32_t DI8DEVCLASS_GAMECTRL = 4;
constexpr uint32_t DIEDFL_ATTACHEDONLY = 1;
constexpr uint32_t DIEP_DIRECTION = 0x40;
constexpr uint32_t DIEP_TYPESPECIFICPARAMS = 0x100;
constexpr uint32_t DIEP_START = 0x20000000;

struct DIJOYSTATE {
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4];
    uint8_t rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80, "joystick state is 80 bytes");

struct DIMOUSESTATE {
    int32_t lX, lY, lZ;
    uint8_t rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16, "mouse state is 16 bytes");

enum class DIDataFormat { Keyboard, Mouse, Joystick };

// The devices a program can ask for.
enum class DIDeviceKind { SysKeyboard, SysMouse, GameController };

// One attached game controller as the enumeration reports it.
struct DIDEVICEINSTANCE {
    int32_t instanceId;     // the joystick's instance id
    uint32_t productData1;  // product << 16 | vendor
    char productName[128];
};

class IDirectInputEffect {
public:
    // Magnitude 0..10,000 for the constant force (only when the flags carry
    // DIEP_TYPESPECIFICPARAMS); DIEP_START starts the effect.
    virtual HRESULT SetParameters(int32_t magnitude, uint32_t flags) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDirectInputEffect() = default;
};

class IDirectInputDevice8 {
public:
    virtual HRESULT SetDataFormat(DIDataFormat format) = 0;
    virtual HRESULT SetCooperativeLevel(void* window, uint32_t flags) = 0;
    virtual HRESULT SetAutoCenter(bool on) = 0;
    // Number of force-feedback axes (0-2).
    virtual int CountForceFeedbackAxes() = 0;
    // A constant-force effect (infinite duration, gain 10,000) on the given axis.
    virtual HRESULT CreateConstantForceEffect(int axis, IDirectInputEffect** effect) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT Poll() = 0;
    // Fills size bytes: 256 for the keyboard, 16 for the mouse, 80 for a joystick.
    virtual HRESULT GetDeviceState(uint32_t size, void* data) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDirectInputDevice8() = default;
};

// Return true to go on with the enumeration.
using EnumDevicesCallback = bool (*)(const DIDEVICEINSTANCE* device, void* context);

class IDirectInput8 {
public:
    // instance is used for GameController only.
    virtual HRESULT CreateDevice(DIDeviceKind kind, const DIDEVICEINSTANCE* instance, IDirectInputDevice8** device) = 0;
    virtual HRESULT EnumDevices(uint32_t deviceClass, EnumDevicesCallback callback, void* context, uint32_t flags) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDirectInput8() = default;
};

// Starts SDL's joystick and game-controller input. Fails (null) when it cannot.
HRESULT DirectInput8Create(void* instance, uint32_t version, IDirectInput8** out);

// Whether an enumerated game controller is a game pad read through the XInput
// calls above. SDL's game-controller database decides.
bool IsXInputDevice(const DIDEVICEINSTANCE* device);

// ---- Keyboard and cursor helpers ----
// Whether the key with this scan-code number is down in the event-kept state.
bool IsScanCodeDown(int code);
// Cursor position in the focused window's client area and that area's size;
// false when no window has the mouse.
bool GetClientCursor(int* x, int* y, int* width, int* height);

// Scan-code number (0-255) of an SDL scancode, 0 for keys without one.
int ScanCodeFromSdl(int sdlScancode);

}  // namespace win
