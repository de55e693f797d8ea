#include "src/frontend/story.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/metrics.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/event/mini_event.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"

int32_t EventQueueCount = 0;
uint8_t InEngineEndingEvent = 0;

namespace {

constexpr StoryCommand E(int16_t event, int16_t a = -1, int16_t b = -1, int16_t c = -1) {
    return StoryCommand{0, 0, 0, 0, event, {a, b, c}};
}
constexpr StoryCommand S(uint8_t stage, uint8_t character) {
    return StoryCommand{1, character, stage, 0, -1, {-1, -1, -1}};
}
constexpr StoryCommand kTitle{2, 0, 0, 0, -1, {-1, -1, -1}};
constexpr StoryCommand kEnding{3, 0, 0, 0, -1, {-1, -1, -1}};

const StoryCommand kStory1[] = {E(0),     S(13, 0), S(60, 0),  E(2, 3),  S(16, 4), E(4),       S(20, 6), E(5),
                                S(9, 6),  E(6),     S(10, 0),  S(19, 0), S(3, 0),  E(409, 50), S(5, 4),  E(51, 411, 11),
                                S(17, 6), E(52),    S(7, 4),   E(14),    S(70, 6), E(15, 16),  S(23, 6), S(28, 0),
                                E(17),    S(25, 4), S(63, 4),  E(19),    S(64, 0), E(420, 21), S(24, 6), E(22, 53),
                                S(32, 4), S(33, 4), E(24, 54), S(22, 0), E(25),    S(29, 6),   E(26),    S(30, 0),
                                E(27),    S(42, 0), E(28),     kEnding};
const StoryCommand kStory2[] = {E(100),      S(11, 7), E(101),      S(61, 1),         E(102, 103),
                                S(18, 5),    E(150),   S(21, 7),    E(105, 106),      S(14, 1),
                                E(107, 151), S(26, 5), E(109, 152), S(27, 7),         E(111, 112),
                                S(12, 7),    E(113),   S(20, 7),    S(8, 5),          S(62, 5),
                                E(116),      S(4, 1),  S(19, 1),    E(118, 409, 119), E(153, 411, 120, 154),
                                S(70, 5),    S(6, 1),  E(122, 123), S(67, 7),         E(524, 124),
                                S(44, 5),    S(33, 5), E(126, 127), S(43, 7),         E(128),
                                S(29, 7),    E(129),   S(40, 1),    E(130),           S(42, 1),
                                E(131),      kEnding};
const StoryCommand kStory3[] = {E(200, 201, 602, 203), S(36, 6), E(204, 205),      S(65, 1),
                                E(206, 207, -1, 0),    S(66, 0), E(208, 210, 211), kTitle};
const StoryCommand kStory4[] = {E(360), kTitle};
const StoryCommand kStory5[] = {E(0), S(13, 0), kTitle};
const StoryCommand kStory6[] = {S(13, 0), E(532), kTitle};
const StoryCommand kStory7[] = {S(9, 6), kTitle};
const StoryCommand kStory8[] = {E(3), S(16, 4), kTitle};
const StoryCommand kStory9[] = {S(14, 1), E(429), kTitle};
const StoryCommand kStory10[] = {S(21, 7), kTitle};
const StoryCommand kStory11[] = {E(103), S(18, 5), kTitle};
const StoryCommand kStory12[] = {S(60, 0), S(20, 6), S(19, 0), S(63, 4), S(64, 0),
                                 S(33, 4), S(29, 6), S(42, 0), kTitle};
const StoryCommand kStory13[] = {S(61, 1), S(20, 7), S(62, 5), S(19, 1), S(67, 7),
                                 S(33, 5), S(29, 7), S(42, 1), kTitle};
const StoryCommand kStory15[] = {E(350), kTitle};

// Story 14: the commands of 12 and 13 (without their title), then two stages.
const std::vector<StoryCommand>& Story14() {
    static const std::vector<StoryCommand> story = [] {
        std::vector<StoryCommand> s(kStory12, kStory12 + 8);
        s.insert(s.end(), kStory13, kStory13 + 8);
        s.push_back(S(65, 1));
        s.push_back(S(66, 0));
        s.push_back(kTitle);
        return s;
    }();
    return story;
}

struct MiniEventRow {
    int16_t stage, character, miniEvent;
};
constexpr MiniEventRow kMiniEvents[15] = {{60, 0, 1},  {19, 0, 7},   {3, 0, 8},    {5, 4, 10},   {7, 4, 13},
                                          {63, 4, 18}, {33, 4, 23},  {21, 7, 104}, {26, 5, 108}, {27, 7, 110},
                                          {8, 5, 114}, {62, 5, 115}, {19, 1, 117}, {6, 1, 121},  {33, 5, 125}};

// KORVALE_INGAME_ENDING=0 plays the in-engine ending's event 401 for 360 and 361.
bool InEngineEndingOff() {
    const char* env = std::getenv("KORVALE_INGAME_ENDING");
    return env != nullptr && env[0] == '0' && env[1] == '\0';
}

template <size_t N>
const StoryCommand* Table(const StoryCommand (&t)[N], int32_t* count) {
    *count = static_cast<int32_t>(N);
    return t;
}

}  // namespace

const StoryCommand* StoryTable(int32_t story, int32_t* count) {
    int32_t unused = 0;
    if (count == nullptr) count = &unused;
    switch (story) {
        case 1: return Table(kStory1, count);
        case 2: return Table(kStory2, count);
        case 3: return Table(kStory3, count);
        case 4: return Table(kStory4, count);
        case 5: return Table(kStory5, count);
        case 6: return Table(kStory6, count);
        case 7: return Table(kStory7, count);
        case 8: return Table(kStory8, count);
        case 9: return Table(kStory9, count);
        case 10: return Table(kStory10, count);
        case 11: return Table(kStory11, count);
        case 12: return Table(kStory12, count);
        case 13: return Table(kStory13, count);
        case 14: *count = static_cast<int32_t>(Story14().size()); return Story14().data();
        case 15: return Table(kStory15, count);
        default: *count = 0; return nullptr;
    }
}

void SetCurrentStage(int16_t stage) {
    PreviousStage = CurrentStage;
    if (PendingCharacterEnabled == 1) PendingCharacterEnabled = 0;
    CurrentStage = stage;
}

void RunStoryCommand(const StoryCommand& command) {
    switch (command.kind) {
        case 0: {
            int16_t event = command.event;
            if ((event == 360 || event == 361) && InEngineEndingOff()) {
                event = 401;
                InEngineEndingEvent = 1;
            }
            EventQueue[0] = event;
            EventQueueCount = 1;
            for (int i = 0; i < 3; ++i) {
                EventQueue[1 + i] = command.followUps[i];
                if (command.followUps[i] >= 0) EventQueueCount = 2 + i;
            }
            GameMainState = MainStateEnterEvent;
            GameNextState = MainStateStory;
            break;
        }
        case 1: {
            const uint8_t stage = command.stage;
            GameMainState = (stage == 34 || stage == 35 || stage == 37 || stage == 38) ? MainStatePrepareNext
                                                                                       : MainStatePrepareGame;
            SplitScreen = 0;
            TwoPlayerMode = 0;
            DemoMode = 0;
            if (PendingCharacterEnabled == 1 && PendingCharacterChoice != -2)
                PlayerCharacter[0] = static_cast<int8_t>(PendingCharacterChoice);
            else PlayerCharacter[0] = static_cast<int8_t>(command.character);
            SetCurrentStage(stage);
            char text[20];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(stage));
            if (MetricsEnabled == 1) MetricsAgent::GetInstance()->LogEvent("Started stage", "Stage No", text);
            break;
        }
        case 2: GameMainState = MainStateToFrontEnd; break;
        case 3:
            GameMainState = MainStateEnterEnding;
            GameNextState = MainStateStory;
            break;
        default: break;
    }
}

void StepStorySequence() {
    int32_t count = 0;
    const StoryCommand* table = StoryTable(StoryNumber, &count);
    if (table != nullptr && StoryStep < count) RunStoryCommand(table[StoryStep]);
    else if (table != nullptr) GameMainState = MainStateToFrontEnd;  // past the end: back to the title
    StoryPreviousStep = StoryStep;
}

int32_t MiniEventFor(int32_t stage, int32_t character) {
    for (const MiniEventRow& row : kMiniEvents) {
        if (row.stage == stage && row.character == character) return row.miniEvent;
    }
    return -1;
}

int32_t IsMiniEventPending() {
    if (MiniEventPending == 0 || StoryNumber == 0 || PlayerObjectWorks[0] == nullptr) return 0;
    return MiniEventFor(CurrentStage, PlayerObjectWorks[0]->character) >= 0 ? 1 : 0;
}

void StartPendingMiniEvent() {
    if (MiniEventPending == 0 || StoryNumber == 0) return;
    const int32_t character = PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->character : PlayerCharacter[0];
    const int32_t n = MiniEventFor(CurrentStage, character);
    MiniEventPending = 0;
    if (n < 0) return;
    if (LoadMiniEvent(n) && StartMiniEvent() == 0) MiniEventActive = 1;
}
