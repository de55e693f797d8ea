// The input system facade. The controller layer reaches the input back end only
// through this object: every call is forwarded when a back end exists, and
// answered with harmless defaults (no-device objects, false, 0) when none does,
// so the port runs without any input device.
#pragma once
#include <cstdint>

#include "platform/win_window.h"
#include "port/qtx_input_device.h"

class QTXInputSystem {
public:
    // Takes ownership of the back end (may be null).
    explicit QTXInputSystem(QTXInputBackend* backend);
    // Destroys the back end and clears the pointer.
    virtual ~QTXInputSystem();
    // Stops first when started; then starts the back end with the two handles.
    virtual void Start(void* instance, win::WindowHandle window);
    virtual void Stop();
    virtual void Update();
    virtual QTXMouseDevice* GetMouse(int n);
    virtual QTXKeyboardDevice* GetKeyboard(int n);
    virtual QTXPadDevice* GetPad(int n);
    // The controller device of a controller slot number.
    virtual QTXInputDevice* GetController(int n);
    virtual void HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam);
    virtual bool IsMouseConnected();
    virtual bool IsKeyboardConnected();
    // Number of connected pads (the "-r" switch assigns input ways from it).
    virtual int CountConnectedPads();
    // The back end's device-change check.
    virtual bool RescanPads();

    QTXInputBackend* backend;
    uint8_t started;
};
#if defined(__i386__)
static_assert(sizeof(QTXInputSystem) == 12, "input facade keeps its 32-bit layout");
#endif

// The device when it is a keyboard, respectively a pad; else null.
QTXKeyboardDevice* AsKeyboardDevice(QTXInputDevice* device);
QTXPadDevice* AsPadDevice(QTXInputDevice* device);
