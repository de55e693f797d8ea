#include "src/frontend/advertise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "platform/win_window.h"
#include "port/cri_smp_sound_output.h"
#include "port/pad.h"
#include "port/qtx_asyn.h"
#include "port/qtx_controller.h"
#include "port/qtx_cpk.h"
#include "port/qtx_movie.h"
#include "port/qtx_resource.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/shell_state.h"
#include "port/sound_backend.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/frontend/card.h"
#include "src/event/event_mode.h"
#include "src/event/event_scene.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/menu_screens.h"
#include "src/kernel/mode.h"
#include "src/kernel/movie_probe.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_session.h"
#include "src/frontend/story.h"
#include "src/kernel/text_surface.h"

uint8_t KartRaceMenuSelection = 0;
uint8_t KartVariantBytes[2] = {};
int32_t AttractDemoWaitFrames = kAttractDemoWaitFrames;

namespace {

FrontEndScript g_script;
bool g_scriptSet = false;
// Set when the user quits a game from the pause menu: the script is given up
// and every later front end waits at the title (a new script arms again).
bool g_scriptDisarmed = false;
FrontEndScript g_active;
// An event script's events were handed over (once a run).
bool g_eventsHandedOver = false;
int32_t g_frames = 0;
int32_t g_starts = 0;
// The script's effect: played once per front-end start; frames left to the
// second report (-1 none).
bool g_effectPlayed = false;
int32_t g_effectReportIn = -1;
// The script's miss: taken once per front-end start.
bool g_missTaken = false;
// The scripts of a list in KORVALE_FRONTEND: the one the next start follows.
size_t g_listNext = 0;

// The scripted inputs and the next one to feed.
std::vector<uint32_t> g_steps;
size_t g_nextStep = 0;

int32_t g_page = PageTitle;
// The attract demo: frames the title has waited without input, the wait that
// starts a demo, and the next entry of the demo table.
int32_t g_idleFrames = 0;
int32_t g_attractWait = kAttractDemoWaitFrames;
size_t g_nextDemo = 0;
int32_t g_cursor = 0;
int32_t g_howToPage = 0;
int32_t g_creditsScroll = 0;
const char* g_notice = "";

// What the stage and kart pages have chosen so far.
struct Selection {
    int32_t stage = 0, character = 0, mission = 0, course = 0;
} g_sel;

constexpr int32_t kStoryCount = 15;
constexpr int32_t kFileCount = 10;
constexpr int32_t kStageItems = 68;  // action stages 0-59 and bosses 60-67
constexpr int32_t kMissionCount = 5;
constexpr int32_t kKartCourses = 3;
constexpr int32_t kVisibleItems = 10;

bool ParseInt(const std::string& text, int32_t* out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    return true;
}

// ---- Pages ----

int32_t ItemCount(int32_t page) {
    switch (page) {
        case PageMain: return kMainMenuCount;
        case PageStory: return 2;
        case PageStoryList: return kStoryCount;
        case PageFiles: return kFileCount;
        case PageStages: return kStageItems;
        case PageCharacter: return kMenuCharacterCount;
        case PageMission: return kMissionCount;
        case PagePlayers:
        case PageKartPlayers: return 2;
        case PageGarden: return 3;
        case PageKart: return kKartCourses;
        case PageOptions: return kOptionRowCount;
        default: return 1;
    }
}

// Long lists move by ten with left and right.
bool PagedList(int32_t page) { return page == PageStages || page == PageStoryList || page == PageFiles; }

std::string ItemLabel(int32_t page, int32_t i) {
    char text[64];
    const FrontEndTextTable& t = FrontEndTexts();
    switch (page) {
        case PageMain: return t.mainMenu[i];
        case PageStory: return t.storyMenu[i];
        case PageStoryList: std::snprintf(text, sizeof text, t.storyFormat, int(i + 1)); return text;
        case PageFiles: std::snprintf(text, sizeof text, t.fileFormat, int(i + 1)); return text;
        case PageStages: return StageName(i);
        case PageCharacter: std::snprintf(text, sizeof text, t.characterFormat, int(i + 1)); return text;
        case PageMission: std::snprintf(text, sizeof text, t.missionFormat, int(i + 1)); return text;
        case PagePlayers:
        case PageKartPlayers: return t.playerCount[i];
        case PageGarden: return t.gardenEntry[i];
        case PageKart: std::snprintf(text, sizeof text, t.courseFormat, int(i + 1)); return text;
        case PageOptions:
            if (i >= 4) return t.options[i];
            if (i == 3) std::snprintf(text, sizeof text, "%s: %d", t.options[i], int(OptionValue(i) + 1));
            else std::snprintf(text, sizeof text, "%s: %s", t.options[i], t.optionValues[i][OptionValue(i)]);
            return text;
        default: return "";
    }
}

const char* PageHeading(int32_t page) {
    const char* const* menu = FrontEndTexts().mainMenu;
    switch (page) {
        case PageStory:
        case PageStoryList: return menu[0];
        case PageFiles: return FrontEndTexts().storyMenu[1];
        case PageStages:
        case PageCharacter:
        case PageMission:
        case PagePlayers: return menu[1];
        case PageGarden: return menu[2];
        case PageKart:
        case PageKartPlayers: return menu[3];
        case PageOptions: return menu[4];
        default: return "";
    }
}

bool TwoPlayerPage(int32_t page) { return page == PagePlayers || page == PageKartPlayers; }

void Go(int32_t page) {
    if (TwoPlayerPage(g_page) && !TwoPlayerPage(page)) PadSwapPlayer = 0;
    g_page = page;
    g_cursor = 0;
    g_howToPage = 0;
    g_creditsScroll = 0;
}

// Loads save file n (1-10) into the live record, or starts a new game when it is
// missing or damaged; a damaged file stays as it is until the next save.
void LoadSaveFile(int32_t n) {
    SetSaveFileNumber(n);
    ActiveSaveSlot = 0;
    const int32_t result = LoadGameProgress(0);
    if (result == 1) {
        g_notice = "";
        return;
    }
    InitSaveData();
    g_notice = result == 2 ? FrontEndTexts().damagedSaveNotice : FrontEndTexts().newGameNotice;
}

// What every start of play from the menus hands over besides its own choice:
// the play sub-mode, the two-player rule, hunt variant and game type, the
// players' karts, and the now-loading screen for the loads that follow.
void HandOverToPlay(bool twoPlayer) {
    PlaySubModeByte = 0;
    HuntVariantByte = twoPlayer ? 1 : 0;
    BattleRule = twoPlayer ? 1 : 0;
    FrontEndGameType = twoPlayer ? kGameTypeVersus : 0;
    KartVariantBytes[0] = uint8_t(PlayerCharacter[0] & 7);
    KartVariantBytes[1] = uint8_t(PlayerCharacter[1] & 7);
    LoadingScreenMode = 1;
}

// The stage modes the attract demo plays in turn, by name as the "demo:"
// switch plays them (stage 0 is otherwise the garden's number); the sample
// data holds the demo input of stage 0. One player, the test character, the
// first mission.
struct AttractDemo {
    const char* mode;
    int16_t stage;
};
constexpr AttractDemo kAttractDemos[] = {{"stg00", 0}};

int32_t StartAttractDemo() {
    const AttractDemo& demo = kAttractDemos[g_nextDemo];
    g_nextDemo = (g_nextDemo + 1) % (sizeof kAttractDemos / sizeof kAttractDemos[0]);
    DemoMode = 1;
    DemoOwnInputCharacter = -1;
    MissionNumber = 0;
    TwoPlayerMode = 0;
    PendingCharacterChoice = 0;
    PendingCharacterEnabled = 1;
    SetPlayerCharacter(PlayerCharacter[0]);
    SetNamedStageMode(demo.mode, demo.stage);
    SetCurrentStage(demo.stage);
    StoryNumber = 0;
    HandOverToPlay(false);
    GameNextState = MainStatePrepareDemo;
    return 1;
}

int32_t StartStage(bool twoPlayer) {
    MissionNumber = static_cast<uint8_t>(g_sel.mission);
    TwoPlayerMode = twoPlayer ? 1 : 0;
    if (!twoPlayer) {
        // The chosen character is armed as the override, which the character
        // assignment takes; setting the stage then clears the flag.
        PendingCharacterChoice = g_sel.character;
        PendingCharacterEnabled = 1;
        SetPlayerCharacter(PlayerCharacter[0]);
    }
    SetCurrentStage(static_cast<int16_t>(g_sel.stage));
    StoryNumber = 0;
    HandOverToPlay(twoPlayer);
    GameNextState = MainStatePrepareGame;
    return 1;
}

int32_t Confirm() {
    const int32_t i = g_cursor;
    PlaySoundEffect(0x8001, 0, 0, 0);
    switch (g_page) {
        case PageTitle: Go(PageMain); return 0;
        case PageMain:
            switch (i) {
                case 0: Go(PageStory); return 0;
                case 1: Go(PageStages); return 0;
                case 2: Go(PageGarden); return 0;
                case 3: Go(PageKart); return 0;
                case 4: Go(PageOptions); return 0;
                case 5: Go(PageControls); return 0;
                case 6: Go(PageHowTo); return 0;
                case 7: Go(PageCredits); return 0;
                case 8: Go(PageRecords); return 0;
                default:
                    // The exit choice posts the quit message before the exec ends the mode.
                    QuitTaken = 1;
                    win::PostQuitMessage(0);
                    return -1;
            }
        case PageStory:
            if (i == 0) {
                InitSaveData();
                g_notice = "";
                Go(PageStoryList);
            } else {
                Go(PageFiles);
            }
            return 0;
        case PageFiles:
            LoadSaveFile(i + 1);
            Go(PageMain);
            return 0;
        case PageStoryList:
            StoryNumber = static_cast<uint8_t>(i + 1);
            StoryStep = 0;
            TwoPlayerMode = 0;
            HandOverToPlay(false);
            GameNextState = MainStateStory;
            return 1;
        case PageStages:
            g_sel.stage = i;
            Go(PageCharacter);
            return 0;
        case PageCharacter:
            g_sel.character = i;
            Go(PageMission);
            return 0;
        case PageMission:
            g_sel.mission = i;
            Go(PagePlayers);
            return 0;
        case PagePlayers: return StartStage(i == 1);
        case PageGarden:
            GardenEntryKind = static_cast<uint8_t>(i);
            CurrentStage = 90;
            TwoPlayerMode = 0;
            StoryNumber = 0;
            HandOverToPlay(false);
            GameNextState = MainStatePrepareGame;
            return 1;
        case PageKart:
            g_sel.course = i;
            Go(PageKartPlayers);
            return 0;
        case PageKartPlayers:
            KartRaceMenuSelection = static_cast<uint8_t>(g_sel.course);
            TwoPlayerMode = i == 1 ? 1 : 0;
            CurrentStage = 71;
            StoryNumber = 0;
            HandOverToPlay(i == 1);
            GameNextState = MainStatePrepareGame;
            return 1;
        case PageOptions:
            if (i == kOptionRowCount - 1) Go(PageMain);
            else SetOption(i, OptionValue(i) + 1);
            return 0;
        case PageHowTo:
            if (++g_howToPage >= kHowToPlayPageCount) Go(PageMain);
            return 0;
        default: Go(PageMain); return 0;
    }
}

// Returns 1 when going back leaves the front end (B on the title page).
int32_t Back() {
    PlaySoundEffect(0x8002, 0, 0, 0);
    switch (g_page) {
        case PageTitle:
            // Straight back to the title's entry (the logos and the title again).
            FrontEndDirectEntry = 1;
            return 1;
        case PageMain: Go(PageTitle); return 0;
        case PageStoryList:
        case PageFiles: Go(PageStory); return 0;
        case PageCharacter: Go(PageStages); return 0;
        case PageMission: Go(PageCharacter); return 0;
        case PagePlayers: Go(PageMission); return 0;
        case PageKartPlayers: Go(PageKart); return 0;
        default: Go(PageMain); return 0;
    }
}

int32_t MenuStep(uint32_t pressed) {
    const int32_t n = ItemCount(g_page);
    const int32_t before = g_cursor;
    if (pressed & pad_bits::kUp) g_cursor = (g_cursor + n - 1) % n;
    if (pressed & pad_bits::kDown) g_cursor = (g_cursor + 1) % n;
    if (PagedList(g_page)) {
        if (pressed & pad_bits::kRight) g_cursor = std::min(g_cursor + 10, n - 1);
        if (pressed & pad_bits::kLeft) g_cursor = std::max(g_cursor - 10, 0);
    } else if (g_page == PageOptions && g_cursor < 4) {
        if (pressed & pad_bits::kRight) SetOption(g_cursor, OptionValue(g_cursor) + 1);
        if (pressed & pad_bits::kLeft) SetOption(g_cursor, OptionValue(g_cursor) - 1);
    } else if (g_page == PageHowTo) {
        if (pressed & pad_bits::kRight) g_howToPage = std::min(g_howToPage + 1, kHowToPlayPageCount - 1);
        if (pressed & pad_bits::kLeft) g_howToPage = std::max(g_howToPage - 1, 0);
    }
    // The cursor's blip, as the warning questions and the pause menu give it.
    if (g_cursor != before) PlaySoundEffect(0x8000, 0, 0, 0);
    if (pressed & (pad_bits::kA | pad_bits::kStart)) return Confirm();
    if (pressed & pad_bits::kB) return Back();
    return 0;
}

// The second player joins the two-player pages with START on pad port 1.
void WatchSecondPlayerStart() {
    if (!TwoPlayerPage(g_page)) return;
    if ((PadStates[1].pressed & pad_bits::kStart) == 0) return;
    PadSwapPlayer = 2;
    QTXControllerManager* manager = QTXControllerManager::GetInstance();
    manager->startSlot = FindStartController(manager);
}

// ---- The script as menu input ----

void CompileScript(const FrontEndScript& s) {
    g_steps.clear();
    g_nextStep = 0;
    auto press = [](uint32_t bits, int32_t times = 1) {
        for (int32_t k = 0; k < times; ++k) g_steps.push_back(bits);
    };
    auto toEntry = [&](int32_t entry, bool paged) {
        if (paged) press(pad_bits::kRight, entry / 10), press(pad_bits::kDown, entry % 10);
        else press(pad_bits::kDown, entry);
    };
    switch (s.kind) {
        case FrontEndScript::Stage:
            press(pad_bits::kStart), toEntry(1, false), press(pad_bits::kA);
            toEntry(s.value, true), press(pad_bits::kA);
            toEntry(s.character, false), press(pad_bits::kA);
            toEntry(s.mission, false), press(pad_bits::kA);
            toEntry(s.twoPlayer ? 1 : 0, false), press(pad_bits::kA);
            break;
        case FrontEndScript::Story:
            press(pad_bits::kStart), press(pad_bits::kA), press(pad_bits::kA), toEntry(s.value - 1, true),
                press(pad_bits::kA);
            break;
        case FrontEndScript::Garden:
            press(pad_bits::kStart), toEntry(2, false), press(pad_bits::kA), toEntry(s.value, false),
                press(pad_bits::kA);
            break;
        case FrontEndScript::Kart:
            press(pad_bits::kStart), toEntry(3, false), press(pad_bits::kA), toEntry(s.value, false),
                press(pad_bits::kA);
            toEntry(s.twoPlayer ? 1 : 0, false), press(pad_bits::kA);
            break;
        case FrontEndScript::Continue:
            press(pad_bits::kStart), press(pad_bits::kA), toEntry(1, false), press(pad_bits::kA),
                toEntry(s.value - 1, true), press(pad_bits::kA);
            break;
        case FrontEndScript::Option: {
            press(pad_bits::kStart), toEntry(4, false), press(pad_bits::kA), toEntry(s.value, false);
            const int32_t n = OptionValueCount(s.value);
            press(pad_bits::kRight, ((s.optionValue - OptionValue(s.value)) % n + n) % n);
            press(pad_bits::kB);
            break;
        }
        case FrontEndScript::Quit:
            press(pad_bits::kStart), toEntry(kMainMenuCount - 1, false), press(pad_bits::kA);
            break;
        default: break;
    }
}

// The scripted input of this frame: one step every kScriptPeriod frames once the
// script's wait is over.
uint32_t ScriptedInput() {
    if (g_nextStep >= g_steps.size() || g_frames < g_active.afterFrames) return 0;
    if ((g_frames - g_active.afterFrames) % kScriptPeriod != 0) return 0;
    return g_steps[g_nextStep++];
}

// ---- Drawing ----

void DrawButtonGuidePicture() {
    const auto* picture = static_cast<QTXTexture*>(MenuButtonTexture);
    if (picture != nullptr && picture->texture != nullptr && picture->texture->width > 0) {
        const float h = 32.0f, w = h * float(picture->texture->width) / float(std::max(picture->texture->height, 1));
        QTXTexture record = *picture;
        QTX_DrawTexture2D(&record, 620.0f - w, 436.0f, w, h, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
        return;
    }
    // No picture: a plain button and the guide's text.
    DrawBlendedRect(168.0f, 436.0f, 472.0f, 464.0f, 0xC0000000u, 0xC0000000u);
    DrawCentredText(FrontEndTexts().menuGuide, 440.0f, 0xFFE0E0E0u, 0.8f);
}

int32_t g_textsPage = -1;  // the page whose labels the menu texts hold
std::string g_probed;      // what the debug output last said the menus show

// Says in the debug output what the menus show whenever it changes: the page's
// heading and its highlighted item (the title: the press-start line; a page of
// text: its name).
void ProbeFrontEnd() {
    const FrontEndTextTable& t = FrontEndTexts();
    std::string line = "Front end: ";
    switch (g_page) {
        case PageTitle: line += std::string(t.title) + ", " + t.pressStart; break;
        case PageControls: line += t.mainMenu[5]; break;
        case PageHowTo: line += t.mainMenu[6]; break;
        case PageCredits: line += t.mainMenu[7]; break;
        case PageRecords: line += t.mainMenu[8]; break;
        default:
            line += std::string(g_page == PageMain ? t.title : PageHeading(g_page)) + ", " +
                    ItemLabel(g_page, g_cursor) + " highlighted";
            break;
    }
    line += "\n";
    if (line == g_probed) return;
    g_probed = line;
    win::OutputDebugString(line.c_str());
}

void DrawFrontEnd() {
    ProbeFrontEnd();
    if (vxRenderDevice == nullptr) return;
    if (g_textsPage != g_page) {
        ClearMenuTexts();
        g_textsPage = g_page;
    }
    vxBegin2D();
    DrawBlendedRect(0.0f, 0.0f, 640.0f, 480.0f, 0xFF102048u, 0xFF3068C0u);
    const FrontEndTextTable& t = FrontEndTexts();
    switch (g_page) {
        case PageTitle:
            DrawBlendedRect(120.0f, 170.0f, 520.0f, 250.0f, 0xE0E8ECF4u, 0xE0B0C0E0u);
            DrawCentredText(t.title, 186.0f, 0xFF203080u, 2.0f);
            if ((g_frames & 32) == 0) DrawCentredText(t.pressStart, 320.0f, 0xFFFFFFFFu);
            break;
        case PageControls: DrawTextLines(t.controlMapPage, 100.0f); break;
        case PageHowTo: DrawTextLines(t.howToPlayPages[g_howToPage], 140.0f); break;
        case PageCredits: DrawTextLines(t.creditsText, 420.0f - float(g_creditsScroll % 900)); break;
        case PageRecords:
            DrawCentredText(t.mainMenu[8], 80.0f, 0xFFFFD040u);
            ShowAchievementsOverlay(0);
            DrawCentredText(t.leaderboardUnavailable, 220.0f, 0xFFFFFFFFu);
            break;
        default: {
            DrawCentredText(g_page == PageMain ? t.title : PageHeading(g_page), 64.0f, 0xFFFFD040u, 1.2f);
            const int32_t n = ItemCount(g_page);
            const int32_t first = std::clamp(g_cursor - kVisibleItems / 2, 0, std::max(n - kVisibleItems, 0));
            for (int32_t i = first; i < std::min(n, first + kVisibleItems); ++i) {
                const float y = 120.0f + float(i - first) * 28.0f;
                if (i == g_cursor) DrawBlendedRect(160.0f, y - 2.0f, 480.0f, y + 24.0f, 0xC0F0A020u, 0xC0C06010u);
                DrawCentredText(ItemLabel(g_page, i), y, i == g_cursor ? 0xFFFFFFFFu : 0xFFC0D0F0u);
            }
            break;
        }
    }
    if (g_notice[0] != '\0') DrawCentredText(g_notice, 400.0f, 0xFFFF8060u, 0.8f);
    if (g_page != PageTitle) DrawButtonGuidePicture();
}

// ---- The scripted movie ----

enum class MovieRun { None, Playing, Done };
MovieRun g_movieRun = MovieRun::None;

void EndScriptedMovie() {
    QTXMovieHolder* holder = MovieManagerExists() ? GetMovieManager() : nullptr;
    if (holder != nullptr && holder->current != nullptr) {
        holder->current->Stop();
        holder->current->CloseHandle();
        holder->manager->ReleaseMovie(holder->current);
        holder->current = nullptr;
    }
    g_movieRun = MovieRun::Done;
}

void StartScriptedMovie() {
    g_movieRun = MovieRun::Done;
    QTXMovieHolder* holder = GetMovieManager();
    if (holder->current != nullptr) return;  // another movie is playing
    // The names (joined by '+') lower-cased, in the data folder.
    std::vector<std::string> paths(1, "./resource/gd_PC/");
    for (const char* c = g_active.movieName; *c != '\0'; ++c) {
        if (*c == '+') paths.emplace_back("./resource/gd_PC/");
        else paths.back() += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    const std::string& path = paths[0];
    QTXMoviePlayer* player = holder->manager->CreateMovie();
    if (player == nullptr) {
        win::OutputDebugString("front end: the movie library is not running; no movie\n");
        return;
    }
    const QTXMovieParams params{0, 24000000, 1024, 768, 3};
    // One file plays once; several back to back; a loop until the movie is ended.
    std::vector<const char*> list;
    for (const std::string& p : paths) list.push_back(p.c_str());
    const auto play = [&]() {
        if (g_active.movieLoop) return player->PlayLoop();
        if (list.size() > 1) return player->PlaySeamless(list.data(), static_cast<int32_t>(list.size()));
        return player->Play(0);
    };
    // One name that the bound archive (KORVALE_CPK) holds plays from memory.
    const std::vector<uint8_t>* member = list.size() == 1 && !g_active.movieLoop
                                             ? QTX_LoadArchiveMember(path.c_str() + std::strlen("./resource/gd_PC/"))
                                             : nullptr;
    const bool opened = member != nullptr
                            ? player->OpenMemory(member->data(), static_cast<int32_t>(member->size()), &params)
                            : player->OpenFile(path.c_str(), &params);
    if (!opened || !play()) {
        const std::string line = "front end: cannot play the movie " + path + "\n";
        win::OutputDebugString(line.c_str());
        player->CloseHandle();
        holder->manager->ReleaseMovie(player);
        return;
    }
    holder->current = player;
    g_movieRun = MovieRun::Playing;
}

// The picture centred at whole-pixel offsets on black, point-sampled, at the
// largest whole scale that fits the 640 x 480 screen (scaled down to fit when
// larger than it).
void DrawMoviePicture(Ostrel::RenderCore::RenderTexture* picture) {
    vxBegin2D();
    DrawBlendedRect(0.0f, 0.0f, 640.0f, 480.0f, 0xFF000000u, 0xFF000000u);
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0) return;
    const float w = float(picture->width), h = float(picture->height);
    float scale = std::min(640.0f / w, 480.0f / h);
    if (scale >= 1.0f) scale = std::floor(scale);
    const float dw = std::floor(w * scale), dh = std::floor(h * scale);
    const float x = std::floor((640.0f - dw) / 2.0f), y = std::floor((480.0f - dh) / 2.0f);
    QTXTexture record{};
    record.texture = picture;
    QTX_DrawTexture2D(&record, x, y, dw, dh, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0);
    NoteMoviePicture(x, y, dw, dh, picture->width, picture->height);
}

// One frame of the scripted movie: the manager's update, then the picture; the
// end (or an error) stops, closes and releases the player.
void StepScriptedMovie() {
    QTXMovieHolder* holder = GetMovieManager();
    QTXMoviePlayer* player = holder->current;
    if (player == nullptr) {
        g_movieRun = MovieRun::Done;
        return;
    }
    holder->manager->Update();
    const int32_t state = player->GetState();
    if (vxRenderDevice != nullptr) DrawMoviePicture(player->GetTexture());
    if (state == kMovieEnded || state == kMovieError) EndScriptedMovie();
}

void AdvertiseInit();
void AdvertiseFree() {
    if (g_movieRun == MovieRun::Playing) EndScriptedMovie();
    ClearMenuTexts();
    g_textsPage = -1;
    g_probed.clear();
}
int32_t AdvertiseExec();

void TitleInit() { ClearStoryProgress(); }
void TitleFree() {}
int32_t TitleExec() {
    GameNextState = MainStateFrontEndEntry;
    return 1;
}

// KORVALE_SAVE_FILE=N (1-99): the first front end of the run chooses save file N
// in slot 0 and loads it; a missing or damaged file (the load reports which)
// starts a new game in it.
bool g_saveChosen = false;

void ChooseScriptedSaveFile() {
    if (g_saveChosen) return;
    g_saveChosen = true;
    const char* env = std::getenv("KORVALE_SAVE_FILE");
    if (env == nullptr) return;
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end == env || *end != '\0' || n < 1 || n > 99) return;
    LoadSaveFile(static_cast<int32_t>(n));
}

void AdvertiseInit() {
    ChooseScriptedSaveFile();
    // The menus' effects: the common tables and their bank.
    InstallCommonSoundEffects();
    // The front end picks its exec when it starts. A mode played by name lasts
    // only for the session the front end started it for.
    AdvertiseMode.exec = AdvertiseExec;
    SetNamedStageMode(nullptr, -1);
    g_frames = 0;
    ++g_starts;
    g_active = FrontEndScript();
    if (g_scriptDisarmed) {
        // The user left the game from the pause menu: the title waits.
    } else if (g_scriptSet) {
        g_active = g_script;
    } else if (const char* env = std::getenv("KORVALE_FRONTEND")) {
        // One script, or the next of a list (the last one from then on).
        const std::string text(env);
        std::vector<std::string> list;
        size_t from = 0;
        for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
            list.push_back(text.substr(from, comma - from));
        list.push_back(text.substr(from));
        const size_t pick = g_listNext < list.size() ? g_listNext : list.size() - 1;
        if (g_listNext < list.size()) ++g_listNext;
        FrontEndScript parsed;
        if (ParseFrontEndScript(list[pick].c_str(), &parsed)) g_active = parsed;
        if (list.size() > 1) {
            char line[160];
            std::snprintf(line, sizeof line, "frontend: start %d follows script %u of %u: %s\n", int(g_starts),
                          unsigned(pick + 1), unsigned(list.size()), list[pick].c_str());
            win::OutputDebugString(line);
        }
    }
    // The title's wait before the attract demo: the plain wait at the first start
    // and after a demo, twice that when a game or mode has just returned to the
    // title (the entry kind still holds what the mode left; entering the front
    // end clears it after this init).
    g_idleFrames = 0;
    g_attractWait = TitleEntryKind != 0 ? 2 * AttractDemoWaitFrames : AttractDemoWaitFrames;
    // Back from a mode: the main menu; the first start: the title.
    PadSwapPlayer = 0;
    Go(FrontEndResumePage != 0 ? PageMain : PageTitle);
    CompileScript(g_active);
    g_effectPlayed = false;
    g_effectReportIn = -1;
    g_missTaken = false;
    g_movieRun = MovieRun::None;
    if (CardIndicatorTask == nullptr) StartCardIndicator();
}

int32_t AdvertiseExec() {
    if (PollReturnToTitleRequest() == 1) {
        Go(PageTitle);
        g_notice = "";
        return -2;
    }
    ++g_frames;
    ++g_creditsScroll;
    // The scripted movie plays in place of the menus, then the title waits.
    if (g_active.kind == FrontEndScript::Movie && g_movieRun != MovieRun::Done) {
        if (g_movieRun == MovieRun::None && g_frames >= g_active.afterFrames) StartScriptedMovie();
        if (g_movieRun == MovieRun::Playing) {
            StepScriptedMovie();
            return 0;
        }
    }
    DrawFrontEnd();
    // The test switches outside the menus.
    if ((g_active.kind == FrontEndScript::Mode || g_active.kind == FrontEndScript::Demo) &&
        g_frames >= g_active.afterFrames) {
        // A mode is played, a demo played back, whatever the last session was.
        DemoMode = g_active.kind == FrontEndScript::Demo ? 1 : 0;
        DemoOwnInputCharacter = g_active.kind == FrontEndScript::Demo && g_active.ownDemo ? g_active.character : -1;
        // A demo that names its character plays it (the override the menus arm).
        if (g_active.kind == FrontEndScript::Demo && g_active.characterSet) {
            PendingCharacterChoice = g_active.character;
            PendingCharacterEnabled = 1;
            SetPlayerCharacter(PlayerCharacter[0]);
        }
        // A two-player demo plays both players from the demo's two halves, as a
        // two-player start from the menus hands over.
        if (g_active.kind == FrontEndScript::Demo && g_active.twoPlayer) {
            TwoPlayerMode = 1;
            HandOverToPlay(true);
        }
        SetNamedStageMode(g_active.modeName, static_cast<int16_t>(g_active.value));
        if (std::strcmp(g_active.modeName, "POMUMAIN") == 0) GardenEntryKind = 0;
        CurrentStage = static_cast<int16_t>(g_active.value);
        // A walker stage's two-player demo plays the two walkers.
        if (g_active.kind == FrontEndScript::Demo && g_active.twoPlayer)
            SetTwoPlayerDemoCharacters(CurrentStage, g_active.characterSet ? g_active.character : -1);
        StoryNumber = 0;
        GameNextState = MainStatePrepareGame;
        return 1;
    }
    // The events of an event script, handed over once as a story command hands
    // them; the title idles when the front end comes back.
    if (g_active.kind == FrontEndScript::Event && !g_eventsHandedOver && g_frames >= g_active.afterFrames) {
        g_eventsHandedOver = true;
        EventQueueCount = 0;
        for (int i = 0; i < 4; ++i) {
            EventQueue[i] = g_active.events[i];
            if (g_active.events[i] >= 0) EventQueueCount = i + 1;
        }
        GameNextState = MainStateEnterEvent;
        return 1;
    }
    if (g_active.kind == FrontEndScript::Title && g_frames >= g_active.afterFrames) return -2;
    const PadState* pad = GetPadState(0);
    const uint32_t pressed = (pad != nullptr ? pad->pressed : 0) | ScriptedInput();
    WatchSecondPlayerStart();
    // Unscripted, the title left without input for the wait hands a demo over.
    if (g_active.kind == FrontEndScript::Idle && g_page == PageTitle && AttractDemoWaitFrames > 0) {
        const uint32_t held = pad != nullptr ? pad->held : 0;
        g_idleFrames = (pressed | held) != 0 ? 0 : g_idleFrames + 1;
        if (g_idleFrames >= g_attractWait) {
            g_idleFrames = 0;
            return StartAttractDemo();
        }
    } else {
        g_idleFrames = 0;
    }
    return MenuStep(pressed);
}

}  // namespace

ModeDescriptor AdvertiseMode = {
    {'A', 'D', 'V', 'E', 'R', 'T', 'I', 'Z'}, ModeKindFrontEnd, AdvertiseInit, AdvertiseFree, nullptr};
ModeDescriptor TitleMode = {{'T', 'I', 'T', 'L', 'E', ' ', ' ', ' '}, ModeKindTitle, TitleInit, TitleFree, TitleExec};

void StepScriptedEffect() {
    if (g_active.effect < 0) return;
    const CriSmpSoundOutput* output = SoundBackendOutput();
    const unsigned long long handed = output != nullptr ? output->HandedFrames() : 0;
    char line[160];
    if (g_effectReportIn > 0 && --g_effectReportIn == 0) {
        std::snprintf(line, sizeof line, "frontend: two frames later the sound output had handed %llu samples\n",
                      handed);
        win::OutputDebugString(line);
    }
    if (g_effectPlayed || StageLogicFrames != static_cast<uint32_t>(g_active.effectFrame)) return;
    g_effectPlayed = true;
    g_effectReportIn = 2;
    const uint8_t channel = PlaySoundEffect(g_active.effect, 0, 0, 0);
    std::snprintf(line, sizeof line,
                  "frontend: effect 0x%04X at play frame %d on channel %d; the sound output had handed %llu samples\n",
                  static_cast<unsigned>(g_active.effect), static_cast<int>(g_active.effectFrame),
                  channel == kSoundRefused ? -1 : static_cast<int>(channel), handed);
    win::OutputDebugString(line);
}

namespace {

// The script's miss: player 0 in play, the stage not ended, the play frame
// reached, once per front-end start.
void StepScriptedMiss() {
    if (g_active.missFrame <= 0 || g_missTaken || GameMainState != MainStatePlay || SequenceState != 16) return;
    if (StageEnded != 0 || PlayInterruptCode != 0 || PlayerObjectWorks[0] == nullptr) return;
    if (StageLogicFrames < static_cast<uint32_t>(g_active.missFrame)) return;
    g_missTaken = true;
    char line[96];
    std::snprintf(line, sizeof line, "frontend: player 0 misses in stage %d at play frame %u\n",
                  static_cast<int>(CurrentStage), static_cast<unsigned>(StageLogicFrames));
    win::OutputDebugString(line);
    StartPlayerMissed(0);
}

}  // namespace

void StepScriptedStageClear() {
    StepScriptedMiss();
    if (g_active.clearFrame <= 0 || DemoMode != 0 || GameMainState != MainStatePlay || SequenceState != 16) return;
    if (StageEnded != 0 || StageLogicFrames < static_cast<uint32_t>(g_active.clearFrame)) return;
    char line[96];
    std::snprintf(line, sizeof line, "frontend: stage %d cleared at play frame %u\n", static_cast<int>(CurrentStage),
                  static_cast<unsigned>(StageLogicFrames));
    win::OutputDebugString(line);
    StageClear(0);
}

void StepScriptedEventSkip() {
    // The event mode an event script entered goes back to the front end.
    if (g_active.kind == FrontEndScript::Event && GameMainState == MainStateEvent) GameNextState = MainStateToFrontEnd;
    static int32_t pressedFor = -1;  // the event the press was given to
    if (g_active.skipFrame <= 0) return;
    if (GameMainState != MainStateEvent || EventState != 3) {
        if (GameMainState != MainStateEvent) pressedFor = -1;
        return;
    }
    if (pressedFor == CurrentEvent || SceneFrame < float(g_active.skipFrame)) return;
    pressedFor = CurrentEvent;
    PadStates[0].pressed |= input_bits::kStart;
    PadStates[0].held |= input_bits::kStart;
    char line[96];
    std::snprintf(line, sizeof line, "frontend: Start pressed in event %d at scene frame %.1f\n",
                  static_cast<int>(CurrentEvent), static_cast<double>(SceneFrame));
    win::OutputDebugString(line);
}

bool ParseFrontEndScript(const char* text, FrontEndScript* out) {
    if (text == nullptr || out == nullptr) return false;
    std::vector<std::string> parts;
    const std::string s(text);
    size_t start = 0;
    for (;;) {
        const size_t colon = s.find(':', start);
        parts.push_back(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
        if (parts.size() > 7) return false;
    }
    FrontEndScript script;
    const std::string kind = parts[0];
    // Trailing flags: "2p" (stages, karts and demos), "cN" (stages and demos) and "mN"
    // (stages).
    bool sawFrames = false;
    auto takeTail = [&](size_t from) {
        for (size_t i = from; i < parts.size(); ++i) {
            const std::string& p = parts[i];
            int32_t v = 0;
            if (p == "2p" && (kind == "stage" || kind == "kart" || kind == "demo") && !script.twoPlayer) {
                script.twoPlayer = true;
            } else if ((kind == "stage" || kind == "demo") && p.size() > 1 && p[0] == 'c' &&
                       ParseInt(p.substr(1), &v) && v < kMenuCharacterCount && !script.characterSet) {
                script.character = v;
                script.characterSet = true;
            } else if (kind == "demo" && p == "own" && !script.ownDemo) {
                script.ownDemo = true;
            } else if ((kind == "stage" || kind == "mode" || kind == "demo") && p.size() > 2 &&
                       p.compare(0, 2, "fx") == 0 && script.effect < 0) {
                const size_t at = p.find('@');
                int32_t frame = 0;
                if (at == std::string::npos || !ParseInt(p.substr(2, at - 2), &v) || v > 0xFFFF ||
                    !ParseInt(p.substr(at + 1), &frame) || frame < 1)
                    return false;
                script.effect = v;
                script.effectFrame = frame;
            } else if ((kind == "stage" || kind == "story" || kind == "mode") && p.compare(0, 6, "clear@") == 0 &&
                       script.clearFrame == 0) {
                if (!ParseInt(p.substr(6), &v) || v < 1) return false;
                script.clearFrame = v;
            } else if ((kind == "stage" || kind == "mode" || kind == "demo") && p.compare(0, 5, "miss@") == 0 &&
                       script.missFrame == 0) {
                if (!ParseInt(p.substr(5), &v) || v < 1) return false;
                script.missFrame = v;
            } else if (kind == "story" && p.compare(0, 5, "skip@") == 0 && script.skipFrame == 0) {
                if (!ParseInt(p.substr(5), &v) || v < 1) return false;
                script.skipFrame = v;
            } else if (kind == "stage" && p.size() > 1 && p[0] == 'm' && ParseInt(p.substr(1), &v) && v < 5) {
                script.mission = v;
            } else if (!sawFrames && i == from && ParseInt(p, &v)) {
                script.afterFrames = v;
                sawFrames = true;
            } else {
                return false;
            }
        }
        return true;
    };
    auto number = [&](size_t i, int32_t lo, int32_t hi, int32_t* v) {
        return i < parts.size() && ParseInt(parts[i], v) && *v >= lo && *v <= hi;
    };
    if (kind == "idle") {
        if (parts.size() != 1) return false;
    } else if (kind == "stage") {
        script.kind = FrontEndScript::Stage;
        if (!number(1, 0, kStageItems - 1, &script.value) || !takeTail(2)) return false;
    } else if (kind == "story") {
        script.kind = FrontEndScript::Story;
        if (!number(1, 1, kStoryCount, &script.value) || !takeTail(2)) return false;
    } else if (kind == "garden") {
        script.kind = FrontEndScript::Garden;
        if (!number(1, 0, 2, &script.value) || !takeTail(2)) return false;
    } else if (kind == "kart") {
        script.kind = FrontEndScript::Kart;
        if (!number(1, 0, kKartCourses - 1, &script.value) || !takeTail(2)) return false;
    } else if (kind == "continue") {
        script.kind = FrontEndScript::Continue;
        if (!number(1, 1, kFileCount, &script.value) || !takeTail(2)) return false;
    } else if (kind == "option") {
        script.kind = FrontEndScript::Option;
        if (!number(1, 0, 3, &script.value) || !number(2, 0, OptionValueCount(script.value) - 1, &script.optionValue) ||
            !takeTail(3))
            return false;
    } else if (kind == "mode" || kind == "demo") {
        script.kind = kind == "mode" ? FrontEndScript::Mode : FrontEndScript::Demo;
        if (parts.size() < 2) return false;
        const std::string& name = parts[1];
        if (name.empty() || name.size() >= sizeof script.modeName) return false;
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
        std::memcpy(script.modeName, name.c_str(), name.size() + 1);
        // "stgNN" plays as stage NN; any other name as stage 0.
        if (name.size() == 5 && name.compare(0, 3, "stg") == 0 && name[3] >= '0' && name[3] <= '9' && name[4] >= '0' &&
            name[4] <= '9')
            script.value = (name[3] - '0') * 10 + (name[4] - '0');
        // A boss mode plays as its boss stage, so its demo is that stage's.
        if (const int16_t boss = BossModeStage(name.c_str()); boss >= 0) script.value = boss;
        // The garden plays as stage 90, entered at the lobby.
        if (name == "POMUMAIN") script.value = 90;
        if (!takeTail(2) || (script.ownDemo && !script.characterSet)) return false;
    } else if (kind == "movie" || kind == "movieloop") {
        script.kind = FrontEndScript::Movie;
        script.movieLoop = kind == "movieloop";
        if (parts.size() < 2) return false;
        const std::string& name = parts[1];
        if (name.empty() || name.size() >= sizeof script.movieName) return false;
        // File names joined by '+' (a loop plays one file).
        for (size_t from = 0; from <= name.size();) {
            const size_t end = std::min(name.find('+', from), name.size());
            const std::string file = name.substr(from, end - from);
            if (file.empty() || (script.movieLoop && end != name.size())) return false;
            for (char c : file)
                if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.'))
                    return false;
            // No way out of the data folder.
            if (file == "." || file == "..") return false;
            from = end + 1;
        }
        std::memcpy(script.movieName, name.c_str(), name.size() + 1);
        if (!takeTail(2)) return false;
    } else if (kind == "event") {
        script.kind = FrontEndScript::Event;
        if (parts.size() < 2 || parts[1].empty()) return false;
        // Up to four event numbers joined by '+'.
        int32_t count = 0;
        for (size_t from = 0; from <= parts[1].size();) {
            const size_t end = std::min(parts[1].find('+', from), parts[1].size());
            int32_t v = 0;
            if (count == 4 || !ParseInt(parts[1].substr(from, end - from), &v) || v < 0 || v > 799) return false;
            script.events[count++] = v;
            from = end + 1;
        }
        if (!takeTail(2)) return false;
    } else if (kind == "quit" || kind == "title") {
        script.kind = kind == "quit" ? FrontEndScript::Quit : FrontEndScript::Title;
        if (!takeTail(1)) return false;
    } else {
        return false;
    }
    *out = script;
    return true;
}

void SetFrontEndScript(const FrontEndScript& script) {
    g_script = script;
    g_scriptSet = true;
    g_scriptDisarmed = false;
}

void ClearFrontEndScript() {
    g_scriptSet = false;
    g_scriptDisarmed = false;
}

void DisarmFrontEndScript() {
    g_scriptDisarmed = true;
    // Its switches (the effect, the clear, the event skip) stop at once too.
    g_active = FrontEndScript();
    g_steps.clear();
    g_nextStep = 0;
}

int32_t FrontEndFrames() { return g_frames; }
int32_t FrontEndStarts() { return g_starts; }
int32_t FrontEndMovieState() {
    if (g_movieRun != MovieRun::Playing || !MovieManagerExists()) return 0;
    QTXMoviePlayer* player = GetMovieManager()->current;
    return player != nullptr ? player->GetState() : 0;
}

int32_t FrontEndCurrentPage() { return g_page; }
int32_t FrontEndCursor() { return g_cursor; }
const char* FrontEndNotice() { return g_notice; }

void PlayMenuCharacterVoice(int32_t line) {
    const int32_t voice = MenuVoiceEntry(line, SaveGameData[save_offset::kMenuVoiceCharacter]);
    if (voice >= 0) PlayVoice(2, voice);
}
