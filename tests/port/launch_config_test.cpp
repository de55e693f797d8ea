#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/app_shell.h"
#include "port/launch_config.h"
#include "port/qtx_path.h"
#include "src/kernel/game_flow.h"
#include "tools/fixture/config_writer.h"

namespace {

namespace fs = std::filesystem;

// The default key map, written out from the table of defaults (action: key id).
const int32_t kDefaultKeys[36] = {27, 120, 125, 122, 123, 44, 43, 30, 29, -1, -1, 15, 16,  -1, -1, -1, -1, 30,
                                  37, 105, 71,  75,  74,  76, 81, 78, 79, 80, -1, -1, 115, 54, -1, -1, -1, -1};

void DebugSink(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

class LaunchConfigTest : public testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/korvale-config-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        QTX_SetPathBase(dir_.c_str());
        PlayerInputWay[0] = PlayerInputWay[1] = 0;
        win::SetDebugOutputSink(DebugSink, &debug_);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        QTX_SetPathBase("");
        LaunchConfig::DestroyInstance();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(fixture::WriteConfigFile(dir_, name, text));
        QTX_FlushPathCache();
    }
    static void ExpectDefaults(const LaunchSettings& s) {
        EXPECT_EQ(s.FullScreen, 0);
        EXPECT_EQ(s.Display, 0);
        EXPECT_EQ(s.Res, 0);
        EXPECT_EQ(s.Width, 853);
        EXPECT_EQ(s.Height, 480);
        EXPECT_EQ(s.RefreshRate, 60);
        EXPECT_EQ(s.Language, 1);
        EXPECT_EQ(s.Analytics, 1);
        EXPECT_EQ(s.spare, 0);
    }
    static void ExpectKeys(const LaunchConfig& c, const int32_t expected[36]) {
        for (int a = 0; a < 36; ++a) {
            EXPECT_EQ(c.keyMap[a].action, a);
            EXPECT_EQ(c.keyMap[a].key, expected[a]) << "action " << a;
        }
    }

    std::string dir_;
    std::string debug_;
};

TEST_F(LaunchConfigTest, GeneratedFilesSetDisplayLanguageAnalyticsInputWaysAndKeys) {
    Write("UserConfig.cfg", fixture::UserConfigXml({{"FullScreen", "1"},
                                                    {"Display", "2"},
                                                    {"Res", "5"},
                                                    {"Width", "1280"},
                                                    {"Height", "720"},
                                                    {"RefreshRate", "75"},
                                                    {"Language", "3"},
                                                    {"Analytics", "0"},
                                                    {"Other", "9"}}));
    std::vector<int> first, second;
    for (int i = 0; i < 16; ++i) first.push_back(i);
    for (int i = 26; i < 42; ++i) second.push_back(i);
    Write("Keyboard.cfg", fixture::KeyboardConfigXml({fixture::KeyboardPlayerWithIndices(1, 1, first),
                                                      fixture::KeyboardPlayerWithIndices(0, 0, second)}));

    LaunchConfig* c = LaunchConfig::GetInstance();
    const LaunchSettings s = c->ReadUserConfig();
    EXPECT_EQ(s.FullScreen, 1);
    EXPECT_EQ(s.Display, 2);
    EXPECT_EQ(s.Res, 5);
    EXPECT_EQ(s.Width, 1280);
    EXPECT_EQ(s.Height, 720);
    EXPECT_EQ(s.RefreshRate, 75);
    EXPECT_EQ(s.Language, 3);
    EXPECT_EQ(s.Analytics, 0);
    EXPECT_EQ(s.spare, 0);
    EXPECT_EQ(c->keyConfigLoaded, 1);
    EXPECT_EQ(c->InputWay[0], 1);
    EXPECT_EQ(c->InputWay[1], 0);
    EXPECT_EQ(c->Vibrate[0], 1);
    EXPECT_EQ(PlayerInputWay[0], 1);
    EXPECT_EQ(PlayerInputWay[1], 0);

    // Slots 1-16 act on 1, 2, 3, 4, 8, 5, 7, 6, -, 11, -, -, 12, -, -, 0; the key
    // codes are the key list's entries 0-15 and 26-41.
    int32_t expected[36];
    std::copy(kDefaultKeys, kDefaultKeys + 36, expected);
    expected[1] = 29, expected[2] = 47, expected[3] = 45, expected[4] = 31, expected[8] = 17;
    expected[5] = 32, expected[7] = 33, expected[6] = 34, expected[11] = 35, expected[12] = 49;
    expected[0] = 24;
    expected[20] = 10, expected[21] = 1, expected[22] = 2, expected[23] = 3, expected[27] = 4;
    expected[24] = 5, expected[26] = 6, expected[25] = 7, expected[30] = 9, expected[31] = 42;
    expected[19] = 50;
    ExpectKeys(*c, expected);

    c->InstallKeyMap();
    for (int a = 0; a < 36; ++a) EXPECT_EQ(KeyMap[a].key, expected[a]);
    EXPECT_NE(debug_.find("Succeed to load the user config file! \n"), std::string::npos);
    EXPECT_NE(debug_.find("Succeed to load the key config file! \n"), std::string::npos);
}

TEST_F(LaunchConfigTest, KeySlotEdgeCases) {
    Write("UserConfig.cfg", fixture::UserConfigXml({}));
    fixture::KeyboardPlayer one;
    one.inputWay = "1";
    // Slot 1: outside the list; slot 2: no index; slot 3: not a number; slot 4:
    // negative; slot 5: the last entry; slot 6: entry 0; 17 and 18 are beyond the
    // slot list.
    one.slotIndices = {std::string("114"), std::nullopt,     std::string("abc"), std::string("-1"),
                       std::string("113"), std::string("0"), std::string("67"),  std::string("68")};
    for (int i = 8; i < 18; ++i) one.slotIndices.push_back(std::string("1"));
    fixture::KeyboardPlayer two;  // fewer than 16 slots, no attributes
    two.slotIndices = {std::string("2")};
    fixture::KeyboardPlayer three = fixture::KeyboardPlayerWithIndices(5, 5, std::vector<int>(16, 3));
    Write("Keyboard.cfg", fixture::KeyboardConfigXml({one, two, three}));
    PlayerInputWay[1] = 7;

    LaunchConfig* c = LaunchConfig::GetInstance();
    c->ReadUserConfig();
    int32_t expected[36];
    std::copy(kDefaultKeys, kDefaultKeys + 36, expected);
    expected[8] = 54;                                        // slot 5 -> action 8, entry 113
    expected[5] = 29;                                        // slot 6 -> action 5, entry 0
    expected[7] = 27;                                        // slot 7 -> action 7, entry 67
    expected[6] = 0;                                         // slot 8 -> action 6, entry 68
    expected[11] = 47, expected[12] = 47, expected[0] = 47;  // entry 1
    expected[20] = 45;                                       // second player's slot 1: entry 2
    ExpectKeys(*c, expected);
    EXPECT_EQ(c->InputWay[0], 1);
    EXPECT_EQ(c->InputWay[1], 0);  // absent: stays as it was
    EXPECT_EQ(PlayerInputWay[1], 0);
    EXPECT_EQ(c->Vibrate[1], 0);

    struct Case {
        int32_t action, index, result, key;
    };
    const Case cases[] = {{0, 0, 1, 29}, {0, 113, 1, 54}, {0, 114, 0, 54}, {0, -5, 0, 54}, {99, 3, 0, -1}};
    for (const Case& k : cases) {
        EXPECT_EQ(c->SetKeyFromIndex(k.action, k.index), k.result) << k.action << " " << k.index;
        if (k.action < 36) EXPECT_EQ(c->keyMap[k.action].key, k.key);
    }
}

TEST_F(LaunchConfigTest, MissingFilesGiveTheDefaultsAndCreateTheFolder) {
    ASSERT_FALSE(fs::exists(fs::path(dir_) / "Config"));
    LaunchConfig* c = LaunchConfig::GetInstance();
    PlayerInputWay[0] = 1;
    ExpectDefaults(c->ReadUserConfig());
    EXPECT_TRUE(fs::is_directory(fs::path(dir_) / "Config"));
    EXPECT_EQ(c->keyConfigLoaded, 0);
    EXPECT_EQ(PlayerInputWay[0], 1);  // not touched
    ExpectKeys(*c, kDefaultKeys);
    EXPECT_NE(debug_.find("Failure to load the user config file! \n"), std::string::npos);
    EXPECT_NE(debug_.find("The user dir is :"), std::string::npos);
    EXPECT_EQ(GetConfiguredLanguage(), 1);
}

TEST_F(LaunchConfigTest, MalformedFiles) {
    struct Case {
        const char* name;
        std::string userConfig;
    };
    const Case cases[] = {
        {"not xml", "FullScreen=1 Width=10"},
        {"cut", "<UserConfig Width=\"1280\" Height="},
        {"empty", ""},
        {"no element", "<?xml version=\"1.0\"?>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Write("UserConfig.cfg", k.userConfig);
        Write("Keyboard.cfg", fixture::KeyboardConfigXml({fixture::KeyboardPlayerWithIndices(1, 1, {5})}));
        LaunchConfig::DestroyInstance();
        LaunchConfig* c = LaunchConfig::GetInstance();
        ExpectDefaults(c->ReadUserConfig());
        EXPECT_EQ(c->keyConfigLoaded, 0);  // Keyboard.cfg is not read then
        EXPECT_EQ(PlayerInputWay[0], 0);
    }

    // A good UserConfig.cfg with a broken Keyboard.cfg: the key map is not touched.
    Write("UserConfig.cfg",
          fixture::UserConfigXml(
              {{"Width", "abc"}, {"Height", "600px"}, {"Language", " 4"}, {"RefreshRate", "99999999999"}}));
    Write("Keyboard.cfg", "<KeyConfig><Player1 InputWay=\"1\">");
    LaunchConfig::DestroyInstance();
    LaunchConfig* c = LaunchConfig::GetInstance();
    const LaunchSettings s = c->ReadUserConfig();
    EXPECT_EQ(s.Width, 853);   // unparsable: left at the default
    EXPECT_EQ(s.Height, 600);  // read as "%d" does
    EXPECT_EQ(s.Language, 4);
    EXPECT_EQ(s.RefreshRate, 60);
    EXPECT_EQ(c->keyConfigLoaded, 0);
    EXPECT_EQ(PlayerInputWay[0], 0);
    ExpectKeys(*c, kDefaultKeys);
    EXPECT_NE(debug_.find("Failure to load the key config file! \n"), std::string::npos);
}

TEST_F(LaunchConfigTest, ConfiguredLanguageIsReadAtEachQuestion) {
    struct Step {
        std::string xml;
        int32_t language;
    };
    const Step steps[] = {
        {fixture::UserConfigXml({{"Language", "3"}}), 3},
        {fixture::UserConfigXml({{"Language", "5"}}, "Settings"), 5},
        {fixture::UserConfigXml({{"Width", "640"}}), 1},
        {"<broken", 1},
    };
    for (const Step& s : steps) {
        Write("UserConfig.cfg", s.xml);
        EXPECT_EQ(GetConfiguredLanguage(), s.language) << s.xml;
    }
}

}  // namespace
