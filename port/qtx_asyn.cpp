// The background loader and the loading screen.
#include "port/qtx_asyn.h"

#include <cstdio>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/win_thread.h"
#include "port/shell_state.h"
#include "port/pad.h"
#include "port/qtx_file.h"
#include "port/qtx_log.h"
#include "port/qtx_pak.h"
#include "port/qtx_dir.h"
#include "port/qtx_resource.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"

using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::kRsAlphaBlendEnable;
using Ostrel::RenderCore::kRsAlphaTestEnable;
using Ostrel::RenderCore::kRsZEnable;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTexture;
using Ostrel::RenderCore::ViewRect;

int32_t LoadingScreenMode = 1;
uint8_t CaptureFrameRequest = 0;
int32_t TipIndex = 0;
int32_t TipAnimFrame = 0;
int32_t NowLoadingFrame = 0;
uint8_t TipsReady = 1;
int32_t ShowTipsPanel = 0;
int32_t TipFrame = 0;
uint8_t LoadingRedrawAllowed = 1;
QTXTexture* TipsGuidePicture = nullptr;
QTXTexture* TipsTextPicture = nullptr;
void (*QTX_LoadingPresentHook)() = nullptr;

const int32_t TipLineStarts[14] = {0, 3, 5, 8, 10, 12, 15, 18, 20, 22, 24, 27, 29, 31};

namespace {

constexpr int32_t kTipCount = 13;
constexpr int32_t kTipFrames = 180;
constexpr int32_t kGuideFrames = 24;
constexpr int32_t kGuideFramesPerRow = 9;
constexpr float kGuideCell = 76.0f / 256.0f;
constexpr float kTipsLineTexels = 30.0f / 1024.0f;
constexpr float kTipsSheetRight = 0.8984375f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Set on a worker thread (and on the main thread during an inline run) while a
// load job runs, so that reads made inside a job do not start another worker.
thread_local bool tInLoadJob = false;

IDirect3DDevice9* NativeDevice(RenderDevice* dev) { return dev ? dev->GetNativeDevice() : nullptr; }

// Runs the texture uploads the worker left queued (main thread).
void FlushQueuedDeviceWork() {
    if (IDirect3DDevice9* native = NativeDevice(GetRenderDevice())) native->FlushPendingGlWork();
}

bool IsWideScreen() { return ScreenHeight > 0.0f && ScreenWidth / ScreenHeight > 4.0f / 3.0f + 0.001f; }

// Ends the scene, presents, and opens the next scene on a cleared target.
void PresentLoadingPicture(RenderDevice* dev) {
    if (QTX_LoadingPresentHook) QTX_LoadingPresentHook();
    dev->EndScene();
    if (dev->Present() == D3DERR_DEVICELOST) DeviceLostFlag = 1;
    vxResetVertexStream();
    dev->Clear(7, kOpaqueBlack, 1.0f, 0);
    dev->BeginScene();
}

// One redraw of the now-loading screen; false when nothing could be drawn.
bool RedrawNowLoading() {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || DeviceLostFlag) return false;
    ViewRect viewport{}, scissor{};
    dev->GetViewport(&viewport);
    dev->GetScissor(&scissor);
    // The whole window; the overlay's own draws set the 640 x 480 virtual screen.
    if (IDirect3DDevice9* native = NativeDevice(dev)) {
        const ViewRect whole{0.0f, 0.0f, static_cast<float>(native->Width()), static_cast<float>(native->Height())};
        dev->SetViewport(whole);
        dev->SetScissor(whole);
    }
    dev->Clear(7, kOpaqueBlack, 1.0f, 0);
    DrawLoadingOverlay();
    PresentLoadingPicture(dev);
    dev->SetViewport(viewport);
    dev->SetScissor(scissor);
    return true;
}

// One redraw of the held last frame with the sign over it.
bool RedrawHeldFrame() {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || DeviceLostFlag) return false;
    ViewRect viewport{};
    dev->GetViewport(&viewport);
    uint32_t alphaTest = 0, blend = 0, depthTest = 0;
    dev->GetRenderState(kRsAlphaTestEnable, &alphaTest);
    dev->GetRenderState(kRsAlphaBlendEnable, &blend);
    dev->GetRenderState(kRsZEnable, &depthTest);
    dev->SetRenderState(kRsAlphaTestEnable, 0);
    dev->SetRenderState(kRsAlphaBlendEnable, 0);
    dev->SetRenderState(kRsZEnable, 0);
    dev->Clear(7, kOpaqueBlack, 1.0f, 0);
    if (ScreenCaptureTexture && ScreenCaptureTexture->IsCreated()) {
        vxBegin2D();
        vxDrawScreenTexture(0xFF);
    }
    DrawLoadingOverlay();
    PresentLoadingPicture(dev);
    dev->SetRenderState(kRsAlphaTestEnable, alphaTest);
    dev->SetRenderState(kRsAlphaBlendEnable, blend);
    dev->SetRenderState(kRsZEnable, depthTest);
    dev->SetViewport(viewport);
    return true;
}

void WaitForJob(QTX_AsynDo& job, bool heldFrame) {
    while (!job.IsDone()) {
        bool drew = false;
        if (heldFrame) {
            drew = RedrawHeldFrame();
        } else if (LoadingRedrawAllowed) {
            LoadingRedrawAllowed = 0;
            drew = RedrawNowLoading();
        }
        if (FullScreenMode && job.HasWorker()) {
            win::Sleep(20);  // leave the processor to the worker
        } else if (!drew) {
            win::Sleep(1);  // no device to present on: do not spin flat out
        }
        LoadingRedrawAllowed = 1;
    }
    FlushQueuedDeviceWork();
}

void StartLoad(QTX_AsynDo& job) {
    NowLoadingOverlayActive = 1;
    NowLoadingOverlayCounter = 0;
    job.Start();
}

// One rectangle of a loading picture, when the picture exists.
void DrawPicture(RenderTexture* texture, float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
    if (!texture || !texture->IsCreated()) return;
    QTXTexture record{texture, 0, 0, 1, 1, 1, -1, 0};
    QTX_DrawTexture2D(&record, x, y, w, h, 0.0f, s0, t0, s1, t1, kOpaqueWhite);
}

RenderTexture* PictureOf(const QTXTexture* t) { return t ? t->texture : nullptr; }

RenderTexture* NowLoadingPicture(int i) {
    return (i < NowLoadingTextureCount && NowLoadingTextures[i]) ? NowLoadingTextures[i]->texture : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- job and holder

QTXThreadProcess::QTXThreadProcess(Routine r, void* a) : routine(r), argument(a), done(0) {}

void QTXThreadProcess::Run() {
    const bool outer = tInLoadJob;
    tInLoadJob = true;
    if (routine) routine(argument);
    tInLoadJob = outer;
    done.store(1, std::memory_order_release);
}

QTX_AsynDo::QTX_AsynDo(QTXThreadProcess::Routine routine, void* argument)
    : process(new QTXThreadProcess(routine, argument)), holder(new QTXThreadHolder{nullptr, nullptr}) {
    CreateWorkerThread(holder, process);
}

QTX_AsynDo::~QTX_AsynDo() {
    if (holder && holder->thread) {
        holder->thread->Wait(0);  // the worker has set done; let it end before its handle closes
        delete holder->thread;
    }
    delete holder;
    delete process;
}

void QTX_AsynDo::Start() {
    if (holder && holder->thread) holder->thread->Start();
    else if (process) process->Run();
}

bool QTX_AsynDo::IsDone() const { return !process || process->IsDone(); }

bool QTX_AsynDo::HasWorker() const { return holder && holder->thread && holder->thread->GetHandle() != nullptr; }

// ---------------------------------------------------------------- the two loops

void QTX_AsynDoWithNowLoading(QTXThreadProcess::Routine routine, void* argument) {
    QTX_AsynDo job(routine, argument);
    StartLoad(job);
    WaitForJob(job, false);
    QTX_DebugPrint("QTX_AsynDoWithNowLoading");
}

void QTX_AsynDoWithCurrentFrame(QTXThreadProcess::Routine routine, void* argument) {
    QTX_AsynDo job(routine, argument);
    StartLoad(job);
    if (CaptureFrameRequest) {
        if (!ScreenCaptureTexture) vxCreateScreenCaptureTexture();
        vxCaptureScreenTexture();
        CaptureFrameRequest = 0;
    }
    WaitForJob(job, true);
    QTX_DebugPrint("QTX_AsynDoWithCurrentFrame");
}

void QTX_AsynRun(QTXThreadProcess::Routine routine, void* argument) {
    if (tInLoadJob) {
        if (routine) routine(argument);
        return;
    }
    if (LoadingScreenMode) QTX_AsynDoWithNowLoading(routine, argument);
    else QTX_AsynDoWithCurrentFrame(routine, argument);
}

bool QTX_InLoadJob() { return tInLoadJob; }

// ---------------------------------------------------------------- the overlay

void DrawLoadingOverlay() {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    vxport::SetPixelConstants(70, white, 4);
    // The pictures are screen-space rectangles, whatever the frame drew last.
    if (GetRenderDevice()) vxBegin2D();

    ++NowLoadingFrame;
    if (NowLoadingFrame > 14) NowLoadingFrame = 2;
    const int32_t signFrame = NowLoadingFrame / 2;
    const float wide = IsWideScreen() ? 0.9f : 1.0f;

    if (ShowTipsPanel) {
        if (TipIndex < 0 || TipIndex >= kTipCount) TipIndex = 0;
        if (TipAnimFrame < 0 || TipAnimFrame >= kGuideFrames) TipAnimFrame = 0;
        if (TipFrame < 0 || TipFrame >= kTipFrames) TipFrame = 0;
        if (TipFrame == 0) TipIndex = (TipIndex + 1) % kTipCount;
        TipAnimFrame = (TipAnimFrame + 1) % kGuideFrames;
        // The guide animation: 9 frames per row, 76-texel cells of a 256 sheet.
        const float gu = static_cast<float>(TipAnimFrame % kGuideFramesPerRow) * kGuideCell;
        const float gv = static_cast<float>(TipAnimFrame / kGuideFramesPerRow) * kGuideCell;
        const float guideX = 48.0f, guideY = 330.0f, guideSize = 76.0f;
        DrawPicture(PictureOf(TipsGuidePicture), guideX, guideY, guideSize * wide, guideSize, gu, gv, gu + kGuideCell,
                    gv + kGuideCell);
        // The tip's lines from the tips sheet, beside the guide.
        const int32_t first = TipLineStarts[TipIndex], last = TipLineStarts[TipIndex + 1];
        const float lineHeight = 15.0f;
        DrawPicture(PictureOf(TipsTextPicture), guideX + guideSize * wide + 8.0f, guideY,
                    460.0f * kTipsSheetRight * wide, lineHeight * static_cast<float>(last - first), 0.0f,
                    static_cast<float>(first) * kTipsLineTexels, kTipsSheetRight,
                    static_cast<float>(last) * kTipsLineTexels);
        TipFrame = (TipFrame + 1) % kTipFrames;
    }

    if (TipsReady) {
        // The sign: a 4 x 4 grid of frames; then its caption.
        const int32_t frame = signFrame - 1;
        const float su = static_cast<float>(frame % 4) * 0.25f, sv = static_cast<float>(frame / 4) * 0.25f;
        DrawPicture(NowLoadingPicture(1), 340.0f, 400.0f, 54.4f, 54.4f, su, sv, su + 0.25f, sv + 0.25f);
        DrawPicture(NowLoadingPicture(0), 403.0f, 412.0f, 256.0f, 64.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void LoadLoadingTips(int32_t page) {
    ShowTipsPanel = 0;
    TipsReady = 0;
    const char* kind = PlayerUsesPad(0) != 0 ? "tips" : "tipsK";
    char name[64];
    std::snprintf(name, sizeof name, "\\QTX\\%s%d.pak", kind, page);
    QTX_OpenPak(name);
    if (!TipsGuidePicture) {
        std::snprintf(name, sizeof name, "\\%s%d\\guide.dds", kind, page);
        TipsGuidePicture = QTX_LoadPakTexture(name);
    }
    if (!TipsTextPicture) {
        std::snprintf(name, sizeof name, "\\%s%d\\tips.dds", kind, page);
        TipsTextPicture = QTX_LoadPakTexture(name);
    }
    QTX_ReleaseResourcePaks();
    NowLoadingOverlayActive = 0;
    NowLoadingOverlayCounter = 0;
    TipsReady = 1;
}

bool QTX_LoadNowLoadingPictures() { return vxLoadNowLoadingTextures(); }

// ---------------------------------------------------------------- start and stop

namespace {
int LoadingModeFlag() { return LoadingScreenMode; }
}  // namespace

void QTX_StartBackgroundLoader() {
    QTX_SetReadJobRunner(QTX_AsynRun);
    vxFrameHooks.drawNowLoadingOverlay = DrawLoadingOverlay;
    vxFrameHooks.loadingModeFlag = LoadingModeFlag;
}

void QTX_StopBackgroundLoader() {
    QTX_SetReadJobRunner(nullptr);
    if (vxFrameHooks.drawNowLoadingOverlay == DrawLoadingOverlay) vxFrameHooks.drawNowLoadingOverlay = nullptr;
    if (vxFrameHooks.loadingModeFlag == LoadingModeFlag) vxFrameHooks.loadingModeFlag = nullptr;
    QTX_FreeTexture(TipsGuidePicture);
    QTX_FreeTexture(TipsTextPicture);
    TipsGuidePicture = nullptr;
    TipsTextPicture = nullptr;
}
