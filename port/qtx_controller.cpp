#include "port/qtx_controller.h"

#include "port/qtx_timer.h"

using qtx_controller::kPadIdMapEntries;
using qtx_controller::kSlots;
using qtx_controller::kUntimedVibrationMs;

ControllerIdPair PadIdMap[kPadIdMapEntries];

// Keyboard key ids (the keyboard device's numbering) per controller id; -1 none.
const KeyMapEntry kDefaultKeyMap[kKeyMapEntries] = {
    {0, 27},  {1, 120},  {2, 125}, {3, 122},  {4, 123}, {5, 44},  {6, 43},  {7, 30},  {8, 29},
    {9, -1},  {10, -1},  {11, 15}, {12, 16},  {13, -1}, {14, -1}, {15, -1}, {16, -1}, {17, 30},
    {18, 37}, {19, 105}, {20, 71}, {21, 75},  {22, 74}, {23, 76}, {24, 81}, {25, 78}, {26, 79},
    {27, 80}, {28, -1},  {29, -1}, {30, 115}, {31, 54}, {32, -1}, {33, -1}, {34, -1}, {35, -1},
};

namespace {

// Device input ids of the controller ids 0-16.
constexpr int32_t kPadInputOfController[kPadIdMapEntries] = {7, 32, 33, 34, 35, 0,  1,  2, 3,
                                                             4, 5,  36, 37, 38, 39, 40, 41};

constexpr int kSpaceKeyId = 56;
constexpr int kEscapeKeyId = 0;

double NowMs() { return QTXFrameTimer::GetInstance()->currentMs; }

int32_t PadInput(int id) { return id >= 0 && id < kPadIdMapEntries ? PadIdMap[id].mappedId : -1; }

int32_t KeyOf(int id) { return id >= 0 && id < kKeyMapEntries ? KeyMap[id].key : -1; }

QTXControllerManager* g_manager = nullptr;

struct ManagerReaper {
    ~ManagerReaper() { QTXControllerManager::DestroyInstance(); }
} g_managerReaper;

}  // namespace

// ---- QTXController ----

QTXController::QTXController(QTXInputSystem* input, int32_t slot)
    : input(input),
      slot(slot),
      timedVibration(false),
      vibrationDurationMs(0.0),
      vibrationStartMs(0.0),
      vibrationStrength(0) {}

QTXController::~QTXController() = default;

QTXInputDevice* QTXController::Device() { return input ? input->GetController(slot) : GetNoController(); }

void QTXController::Update() {
    if (vibrationDurationMs > 0.0 && vibrationStartMs + vibrationDurationMs <= NowMs()) {
        if (QTXPadDevice* pad = AsPadDevice(Device())) pad->StopVibration();
        if (timedVibration) {
            vibrationStrength = 0;
            vibrationDurationMs = -1.0;
        }
    }
}

bool QTXController::IsButtonPressed(int id) {
    QTXInputDevice* c = Device();
    if (QTXPadDevice* pad = AsPadDevice(c)) {
        const int32_t input = PadInput(id);
        return input >= 0 && pad->Pressed(input);
    }
    if (QTXKeyboardDevice* keyboard = AsKeyboardDevice(c)) {
        if (id < 0 || id >= 32) return false;
        if (id == 5 && keyboard->Pressed(kSpaceKeyId)) return true;
        if (id == 6 && keyboard->Pressed(kEscapeKeyId)) return true;
        const int32_t key = KeyOf(id);
        return key >= 0 && keyboard->Pressed(key);
    }
    return false;
}

bool QTXController::IsButtonDown(int id) {
    QTXInputDevice* c = Device();
    if (QTXPadDevice* pad = AsPadDevice(c)) {
        if (id == 11 || id == 12) return pad->GetValue(PadInput(id)) > qtx_input::kDigitalThreshold;
        const int32_t input = PadInput(id);
        return input >= 0 && pad->IsDown(input);
    }
    if (QTXKeyboardDevice* keyboard = AsKeyboardDevice(c)) {
        if (id < 0 || id >= 32) return false;
        const int32_t key = KeyOf(id);
        return key >= 0 && keyboard->IsDown(key);
    }
    return false;
}

float QTXController::GetAxis(int id) {
    QTXPadDevice* pad = AsPadDevice(Device());
    const int32_t input = PadInput(id);
    return pad && input >= 0 ? pad->GetValue(input) : 0.0f;
}

void QTXController::StartVibration(int32_t strength, int32_t secondStrength) {
    QTXPadDevice* pad = AsPadDevice(Device());
    if (!pad || strength == vibrationStrength) return;
    timedVibration = false;
    vibrationDurationMs = kUntimedVibrationMs;
    vibrationStrength = strength;
    vibrationStartMs = NowMs();
    pad->SetVibration(strength, secondStrength);
}

void QTXController::StopVibration() {
    QTXPadDevice* pad = AsPadDevice(Device());
    if (!pad || timedVibration) return;
    vibrationDurationMs = -1.0;
    vibrationStrength = 0;
    pad->StopVibration();
}

void QTXController::StartTimedVibration(int32_t strength, int32_t secondStrength, double durationMs) {
    QTXPadDevice* pad = AsPadDevice(Device());
    if (!pad) return;
    vibrationDurationMs = durationMs;
    timedVibration = true;
    vibrationStrength = strength;
    vibrationStartMs = NowMs();
    pad->SetVibration(strength, secondStrength);
}

bool QTXController::IsConnected() { return Device()->IsConnected(); }

// ---- QTXControllerAll ----

QTXControllerAll::QTXControllerAll(QTXInputSystem* input, QTXController* const* controllers)
    : QTXController(input, -1), controllers_(controllers) {}

bool QTXControllerAll::IsButtonPressed(int id) {
    for (int i = 0; i < kSlots; ++i)
        if (controllers_[i] && controllers_[i]->IsButtonPressed(id)) return true;
    return false;
}

bool QTXControllerAll::IsButtonDown(int id) {
    for (int i = 0; i < kSlots; ++i)
        if (controllers_[i] && controllers_[i]->IsButtonDown(id)) return true;
    return false;
}

// ---- QTXControllerManager ----

QTXControllerManager* QTXControllerManager::GetInstance() {
    if (!g_manager) g_manager = new QTXControllerManager;
    return g_manager;
}

void QTXControllerManager::DestroyInstance() {
    delete g_manager;
    g_manager = nullptr;
}

QTXControllerManager::QTXControllerManager()
    : preferredSlot(-1), startSlot(-1), controllers{}, input(nullptr), anyController(nullptr) {
    input = new QTXInputSystem(new QTXInputBackend);
    for (int n = 0; n < kPadIdMapEntries; ++n) PadIdMap[n] = {n, kPadInputOfController[n]};
    for (int n = 0; n < kKeyMapEntries; ++n) KeyMap[n] = kDefaultKeyMap[n];
    for (int i = 0; i < kSlots; ++i) controllers[i] = new QTXController(input, i);
}

QTXControllerManager::~QTXControllerManager() {
    delete anyController;
    anyController = nullptr;
    for (QTXController*& c : controllers) {
        delete c;
        c = nullptr;
    }
    if (input) input->Stop();
    delete input;
    input = nullptr;
}

void QTXControllerManager::Update() {
    input->Update();
    for (QTXController* c : controllers) c->Update();
    const bool preferredExists = preferredSlot >= 0 && preferredSlot < kSlots;
    if (!preferredExists && !anyController) anyController = new QTXControllerAll(input, controllers);
}

QTXController* FindConnectedController(QTXControllerManager* manager, int n) {
    if (!manager || n < 0) return nullptr;
    for (QTXController* c : manager->controllers) {
        if (!c || !manager->input->GetController(c->slot)->IsPad()) continue;
        if (n-- == 0) return c;
    }
    return nullptr;
}

QTXController* FindKeyboardController(QTXControllerManager* manager) {
    if (!manager) return nullptr;
    for (QTXController* c : manager->controllers)
        if (c && manager->input->GetController(c->slot)->IsKeyboard()) return c;
    return nullptr;
}

int FindStartController(QTXControllerManager* manager) {
    if (!manager) return -1;
    for (int i = 0; i < kSlots; ++i)
        if (manager->controllers[i] && manager->controllers[i]->IsButtonPressed(0)) return i;
    return -1;
}
