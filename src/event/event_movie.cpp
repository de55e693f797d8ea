#include "src/event/event_movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/low_memory.h"
#include "platform/win_debug.h"
#include "platform/win_window.h"
#include "port/pad.h"
#include "port/qtx_movie.h"
#include "port/render/deferred_release.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/event/event_convert.h"
#include "src/event/event_load.h"
#include "src/event/event_mode.h"
#include "src/event/event_scene.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/movie_probe.h"
#include "src/kernel/say_once.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/tint.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"

using Ostrel::RenderCore::kRsAlphaBlendEnable;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTexture;

int32_t MovieOverlayFlag = 0;
int32_t MoviePlayingFlag = 0;
Task* TextureMovieTask = nullptr;
Task* EffectMovieTask = nullptr;
EventMovieWork EventMovie = {};

namespace {

// The entry a movie shows on: its list, its number, its six-word record and
// 32 bytes of its texture object as they were.
struct MovieSavedEntry {
    VxTexlist* list;
    int32_t entry;
    bool saved;
    bool hasObject;
    VxTexTableEntry record;
    uint8_t object[32];
};
MovieSavedEntry gMovieSaved{};

// The bridge's frame-texture record: format 6, 640 x 480, flags 0x10000, the
// player's current texture. It owns nothing; closing the movie queues it for
// release.
VxTexInfo* gMovieFrameRecord = nullptr;
// The texture last written into the entry (the player's).
RenderTexture* gMovieFrameTexture = nullptr;
// Frames since the blocking loop started.
float gMovieLoopFrames = 0.0f;

// The effect cue an effect-movie task keeps in its user work.
struct EffectMovieCue {
    int32_t x;
    int32_t y;
    float depth;
    int32_t kind;
};

QTXMovieHolder* MovieHolder() { return GetMovieManager(); }
QTXMoviePlayer* CurrentMoviePlayer() { return MovieManagerExists() ? GetMovieManager()->current : nullptr; }

void DeleteFrameRecord(void* record) { delete static_cast<VxTexInfo*>(record); }

bool MovieTaskLive() { return TextureMovieTask != nullptr || EffectMovieTask != nullptr; }

// ---- The saved texture entry ----

VxTexTableEntry* SavedEntryRecord() {
    if (!gMovieSaved.saved || gMovieSaved.list == nullptr || gMovieSaved.list->textures == nullptr) return nullptr;
    if (gMovieSaved.entry < 0 || uint32_t(gMovieSaved.entry) >= gMovieSaved.list->count) return nullptr;
    return const_cast<VxTexTableEntry*>(vxBindableEntry(gMovieSaved.list->textures[gMovieSaved.entry]));
}

void SaveMovieTextureEntry(VxTexlist* list, int32_t entry) {
    gMovieSaved = MovieSavedEntry{};
    if (list == nullptr || list->textures == nullptr || entry < 0 || uint32_t(entry) >= list->count) return;
    gMovieSaved.list = list;
    gMovieSaved.entry = entry;
    gMovieSaved.saved = true;
    const VxTexTableEntry* record = SavedEntryRecord();
    if (record == nullptr) {
        gMovieSaved.saved = false;  // an entry without a record: nothing to show the movie on
        return;
    }
    gMovieSaved.record = *record;
    // An entry whose texture failed to load has no object: its record alone.
    gMovieSaved.hasObject = record->info != nullptr;
    if (gMovieSaved.hasObject) std::memcpy(gMovieSaved.object, record->info, sizeof gMovieSaved.object);
}

void RestoreMovieTextureEntry() {
    VxTexTableEntry* record = SavedEntryRecord();
    if (record != nullptr) {
        *record = gMovieSaved.record;
        if (gMovieSaved.hasObject && record->info != nullptr)
            std::memcpy(record->info, gMovieSaved.object, sizeof gMovieSaved.object);
    }
    gMovieSaved = MovieSavedEntry{};
}

// The current picture into the saved entry: the frame-texture record names it.
void UpdateMovieTexture() {
    if (PauseOwner != 0) return;
    QTXMoviePlayer* player = CurrentMoviePlayer();
    RenderTexture* texture = player != nullptr ? player->GetTexture() : nullptr;
    if (texture == nullptr) return;
    VxTexTableEntry* record = SavedEntryRecord();
    if (record == nullptr) return;
    vxSetTexlist(gMovieSaved.list);
    if (gMovieFrameRecord == nullptr) gMovieFrameRecord = new VxTexInfo{};
    VxTexInfo& frame = *gMovieFrameRecord;
    frame.globalIndex = -1;
    frame.desc.formatCode = kGvrFormatArgb8;
    frame.desc.width = kEventMovieWidth;
    frame.desc.height = kEventMovieHeight;
    frame.desc.flags = kVxTexNotOwned;
    frame.desc.texture = texture;
    record->info = gMovieFrameRecord;
    record->palette = -1;
    gMovieFrameTexture = texture;
}

// ---- Movie tasks ----

void MovieTaskExec(Task* task) {
    if (MovieManagerExists()) GetMovieManager()->manager->Update();
    QTXMoviePlayer* player = CurrentMoviePlayer();
    if (player != nullptr && player->GetState() == kMovieEnded) FreeTask(task);
}

void ReleaseEventMoviePlayer() {
    QTXMoviePlayer* player = EventMovie.player;
    if (player == nullptr) return;
    QTXMovieHolder* holder = MovieHolder();
    holder->manager->ReleaseMovie(player);
    if (holder->current == player) holder->current = nullptr;
    EventMovie.player = nullptr;
    EventMovie.played = 0;
}

void TextureMovieDisplay(Task*) { UpdateMovieTexture(); }

void EndTextureMovie(Task* task) {
    RestoreMovieTextureEntry();
    gMovieFrameTexture = nullptr;
    CloseMovie();
    ReleaseEventMoviePlayer();
    if (TextureMovieTask == task) TextureMovieTask = nullptr;
}

void DrawEffectMovieFrame(const EffectMovieCue& cue) {
    // Depth test on (less or equal), no depth write: the depth modes' own
    // switch, so that the next draw's mode is set again.
    vxSetZModeTranslucent();
    vxSetBlendFactors(4, 1, 1);  // source alpha, one: additive
    DrawMovieFrame(float(cue.x), float(cue.y), float(kEventMovieWidth), float(kEventMovieHeight), cue.depth,
                   0xFFFFFFFFu);
    vxSetBlendFactors(4, 5, 1);  // back to source alpha, inverse source alpha
}

void DisplayEffectMovie(Task* task) {
    if (PauseOwner != 0) return;
    const EffectMovieCue* cue = TaskUserWorkAs<EffectMovieCue>(task);
    if (cue != nullptr) DrawEffectMovieFrame(*cue);
}

void EndEffectMovie(Task* task) {
    RestoreMovieTextureEntry();
    gMovieFrameTexture = nullptr;
    CloseMovie();
    ReleaseEventMoviePlayer();
    if (EffectMovieTask == task) EffectMovieTask = nullptr;
}

// ---- The screen rectangle ----

// Where each texel of the picture covers a whole number of pixels, the
// rectangle is moved (by at most half a pixel) onto whole pixels of the back
// buffer and drawn point-sampled, the picture as it is; otherwise it stays
// where it is asked and is filtered. The 640 x 480 screen is the largest 4:3
// rectangle in the middle of the back buffer: on a wide one of an odd margin
// (853 x 480) it starts half a pixel into a column, where a rectangle drawn as
// asked would put every pixel centre on the edge between two texels. True when
// point-sampled.
bool PlaceMovieRectOnPixels(const RenderTexture* texture, float* x, float* y, float width, float height) {
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0) return false;
    const float sw = vxScreenWidth(), sh = vxScreenHeight();
    const float k = std::min(sw / 640.0f, sh / 480.0f);
    const float kx = k * width / float(texture->width), ky = k * height / float(texture->height);
    const bool whole =
        kx >= 1.0f && ky >= 1.0f && std::fabs(kx - std::round(kx)) < 1e-3f && std::fabs(ky - std::round(ky)) < 1e-3f;
    if (!whole) return false;
    const float left = (sw - 640.0f * k) / 2.0f + *x * k, top = (sh - 480.0f * k) / 2.0f + *y * k;
    *x += (std::round(left) - left) / k;
    *y += (std::round(top) - top) / k;
    return true;
}

// A textured rectangle of the 640 x 480 screen at (x, y) with the given size;
// `depth` by the rectangle's rule (0 draws at -1.0, d gives the depth d such
// that d = -1 / (z + 1)). The blend state is the caller's; the depth write is
// put back as it was.
void DrawMovieRect(RenderTexture* texture, float x, float y, float width, float height, float depth, uint32_t argb) {
    RenderDevice* dev = vxRenderDevice;
    if (dev == nullptr || !vxStream.buffer) return;
    const int32_t filter = PlaceMovieRectOnPixels(texture, &x, &y, width, height) ? 0 : 1;
    const float f = depth == 0.0f ? -1.0f : -(1.0f + depth) / depth;
    const float x0 = x * f, y0 = y * f, x1 = (x + width) * f, y1 = (y + height) * f;
    vxBegin2D();  // the position matrix that lands (x f, y f, f) on (x, y)
    if (texture != nullptr) {
        const VxTexBinding binding{texture, 0, 0, filter, filter, 1, -1};
        vxBindTexture(&binding, 0);
    }
    vxport::SetPixelFloat(0, 0.0f);  // texel times colour (black stays black)
    Ostrel::RenderCore::VertexDeclaration* savedDecl = CurrentVertexDeclaration;
    CurrentVertexDeclaration = StandardVertexDeclarations[4];  // position, colour, texture
    const int32_t savedMode = CurrentShaderMode;
    vxSetShaderMode(0);
    float savedViewport[4];
    vxport::GetViewportPixels(savedViewport);
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float s, t;
    } const v[4] = {{x0, y0, f, argb, 0.0f, 0.0f},
                    {x0, y1, f, argb, 0.0f, 1.0f},
                    {x1, y1, f, argb, 1.0f, 1.0f},
                    {x1, y0, f, argb, 1.0f, 0.0f}};
    vxStreamReserve(static_cast<int32_t>(sizeof v));
    vxStream.primitiveCode = 0xA0;  // triangle fan
    vxStream.count = 4;
    vxStream.startOffset = vxStream.cursor;
    std::memcpy(vxStream.buffer + vxStream.cursor, v, sizeof v);
    vxStream.cursor += static_cast<int32_t>(sizeof v);
    vxEndPrimitive();
    vxport::SetViewportPixels(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3], 0.0f, 1.0f);
    vxSetShaderMode(savedMode);
    CurrentVertexDeclaration = savedDecl;
}

// ---- The movie overlay ----

struct MovieOverlayState {
    uint8_t* image;
    uint32_t length;
    VxTexlist* texlist;
    VxObject* tree;
    VxMotion* motion;
    VxMotion* camera;
    int32_t nodes;
    bool texturesLoaded;
    float frame;
    VxView view;
};
MovieOverlayState gOverlay{};

int32_t OverlayTreeNodes(const VxObject* root) {
    int32_t n = 0;
    const VxObject* stack[256];
    int32_t top = 0;
    if (root != nullptr) stack[top++] = root;
    while (top > 0 && n < 4096) {
        const VxObject* node = stack[--top];
        ++n;
        if (node->sibling != nullptr && top < 256) stack[top++] = node->sibling;
        if (node->child != nullptr && top < 256) stack[top++] = node->child;
    }
    return n;
}

uint32_t OverlayBig32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
void PutOverlayBig32(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// A console motion of the overlay (its pointers console addresses) turned into
// the offset form the motion fix-ups read, then converted. Null when any of
// its records lies outside the image.
VxMotion* ConvertOverlayMotion(ConsoleImage& image, uint32_t address, int32_t nodes) {
    if (address == 0) return nullptr;
    uint8_t* header = image.At(address, sizeof(VxMotion));
    if (header == nullptr) return nullptr;
    const uint32_t nodeData = OverlayBig32(header);
    const uint32_t tracks = (uint32_t(header[10]) << 8 | header[11]) & 0x0Fu;
    if (nodeData != 0 && tracks != 0) {
        uint8_t* table = image.At(nodeData, uint64_t(nodes) * tracks * 8);
        if (table == nullptr) return nullptr;
        for (uint32_t i = 0; i < uint32_t(nodes) * tracks * 2; i += 1) {
            // Each node: `tracks` key-array pointers, then as many key counts.
            if ((i / tracks) % 2 != 0) continue;
            const uint32_t key = OverlayBig32(table + 4 * i);
            if (key == 0) continue;
            if (image.At(key, 4) == nullptr) return nullptr;
            PutOverlayBig32(table + 4 * i, key - image.console);
        }
        PutOverlayBig32(header, nodeData - image.console);
    }
    auto* motion = reinterpret_cast<VxMotion*>(header);
    if (!FixupMotionData(motion, image.data, uint32_t(nodes), image.length)) return nullptr;
    SwapMotionEndian(motion, image.data, image.length);
    return motion;
}

void ResetOverlayView() {
    gOverlay.view = VxView{};
    gOverlay.view.vz = -1.0f;
    gOverlay.view.fov = 0x2AAA;
}

}  // namespace

// ---------------------------------------------------------------- bridge

bool IsPlainMovieName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const size_t length = strnlen(name, kEventMovieNameSize + 1);
    if (length > size_t(kEventMovieNameSize)) return false;
    for (size_t i = 0; i < length; ++i)
        if (name[i] == '/' || name[i] == '\\' || name[i] == ':') return false;
    return std::strstr(name, "..") == nullptr;
}

bool MakeMoviePath(const char* name, char* out, int32_t outSize) {
    if (!IsPlainMovieName(name) || out == nullptr) return false;
    char lower[kEventMovieNameSize + 1];
    const size_t length = std::strlen(name);
    for (size_t i = 0; i <= length; ++i) {
        const char c = name[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    if (std::strstr(lower, ".m1v") != nullptr && length >= 3) std::memcpy(lower + length - 3, "sfd", 3);
    const int written = std::snprintf(out, size_t(outSize), "%s%s", kEventMovieFolder, lower);
    return written > 0 && written < outSize;
}

int32_t OpenMovieFile(const char* name, int32_t width, int32_t height) {
    QTXMoviePlayer* player = CurrentMoviePlayer();
    if (player == nullptr) return -1;
    char path[64];
    if (!MakeMoviePath(name, path, sizeof path)) return 0;
    const QTXMovieParams params{0, kEventMovieMaxBitRate, width, height, kEventMovieBuffers};
    return player->OpenFile(path, &params) ? 1 : 0;
}

void CloseMovie() {
    if (QTXMoviePlayer* player = CurrentMoviePlayer()) player->CloseHandle();
    if (gMovieFrameRecord != nullptr) {
        vxQueueDeferredRelease(gMovieFrameRecord, &DeleteFrameRecord, kVxDeferredReleaseFrames);
        gMovieFrameRecord = nullptr;
    }
}

float MovieRectDepth(float depth) {
    // -1.0 itself would divide by zero: it passes 0, which the rectangle draws
    // at -1.0, the depth wanted.
    return depth < -1.0f ? -1.0f / (depth + 1.0f) : 0.0f;
}

void DrawMovieFrame(float x, float y, float width, float height, float depth, uint32_t colour) {
    QTXMoviePlayer* player = CurrentMoviePlayer();
    if (player == nullptr) return;
    RenderTexture* texture = player->GetTexture();
    if (texture == nullptr) return;
    DrawMovieRect(texture, x, y, width, height, MovieRectDepth(depth), colour);
    // The probe reads the picture where the rectangle was drawn.
    PlaceMovieRectOnPixels(texture, &x, &y, width, height);
    NoteMoviePicture(x, y, width, height, texture->width, texture->height);
}

void DrawBlackRect(float x, float y, float width, float height, float depth) {
    DrawMovieRect(nullptr, x, y, width, height, MovieRectDepth(depth), 0xFF000000u);
}

// ---------------------------------------------------------------- starting a movie

void ResetEventMovieWork() {
    // A player the work still holds that never played stays in the manager
    // until shut-down unless it is released here.
    if (EventMovie.player != nullptr) {
        EventMovie.player->CloseHandle();
        ReleaseEventMoviePlayer();
    }
    EventMovie = EventMovieWork{};
    std::snprintf(EventMovie.name, sizeof EventMovie.name, "%s", "sample.sfd");
    QTXMovieHolder* holder = MovieHolder();
    EventMovie.player = holder->manager->CreateMovie();
    holder->current = EventMovie.player;
}

int32_t StartEventMovie(const char* name) {
    ResetEventMovieWork();
    gMovieFrameTexture = nullptr;
    if (name != nullptr) std::snprintf(EventMovie.name, sizeof EventMovie.name, "%.*s", kEventMovieNameSize, name);
    vxSetZModeTranslucent();  // depth test on (less or equal), no depth write
    // No now-loading overlay over the movie's start: held off while the file
    // opens and the play starts, put back as it was after.
    const int32_t overlay = NowLoadingOverlayActive;
    NowLoadingOverlayActive = 0;
    const int32_t opened = OpenMovieFile(name, kEventMovieWidth, kEventMovieHeight);
    QTXMoviePlayer* player = CurrentMoviePlayer();
    if (player != nullptr) {
        player->Play(0);
        EventMovie.played = 1;
        player->SetAudioChannel(VoiceLanguage > 0 ? 1 : 0);
    }
    NowLoadingOverlayActive = overlay;
    return opened;
}

// ---------------------------------------------------------------- movie tasks

Task* CreateTextureMovie(const char* name, int32_t slot) {
    if (MovieTaskLive() || !IsPlainMovieName(name)) return nullptr;
    // The scene's list (the loader's texture-list file replaces the scene's own).
    const EventSceneFile* scene = PlaybackScene();
    VxTexlist* list = scene != nullptr ? static_cast<VxTexlist*>(scene->texlist.get()) : EventTexlist();
    if (list == nullptr || slot < 0 || uint32_t(slot) >= list->count) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, MovieTaskExec, "textureMovieExec");
    if (task == nullptr) return nullptr;
    task->preDisplay = TextureMovieDisplay;
    task->destructor = EndTextureMovie;
    TextureMovieTask = task;
    StartEventMovie(name);
    SaveMovieTextureEntry(list, slot);
    return task;
}

Task* CreateEffectMovie(const char* name, int32_t x, int32_t y, float depth, int32_t kind) {
    if (MovieTaskLive() || !IsPlainMovieName(name)) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 1, MovieTaskExec, "effectMovieExec");
    if (task == nullptr) return nullptr;
    if (EffectMovieCue* cue = TaskUserWorkAs<EffectMovieCue>(task)) *cue = EffectMovieCue{x, y, depth, kind};
    task->display = nullptr;
    task->display3 = DisplayEffectMovie;
    task->destructor = EndEffectMovie;
    EffectMovieTask = task;
    StartEventMovie(name);
    SaveMovieTextureEntry(EventMovieTexlist(), 0);
    return task;
}

void PauseCurrentMovie() {
    if (QTXMoviePlayer* player = CurrentMoviePlayer()) player->Pause();
}

void ResumeCurrentMovie() {
    if (QTXMoviePlayer* player = CurrentMoviePlayer()) player->Resume();
}

void FreeEventMovieTasks() {
    if (TextureMovieTask != nullptr) FreeTask(TextureMovieTask);
    if (EffectMovieTask != nullptr) FreeTask(EffectMovieTask);
    TextureMovieTask = EffectMovieTask = nullptr;
}

void FreeEventMovieWork() {
    if (EventMovie.player != nullptr) {
        EventMovie.player->CloseHandle();
        ReleaseEventMoviePlayer();
    }
    EventMovie = EventMovieWork{};
}

// ---------------------------------------------------------------- the blocking loop

void PlayMovieBlocking(const char* name, int32_t first, int32_t second) {
    (void)first;
    (void)second;
    MoviePlayingFlag = 1;
    if (MovieOverlayFlag != 0) LoadMovieOverlay();
    const int32_t opened = StartEventMovie(name);
    SaveMovieTextureEntry(EventMovieTexlist(), 0);
    if (vxRenderDevice != nullptr) vxRenderDevice->EndScene();
    ++DrawnFrameCount;
    gMovieLoopFrames = 0.0f;
    // A movie that cannot play ends the loop at once, said once.
    bool quit = false;
    bool running = true;
    const char* ending = "cannot play";
    int32_t passes = 0;
    if (opened != 1) {
        EventSay("event movie %s: %s\n", EventMovie.name, opened < 0 ? "no movie player" : "cannot open it");
        running = false;
    }
    const VxView movieView{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 0x2AAA};
    while (running) {
        ++passes;
        vxPresentFrame();
        if (NestedLoopFrame != nullptr && NestedLoopFrame()) win::PostQuitMessage(0);
        win::Msg msg;
        if (win::PeekMessage(&msg)) {
            if (win::GetMessage(&msg) == 0) {
                quit = true;
                ending = "quit";
                break;
            }
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
        ConvertControllersToPads();
        // A frame opens on the full-screen 640 x 480 viewport and its projection.
        ResetScreenViewport();
        vxBeginFrame();
        if (vxRenderDevice != nullptr) vxRenderDevice->Clear(3, ClearColour, 1.0f, 0);
        UpdatePlayerInput();
        vxSetView(&movieView);
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        GetMovieManager()->manager->Update();
        QTXMoviePlayer* player = CurrentMoviePlayer();
        const int32_t state = player != nullptr ? player->GetState() : kMovieError;
        if (state == kMovieEnded) {
            ending = "ended";
            break;
        }
        if (state == kMovieError) {
            ending = "the player failed";
            break;
        }
        if ((PadStates[0].pressed & input_bits::kStart) != 0) {
            ending = "skipped";
            break;
        }
        if (EventRestartRequest != 0) {
            ending = "restart";
            break;
        }
        vxSetZModeOpaque();
        vxEnableColorWrite();
        DisplayPassCode = 3;
        ApplyMovieTint(CurrentEvent, gMovieLoopFrames);
        gMovieLoopFrames += 1.0f;
        if (vxRenderDevice != nullptr) vxport::SetRenderState(kRsAlphaBlendEnable, 0);
        DrawMovieFrame(0.0f, 0.0f, 640.0f, 480.0f, -10000.0f, 0xFFFFFFFFu);
        DrawEventSideBars();
        vxSetBlendFactors(4, 5, 1);
        if (MovieOverlayFlag != 0) DrawMovieOverlay();
        ProbeMovieFrame();
        if (vxRenderDevice != nullptr) vxRenderDevice->EndScene();
        ++DrawnFrameCount;
    }
    EventSay("event movie %s: %s after %d passes\n", EventMovie.name, ending, int(passes));
    gMovieLoopFrames = 0.0f;
    if (QTXMoviePlayer* player = CurrentMoviePlayer()) player->Stop();
    vxBeginFrame();
    if (vxRenderDevice != nullptr) vxRenderDevice->Clear(3, ClearColour, 1.0f, 0);
    if (quit) win::PostQuitMessage(0);
    gMovieFrameTexture = nullptr;
    CloseMovie();
    ReleaseEventMoviePlayer();
    RestoreMovieTextureEntry();
    if (MovieOverlayFlag != 0) ReleaseMovieOverlay();
    MoviePlayingFlag = 0;
}

// ---------------------------------------------------------------- the overlay

bool LoadMovieOverlay() {
    ReleaseMovieOverlay();
    ResetOverlayView();
    gOverlay.view.px = gOverlay.view.py = 0.0f;
    gOverlay.frame = 0.0f;
    auto refuse = [](const char* why) {
        EventSay("movie overlay ferrinPlain.prs: %s; the movie plays without it\n", why);
        ReleaseMovieOverlay();
        return false;
    };
    auto* image = static_cast<uint8_t*>(LowAlloc(size_t(kMovieOverlayCapacity)));
    if (image == nullptr) return refuse("no memory");
    gOverlay.image = image;
    const int32_t length = LoadPrsFileTo("ferrinPlain.prs", image, size_t(kMovieOverlayCapacity));
    if (length < 16) return refuse(length < 0 ? "missing, or larger than its room" : "too short");
    gOverlay.length = uint32_t(length);
    ConsoleImage console{image, kMovieOverlayBase, uint32_t(length)};
    const uint32_t texlist = OverlayBig32(image), tree = OverlayBig32(image + 4), motion = OverlayBig32(image + 8),
                   camera = OverlayBig32(image + 12);
    vxBeginSwapPass();
    uint8_t* list = texlist != 0 ? console.At(texlist, 8) : nullptr;
    if (list != nullptr) SwapEventTexlist(console, list);
    uint8_t* root = tree != 0 ? console.At(tree, sizeof(VxObject)) : nullptr;
    if (root != nullptr) SwapConsoleObjectTree(console, root);
    const int32_t nodes = OverlayTreeNodes(reinterpret_cast<VxObject*>(root));
    VxMotion* treeMotion = console.refused ? nullptr : ConvertOverlayMotion(console, motion, nodes);
    VxMotion* cameraMotion = console.refused ? nullptr : ConvertOverlayMotion(console, camera, 1);
    vxEndSwapPass();
    if (console.refused || list == nullptr || root == nullptr || (motion != 0 && treeMotion == nullptr) ||
        (camera != 0 && cameraMotion == nullptr))
        return refuse("a pointer outside the file");
    gOverlay.texlist = reinterpret_cast<VxTexlist*>(list);
    gOverlay.tree = reinterpret_cast<VxObject*>(root);
    gOverlay.motion = treeMotion;
    gOverlay.camera = cameraMotion;
    gOverlay.nodes = nodes;
    gOverlay.texturesLoaded = LoadTexlistFile("ferrinPlainTex", gOverlay.texlist) > 0;
    if (!gOverlay.texturesLoaded) SayOnce("movie overlay: no textures ferrinPlainTex\n");
    static const float kOverlayLight[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 1.0f, 1.0f, 1.0f};
    static_assert(sizeof(StageLight) == sizeof kOverlayLight, "a stage light is eight floats");
    std::memcpy(&StageLights[0], kOverlayLight, sizeof kOverlayLight);
    return true;
}

void DrawMovieOverlay() {
    if (gOverlay.tree == nullptr) return;
    vxSetTexlist(gOverlay.texlist);
    if (gOverlay.camera != nullptr) {
        VxVector eye, look;
        VxView view = gOverlay.view;
        vxEvalCameraMotion(&eye, &look, &view.roll, &view.fov, &EventView, gOverlay.camera, gOverlay.frame);
        view.px = eye.x, view.py = eye.y, view.pz = eye.z;
        view.vx = look.x, view.vy = look.y, view.vz = look.z;
        view.roll = -view.roll;
        gOverlay.view = view;
    }
    vxSetView(&gOverlay.view);
    vxSetZModeOpaque();
    if (gOverlay.motion != nullptr) vxDrawMotion(gOverlay.motion, gOverlay.tree, gOverlay.frame);
    else vxDrawChunkObject(gOverlay.tree);
    gOverlay.frame += 0.5f;
}

void ReleaseMovieOverlay() {
    if (gOverlay.texturesLoaded && gOverlay.texlist != nullptr) vxReleaseTexlist(gOverlay.texlist);
    if (gOverlay.image != nullptr) LowFree(gOverlay.image);
    const VxView view = gOverlay.view;
    gOverlay = MovieOverlayState{};
    gOverlay.view = view;
}

bool MovieOverlayLoaded() { return gOverlay.tree != nullptr; }
float MovieOverlayFrame() { return gOverlay.frame; }

// ---------------------------------------------------------------- stage hooks

void MovieHookPause(int32_t pause) {
    if (pause == 1) PauseCurrentMovie();
    else ResumeCurrentMovie();
}

int32_t MovieHookStatus() {
    QTXMoviePlayer* player = CurrentMoviePlayer();
    return MapMovieState(player != nullptr ? player->GetState() : -1);
}

void MovieHookStop() {
    if (QTXMoviePlayer* player = CurrentMoviePlayer()) player->Stop();
}

int32_t MapMovieState(int32_t state) {
    switch (state) {
        case -1: return 4;
        case 0: return 0;
        case 1: return 1;
        case 2: return 0;
        case 3: return 2;
        case 4: return 3;
        case 5: return 2;
        default: return 4;
    }
}
