// The two-player arenas' music starter ("BgmStart") with each battle stage's
// rule: the phase and step of the start countdown at which the battle stream
// fades in, the moments before it that stop the music, those after it that
// do nothing (or stop it, for the rule that stops in later phases), heard in
// the ordered sound calls and the stream asked for; and the stage's fade-in
// (sequence state 7) silencing a stream still playing, heard in the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "port/qtx_sound.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "support/game_dir.h"
#include "tools/fixture/sound_writer.h"

namespace {

constexpr float kBattleMusicLevel = 0.5f;

// Writes kBattleMusicLevel on every channel for as long as it is asked,
// taking all input: a playing stream is heard in every sample.
class BattleMusicLevelDecoder final : public AdxtDecoder {
public:
    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        SjChunk chunk;
        for (SJ_GetChunk(input, 1, kSjAll, &chunk); chunk.length > 0; SJ_GetChunk(input, 1, kSjAll, &chunk))
            SJ_PutChunk(input, 0, &chunk);
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i) out[c][i] = kBattleMusicLevel;
        *ended = false;
        return frames;
    }
};

std::unique_ptr<AdxtDecoder> MakeBattleMusicLevel(const AdxtStreamHeader&) {
    return std::make_unique<BattleMusicLevelDecoder>();
}

// One stage's rule as its init sets it.
struct BattleMusicRule {
    const char* stage;
    const char* stream;
    int32_t phase, step;
    bool stopsLater;
};
constexpr BattleMusicRule kRule45 = {"45", "btl_so.adx", 0, 2, false};
constexpr BattleMusicRule kRule47 = {"47", "btl_hb.adx", 0, 12, false};
constexpr BattleMusicRule kRule52 = {"52", "btl_ce.adx", 1, 35, false};
constexpr BattleMusicRule kRule54 = {"54", "btl_pc.adx", 1, 57, true};

enum class Heard { Starts, Stops, Nothing };

class BattleMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        for (const char* name : {"btl_so.adx", "btl_hb.adx", "btl_ce.adx", "btl_pc.adx"}) {
            const std::vector<uint8_t> bytes = fixture::MakeAdxStream(2, 48000, 96000);
            std::ofstream f(std::string("resource/gd_PC/ADX/") + name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        StartSoundFramework(nullptr, false, SoundOutput::None);
        InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
        ADXT_SetDecoderFactory(AdxtCodec::Adx, MakeBattleMusicLevel);
        InitSound();
        CreateAdxTask();
        ASSERT_NE(AdxTask, nullptr);
        PlayerObjectWorks[0] = &players_[0];
        PlayerObjectWorks[1] = &players_[1];
        players_[0].action = players_[1].action = kPlayerActionScriptedPose;
        savedState_ = SequenceState;
    }
    void TearDown() override {
        stagecommon::BattleStreamName = nullptr;
        stagecommon::BattleMusicPhase = stagecommon::kBattleMusicPhase;
        stagecommon::BattleMusicStep = stagecommon::kBattleMusicStep;
        stagecommon::BattleMusicStopsInLaterPhases = false;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PoseEffect2PPhase = -1;
        PoseEffect2PFrame = 0;
        SequenceState = savedState_;
        if (AdxTask) FreeTask(AdxTask);
        ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
        ADXT_SetDecoderFactory(AdxtCodec::Adx, nullptr);
        ExitSound();
        SweepDeferredFree(1);
    }
    static void Use(const BattleMusicRule& r) {
        stagecommon::BattleStreamName = r.stream;
        stagecommon::BattleMusicPhase = r.phase;
        stagecommon::BattleMusicStep = r.step;
        stagecommon::BattleMusicStopsInLaterPhases = r.stopsLater;
    }
    // The starter's music calls at (phase, step), in their order.
    static std::vector<std::string> CallsAt(int32_t phase, int32_t step) {
        PoseEffect2PPhase = phase;
        PoseEffect2PFrame = step;
        ResetSoundCallRecord();
        stagecommon::BgmStart(nullptr);
        std::vector<std::string> calls;
        for (const std::string& call : SoundCallSequence())
            if (call == "FadeInBgm" || call == "RequestBgm" || call == "StopBgm") calls.push_back(call);
        return calls;
    }
    // One game frame: the player manager, the stream task, one output block;
    // its first left sample.
    static float Frame() {
        QTXSoundPlayerTable::GetInstance()->Step();
        ADX_TaskLoop(AdxTask);
        std::vector<float> out(128 * 2);
        ADXT_RenderOutput(out.data(), 128, 2);
        return out[0];
    }
    ObjectWork players_[2] = {};
    int16_t savedState_ = 0;
};

// The four rules at their start, the moments that stop the music and those
// that leave it alone (both players in the start pose, in play).
TEST_F(BattleMusicTest, EachStageStartsAndStopsItsStreamAtItsOwnMoments) {
    SequenceState = 16;
    struct Case {
        const BattleMusicRule* rule;
        int32_t phase, step;
        Heard heard;
    };
    const Case cases[] = {
        {&kRule45, 0, 2, Heard::Starts},   {&kRule45, 0, 1, Heard::Stops},     {&kRule45, 0, 0, Heard::Stops},
        {&kRule45, -1, 0, Heard::Stops},   {&kRule45, -1, 40, Heard::Stops},   {&kRule45, 0, 3, Heard::Nothing},
        {&kRule45, 1, 0, Heard::Nothing},  {&kRule45, 2, 1, Heard::Nothing},   {&kRule47, 0, 12, Heard::Starts},
        {&kRule47, 0, 11, Heard::Stops},   {&kRule47, -1, 12, Heard::Stops},   {&kRule47, 0, 13, Heard::Nothing},
        {&kRule47, 1, 12, Heard::Nothing}, {&kRule52, 1, 35, Heard::Starts},   {&kRule52, 1, 34, Heard::Stops},
        {&kRule52, 0, 0, Heard::Stops},    {&kRule52, 0, 35, Heard::Stops},    {&kRule52, 0, 90, Heard::Stops},
        {&kRule52, -1, 35, Heard::Stops},  {&kRule52, 1, 36, Heard::Nothing},  {&kRule52, 2, 0, Heard::Nothing},
        {&kRule54, 1, 57, Heard::Starts},  {&kRule54, 2, 0, Heard::Stops},     {&kRule54, 3, 57, Heard::Stops},
        {&kRule54, 1, 56, Heard::Stops},   {&kRule54, 0, 57, Heard::Stops},    {&kRule54, -1, 0, Heard::Stops},
        {&kRule54, 1, 58, Heard::Nothing}, {&kRule54, 1, 200, Heard::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.rule->stage << " at (" << c.phase << ", " << c.step << ")");
        Use(*c.rule);
        SetBgm("");
        const std::vector<std::string> calls = CallsAt(c.phase, c.step);
        switch (c.heard) {
            case Heard::Starts:
                EXPECT_EQ(calls, (std::vector<std::string>{"FadeInBgm", "RequestBgm"}));
                EXPECT_EQ(CurrentBgmName(), c.rule->stream);
                break;
            case Heard::Stops: EXPECT_EQ(calls, std::vector<std::string>{"StopBgm"}); break;
            case Heard::Nothing: EXPECT_TRUE(calls.empty()); break;
        }
    }
}

// Out of the pose, or out of play, the starter does nothing at any moment.
TEST_F(BattleMusicTest, NothingIsHeardUnlessBothPlayersHoldTheStartPoseInPlay) {
    Use(kRule45);
    SequenceState = 16;
    players_[1].action = 1;
    for (const int32_t step : {1, 2}) EXPECT_TRUE(CallsAt(0, step).empty()) << step;
    players_[1].action = kPlayerActionScriptedPose;
    PlayerObjectWorks[1] = nullptr;
    EXPECT_TRUE(CallsAt(0, 2).empty());
    PlayerObjectWorks[1] = &players_[1];
    SequenceState = 15;
    for (const int32_t step : {1, 2}) EXPECT_TRUE(CallsAt(0, step).empty()) << step;
}

// The stream stage 45 starts at (0, 2) plays; in sequence state 7 the
// starter stops it: the output falls silent. Without a stream the state
// does nothing.
TEST_F(BattleMusicTest, TheStagesFadeInStopsAPlayingStream) {
    SequenceState = 7;
    ResetSoundCallRecord();
    stagecommon::BgmStart(nullptr);  // no player yet: nothing to stop
    EXPECT_TRUE(SoundCallSequence().empty());
    EXPECT_EQ(Frame(), 0.0f);

    Use(kRule45);
    SequenceState = 16;
    ASSERT_EQ(CallsAt(0, 2), (std::vector<std::string>{"FadeInBgm", "RequestBgm"}));
    // The request starts the stream a few frames later, fading in from silence.
    float level = 0.0f;
    for (int i = 0; i < 60 && level <= 0.0f; ++i) level = Frame();
    ASSERT_GT(level, 0.0f);
    ASSERT_TRUE(StreamPlayerPlaying(kStreamSlotMusic));
    EXPECT_EQ(GetStreamPlayer(kStreamSlotMusic)->Name(), "btl_so.adx");
    EXPECT_GT(Frame(), 0.0f);  // it plays on by itself

    SequenceState = 7;
    stagecommon::BgmStart(nullptr);
    EXPECT_FALSE(StreamPlayerPlaying(kStreamSlotMusic));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), 0.0f) << i;
}

}  // namespace
