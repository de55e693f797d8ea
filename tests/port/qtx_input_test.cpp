// Controller input driven through SDL itself: virtual joysticks stand for the
// game pads and other game controllers, synthesized key events for the keyboard
// (dummy video driver, no display needed).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "port/app_shell.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "port/qtx_timer.h"
#include "src/kernel/game_flow.h"
#include "src/player/score.h"
#include "support/sdl_test_input.h"

namespace {

testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new sdltest::SdlEnvironment);

using sdltest::RecordRumble;
using sdltest::RumbleLog;

// A virtual joystick; `gamepad` makes it a game controller in SDL's database,
// otherwise it is a plain joystick with six axes, 12 buttons and a hat.
class VirtualStick {
public:
    explicit VirtualStick(bool gamepad) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        if (gamepad) {
            d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            d.naxes = SDL_CONTROLLER_AXIS_MAX;
            d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        } else {
            d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
            d.naxes = 6;
            d.nbuttons = 12;
            d.nhats = 1;
        }
        d.userdata = &rumble;
        d.Rumble = RecordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr);
        id_ = SDL_JoystickInstanceID(joystick_);
        if (!gamepad) {
            // A plain joystick rests centred.
            for (int a = 0; a < 6; ++a) SDL_JoystickSetVirtualAxis(joystick_, a, 0);
        } else {
            SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
            SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        }
        SDL_JoystickUpdate();
    }
    ~VirtualStick() {
        Detach();
        SDL_JoystickClose(joystick_);
        SDL_JoystickUpdate();
    }
    void Detach() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
        SDL_JoystickUpdate();
    }
    void Button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void Axis(int a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    // A game controller's trigger: SDL spreads the joystick range over 0..32767.
    void Trigger(int a, int value0To32767) {
        Axis(a, static_cast<Sint16>(value0To32767 >= 32767 ? 32767 : 2 * value0To32767 - 32768));
    }
    void Hat(Uint8 v) { SDL_JoystickSetVirtualHat(joystick_, 0, v); }

    RumbleLog rumble;

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

void Key(SDL_Scancode code, bool down) { sdltest::PushKey(code, down); }

class InputTest : public testing::Test {
protected:
    void SetUp() override {
        PlayerInputWay[0] = PlayerInputWay[1] = 0;
        QTXFrameTimer::GetInstance()->currentMs = 0.0;
    }
    void TearDown() override { QTXControllerManager::DestroyInstance(); }

    // Creates the manager and starts its devices over what is attached now.
    QTXControllerManager* Start() {
        QTXControllerManager::DestroyInstance();
        QTXControllerManager* m = QTXControllerManager::GetInstance();
        m->input->Start(nullptr, nullptr);
        LinkPadStates();
        return m;
    }
    static void Frame() { ConvertControllersToPads(); }
};

// ---- Devices ----

TEST(InputTables, KeyIdsAndVirtualKeys) {
    struct KeyCase {
        int keyId, code;
    };
    const KeyCase keys[] = {{0, 1},     {27, 28},   {56, 57},   {82, 83}, {83, 86}, {105, 156},
                            {115, 181}, {120, 200}, {143, 237}, {144, 0}, {-1, 0}};
    for (const KeyCase& k : keys) EXPECT_EQ(qtx_input::ScanCodeOfKeyId(k.keyId), k.code) << k.keyId;

    struct VkCase {
        int vk, keyId;
    };
    const VkCase vks[] = {
        {13, 27},  {16, -1},   {17, -1},   {18, -1},  {160, 41}, {161, 53}, {162, 28}, {163, 106},
        {164, 55}, {165, 117}, {108, 105}, {186, 38}, {192, 40}, {222, 39}, {226, 83}, {177, -1},
        {182, -1}, {183, -1},  {65, 29},   {90, 43},  {48, 10},  {38, 120}, {0, -1},   {255, -1},
    };
    for (const VkCase& v : vks) EXPECT_EQ(qtx_input::KeyIdOfVirtualKey(v.vk), v.keyId) << v.vk;
    int mapped = 0;
    for (int vk = 0; vk < 256; ++vk) mapped += qtx_input::KeyIdOfVirtualKey(vk) >= 0 ? 1 : 0;
    EXPECT_EQ(mapped, 126);
}

TEST(InputTables, DeadZones) {
    // Thumb 16,384: 0.5 before the dead zone, (0.5 - 0.24) / 0.76 after.
    EXPECT_NEAR(qtx_input::AxisDeadZone(0.5f, 0.24f), (0.5 - 0.24) / 0.76, 1e-6);
    EXPECT_NEAR(qtx_input::AxisDeadZone(-0.5f, 0.24f), -(0.5 - 0.24) / 0.76, 1e-6);
    EXPECT_EQ(qtx_input::AxisDeadZone(0.2f, 0.24f), 0.0f);
    EXPECT_EQ(qtx_input::AxisDeadZone(20 / 255.0f, 0.1f), 0.0f);
    EXPECT_NEAR(qtx_input::AxisDeadZone(1.0f, 0.1f), 1.0, 1e-6);
    const QTXStick inside = qtx_input::RadialDeadZone({0.1f, 0.1f}, 0.24f);
    EXPECT_EQ(inside.x, 0.0f);
    EXPECT_EQ(inside.y, 0.0f);
    const QTXStick diagonal = qtx_input::RadialDeadZone({1.0f, 1.0f}, 0.24f);
    const double expected = (std::sqrt(2.0) - 0.24) / 0.76;  // along the diagonal
    EXPECT_NEAR(std::hypot(diagonal.x, diagonal.y), expected, 1e-5);
    EXPECT_GT(std::hypot(diagonal.x, diagonal.y), 1.0);
}

TEST_F(InputTest, GamePadConversionsThroughSdl) {
    VirtualStick stick(true);
    QTXControllerManager* m = Start();
    QTXPadDevice* pad = m->input->GetPad(0);
    ASSERT_TRUE(pad->IsPad());
    ASSERT_TRUE(pad->IsConnected());

    stick.Axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    stick.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 2600);  // byte 20 (0.078)
    stick.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    m->Update();
    EXPECT_NEAR(pad->GetValue(38), (0.5 - 0.24) / 0.76, 1e-5);
    EXPECT_EQ(pad->GetValue(36), 0.0f);
    EXPECT_EQ(pad->GetValue(37), 1.0f);
    EXPECT_TRUE(pad->IsDown(37));  // above the digital threshold
    EXPECT_FALSE(pad->IsDown(36));

    // (0.1, 0.1) lies inside the radial dead zone; SDL's y axis points down.
    stick.Axis(SDL_CONTROLLER_AXIS_LEFTX, 3277);
    stick.Axis(SDL_CONTROLLER_AXIS_LEFTY, -3277);
    m->Update();
    EXPECT_EQ(pad->GetStick(78).x, 0.0f);
    EXPECT_EQ(pad->GetStick(78).y, 0.0f);
    EXPECT_EQ(pad->GetValue(78), 0.0f);
    stick.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    stick.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // full up-right
    m->Update();
    EXPECT_GT(pad->GetStick(78).y, 0.9f);
    EXPECT_GT(pad->GetValue(78), 1.0f);
    EXPECT_EQ(pad->GetStick(38).x, 0.0f);  // not a vector id

    // A button held for two updates: pressed on the first, held on the second.
    stick.Button(SDL_CONTROLLER_BUTTON_B, true);
    m->Update();
    EXPECT_TRUE(pad->Pressed(1));
    EXPECT_FALSE(pad->Held(1));
    m->Update();
    EXPECT_FALSE(pad->Pressed(1));
    EXPECT_TRUE(pad->Held(1));
    stick.Button(SDL_CONTROLLER_BUTTON_B, false);
    m->Update();
    EXPECT_TRUE(pad->Released(1));
    EXPECT_TRUE(pad->IsUp(1));
}

TEST_F(InputTest, PlainJoystickIsReadAsAGenericController) {
    VirtualStick stick(false);
    QTXControllerManager* m = Start();
    QTXPadDevice* pad = m->input->GetPad(0);
    ASSERT_TRUE(pad->IsPad());
    ASSERT_NE(dynamic_cast<QTXDirectInputPad*>(pad), nullptr);

    struct HatCase {
        Uint8 hat;
        bool up, down, left, right;
    };
    const HatCase hats[] = {
        {SDL_HAT_CENTERED, false, false, false, false}, {SDL_HAT_UP, true, false, false, false},
        {SDL_HAT_RIGHTUP, true, false, false, true},    {SDL_HAT_RIGHT, false, false, false, true},
        {SDL_HAT_DOWN, false, true, false, false},      {SDL_HAT_LEFTDOWN, false, true, true, false},
        {SDL_HAT_LEFTUP, true, false, true, false},
    };
    for (const HatCase& h : hats) {
        stick.Hat(h.hat);
        m->Update();
        EXPECT_EQ(pad->IsDown(32), h.up) << int(h.hat);
        EXPECT_EQ(pad->IsDown(33), h.down) << int(h.hat);
        EXPECT_EQ(pad->IsDown(34), h.left) << int(h.hat);
        EXPECT_EQ(pad->IsDown(35), h.right) << int(h.hat);
    }

    // Axes 0..65535 centred at 32768: X at the far right, Y pushed up.
    stick.Axis(0, 32767);
    stick.Axis(1, -16384);
    stick.Button(7, true);
    m->Update();
    EXPECT_NEAR(pad->GetValue(38), ((65535 - 32768) / 32767.0 - 0.24) / 0.76, 1e-5);
    EXPECT_NEAR(pad->GetValue(39), ((32768 - 16384) / 32767.0 - 0.24) / 0.76, 1e-5);
    EXPECT_TRUE(pad->Pressed(7));
    EXPECT_EQ(pad->GetValue(7), 1.0f);
    EXPECT_EQ(pad->GetValue(36), 0.0f);  // Z centred: neither trigger
    EXPECT_EQ(pad->GetValue(37), 0.0f);
    // Z below the centre is the right trigger.
    stick.Axis(2, -32768 + 1);
    m->Update();
    EXPECT_NEAR(pad->GetValue(37), ((32767 - 1) / 32767.0 - 0.1) / 0.9, 1e-5);

    // A failed read gives the neutral state: sticks centred, hat centred, no buttons.
    stick.Hat(SDL_HAT_UP);
    m->Update();
    EXPECT_TRUE(pad->IsDown(32));
    stick.Detach();
    m->Update();
    EXPECT_FALSE(pad->IsDown(32));
    EXPECT_FALSE(pad->IsDown(7));
    EXPECT_TRUE(pad->Released(7));
    EXPECT_EQ(pad->GetValue(38), 0.0f);
    EXPECT_EQ(pad->GetValue(39), 0.0f);
    EXPECT_EQ(pad->GetValue(37), 0.0f);
}

TEST_F(InputTest, ControllerListOrderAndNoDeviceObjects) {
    VirtualStick plain(false);
    VirtualStick gamepad(true);
    QTXControllerManager* m = Start();
    QTXInputSystem* in = m->input;
    EXPECT_TRUE(in->GetController(0)->IsKeyboard());
    EXPECT_TRUE(in->GetController(1)->IsMouse());
    EXPECT_NE(dynamic_cast<QTXDirectInputPad*>(in->GetController(2)), nullptr);
    EXPECT_NE(dynamic_cast<QTXXInputPad*>(in->GetController(3)), nullptr);
    EXPECT_EQ(in->CountConnectedPads(), 2);

    QTXInputDevice* none = in->GetController(7);
    EXPECT_EQ(none, GetNoController());
    EXPECT_EQ(none->deviceIndex, -1);
    for (bool answer : {none->IsMouse(), none->IsKeyboard(), none->IsPad(), none->IsConnected(), none->IsDown(0),
                        none->Pressed(0), none->Held(0), none->Released(0)})
        EXPECT_FALSE(answer);
    EXPECT_EQ(in->GetMouse(1), GetNoMouse());
    EXPECT_EQ(in->GetKeyboard(1), GetNoKeyboard());
    EXPECT_EQ(in->GetPad(5), GetNoPad());
    EXPECT_FALSE(GetNoPad()->IsPad());
    EXPECT_EQ(GetNoPad()->GetValue(38), 0.0f);
    EXPECT_EQ(AsPadDevice(GetNoPad()), nullptr);
    EXPECT_EQ(AsKeyboardDevice(in->GetController(0)), in->GetController(0));

    // Pads are handed out in slot order.
    EXPECT_EQ(FindConnectedController(m, 0)->slot, 2);
    EXPECT_EQ(FindConnectedController(m, 1)->slot, 3);
    EXPECT_EQ(FindConnectedController(m, 2), nullptr);
    EXPECT_EQ(FindKeyboardController(m)->slot, 0);
}

TEST_F(InputTest, RescanFindsANewGamePad) {
    QTXControllerManager* m = Start();
    const int before = m->input->CountConnectedPads();
    EXPECT_FALSE(m->input->RescanPads());
    {
        VirtualStick late(true);
        EXPECT_TRUE(m->input->RescanPads());
        EXPECT_EQ(m->input->CountConnectedPads(), before + 1);
        EXPECT_FALSE(m->input->RescanPads());
    }
    m->Update();  // the pad went away: still listed, no longer connected
    EXPECT_EQ(m->input->CountConnectedPads(), before);
}

class RecordingBackend : public QTXInputBackend {
public:
    explicit RecordingBackend(std::vector<std::string>* log) : log_(log) {}
    bool Initialize(void*, win::WindowHandle) override {
        log_->push_back("start");
        return true;
    }
    void Finalize() override { log_->push_back("stop"); }

private:
    std::vector<std::string>* log_;
};

TEST(InputFacade, StartTwiceStopsInBetweenAndDefaultsWithoutBackEnd) {
    std::vector<std::string> log;
    {
        QTXInputSystem facade(new RecordingBackend(&log));
        facade.Start(nullptr, nullptr);
        facade.Start(nullptr, nullptr);
        facade.Stop();
        facade.Stop();  // not started: nothing
    }
    const std::vector<std::string> expected = {"start", "stop", "start", "stop"};
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4), expected);

    QTXInputSystem bare(nullptr);
    bare.Start(nullptr, nullptr);
    EXPECT_EQ(bare.started, 1);
    EXPECT_EQ(bare.GetController(0), GetNoController());
    EXPECT_EQ(bare.GetController(5), GetNoController());
    EXPECT_EQ(bare.GetController(0)->deviceIndex, -1);
    EXPECT_EQ(bare.GetMouse(0), GetNoMouse());
    EXPECT_EQ(bare.CountConnectedPads(), 0);
    EXPECT_FALSE(bare.IsKeyboardConnected());
    EXPECT_FALSE(bare.RescanPads());
}

// ---- Pad records ----

TEST_F(InputTest, DefaultKeyMapGivesTheGameBits) {
    Start();
    struct Case {
        SDL_Scancode key;
        uint32_t bit;
        int16_t stickX, stickY;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 0x8, 0, 0},   {SDL_SCANCODE_UP, 0x10, 0, -225},   {SDL_SCANCODE_DOWN, 0x20, 0, 227},
        {SDL_SCANCODE_LEFT, 0x40, -227, 0}, {SDL_SCANCODE_RIGHT, 0x80, 225, 0}, {SDL_SCANCODE_X, 0x4, 0, 0},
        {SDL_SCANCODE_Z, 0x2, 0, 0},        {SDL_SCANCODE_S, 0x400, 0, 0},      {SDL_SCANCODE_A, 0x200, 0, 0},
        {SDL_SCANCODE_Q, 0x20000, 0, 0},    {SDL_SCANCODE_W, 0x10000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        Key(c.key, true);
        Frame();
        const PadState* s = GetPadState(0);
        EXPECT_EQ(s->held, c.bit);
        EXPECT_EQ(s->pressed, c.bit);
        EXPECT_EQ(s->notHeld, ~c.bit);
        EXPECT_EQ(s->stickX, c.stickX);
        EXPECT_EQ(s->stickY, c.stickY);
        EXPECT_EQ(s->support, 0x1F07FEu);
        EXPECT_EQ(s->connection->connection, 0x101);
        Frame();
        EXPECT_EQ(s->held, c.bit);
        EXPECT_EQ(s->pressed, 0u);  // down in both frames: held only
        EXPECT_EQ(s->released, 0u);
        Key(c.key, false);
        Frame();
        EXPECT_EQ(s->held, 0u);
        EXPECT_EQ(s->released, c.bit);
    }
    // L on the keyboard is a full analog press.
    Key(SDL_SCANCODE_Q, true);
    Frame();
    EXPECT_EQ(GetPadState(0)->lAnalog, 255);
    Key(SDL_SCANCODE_Q, false);
    // Right wins over left.
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_RIGHT, true);
    Frame();
    EXPECT_EQ(GetPadState(0)->stickX, 225);
    Key(SDL_SCANCODE_LEFT, false);
    Key(SDL_SCANCODE_RIGHT, false);
    // The second keyboard player on port 1.
    Key(SDL_SCANCODE_KP_ENTER, true);
    Frame();
    EXPECT_EQ(GetPadState(6)->held, 0x8u);
    EXPECT_EQ(GetPadState(0)->held, 0u);
    Key(SDL_SCANCODE_KP_ENTER, false);
    Frame();
}

TEST_F(InputTest, KeysGoUpWhenTheWindowLosesFocus) {
    Start();
    Key(SDL_SCANCODE_RETURN, true);
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0x8u);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0u);
    EXPECT_EQ(GetPadState(0)->released, 0x8u);
}

TEST_F(InputTest, GamePadButtonsAndSticksReachPort0) {
    VirtualStick stick(true);
    PlayerInputWay[0] = 1;
    Start();
    stick.Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0x4u);
    EXPECT_EQ(GetPadState(0)->pressed, 0x4u);
    stick.Button(SDL_CONTROLLER_BUTTON_A, false);

    struct StickCase {
        Sint16 sdlX, sdlY;
        int16_t stickX, stickY;
    };
    // Full deflection: (32767 / 32768 - 0.24) / 0.76 x 127 truncates to 126, and
    // 126 x 128 / 72 to 224; the far left reads -1 exactly: -127 -> -225.
    const StickCase sticks[] = {
        {32767, 0, 224, 0}, {-32768, 0, -225, 0}, {0, -32768, 0, -224}, {0, 32767, 0, 224}, {5000, 0, 0, 0}};
    for (const StickCase& c : sticks) {
        stick.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.sdlX);
        stick.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.sdlY);
        Frame();
        EXPECT_EQ(GetPadState(0)->stickX, c.stickX) << c.sdlX << "," << c.sdlY;
        EXPECT_EQ(GetPadState(0)->stickY, c.stickY) << c.sdlX << "," << c.sdlY;
    }

    // Second stick fully left, no L trigger: raw L = 254 and the L bit is held.
    stick.Axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    Frame();
    EXPECT_EQ(RawPads[0].stick2X, -127);
    EXPECT_EQ(RawPads[0].lAnalog, 254);
    EXPECT_EQ(GetPadState(0)->lAnalog, 254);
    EXPECT_EQ(GetPadState(0)->held & 0x20000u, 0x20000u);
    EXPECT_EQ(GetPadState(0)->stick2X, -127);
    stick.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    stick.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Frame();
    EXPECT_EQ(GetPadState(0)->rAnalog, 255);
    EXPECT_EQ(GetPadState(0)->held, 0x10000u);
}

TEST_F(InputTest, OnePadTwoPadPlayersSecondFallsBackToTheKeyboard) {
    VirtualStick stick(true);
    PlayerInputWay[0] = PlayerInputWay[1] = 1;
    Start();
    stick.Button(SDL_CONTROLLER_BUTTON_START, true);
    Key(SDL_SCANCODE_KP_ENTER, true);
    Key(SDL_SCANCODE_RETURN, true);  // port 0's key: port 0 reads the pad instead
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0x8u);
    EXPECT_EQ(GetPadState(6)->held, 0x8u);
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_KP_ENTER, false);
    stick.Button(SDL_CONTROLLER_BUTTON_START, false);
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0u);
    EXPECT_EQ(GetPadState(6)->held, 0u);
}

TEST_F(InputTest, KeyboardPlayersLeaveConnectedPadsUnread) {
    VirtualStick first(true), second(true);
    Start();  // both players on the keyboard
    first.Button(SDL_CONTROLLER_BUTTON_A, true);
    second.Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    for (int id : {0, 6, 12, 18}) EXPECT_EQ(GetPadState(id)->held, 0u) << id;
    PlayerInputWay[1] = 1;  // the second player takes the first pad
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0u);
    EXPECT_EQ(GetPadState(6)->held, 0x4u);
    EXPECT_EQ(GetPadState(12)->held, 0u);
}

TEST(PadRecords, GetPadStatePorts) {
    struct Case {
        int id, port;
    };
    const Case cases[] = {{0, 0}, {6, 1}, {12, 2}, {18, 3}, {5, 0}, {19, 0}, {-1, 0}, {100, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetPadState(c.id), &PadStates[c.port]) << c.id;
}

TEST_F(InputTest, AutoAssignFromTheNumberOfPads) {
    struct Case {
        int pads;
        int32_t before0, before1, after0, after1;
    };
    const Case cases[] = {
        {0, 1, 1, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, 0, 1}, {2, 0, 0, 1, 1}, {2, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<VirtualStick>> sticks;
        for (int i = 0; i < c.pads; ++i) sticks.push_back(std::make_unique<VirtualStick>(true));
        Start();
        PlayerInputWay[0] = c.before0;
        PlayerInputWay[1] = c.before1;
        AutoAssignPads();
        EXPECT_EQ(PlayerInputWay[0], c.after0) << c.pads << " " << c.before0 << c.before1;
        EXPECT_EQ(PlayerInputWay[1], c.after1) << c.pads << " " << c.before0 << c.before1;
        QTXControllerManager::DestroyInstance();
    }
    // With one pad and both flags 0 at start, player 0 gets the pad.
    VirtualStick stick(true);
    Start();
    AutoAssignPads();
    stick.Button(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    EXPECT_EQ(GetPadState(0)->held, 0x4u);
}

TEST_F(InputTest, VibrationStartsOnceAndStopsAfterASecond) {
    VirtualStick stick(true);
    PlayerInputWay[0] = 1;
    QTXControllerManager* m = Start();
    QTXController* c = FindConnectedController(m, 0);
    ASSERT_NE(c, nullptr);
    auto* pad = dynamic_cast<QTXXInputPad*>(m->input->GetController(c->slot));
    ASSERT_NE(pad, nullptr);
    const int base = win::XInputSetStateCount(pad->user());

    QTXFrameTimer::GetInstance()->currentMs = 5000.0;
    c->StartVibration(100, 100);
    c->StartVibration(100, 100);
    EXPECT_EQ(win::XInputSetStateCount(pad->user()), base + 1);
    EXPECT_EQ(stick.rumble.calls, 1);
    EXPECT_EQ(stick.rumble.low, 200);  // motor speed = value x 2
    EXPECT_EQ(stick.rumble.high, 200);

    // After 1,000 ms the device stops but the strength stays: a repeat does nothing.
    QTXFrameTimer::GetInstance()->currentMs = 6000.0;
    m->Update();
    EXPECT_FALSE(pad->vibrating());
    EXPECT_EQ(stick.rumble.low, 0);
    c->StartVibration(100, 100);
    EXPECT_FALSE(pad->vibrating());
    c->StopVibration();
    c->StartVibration(100, 100);
    EXPECT_TRUE(pad->vibrating());

    // Motor speeds clamp; -1 keeps a motor.
    pad->SetVibration(40000, -1);
    EXPECT_EQ(pad->vibration().wLeftMotorSpeed, 65535);
    EXPECT_EQ(pad->vibration().wRightMotorSpeed, 200);

    // A timed vibration is not stopped by StopVibration, and ends on time.
    c->StartTimedVibration(50, 50, 300.0);
    c->StopVibration();
    EXPECT_TRUE(pad->vibrating());
    QTXFrameTimer::GetInstance()->currentMs = 6300.0;
    m->Update();
    EXPECT_FALSE(pad->vibrating());
    EXPECT_EQ(c->vibrationStrength, 0);
    EXPECT_EQ(c->vibrationDurationMs, -1.0);

    // Through the player call; a keyboard player gets nothing.
    ControlPlayerVibration(0, 1, 120, 120);
    EXPECT_TRUE(pad->vibrating());
    ControlPlayerVibration(0, 2, 0, 0);
    EXPECT_FALSE(pad->vibrating());
    PlayerInputWay[0] = 0;
    ControlPlayerVibration(0, 1, 120, 120);
    EXPECT_FALSE(pad->vibrating());
}

TEST_F(InputTest, TwoPlayerSwapValueExchangesThePlayersVibration) {
    VirtualStick first(true), second(true);
    PlayerInputWay[0] = PlayerInputWay[1] = 1;
    Start();
    // Swap value 3: player index 2 is served by player 1's pad (the second one).
    PadSwapPlayer = 3;
    ControlPlayerVibration(2, 1, 120, 120);
    EXPECT_EQ(first.rumble.calls, 0);
    EXPECT_EQ(second.rumble.calls, 1);
    EXPECT_EQ(second.rumble.low, 240);
    ControlPlayerVibration(2, 2, 0, 0);
    // No swap: player index 2 has no pad of its own, nothing vibrates.
    PadSwapPlayer = 0;
    const int calls = second.rumble.calls;
    ControlPlayerVibration(2, 1, 120, 120);
    EXPECT_EQ(first.rumble.calls, 0);
    EXPECT_EQ(second.rumble.calls, calls);
}

TEST_F(InputTest, PlainJoystickRumblesThroughItsEffects) {
    VirtualStick stick(false);
    QTXControllerManager* m = Start();
    auto* pad = dynamic_cast<QTXDirectInputPad*>(m->input->GetPad(0));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->effectCount(), 2);
    pad->SetVibration(32767, -1);  // magnitude 10,000: full speed on the first motor
    EXPECT_EQ(stick.rumble.low, 65535);
    EXPECT_EQ(stick.rumble.high, 0);
    pad->StopVibration();
    EXPECT_EQ(stick.rumble.low, 0);
}

TEST_F(InputTest, KeyEventsFromWindowMessages) {
    QTXControllerManager* m = Start();
    QTXKeyboardDevice* keyboard = m->input->GetKeyboard(0);
    ASSERT_TRUE(keyboard->IsKeyboard());
    const win::LPARAM repeat = win::LPARAM(1) << 30;
    m->input->HandleWindowMessage(win::WM_KEYDOWN, 13, 1);
    m->input->HandleWindowMessage(win::WM_KEYDOWN, 13, 1 | repeat);
    m->input->HandleWindowMessage(win::WM_KEYUP, 0x10, 1);  // generic Shift: no key id
    Key(SDL_SCANCODE_LALT, true);
    m->input->HandleWindowMessage(win::WM_SYSKEYUP, 'A', 1);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_RCTRL, true);
    Key(SDL_SCANCODE_LSHIFT, true);
    m->input->HandleWindowMessage(win::WM_KEYDOWN, 'Z', 1);
    Key(SDL_SCANCODE_RCTRL, false);
    Key(SDL_SCANCODE_LSHIFT, false);

    struct Expected {
        int32_t key, flags;
    };
    const Expected expected[] = {{27, 1}, {27, 5}, {-1, 2}, {29, 10}, {43, 1 + 16 + 32}};
    for (const Expected& e : expected) {
        QTXKeyEvent event{};
        ASSERT_TRUE(keyboard->NextKeyEvent(&event));
        EXPECT_EQ(event.key, e.key);
        EXPECT_EQ(event.flags, e.flags);
    }
    QTXKeyEvent event{};
    EXPECT_FALSE(keyboard->NextKeyEvent(&event));

    // An event lives four updates unless read earlier.
    m->input->HandleWindowMessage(win::WM_KEYDOWN, 13, 1);
    for (int i = 0; i < 3; ++i) m->input->Update();
    EXPECT_EQ(static_cast<QTXKeyboard*>(keyboard)->QueuedKeyEvents(), 1);
    m->input->Update();
    EXPECT_EQ(static_cast<QTXKeyboard*>(keyboard)->QueuedKeyEvents(), 0);

    // A full ring drops its oldest event.
    for (int i = 0; i < 33; ++i) m->input->HandleWindowMessage(win::WM_KEYDOWN, i == 0 ? 'A' : 'B', 1);
    EXPECT_EQ(static_cast<QTXKeyboard*>(keyboard)->QueuedKeyEvents(), 32);
    ASSERT_TRUE(keyboard->NextKeyEvent(&event));
    EXPECT_EQ(event.key, 47);  // 'B' (scan code 48)
}

TEST_F(InputTest, MouseMovementWheelAndButtons) {
    QTXControllerManager* m = Start();
    QTXMouseDevice* mouse = m->input->GetMouse(0);
    ASSERT_TRUE(mouse->IsMouse());
    EXPECT_TRUE(m->input->IsMouseConnected());
    m->Update();  // drop movement from before
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -3;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    m->Update();
    EXPECT_EQ(mouse->GetMoveX(), 10);
    EXPECT_EQ(mouse->GetMoveY(), -6);
    EXPECT_EQ(mouse->GetWheel(), -120);
    EXPECT_TRUE(mouse->Pressed(1));
    EXPECT_FALSE(mouse->IsDown(0));
    EXPECT_FALSE(mouse->IsDown(4));
    m->Update();  // counts are per read; the button stays down
    EXPECT_EQ(mouse->GetMoveX(), 0);
    EXPECT_EQ(mouse->GetWheel(), 0);
    EXPECT_TRUE(mouse->Held(1));
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    m->Update();
    EXPECT_TRUE(mouse->Released(1));
    // No window has the mouse here: the cursor reads as (0, 0).
    int x = -1, y = -1;
    float relative[2] = {-1, -1};
    mouse->GetCursorPixels(&x, &y);
    mouse->GetCursorRelative(relative);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(relative[0], 0.0f);
}

TEST_F(InputTest, KeyboardSpaceAndEscapeAlsoPressAAndB) {
    QTXControllerManager* m = Start();
    QTXController* k = FindKeyboardController(m);
    ASSERT_NE(k, nullptr);
    Key(SDL_SCANCODE_SPACE, true);
    m->Update();
    EXPECT_TRUE(k->IsButtonPressed(5));
    EXPECT_FALSE(k->IsButtonDown(5));  // only the press counts
    EXPECT_FALSE(k->IsButtonPressed(32));
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_ESCAPE, true);
    m->Update();
    EXPECT_TRUE(k->IsButtonPressed(6));
    Key(SDL_SCANCODE_ESCAPE, false);
    Key(SDL_SCANCODE_RETURN, true);
    m->Update();
    EXPECT_EQ(FindStartController(m), 0);
    EXPECT_TRUE(m->anyController->IsButtonPressed(0));
    EXPECT_EQ(m->anyController->GetAxis(13), 0.0f);
    Key(SDL_SCANCODE_RETURN, false);
    m->Update();
    EXPECT_EQ(FindStartController(m), -1);
    // A key-map entry of -1 is never down.
    KeyMap[9].key = -1;
    EXPECT_FALSE(k->IsButtonDown(9));
}

}  // namespace
