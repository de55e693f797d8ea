#include "port/qtx_input.h"

QTXInputSystem::QTXInputSystem(QTXInputBackend* backend) : backend(backend), started(0) {}

QTXInputSystem::~QTXInputSystem() {
    delete backend;
    backend = nullptr;
}

void QTXInputSystem::Start(void* instance, win::WindowHandle window) {
    if (started) Stop();
    if (backend) backend->Initialize(instance, window);
    started = 1;
}

void QTXInputSystem::Stop() {
    if (started && backend) backend->Finalize();
    started = 0;
}

void QTXInputSystem::Update() {
    if (backend) backend->Update();
}

QTXMouseDevice* QTXInputSystem::GetMouse(int n) { return backend ? backend->GetMouse(n) : GetNoMouse(); }

QTXKeyboardDevice* QTXInputSystem::GetKeyboard(int n) { return backend ? backend->GetKeyboard(n) : GetNoKeyboard(); }

QTXPadDevice* QTXInputSystem::GetPad(int n) { return backend ? backend->GetPad(n) : GetNoPad(); }

QTXInputDevice* QTXInputSystem::GetController(int n) { return backend ? backend->GetController(n) : GetNoController(); }

void QTXInputSystem::HandleWindowMessage(uint32_t message, win::WPARAM wParam, win::LPARAM lParam) {
    if (backend) backend->HandleWindowMessage(message, wParam, lParam);
}

bool QTXInputSystem::IsMouseConnected() { return backend ? backend->IsMouseConnected() : false; }

bool QTXInputSystem::IsKeyboardConnected() { return backend ? backend->IsKeyboardConnected() : false; }

int QTXInputSystem::CountConnectedPads() { return backend ? backend->CountConnectedPads() : 0; }

bool QTXInputSystem::RescanPads() { return backend ? backend->RescanPads() : false; }

QTXKeyboardDevice* AsKeyboardDevice(QTXInputDevice* device) {
    return device && device->IsKeyboard() ? static_cast<QTXKeyboardDevice*>(device) : nullptr;
}

QTXPadDevice* AsPadDevice(QTXInputDevice* device) {
    return device && device->IsPad() ? static_cast<QTXPadDevice*>(device) : nullptr;
}
