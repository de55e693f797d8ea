// The GL context behind the Direct3D 9 stand-in: either an SDL2 window's context
// or an OSMesa off-screen buffer. Both give a default framebuffer with 8-bit
// RGBA colour, 24-bit depth and 8-bit stencil and a 4.5 core profile.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

namespace kgl {

class Context {
public:
    virtual ~Context() = default;
    virtual bool MakeCurrent() = 0;
    virtual void Swap() = 0;
    virtual void SetSwapInterval(int interval) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool IsWindow() const = 0;
};

// A context for an existing SDL window (created with SDL_WINDOW_OPENGL), or null
// when the window cannot have one.
std::unique_ptr<Context> CreateWindowContext(SDL_Window* window);
// An off-screen context of the given size, or null.
std::unique_ptr<Context> CreateOffscreenContext(int width, int height);

}  // namespace kgl
