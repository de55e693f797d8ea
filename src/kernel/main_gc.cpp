#include "src/kernel/main_gc.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/layout.h"
#include "port/pad.h"
#include "port/qtx_datadll.h"
#include "port/qtx_platform.h"
#include "port/qtx_resource.h"
#include "port/shell_state.h"
#include "port/qtx_sound.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texdecode.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/event_probe.h"
#include "src/kernel/frame_probe.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/message_window.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/movie_probe.h"
#include "src/kernel/play_probe.h"
#include "src/kernel/save_record.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/tint.h"

int32_t GameMainState = 0;
int32_t GameNextState = 0;
int32_t GameReturnState = 0;
int32_t QuitTaken = 0;
uint8_t LogoScreenAllowed = 1;
int32_t FrontEndEntryCount = 0;
uint8_t FrontEndDirectEntry = 0;
int32_t FrontEndResumePage = 0;
uint8_t TitleEntryKind = 0;
int32_t ReturnedToTitle = 0;
int32_t SaveDataClearPending = 1;
int32_t FirstFrontEndLoad = 1;
int32_t OtherPrintKind = 0;
uint16_t ShownEmblemCount = 0;
void* MenuButtonTexture = nullptr;
int32_t DebugEnabled = 0;
int32_t DebugInfiniteRings = 0;

int32_t LogicStepsPerFrame = 1;
uint32_t GlobalFrameCounter = 0;
GameCountersRecord GameCounters = {};
GameCountersRecord* GameCountersPtr = nullptr;

// The stage frame counter stands still while the world is frozen.
void AdvanceStageFrameCounter() {
    if (WorldFreeze == 0) GlobalFrameCounter += static_cast<uint32_t>(LogicStepsPerFrame);
}

void AdvanceFrameClocks() {
    ProbeFrameMark = -ProbeTickCounter;
    AdvanceStageFrameCounter();
    if (GameCountersPtr != nullptr) GameCountersPtr->frameCount += static_cast<uint32_t>(LogicStepsPerFrame);
    // The two frame loads the stage frame reads.
    ProbeFrameStart();
    ProbeLevel6Start();
}

uint32_t DrawnFrameCount = 0;
uint32_t ClearColour = 0;

void* TextureTableBuffer = nullptr;
void* TextureInfoPoolBuffer = nullptr;
void* ShapeMotionWorkBuffer = nullptr;
void* ChunkVertexBuffer = nullptr;
void* MatrixStackBuffer = nullptr;
void* EffectBuffer = nullptr;

namespace {

constexpr const char* kMainGcFile = "..\\..\\src\\main_gc";
constexpr const char* kEffectFile = "..\\..\\src\\effect2";
constexpr uint32_t kRandomSeed = 0xDEAD0CABu;

// Sizes of the start-up buffers, without their 4-byte tags.
constexpr uint32_t kTextureTableBytes = kVxTextureTableSize * sizeof(VxTexTableEntry);
constexpr uint32_t kTextureInfoPoolBytes = kVxTextureTableSize * sizeof(VxTexInfo);
KORVALE_ASSERT_LAYOUT32(kTextureTableBytes == 49156 - 4, "2048 texture entries");
KORVALE_ASSERT_LAYOUT32(kTextureInfoPoolBytes == 81924 - 4, "2048 texture-information records");
constexpr uint32_t kShapeMotionWorkBytes = 24580 - 4;
constexpr uint32_t kChunkVertexBytes = 262148 - 4;  // 4096 entries of 64 bytes
constexpr uint32_t kMatrixStackBytes = 1540 - 4;    // 32 matrices of 48 bytes
constexpr uint32_t kEffectBufferBytes = 49252 - 4;
static_assert(kMatrixStackBytes == kVxMatrixStackSlots * sizeof(VxMatrix), "matrix stack storage");

bool g_firstFrameDone = false;

}  // namespace

// After a mode ends: the mode's texture lists and every cached texture are
// released, then the view defaults come back.
void ModeCleanUp() {
    ReleaseModeTexlists();
    // The pause texts' textures go before every texture is released; the next
    // session builds them again.
    if (FrontEndCalls.freePauseResources != nullptr) FrontEndCalls.freePauseResources();
    if (HudCalls.releaseDigits != nullptr) HudCalls.releaseDigits();
    if (HudCalls.releaseTexts != nullptr) HudCalls.releaseTexts();
    if (HudCalls.releaseLivesIcons != nullptr) HudCalls.releaseLivesIcons();
    if (HudCalls.releaseCaptions != nullptr) HudCalls.releaseCaptions();
    vxReleaseAllTextures();
    ResetViewDefaults();
}

namespace {

// Prepares a game (states 4, 6 and 9): the loading overlay shows the tips and
// the play session is set up.
void PrepareGame(bool clearTipFrame) {
    ShowTipsPanel = 1;
    if (clearTipFrame) TipFrame = 0;
    PrepareGameSequence();
}

void ClearStageResultBytes() {
    StageResultBytes[0] = 0;
    StageResultBytes[1] = 0;
    StageResultBytes[2] = 0xFF;
}

// Loads a mode by name and runs its init. A mode whose data file cannot be loaded
// is not entered (false): nothing of it runs.
bool EnterMode(const char* name, int32_t intoHeap) {
    if (!LoadModeByName(name, intoHeap)) return false;
    if (CurrentMode != nullptr && CurrentMode->init != nullptr) CurrentMode->init();
    return true;
}

int32_t ExecCurrentMode() {
    if (CurrentMode == nullptr || CurrentMode->exec == nullptr) return 0;
    return CurrentMode->exec();
}

void FreeModeIf(bool loaded) {
    if (loaded) FreeCurrentMode();
}

void EnterFrontEnd() {
    StoryNumber = 0;
    StoryStep = 0;
    StoryPreviousStep = 0;
    MiniEventEnabled = 1;
    if (!EnterMode("ADVERTISE", 0)) return;  // tried again next frame
    GameMainState = MainStateFrontEnd;
    LogoScreenAllowed = 1;
    TitleEntryKind = 0;
}

void FrontEndEntryStep() {
    if (SaveDataClearPending) {
        std::memset(SaveGameData, 0, sizeof SaveGameData);
        SaveDataClearPending = 0;
        ActiveSaveSlotByte = 0xFF;
    }
    if (LogoScreenAllowed == 0 || FrontEndResumePage != 0) {
        EnterFrontEnd();
        return;
    }
    if (FrontEndEntryCount % 3 != 0) {
        if (FirstFrontEndLoad) {
            ShowTipsPanel = 1;
            TipFrame = 0;
            FirstFrontEndLoad = 0;
        }
        // The button-guide picture: the controller set, or the keyboard's.
        if (MenuButtonTexture == nullptr) {
            char path[64];
            std::snprintf(path, sizeof path, "\\QTX\\%s%d\\menu_button_%d.png",
                          PlayerInputWay[0] != 0 ? "menuButton" : "menuButtonK", int(TextLanguage), int(TextLanguage));
            MenuButtonTexture = QTX_LoadTexture(path);
        }
        EnterFrontEnd();
        ++FrontEndEntryCount;
        return;
    }
    // The logo test.
    LogoScreenAllowed = 1;
    if (ReturnedToTitle == 1) {
        GameNextState = MainStatePrepareGame;  // the state stays 13
    } else {
        GameMainState = MainStateEnterOtherPrint;
        GameNextState = MainStateFrontEndEntry;
    }
    ++FrontEndEntryCount;
    ReturnedToTitle = 0;
    GameReturnState = MainStateFrontEndEntry;
    OtherPrintKind = 1;
    TitleEntryKind = 0;
}

void NextStateAfterStage() {
    if (FinalChainActive) {
        GameMainState = MainStatePrepareNext;
        if (CurrentStage >= 34 && CurrentStage <= 38) {
            if (PendingCharacterEnabled == 1 && PendingCharacterChoice != -2) {
                PlayerCharacter[0] = static_cast<int8_t>(PendingCharacterChoice);
                PendingCharacterChoice = -2;
            } else {
                static const int8_t kChainCharacters[5] = {0, 7, 6, 5, 4};
                PlayerCharacter[0] = kChainCharacters[CurrentStage - 34];
            }
        }
    } else if (PomuKeyTaken != 0 || TwoPlayerMode != 0) {
        GameMainState = MainStatePrepareNext;
    } else if (StoryNumber != 0) {
        GameMainState = MainStateStory;
    } else {
        GameMainState = MainStateToFrontEnd;
        LogoScreenAllowed = 0;
    }
}

int32_t PlayStep() {
    const int32_t result = GameSequenceStep();
    switch (result) {
        case -2:
            CloseAllMessageWindows();
            GameMainState = MainStateToFrontEnd;
            ResetGameFlowLatches();
            ModeCleanUp();
            LogoScreenAllowed = 0;
            TitleEntryKind = 1;
            FrontEndResumePage = 0;
            break;
        case -3:
            CloseAllMessageWindows();
            GameMainState = MainStatePrepareGame;
            ModeCleanUp();
            break;
        case -1:
            CloseAllMessageWindows();
            GameMainState = MainStateToFrontEnd;
            ModeCleanUp();
            if (TitleEntryKind != 2) TitleEntryKind = 1;
            CheckEmblemGet();
            LogoScreenAllowed = 0;
            break;
        case 1:
            CloseAllMessageWindows();
            NextStateAfterStage();
            ModeCleanUp();
            CheckEmblemGet();
            break;
        default: break;
    }
    return 0;
}

int32_t DemoStep() {
    const int32_t result = GameSequenceStep();
    if (result == 0) return 0;
    CloseAllMessageWindows();
    GameMainState = MainStateToFrontEnd;
    if (result == -2) {
        ResetGameFlowLatches();
        ModeCleanUp();
        return 1;
    }
    ModeCleanUp();
    DemoMode = 0;
    TitleEntryKind = 0;
    return 0;
}

// The end of a cut-scene event (result 1 or -1, or an event that could not load).
void EventFinished(bool loaded) {
    ShowTipsPanel = 0;
    FreeModeIf(loaded);
    ModeCleanUp();
    GameMainState = GameNextState;
    if (FrontEndGameType != 6 && StoryNumber == 3) CheckEmblemGet();
    LogoScreenAllowed = 0;
}

void FrontEndFinished(bool loaded) {
    FreeModeIf(loaded);
    ResetGameFlowLatches();
    ModeCleanUp();
    if (FrontEndDirectEntry) {
        FrontEndDirectEntry = 0;
        GameMainState = MainStateFrontEndEntry;
    } else {
        GameMainState = GameNextState;
    }
}

void EndingFinished(bool loaded) {
    FreeModeIf(loaded);
    ModeCleanUp();
    GameMainState = GameNextState;
    CheckEmblemGet();
    LogoScreenAllowed = 1;
    FrontEndResumePage = 0;
    FrontEndEntryCount = 0;
}

void EmblemFinished(bool loaded) {
    FreeModeIf(loaded);
    ModeCleanUp();
    GameMainState = GameReturnState;
}

void CardWarningFinished(bool loaded, int32_t nextState) {
    FreeModeIf(loaded);
    ModeCleanUp();
    GameMainState = nextState;
    CardWarningActive = 0;
}

void OtherPrintFinished(bool loaded) {
    FreeModeIf(loaded);
    ResetGameFlowLatches();
    ModeCleanUp();
    GameMainState = GameReturnState;
}

// Back to the title from a mode's exec (-2).
void BackToTitle(bool resetLatchesFirst) {
    if (resetLatchesFirst) ResetGameFlowLatches();
    FreeCurrentMode();
    if (!resetLatchesFirst) ResetGameFlowLatches();
    ModeCleanUp();
    GameMainState = MainStateToFrontEnd;
    LogoScreenAllowed = 0;
    TitleEntryKind = 1;
    FrontEndResumePage = 0;
}

}  // namespace

void ResetMainStateForStart() {
    GameMainState = 0;
    GameNextState = 0;
    GameReturnState = 0;
    QuitTaken = 0;
    LogoScreenAllowed = 1;
    FrontEndEntryCount = 0;
    FrontEndDirectEntry = 0;
    FrontEndResumePage = 0;
    TitleEntryKind = 0;
    ReturnedToTitle = 0;
    SaveDataClearPending = 1;
    FirstFrontEndLoad = 1;
    OtherPrintKind = 0;
    ShownEmblemCount = 0;
    MenuButtonTexture = nullptr;
    DebugEnabled = 0;
    DebugInfiniteRings = 0;
    ShowTipsPanel = 0;
    TipFrame = 0;
    LogicStepsPerFrame = 1;
    GlobalFrameCounter = 0;
    DrawnFrameCount = 0;
    ClearColour = 0;
    g_firstFrameDone = false;
}

void CheckEmblemGet() {
    if (FrontEndGameType == 6) {
        if (TwoPlayerMode != 0) {
            GameReturnState = MainStateFrontEndEntry;
            GameMainState = MainStateEnterOtherPrint;
            OtherPrintKind = 2;
            LogoScreenAllowed = 0;
        }
        return;
    }
    if (StoryNumber == 15) return;
    if (static_cast<uint16_t>(SavedEmblemCount()) != ShownEmblemCount) {
        GameReturnState = GameMainState;
        GameMainState = MainStateEnterEmblem;
    }
}

int32_t GameMainStep() {
    switch (GameMainState) {
        case MainStateStart:
            if (GameHooks.initGameRandom != nullptr) GameHooks.initGameRandom();
            [[fallthrough]];
        case MainStateTitleCheck:
        case MainStateTitleCheck2:
            if (FrontEndDirectEntry) {
                LogoScreenAllowed = 0;
                GameMainState = MainStateFrontEndEntry;
            } else {
                GameMainState = MainStateToFrontEnd;
            }
            return 0;
        case MainStateToFrontEnd: GameMainState = MainStateFrontEndEntry; return 0;
        case MainStatePrepareGame:
            PrepareGame(true);
            ClearStageResultBytes();
            FinalChainActive = 0;
            GameMainState = MainStatePlay;
            return 0;
        case MainStatePlay: return PlayStep();
        case MainStatePrepareNext:
            PrepareGame(true);
            GameMainState = MainStatePlay;
            return 0;
        case MainStateEnterEvent:
            if (EnterMode("EVENT", 1)) GameMainState = MainStateEvent;
            else EventFinished(false);
            return 0;
        case MainStateEvent: {
            const int32_t result = ExecCurrentMode();
            if (result == -2) {
                FreeCurrentMode();
                ModeCleanUp();
                GameMainState = MainStateToFrontEnd;
                if (DemoMode == 1) return 1;
                LogoScreenAllowed = 0;
                TitleEntryKind = 1;
                FrontEndResumePage = 0;
            } else if (result == 1 || result == -1) {
                EventFinished(true);
            }
            return 0;
        }
        case MainStatePrepareDemo:
            PrepareGame(false);
            ClearStageResultBytes();
            MissionNumber = 0;
            GameMainState = MainStateDemo;
            return 0;
        case MainStateDemo: return DemoStep();
        case MainStateStory:
            if (FrontEndCalls.stepStory != nullptr) FrontEndCalls.stepStory();
            return 0;
        case MainStateFrontEndEntry: FrontEndEntryStep(); return 0;
        case MainStateFrontEnd: {
            const int32_t result = ExecCurrentMode();
            if (result == -2) {
                FreeCurrentMode();
                ResetGameFlowLatches();
                ModeCleanUp();
                GameMainState = MainStateToFrontEnd;
                TitleEntryKind = 1;
                FrontEndResumePage = 0;
            } else if (result == -1) {
                FreeCurrentMode();
                ResetGameFlowLatches();
                ModeCleanUp();
                QuitTaken = 1;  // the front end has posted the quit message
            } else if (result == 1) {
                FrontEndFinished(true);
            }
            return 0;
        }
        case MainStateEnterEnding:
            if (EnterMode("ENDING", 0)) GameMainState = MainStateEnding;
            else EndingFinished(false);
            return 0;
        case MainStateEnding: {
            const int32_t result = ExecCurrentMode();
            if (result == -2) BackToTitle(false);
            else if (result == 1 || result == -1) EndingFinished(true);
            return 0;
        }
        case MainStateEnterEmblem:
            if (EnterMode("EMBLEMGET", 0)) GameMainState = MainStateEmblem;
            else EmblemFinished(false);
            return 0;
        case MainStateEmblem: {
            const int32_t result = ExecCurrentMode();
            if (result == -2) BackToTitle(true);
            else if (result == 1 || result == -1) EmblemFinished(true);
            return 0;
        }
        case MainStateEnterCardWarning:
        case MainStateEnterCardWarning2: {
            const bool second = GameMainState == MainStateEnterCardWarning2;
            if (EnterMode("MCWARN", 0)) GameMainState = second ? MainStateCardWarning2 : MainStateCardWarning;
            else CardWarningFinished(false, second ? MainStateTitleCheck2 : MainStateTitleCheck);
            return 0;
        }
        case MainStateCardWarning:
        case MainStateCardWarning2: {
            const bool second = GameMainState == MainStateCardWarning2;
            const int32_t result = ExecCurrentMode();
            if (result == -2) {
                FreeCurrentMode();
                ResetGameFlowLatches();
                ModeCleanUp();
                CardWarningActive = 0;
                return 1;  // the state stays
            }
            if (result == 1 || result == -1)
                CardWarningFinished(true, second ? MainStateTitleCheck2 : MainStateTitleCheck);
            return 0;
        }
        case MainStateEnterOtherPrint:
            if (EnterMode("OTHERPRINT", 0)) GameMainState = MainStateOtherPrint;
            else OtherPrintFinished(false);
            return 0;
        case MainStateOtherPrint: {
            const int32_t result = ExecCurrentMode();
            if (result == -3 || result == -2) {
                FreeCurrentMode();
                ResetGameFlowLatches();
                ModeCleanUp();
                GameMainState = MainStateToFrontEnd;
                return 1;
            }
            if (result == 1 || result == -1) OtherPrintFinished(true);
            return 0;
        }
        default: return 0;  // states 3 and 11, and numbers outside 0-25
    }
}

void StartFrameLogic() {
    // Sound before the logic of the frame.
    QTXSoundPlayerTable* table = QTXSoundPlayerTable::GetInstance();
    if (table->started) table->Step();
    if (GameHooks.updateSound != nullptr) GameHooks.updateSound();
    if (FrontEndCalls.stepScript != nullptr) FrontEndCalls.stepScript();
    ProbeTickCounter = 0;
    ProbeFrameMark = 0;
    // The frame opens on the full-screen 640 x 480 viewport.
    ResetScreenViewport();
}

int32_t RunFrame() {
    // Platform client: achievements first, then the leaderboards.
    QTXWAchievement::GetInstance()->Update();
    QTXLB::GetInstance()->Update();

    // Input is read once per frame, before any logic.
    ConvertControllersToPads();

    StartFrameLogic();
    // A probed run draws only the frames its probes may look at.
    PrepareProbedFrame();
    // Then the render device: the scene and the clear of colour and depth.
    vxBeginFrame();
    if (vxRenderDevice != nullptr) vxRenderDevice->Clear(3, ClearColour, 1.0f, 0);

    int32_t result = 0;
    if (GameMainStep() == 1 && QuitTaken == 0) {
        QuitTaken = 1;
        result = 1;
    }

    GameHooks.updateCharacterClient();

    AdvanceFrameClocks();
    // A scripted run's look at the frame just drawn, before it is shown.
    ProbePlayFrame();
    ProbeMovieFrame();
    ProbeEventFrame();

    if (vxRenderDevice != nullptr) vxRenderDevice->EndScene();
    ++DrawnFrameCount;
    vxPresentFrame();
    // The tint of the next frame, from the main state.
    PrepareFrameTint();

    SweepDeferredFree(0);
    if (!g_firstFrameDone) vxport::SetPixelFloat(74, 1.0f);
    g_firstFrameDone = true;
    return result;
}

void SystemInit() {
    vxInitLibrary();
    if (GameHooks.initSplineTables != nullptr) GameHooks.initSplineTables();
    InstallAllocatorTable();
    VxSystemParams params{};
    params.mode = &vxDefaultRenderMode;
    vxInitSystem(&params);
    vxStartPortDrawing();
    TextureTableBuffer = AllocTagged(kTextureTableBytes, kMainGcFile, 2091);
    TextureInfoPoolBuffer = AllocTagged(kTextureInfoPoolBytes, kMainGcFile, 2092);
    if (TextureTableBuffer != nullptr) vxInitTextureTable(static_cast<VxTexTableEntry*>(TextureTableBuffer));
    if (TextureInfoPoolBuffer != nullptr) vxInitTextureInfoPool(static_cast<VxTexInfo*>(TextureInfoPoolBuffer));
    vxInitLightsAndColors();
    ShapeMotionWorkBuffer = AllocTagged(kShapeMotionWorkBytes, kMainGcFile, 2098);
    ChunkVertexBuffer = AllocTagged(kChunkVertexBytes, kMainGcFile, 2103);
    MatrixStackBuffer = AllocTagged(kMatrixStackBytes, kMainGcFile, 2111);
    if (MatrixStackBuffer != nullptr) {
        vxSetMatrixStackBuffer(static_cast<VxMatrix*>(MatrixStackBuffer));
        vxResetMatrixStack();
        vxIdentityMatrix(vxCurrentMatrix());
    }
    LinkPadStates();
    LogicStepsPerFrame = 1;
    GameCountersPtr = &GameCounters;
    if (GameHooks.startSound != nullptr) GameHooks.startSound();
    InitLanguageTexts();
    if (EffectBuffer == nullptr) EffectBuffer = AllocTagged(kEffectBufferBytes, kEffectFile, 283);
    if (GameHooks.resetStageCounters != nullptr) GameHooks.resetStageCounters();
    if (GameHooks.resetMiniEvent != nullptr) GameHooks.resetMiniEvent();
    ResetViewDefaults();
    ClearColour = 0;
    vxSetCullMode(0);
    vxSetAmbientColor(0.5f, 0.5f, 0.4f);
    vxSetLightColor(0, 1.0f, 1.0f, 1.0f);
    vxUploadLightIndex(0);
}

void GameInit() {
    SystemInit();
    // A save write killed before its rename left its temporary file behind; the
    // save it would have replaced is whole, the leftover is removed.
    if (FrontEndCalls.removeStaleSaveWrites != nullptr) FrontEndCalls.removeStaleSaveWrites();
    if (FrontEndCalls.installReadErrorHooks != nullptr) FrontEndCalls.installReadErrorHooks();
    GameMainState = MainStateStart;
    StartMessageSystem();
}

void GameShutdown() {
    // Saves still waiting for their task are written first, oldest first, so a
    // quit within a second of a save loses nothing.
    if (FrontEndCalls.flushQueuedSaves != nullptr) FrontEndCalls.flushQueuedSaves();
    // A mode still running when the program ends is freed with its tasks first,
    // while the data module its tables live in is still loaded, so the final flush
    // of the deferred-free list leaves no game block behind.
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    // The stage's freed-animal files stay loaded while a stage runs: a program
    // ending mid-stage frees them here.
    if (GameHooks.freeStageMinimals != nullptr) GameHooks.freeStageMinimals();
    // The land manager reads its land table, which lives in the data module,
    // when it ends: a mode that left it running has it ended here, before the
    // module goes.
    if (GameHooks.stopLandManager != nullptr) GameHooks.stopLandManager();
    ReleaseDataModule();
    QTX_FreeTexture(static_cast<QTXTexture*>(MenuButtonTexture));
    MenuButtonTexture = nullptr;
    StopMessageSystem();
    ReleaseModeTexlists();
    if (FrontEndCalls.freePauseResources != nullptr) FrontEndCalls.freePauseResources();
    if (HudCalls.releaseDigits != nullptr) HudCalls.releaseDigits();
    if (HudCalls.releaseTexts != nullptr) HudCalls.releaseTexts();
    if (HudCalls.releaseLivesIcons != nullptr) HudCalls.releaseLivesIcons();
    if (HudCalls.releaseCaptions != nullptr) HudCalls.releaseCaptions();
    vxReleaseAllTextures();
    if (GameHooks.stopSound != nullptr) GameHooks.stopSound();
    FreeLanguageTexts();
    if (EffectBuffer != nullptr) {
        FreeTagged(EffectBuffer, kEffectFile, 288);
        EffectBuffer = nullptr;
    }
    vxStopPortDrawing();
    // The matrix stack goes back to the library's own storage before its buffer is
    // freed, so nothing is left pointing at a released block.
    FreeAllTasks();
    GameHooks.releaseCharacterTextures();
    if (GameHooks.freePlayerCommon != nullptr) GameHooks.freePlayerCommon();
    vxSetMatrixStackBuffer(nullptr);
    vxResetMatrixStack();
    void** buffers[5] = {&TextureTableBuffer, &TextureInfoPoolBuffer, &ShapeMotionWorkBuffer, &ChunkVertexBuffer,
                         &MatrixStackBuffer};
    for (int i = 0; i < 5; ++i) {
        if (*buffers[i] != nullptr) FreeTagged(*buffers[i], kMainGcFile, 2191 + i);
        *buffers[i] = nullptr;
    }
}

void ResetViewDefaults() {
    // The 640 x 480 screen centred at (320, 240) with its field of view, and the
    // clip range.
    VxScreen screen = vxScreen;
    screen.w = 640.0f;
    screen.h = 480.0f;
    screen.cx = 320.0f;
    screen.cy = 240.0f;
    vxSetScreen(&screen);
    vxSetFieldOfView(0x31C7);
    vxSetClipRange(-3.0f, -3000.0f);
    // The texture table and pool start empty again; the clear goes back to black,
    // and the random sequence restarts from the same seed after every mode so a
    // demo replays the same way every time. (The view record, the material word's
    // render-mode bits and the fog defaults come with the graphics library's view
    // set-up.)
    if (TextureTableBuffer != nullptr) vxInitTextureTable(static_cast<VxTexTableEntry*>(TextureTableBuffer));
    if (TextureInfoPoolBuffer != nullptr) vxInitTextureInfoPool(static_cast<VxTexInfo*>(TextureInfoPoolBuffer));
    ClearColour = 0;
    crt::srand(kRandomSeed);
}
