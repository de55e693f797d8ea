#include "platform/d3d9/gl_context.h"

// The core-profile declarations come first; the OSMesa header's older GL header
// then adds nothing new.
#include "platform/d3d9/gl_api.h"

#include <GL/osmesa.h>
#include <SDL.h>

#include <cstdint>
#include <new>

namespace kgl {
namespace {

void* SdlLookup(const char* name) { return SDL_GL_GetProcAddress(name); }
void* OsmesaLookup(const char* name) { return reinterpret_cast<void*>(OSMesaGetProcAddress(name)); }

class WindowContext final : public Context {
public:
    WindowContext(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) {}
    ~WindowContext() override { SDL_GL_DeleteContext(context_); }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
    int Width() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w;
    }
    int Height() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }
    bool IsWindow() const override { return true; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

class OffscreenContext final : public Context {
public:
    OffscreenContext(OSMesaContext c, int w, int h)
        : context_(c), width_(w), height_(h), pixels_(static_cast<size_t>(w) * h * 4) {}
    ~OffscreenContext() override {
        // Work still queued for the library's rasterizer threads is finished
        // while the context exists: those threads belong to the library's screen,
        // which is torn down at process exit, and a scene still in flight then
        // leaves them waiting for each other for ever.
        if (api.Finish && OSMesaGetCurrentContext() == context_) KGL(Finish)();
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(context_);
    }
    bool MakeCurrent() override {
        return OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, width_, height_) != 0;
    }
    void Swap() override {
        if (api.Finish) KGL(Finish)();
    }
    void SetSwapInterval(int) override {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool IsWindow() const override { return false; }

private:
    OSMesaContext context_;
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

bool LoadFrom(ProcLookup lookup) {
    const char* missing = nullptr;
    return Load(lookup, &missing);
}

}  // namespace

std::unique_ptr<Context> CreateWindowContext(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext c = SDL_GL_CreateContext(window);
    if (!c) return nullptr;
    auto ctx = std::make_unique<WindowContext>(window, c);
    if (!ctx->MakeCurrent() || !LoadFrom(SdlLookup)) return nullptr;
    return ctx;
}

std::unique_ptr<Context> CreateOffscreenContext(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    // The colour buffer is ours: a size the off-screen library cannot render, or
    // whose byte count does not fit the address space, is refused rather than
    // handed over as a smaller buffer it would draw past.
    constexpr int kMaxOffscreenSide = 16384;
    if (width > kMaxOffscreenSide || height > kMaxOffscreenSide) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > static_cast<uint64_t>(PTRDIFF_MAX)) return nullptr;
    const int attribs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 24, OSMESA_STENCIL_BITS, 8,
                           OSMESA_PROFILE, OSMESA_CORE_PROFILE, OSMESA_CONTEXT_MAJOR_VERSION, 4,
                           OSMESA_CONTEXT_MINOR_VERSION, 5, 0};
    OSMesaContext c = OSMesaCreateContextAttribs(attribs, nullptr);
    if (!c) return nullptr;
    std::unique_ptr<OffscreenContext> ctx;
    try {
        ctx = std::make_unique<OffscreenContext>(c, width, height);
    } catch (const std::bad_alloc&) {
        OSMesaDestroyContext(c);
        return nullptr;
    }
    if (!ctx->MakeCurrent() || !LoadFrom(OsmesaLookup)) return nullptr;
    return ctx;
}

}  // namespace kgl
