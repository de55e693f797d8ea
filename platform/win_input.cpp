#include "platform/win_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace win {
namespace {

// ---- SDL start and event-kept state ----

int g_sdlUsers = 0;  // open input interfaces
bool g_watchInstalled = false;
uint8_t g_keys[256];  // by scan-code number, bit 7 = down
int32_t g_mouseDx = 0, g_mouseDy = 0, g_mouseWheel = 0;
uint8_t g_mouseButtons[4];  // left, right, middle, fourth; bit 7 = down

// Scan-code numbers of SDL's keys (the numbering the key ids of the keyboard
// device are defined over). Keys without an SDL counterpart are left out.
struct ScanPair {
    uint8_t code;
    SDL_Scancode sdl;
};
constexpr ScanPair kScanPairs[] = {
    {1, SDL_SCANCODE_ESCAPE},
    {2, SDL_SCANCODE_1},
    {3, SDL_SCANCODE_2},
    {4, SDL_SCANCODE_3},
    {5, SDL_SCANCODE_4},
    {6, SDL_SCANCODE_5},
    {7, SDL_SCANCODE_6},
    {8, SDL_SCANCODE_7},
    {9, SDL_SCANCODE_8},
    {10, SDL_SCANCODE_9},
    {11, SDL_SCANCODE_0},
    {12, SDL_SCANCODE_MINUS},
    {13, SDL_SCANCODE_EQUALS},
    {14, SDL_SCANCODE_BACKSPACE},
    {15, SDL_SCANCODE_TAB},
    {16, SDL_SCANCODE_Q},
    {17, SDL_SCANCODE_W},
    {18, SDL_SCANCODE_E},
    {19, SDL_SCANCODE_R},
    {20, SDL_SCANCODE_T},
    {21, SDL_SCANCODE_Y},
    {22, SDL_SCANCODE_U},
    {23, SDL_SCANCODE_I},
    {24, SDL_SCANCODE_O},
    {25, SDL_SCANCODE_P},
    {26, SDL_SCANCODE_LEFTBRACKET},
    {27, SDL_SCANCODE_RIGHTBRACKET},
    {28, SDL_SCANCODE_RETURN},
    {29, SDL_SCANCODE_LCTRL},
    {30, SDL_SCANCODE_A},
    {31, SDL_SCANCODE_S},
    {32, SDL_SCANCODE_D},
    {33, SDL_SCANCODE_F},
    {34, SDL_SCANCODE_G},
    {35, SDL_SCANCODE_H},
    {36, SDL_SCANCODE_J},
    {37, SDL_SCANCODE_K},
    {38, SDL_SCANCODE_L},
    {39, SDL_SCANCODE_SEMICOLON},
    {40, SDL_SCANCODE_APOSTROPHE},
    {41, SDL_SCANCODE_GRAVE},
    {42, SDL_SCANCODE_LSHIFT},
    {43, SDL_SCANCODE_BACKSLASH},
    {44, SDL_SCANCODE_Z},
    {45, SDL_SCANCODE_X},
    {46, SDL_SCANCODE_C},
    {47, SDL_SCANCODE_V},
    {48, SDL_SCANCODE_B},
    {49, SDL_SCANCODE_N},
    {50, SDL_SCANCODE_M},
    {51, SDL_SCANCODE_COMMA},
    {52, SDL_SCANCODE_PERIOD},
    {53, SDL_SCANCODE_SLASH},
    {54, SDL_SCANCODE_RSHIFT},
    {55, SDL_SCANCODE_KP_MULTIPLY},
    {56, SDL_SCANCODE_LALT},
    {57, SDL_SCANCODE_SPACE},
    {58, SDL_SCANCODE_CAPSLOCK},
    {59, SDL_SCANCODE_F1},
    {60, SDL_SCANCODE_F2},
    {61, SDL_SCANCODE_F3},
    {62, SDL_SCANCODE_F4},
    {63, SDL_SCANCODE_F5},
    {64, SDL_SCANCODE_F6},
    {65, SDL_SCANCODE_F7},
    {66, SDL_SCANCODE_F8},
    {67, SDL_SCANCODE_F9},
    {68, SDL_SCANCODE_F10},
    {69, SDL_SCANCODE_NUMLOCKCLEAR},
    {70, SDL_SCANCODE_SCROLLLOCK},
    {71, SDL_SCANCODE_KP_7},
    {72, SDL_SCANCODE_KP_8},
    {73, SDL_SCANCODE_KP_9},
    {74, SDL_SCANCODE_KP_MINUS},
    {75, SDL_SCANCODE_KP_4},
    {76, SDL_SCANCODE_KP_5},
    {77, SDL_SCANCODE_KP_6},
    {78, SDL_SCANCODE_KP_PLUS},
    {79, SDL_SCANCODE_KP_1},
    {80, SDL_SCANCODE_KP_2},
    {81, SDL_SCANCODE_KP_3},
    {82, SDL_SCANCODE_KP_0},
    {83, SDL_SCANCODE_KP_PERIOD},
    {86, SDL_SCANCODE_NONUSBACKSLASH},
    {87, SDL_SCANCODE_F11},
    {88, SDL_SCANCODE_F12},
    {100, SDL_SCANCODE_F13},
    {101, SDL_SCANCODE_F14},
    {102, SDL_SCANCODE_F15},
    {112, SDL_SCANCODE_INTERNATIONAL2},
    {115, SDL_SCANCODE_INTERNATIONAL1},
    {121, SDL_SCANCODE_INTERNATIONAL4},
    {123, SDL_SCANCODE_INTERNATIONAL5},
    {125, SDL_SCANCODE_INTERNATIONAL3},
    {141, SDL_SCANCODE_KP_EQUALS},
    {144, SDL_SCANCODE_AUDIOPREV},
    {149, SDL_SCANCODE_STOP},
    {153, SDL_SCANCODE_AUDIONEXT},
    {156, SDL_SCANCODE_KP_ENTER},
    {157, SDL_SCANCODE_RCTRL},
    {160, SDL_SCANCODE_AUDIOMUTE},
    {161, SDL_SCANCODE_CALCULATOR},
    {162, SDL_SCANCODE_AUDIOPLAY},
    {164, SDL_SCANCODE_AUDIOSTOP},
    {174, SDL_SCANCODE_VOLUMEDOWN},
    {176, SDL_SCANCODE_VOLUMEUP},
    {178, SDL_SCANCODE_AC_HOME},
    {179, SDL_SCANCODE_KP_COMMA},
    {181, SDL_SCANCODE_KP_DIVIDE},
    {183, SDL_SCANCODE_PRINTSCREEN},
    {184, SDL_SCANCODE_RALT},
    {197, SDL_SCANCODE_PAUSE},
    {199, SDL_SCANCODE_HOME},
    {200, SDL_SCANCODE_UP},
    {201, SDL_SCANCODE_PAGEUP},
    {203, SDL_SCANCODE_LEFT},
    {205, SDL_SCANCODE_RIGHT},
    {207, SDL_SCANCODE_END},
    {208, SDL_SCANCODE_DOWN},
    {209, SDL_SCANCODE_PAGEDOWN},
    {210, SDL_SCANCODE_INSERT},
    {211, SDL_SCANCODE_DELETE},
    {219, SDL_SCANCODE_LGUI},
    {220, SDL_SCANCODE_RGUI},
    {221, SDL_SCANCODE_APPLICATION},
    {222, SDL_SCANCODE_POWER},
    {223, SDL_SCANCODE_SLEEP},
    {229, SDL_SCANCODE_AC_SEARCH},
    {230, SDL_SCANCODE_AC_BOOKMARKS},
    {231, SDL_SCANCODE_AC_REFRESH},
    {232, SDL_SCANCODE_AC_STOP},
    {233, SDL_SCANCODE_AC_FORWARD},
    {234, SDL_SCANCODE_AC_BACK},
    {235, SDL_SCANCODE_COMPUTER},
    {236, SDL_SCANCODE_MAIL},
    {237, SDL_SCANCODE_MEDIASELECT},
};

// Scan-code numbers of the keys of the window-mode switch.
constexpr int kReturnCode = 28, kKeypadEnterCode = 156, kLeftAltCode = 56, kRightAltCode = 184;

// SDL event watch: keeps the keyboard and mouse state from the events as they are
// queued, so keys sent by the window system and keys synthesized by a program
// are treated alike.
int SDLCALL WatchEvents(void*, SDL_Event* e) {
    switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = ScanCodeFromSdl(e->key.keysym.scancode);
            // Return (or the keypad's Enter) pressed with Alt switches the window
            // mode: the game's keyboard never sees that press.
            const bool altHeld =
                (e->key.keysym.mod & KMOD_ALT) != 0 || g_keys[kLeftAltCode] != 0 || g_keys[kRightAltCode] != 0;
            const bool enter = code == kReturnCode || code == kKeypadEnterCode;
            if (e->type == SDL_KEYDOWN && enter && altHeld) break;
            if (code > 0) g_keys[code] = e->type == SDL_KEYDOWN ? 0x80 : 0x00;
            break;
        }
        case SDL_WINDOWEVENT:
            // Foreground devices lose their keys with the focus.
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                std::memset(g_keys, 0, sizeof g_keys);
                std::memset(g_mouseButtons, 0, sizeof g_mouseButtons);
            }
            break;
        case SDL_MOUSEMOTION:
            g_mouseDx += e->motion.xrel;
            g_mouseDy += e->motion.yrel;
            break;
        case SDL_MOUSEWHEEL: g_mouseWheel += e->wheel.y * 120; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Device button order: left, right, middle, then the first extra button.
            int index = -1;
            switch (e->button.button) {
                case SDL_BUTTON_LEFT: index = 0; break;
                case SDL_BUTTON_RIGHT: index = 1; break;
                case SDL_BUTTON_MIDDLE: index = 2; break;
                case SDL_BUTTON_X1: index = 3; break;
                default: break;
            }
            if (index >= 0) g_mouseButtons[index] = e->type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0x00;
            break;
        }
        default: break;
    }
    return 1;
}

bool StartSdlInput() {
    if (g_sdlUsers == 0) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) return false;
        // Devices are read by polling; the queue does not need their events.
        SDL_JoystickEventState(SDL_IGNORE);
        SDL_GameControllerEventState(SDL_IGNORE);
        if (!g_watchInstalled) {
            std::memset(g_keys, 0, sizeof g_keys);
            std::memset(g_mouseButtons, 0, sizeof g_mouseButtons);
            g_mouseDx = g_mouseDy = g_mouseWheel = 0;
            SDL_AddEventWatch(WatchEvents, nullptr);
            g_watchInstalled = true;
        }
    }
    ++g_sdlUsers;
    return true;
}

void StopSdlInput() {
    if (g_sdlUsers <= 0) return;
    if (--g_sdlUsers == 0) {
        if (g_watchInstalled) {
            SDL_DelEventWatch(WatchEvents, nullptr);
            g_watchInstalled = false;
        }
        std::memset(g_keys, 0, sizeof g_keys);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    }
}

// ---- Game-pad user slots ----

struct UserSlot {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int setStateCalls = 0;
};
UserSlot g_users[XUSER_MAX_COUNT];
bool g_padInputStarted = false;

void RefreshUserSlots() {
    if (!g_padInputStarted) {
        if (!StartSdlInput()) return;
        g_padInputStarted = true;  // kept for the life of the process
    }
    SDL_GameControllerUpdate();
    for (UserSlot& slot : g_users) {
        if (slot.controller && !SDL_GameControllerGetAttached(slot.controller)) {
            SDL_GameControllerClose(slot.controller);
            slot.controller = nullptr;
            slot.id = -1;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool held = false;
        for (const UserSlot& slot : g_users) held = held || (slot.controller && slot.id == id);
        if (held) continue;
        for (UserSlot& slot : g_users) {
            if (slot.controller) continue;
            slot.controller = SDL_GameControllerOpen(i);
            if (slot.controller) {
                slot.id = id;
                slot.setStateCalls = 0;
            }
            break;
        }
    }
}

uint8_t TriggerByte(int16_t sdl) { return static_cast<uint8_t>(std::clamp<int>(sdl, 0, 32767) * 255 / 32767); }

int16_t Negate(int16_t v) { return static_cast<int16_t>(std::clamp(-static_cast<int>(v), -32768, 32767)); }

// ---- Devices ----

class SdlEffect;

class SdlDevice final : public IDirectInputDevice8 {
public:
    SdlDevice(DIDeviceKind kind, SDL_Joystick* joystick) : kind_(kind), joystick_(joystick) {}

    HRESULT SetDataFormat(DIDataFormat format) override {
        const bool ok = (kind_ == DIDeviceKind::SysKeyboard && format == DIDataFormat::Keyboard) ||
                        (kind_ == DIDeviceKind::SysMouse && format == DIDataFormat::Mouse) ||
                        (kind_ == DIDeviceKind::GameController && format == DIDataFormat::Joystick);
        return ok ? DI_OK : DIERR_INVALIDPARAM;
    }
    HRESULT SetCooperativeLevel(void*, uint32_t) override { return DI_OK; }
    HRESULT SetAutoCenter(bool) override { return joystick_ ? DI_OK : DIERR_INVALIDPARAM; }
    int CountForceFeedbackAxes() override { return joystick_ && SDL_JoystickHasRumble(joystick_) ? 2 : 0; }
    HRESULT CreateConstantForceEffect(int axis, IDirectInputEffect** effect) override;
    HRESULT Acquire() override {
        if (joystick_ && !SDL_JoystickGetAttached(joystick_)) return DIERR_GENERIC;
        acquired_ = true;
        return DI_OK;
    }
    HRESULT Unacquire() override {
        acquired_ = false;
        return DI_OK;
    }
    HRESULT Poll() override {
        if (!acquired_) return DIERR_NOTACQUIRED;
        if (joystick_) {
            SDL_JoystickUpdate();
            if (!SDL_JoystickGetAttached(joystick_)) return DIERR_GENERIC;
        }
        return DI_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override {
        if (!acquired_ || !data) return DIERR_NOTACQUIRED;
        switch (kind_) {
            case DIDeviceKind::SysKeyboard:
                if (size != 256) return DIERR_INVALIDPARAM;
                std::memcpy(data, g_keys, 256);
                return DI_OK;
            case DIDeviceKind::SysMouse: {
                if (size != sizeof(DIMOUSESTATE)) return DIERR_INVALIDPARAM;
                DIMOUSESTATE s{};
                s.lX = g_mouseDx;
                s.lY = g_mouseDy;
                s.lZ = g_mouseWheel;
                g_mouseDx = g_mouseDy = g_mouseWheel = 0;
                std::memcpy(s.rgbButtons, g_mouseButtons, sizeof s.rgbButtons);
                std::memcpy(data, &s, sizeof s);
                return DI_OK;
            }
            case DIDeviceKind::GameController:
                if (size != sizeof(DIJOYSTATE)) return DIERR_INVALIDPARAM;
                return ReadJoystick(static_cast<DIJOYSTATE*>(data));
        }
        return DIERR_GENERIC;
    }
    void Release() override;

    SDL_Joystick* joystick() const { return joystick_; }
    // The two constant-force magnitudes (0..10,000) that are running.
    void SetRumble(int axis, int32_t magnitude, bool running) {
        magnitude_[axis] = running ? magnitude : 0;
        const auto speed = [](int32_t m) {
            return static_cast<uint16_t>(std::clamp<int64_t>(int64_t(m) * 65535 / 10000, 0, 65535));
        };
        SDL_JoystickRumble(joystick_, speed(magnitude_[0]), speed(magnitude_[1]), 0xFFFFFFFFu);
    }

private:
    ~SdlDevice() override {
        if (joystick_) SDL_JoystickClose(joystick_);
        StopSdlInput();
    }

    HRESULT ReadJoystick(DIJOYSTATE* s) const {
        if (!SDL_JoystickGetAttached(joystick_)) return DIERR_INPUTLOST;
        std::memset(s, 0, sizeof *s);
        // Axes in the order X, Y, Z, Rx, Ry, Rz, two sliders; 0..65535 centred at
        // 32768; absent axes read 0.
        int32_t* axes[8] = {&s->lX, &s->lY, &s->lZ, &s->lRx, &s->lRy, &s->lRz, &s->rglSlider[0], &s->rglSlider[1]};
        const int axisCount = std::min(SDL_JoystickNumAxes(joystick_), 8);
        for (int a = 0; a < axisCount; ++a) *axes[a] = SDL_JoystickGetAxis(joystick_, a) + 32768;
        const int hats = SDL_JoystickNumHats(joystick_);
        for (int h = 0; h < 4; ++h) {
            uint32_t pov = 0xFFFFFFFFu;
            if (h < hats) {
                switch (SDL_JoystickGetHat(joystick_, h)) {
                    case SDL_HAT_UP: pov = 0; break;
                    case SDL_HAT_RIGHTUP: pov = 4500; break;
                    case SDL_HAT_RIGHT: pov = 9000; break;
                    case SDL_HAT_RIGHTDOWN: pov = 13500; break;
                    case SDL_HAT_DOWN: pov = 18000; break;
                    case SDL_HAT_LEFTDOWN: pov = 22500; break;
                    case SDL_HAT_LEFT: pov = 27000; break;
                    case SDL_HAT_LEFTUP: pov = 31500; break;
                    default: break;
                }
            }
            s->rgdwPOV[h] = pov;
        }
        const int buttons = std::min(SDL_JoystickNumButtons(joystick_), 32);
        for (int b = 0; b < buttons; ++b) s->rgbButtons[b] = SDL_JoystickGetButton(joystick_, b) ? 0x80 : 0;
        return DI_OK;
    }

    DIDeviceKind kind_;
    SDL_Joystick* joystick_;
    bool acquired_ = false;
    int32_t magnitude_[2] = {0, 0};
    int effects_ = 0;
    friend class SdlEffect;
};

class SdlEffect final : public IDirectInputEffect {
public:
    SdlEffect(SdlDevice* device, int axis) : device_(device), axis_(axis) { ++device_->effects_; }
    HRESULT SetParameters(int32_t magnitude, uint32_t flags) override {
        if (flags & DIEP_TYPESPECIFICPARAMS) magnitude_ = std::clamp<int32_t>(magnitude, 0, 10000);
        if (flags & DIEP_START) return Start();
        if (running_) device_->SetRumble(axis_, magnitude_, true);
        return DI_OK;
    }
    HRESULT Start() override {
        running_ = true;
        device_->SetRumble(axis_, magnitude_, true);
        return DI_OK;
    }
    HRESULT Stop() override {
        running_ = false;
        device_->SetRumble(axis_, 0, false);
        return DI_OK;
    }
    void Release() override { delete this; }

private:
    ~SdlEffect() override { --device_->effects_; }
    SdlDevice* device_;
    int axis_;
    int32_t magnitude_ = 0;
    bool running_ = false;
};

HRESULT SdlDevice::CreateConstantForceEffect(int axis, IDirectInputEffect** effect) {
    if (!effect) return DIERR_INVALIDPARAM;
    *effect = nullptr;
    if (axis < 0 || axis >= CountForceFeedbackAxes()) return DIERR_INVALIDPARAM;
    *effect = new SdlEffect(this, axis);
    return DI_OK;
}

void SdlDevice::Release() {
    // Effects hold the device; a device released before its effects stays until
    // they are gone would be a use after free, so the owner releases effects first.
    delete this;
}

class SdlDirectInput final : public IDirectInput8 {
public:
    HRESULT CreateDevice(DIDeviceKind kind, const DIDEVICEINSTANCE* instance, IDirectInputDevice8** device) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        SDL_Joystick* joystick = nullptr;
        if (kind == DIDeviceKind::GameController) {
            if (!instance) return DIERR_INVALIDPARAM;
            const int count = SDL_NumJoysticks();
            for (int i = 0; i < count && !joystick; ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == instance->instanceId) joystick = SDL_JoystickOpen(i);
            }
            if (!joystick) return DIERR_DEVICENOTREG;
        }
        if (!StartSdlInput()) {
            if (joystick) SDL_JoystickClose(joystick);
            return DIERR_GENERIC;
        }
        *device = new SdlDevice(kind, joystick);
        return DI_OK;
    }

    HRESULT EnumDevices(uint32_t deviceClass, EnumDevicesCallback callback, void* context, uint32_t) override {
        if (deviceClass != DI8DEVCLASS_GAMECTRL || !callback) return DIERR_INVALIDPARAM;
        SDL_JoystickUpdate();
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            DIDEVICEINSTANCE d{};
            d.instanceId = SDL_JoystickGetDeviceInstanceID(i);
            d.productData1 = (uint32_t(SDL_JoystickGetDeviceProduct(i)) << 16) | SDL_JoystickGetDeviceVendor(i);
            const char* name = SDL_JoystickNameForIndex(i);
            std::snprintf(d.productName, sizeof d.productName, "%s", name ? name : "");
            if (!callback(&d, context)) break;
        }
        return DI_OK;
    }

    void Release() override {
        StopSdlInput();
        delete this;
    }
};

}  // namespace

int ScanCodeFromSdl(int sdlScancode) {
    for (const ScanPair& p : kScanPairs)
        if (p.sdl == sdlScancode) return p.code;
    return 0;
}

bool IsScanCodeDown(int code) { return code > 0 && code < 256 && (g_keys[code] & 0x80) != 0; }

bool GetClientCursor(int* x, int* y, int* width, int* height) {
    SDL_Window* window = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseFocus() : nullptr;
    if (!window) return false;
    SDL_GetMouseState(x, y);
    SDL_GetWindowSize(window, width, height);
    return true;
}

HRESULT DirectInput8Create(void*, uint32_t version, IDirectInput8** out) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION) return DIERR_GENERIC;
    if (!StartSdlInput()) return DIERR_GENERIC;
    *out = new SdlDirectInput;
    return DI_OK;
}

bool IsXInputDevice(const DIDEVICEINSTANCE* device) {
    if (!device) return false;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == device->instanceId) return SDL_IsGameController(i) == SDL_TRUE;
    return false;
}

uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, XINPUT_CAPABILITIES* caps) {
    if (user >= XUSER_MAX_COUNT) return ERROR_DEVICE_NOT_CONNECTED;
    RefreshUserSlots();
    if (!g_users[user].controller) return ERROR_DEVICE_NOT_CONNECTED;
    if (caps) {
        *caps = XINPUT_CAPABILITIES{};
        caps->Type = 1;     // game pad
        caps->SubType = 1;  // game pad
        caps->Vibration = {0xFFFF, 0xFFFF};
    }
    (void)flags;
    return ERROR_SUCCESS;
}

uint32_t XInputGetState(uint32_t user, XINPUT_STATE* state) {
    if (user >= XUSER_MAX_COUNT || !state) return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameController* c = g_users[user].controller;
    if (!c || !SDL_GameControllerGetAttached(c)) return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameControllerUpdate();
    struct ButtonBit {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    static constexpr ButtonBit kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    XINPUT_GAMEPAD pad{};
    for (const ButtonBit& b : kButtons)
        if (SDL_GameControllerGetButton(c, b.button)) pad.wButtons |= b.bit;
    pad.bLeftTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = Negate(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));  // up positive
    pad.sThumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = Negate(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    if (std::memcmp(&pad, &state->Gamepad, sizeof pad) != 0) ++state->dwPacketNumber;
    state->Gamepad = pad;
    return ERROR_SUCCESS;
}

uint32_t XInputSetState(uint32_t user, XINPUT_VIBRATION* vibration) {
    if (user >= XUSER_MAX_COUNT || !vibration) return ERROR_DEVICE_NOT_CONNECTED;
    SDL_GameController* c = g_users[user].controller;
    if (!c || !SDL_GameControllerGetAttached(c)) return ERROR_DEVICE_NOT_CONNECTED;
    ++g_users[user].setStateCalls;
    // Motor speeds hold until the next call.
    SDL_GameControllerRumble(c, vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, 0xFFFFFFFFu);
    return ERROR_SUCCESS;
}

int XInputSetStateCount(uint32_t user) { return user < XUSER_MAX_COUNT ? g_users[user].setStateCalls : 0; }

}  // namespace win
