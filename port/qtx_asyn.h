// The background loader: long loads (opening packs, reading files, making
// textures from files or packs) run one at a time on a worker thread while the
// main thread keeps the screen alive. The main thread neither returns to the
// message loop nor runs game logic meanwhile: it redraws a loading picture and
// presents it until the worker reports that the load is done.
//
// Two pictures exist: the now-loading screen on black with an optional tips
// panel, and the last game frame held still with the now-loading sign over it.
// `LoadingScreenMode` chooses between them.
//
// The worker only reads and decodes. Device work it asks for (texture uploads)
// is queued by the render device and carried out by the main thread's presents;
// after the load the main thread runs whatever is still queued. The done flag
// is the one word both threads touch; it is atomic (release on the worker,
// acquire on the main thread).
#pragma once
#include <atomic>
#include <cstdint>

#include "port/qtx_thread.h"

struct QTXTexture;

// The job a load runs: the routine with its argument record, and the done flag.
class QTXThreadProcess : public Ostrel::Base::Thread::IThreadProcess {
public:
    using Routine = void (*)(void* argument);
    QTXThreadProcess(Routine routine, void* argument);
    ~QTXThreadProcess() override = default;
    // Calls the routine with the argument record, then sets done (release).
    void Run() override;
    bool IsDone() const { return done.load(std::memory_order_acquire) != 0; }

    Routine routine;
    void* argument;
    std::atomic<uint8_t> done;
};
#if defined(__i386__)
static_assert(sizeof(QTXThreadProcess) == 16, "QTXThreadProcess keeps its 32-bit layout");
#endif

// One background load: the process and the worker thread holding it, created
// suspended. Destroying it waits for the worker to end and closes its handle.
class QTX_AsynDo {
public:
    QTX_AsynDo(QTXThreadProcess::Routine routine, void* argument);
    virtual ~QTX_AsynDo();
    QTX_AsynDo(const QTX_AsynDo&) = delete;
    QTX_AsynDo& operator=(const QTX_AsynDo&) = delete;

    // Lets the worker run. When no thread could be made the routine runs here, on
    // the caller's thread, and the load is done when Start returns.
    void Start();
    // The process's done flag; true when there is no process.
    bool IsDone() const;
    // True while a worker thread exists (false after an inline run).
    bool HasWorker() const;

    QTXThreadProcess* process;
    QTXThreadHolder* holder;
};
#if defined(__i386__)
static_assert(sizeof(QTX_AsynDo) == 12, "QTX_AsynDo keeps its 32-bit layout");
#endif

// Loading globals.
extern int32_t LoadingScreenMode;     // 1 now-loading screen, 0 the held last frame
extern uint8_t CaptureFrameRequest;   // a held-frame load first captures the back buffer
extern int32_t TipIndex;              // 0-12
extern int32_t TipAnimFrame;          // 0-23
extern int32_t NowLoadingFrame;       // animation counter of the sign
extern uint8_t TipsReady;             // 1 at load
extern uint8_t LoadingRedrawAllowed;  // 1 at load
// The two tips pictures: the guide animation sheet and the tips text sheet.
extern QTXTexture* TipsGuidePicture;
extern QTXTexture* TipsTextPicture;
// The overlay flag and its present count are the frame end's
// (NowLoadingOverlayActive, NowLoadingOverlayCounter).

// Tips text lines: tip i spans lines TipLineStarts[i] to TipLineStarts[i + 1];
// a line is 30 texels of the 1,024-texel-high sheet.
extern const int32_t TipLineStarts[14];
// The tips switches the main state machine sets when a game is prepared: the
// panel shown while loading, and the frame of the current tip (a new tip every
// 180 frames).
extern int32_t ShowTipsPanel;
extern int32_t TipFrame;

// Runs the routine on the worker and returns once it has finished, redrawing
// the now-loading screen / the held last frame meanwhile.
void QTX_AsynDoWithNowLoading(QTXThreadProcess::Routine routine, void* argument);
void QTX_AsynDoWithCurrentFrame(QTXThreadProcess::Routine routine, void* argument);
// The loop `LoadingScreenMode` asks for. Called from inside a load job it runs
// the routine at once: a job never starts a second worker or draws.
void QTX_AsynRun(QTXThreadProcess::Routine routine, void* argument);
// True on a worker thread while it runs a load job.
bool QTX_InLoadJob();

// Draws the loading picture's elements over whatever is on the target.
void DrawLoadingOverlay();
// Loads the two tips pictures of a tips page (once per run).
void LoadLoadingTips(int32_t page);
// Loads the now-loading sign again (the port drawing start loads it once): its
// caption in the text language and its sheet from "gd_PC\QTX\NowLoading.pak".
// False when the pack or a member is missing (those pictures stay empty).
bool QTX_LoadNowLoadingPictures();

// Start-up: makes the port's whole-file reads run on the background loader and
// lets the frame's present draw the loading overlay. Shut-down undoes both and
// frees the tips pictures.
void QTX_StartBackgroundLoader();
void QTX_StopBackgroundLoader();

// Called just before every present of the two wait loops, with the loading
// picture drawn (diagnostics and tests); may be null.
extern void (*QTX_LoadingPresentHook)();
