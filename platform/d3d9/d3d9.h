// Our Direct3D 9 stand-in: the interface, device and resource calls the render
// engine makes, carried out on OpenGL 4.5 (an SDL2 window context or an OSMesa
// off-screen context). Values of states, formats and flags are Direct3D 9's so the
// engine's mapping tables stay what they are; everything GL-specific stays in
// platform/d3d9.
//
// Conventions absorbed here:
// - Depth runs 0..1 in clip space (glClipControl with a zero-to-one depth range).
// - Render states, the viewport and the scissor use a top-left origin. Drawing
//   into a texture flips y in the vertex stage, so a texture's row 0 is the top of
//   what was drawn into it, as on the original; the front face flips with it.
// - Shader constant registers (256 vertex, 256 pixel, four floats each) keep their
//   values across program changes: the device holds them and uploads to a program
//   the registers changed since that program last saw them.
// - The device belongs to the thread that created it (the GL context is current
//   there). Textures and buffers made or filled on another thread keep their bytes
//   on the CPU side; the GL work is done on the device thread before the next draw
//   that binds them, or at the next Present.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using HRESULT = int32_t;
using D3DCOLOR = uint32_t;
using HWND = void*;  // an SDL_Window*, or null for the off-screen context
using BOOL = int32_t;
using HMONITOR = void*;

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT MakeD3dError(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }
constexpr HRESULT D3DERR_DEVICELOST = MakeD3dError(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3dError(2153);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3dError(2087);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3dError(2154);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3dError(2156);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3dError(380);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

constexpr uint32_t D3D_SDK_VERSION = 32;

constexpr uint32_t MakeFourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20, D3DFMT_A8R8G8B8 = 21, D3DFMT_X8R8G8B8 = 22, D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24, D3DFMT_A1R5G5B5 = 25, D3DFMT_A4R4G4B4 = 26, D3DFMT_A8 = 28,
    D3DFMT_A2B10G10R10 = 31, D3DFMT_A8B8G8R8 = 32, D3DFMT_A2R10G10B10 = 35, D3DFMT_A16B16G16R16 = 36,
    D3DFMT_L8 = 50,
    D3DFMT_DXT1 = MakeFourCc('D', 'X', 'T', '1'), D3DFMT_DXT2 = MakeFourCc('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MakeFourCc('D', 'X', 'T', '3'), D3DFMT_DXT4 = MakeFourCc('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MakeFourCc('D', 'X', 'T', '5'),
    D3DFMT_D16_LOCKABLE = 70, D3DFMT_D32 = 71, D3DFMT_D24S8 = 75, D3DFMT_D24X8 = 77, D3DFMT_D16 = 80,
    D3DFMT_D32F_LOCKABLE = 82,
    D3DFMT_INDEX16 = 101, D3DFMT_INDEX32 = 102,
    D3DFMT_R16F = 111, D3DFMT_G16R16F = 112, D3DFMT_A16B16G16R16F = 113, D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115, D3DFMT_A32B32G32R32F = 116,
};

enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DRESOURCETYPE : uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VOLUMETEXTURE = 4, D3DRTYPE_CUBETEXTURE = 5 };
enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1, D3DMULTISAMPLE_2_SAMPLES = 2, D3DMULTISAMPLE_4_SAMPLES = 4 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_DEPTHSTENCIL = 0x2, D3DUSAGE_WRITEONLY = 0x8,
                   D3DUSAGE_DYNAMIC = 0x200;
constexpr uint32_t D3DLOCK_READONLY = 0x10, D3DLOCK_NOSYSLOCK = 0x800, D3DLOCK_NOOVERWRITE = 0x1000,
                   D3DLOCK_DISCARD = 0x2000;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

enum D3DRENDERSTATETYPE : uint32_t {
    D3DRS_ZENABLE = 7, D3DRS_FILLMODE = 8, D3DRS_SHADEMODE = 9, D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15, D3DRS_SRCBLEND = 19, D3DRS_DESTBLEND = 20, D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23, D3DRS_ALPHAREF = 24, D3DRS_ALPHAFUNC = 25, D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_STENCILENABLE = 52, D3DRS_STENCILFAIL = 53, D3DRS_STENCILZFAIL = 54, D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56, D3DRS_STENCILREF = 57, D3DRS_STENCILMASK = 58, D3DRS_STENCILWRITEMASK = 59,
    D3DRS_POINTSIZE = 154, D3DRS_MULTISAMPLEANTIALIAS = 161, D3DRS_COLORWRITEENABLE = 168,
    D3DRS_SCISSORTESTENABLE = 174,
};
constexpr int kD3dRenderStateCount = 256;

enum D3DFILLMODE : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : uint32_t { D3DCMP_NEVER = 1, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_LESSEQUAL, D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS };
enum D3DBLEND : uint32_t { D3DBLEND_ZERO = 1, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR };
enum D3DSTENCILOP : uint32_t { D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_ZERO, D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR };
enum D3DPRIMITIVETYPE : uint32_t { D3DPT_POINTLIST = 1, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN };
enum D3DTEXTUREADDRESS : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, D3DTADDRESS_MIRRORONCE };
enum D3DTEXTUREFILTERTYPE : uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC };
enum D3DSAMPLERSTATETYPE : uint32_t { D3DSAMP_ADDRESSU = 1, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW, D3DSAMP_BORDERCOLOR, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER };
constexpr int kD3dSamplerStateCount = 14;
constexpr uint32_t D3DVERTEXTEXTURESAMPLER0 = 257;
constexpr int kD3dSamplerSlots = 20;  // 16 pixel samplers, then the 4 vertex samplers

enum D3DDECLTYPE : uint8_t { D3DDECLTYPE_FLOAT1 = 0, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_D3DCOLOR, D3DDECLTYPE_UBYTE4, D3DDECLTYPE_SHORT2, D3DDECLTYPE_SHORT4, D3DDECLTYPE_UBYTE4N, D3DDECLTYPE_SHORT2N, D3DDECLTYPE_SHORT4N, D3DDECLTYPE_USHORT2N, D3DDECLTYPE_USHORT4N, D3DDECLTYPE_UDEC3, D3DDECLTYPE_DEC3N, D3DDECLTYPE_FLOAT16_2, D3DDECLTYPE_FLOAT16_4, D3DDECLTYPE_UNUSED };
enum D3DDECLUSAGE : uint8_t { D3DDECLUSAGE_POSITION = 0, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_PSIZE, D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_TESSFACTOR, D3DDECLUSAGE_POSITIONT, D3DDECLUSAGE_COLOR, D3DDECLUSAGE_FOG, D3DDECLUSAGE_DEPTH, D3DDECLUSAGE_SAMPLE };
constexpr uint8_t D3DDECLMETHOD_DEFAULT = 0;

struct D3DVERTEXELEMENT9 {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};
static_assert(sizeof(D3DVERTEXELEMENT9) == 8, "vertex element is 8 bytes");
constexpr D3DVERTEXELEMENT9 D3DDECL_END() { return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }

struct RECT {
    int32_t left, top, right, bottom;
};
struct D3DVIEWPORT9 {
    uint32_t X, Y, Width, Height;
    float MinZ, MaxZ;
};
struct D3DLOCKED_RECT {
    int32_t Pitch;
    void* pBits;
};
struct D3DLOCKED_BOX {
    int32_t RowPitch;
    int32_t SlicePitch;
    void* pBits;
};
struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    uint32_t Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t Width, Height;
};
struct D3DDISPLAYMODE {
    uint32_t Width, Height, RefreshRate;
    D3DFORMAT Format;
};
struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
};
struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    uint32_t BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    uint32_t MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};
struct D3DCAPS9 {
    uint32_t MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent;
    uint32_t MaxPrimitiveCount, MaxVertexIndex, MaxStreams;
    uint32_t VertexShaderVersion, PixelShaderVersion;
    uint32_t MaxVertexShaderConst;
};
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

class IDirect3DDevice9;

// Calls that reached the stand-in, for tests: every device call bumps its own
// counter; render states are also counted per state.
struct D3dCallCounts {
    uint64_t setRenderState = 0;
    uint64_t renderState[kD3dRenderStateCount] = {};
    uint64_t setTexture = 0, setSamplerState = 0, setStreamSource = 0, setIndices = 0;
    uint64_t setVertexDeclaration = 0, setVertexShader = 0, setPixelShader = 0;
    uint64_t setConstantF = 0, drawPrimitive = 0, drawIndexedPrimitive = 0, drawPrimitiveUP = 0;
    uint64_t clear = 0, present = 0, reset = 0, setRenderTarget = 0, setDepthStencilSurface = 0;
    uint64_t setViewport = 0, setScissorRect = 0;
    uint64_t uploadedRegisters = 0;  // constant registers sent to GL programs
    uint64_t lastPrimitiveCount = 0;  // primitives of the last draw
    uint64_t vertices = 0;            // vertices (or indices) of every draw
};

// Switches for tests of the lost-device cycle: while `forceLost` is set, Present
// reports D3DERR_DEVICELOST and the device stays lost (TestCooperativeLevel gives
// D3DERR_DEVICELOST); once cleared, TestCooperativeLevel gives
// D3DERR_DEVICENOTRESET until Reset succeeds.
struct D3dTestSwitches {
    std::atomic<bool> forceLost{false};
    // Devices made while set behave as if the GL offered no S3TC formats.
    std::atomic<bool> hideS3tc{false};
    // While set, every draw uses the pixel program with the alpha-test step, as
    // if alpha test were on with a function that passes all (to compare pictures
    // with the plain programs chosen otherwise).
    std::atomic<bool> alwaysAlphaTestPrograms{false};
    // While set, draws do all their work (states, programs, uploads, counts)
    // but hand no primitives to GL: frames that no test looks at then cost
    // nothing to rasterise. Clears still clear.
    std::atomic<bool> skipRasterizing{false};
};
D3dTestSwitches& GetD3dTestSwitches();

// Devices not yet destroyed. A device lives while any of its resources does, and
// a device alive at process exit keeps the GL library's rasterizer threads to be
// torn down by the library's own exit handler; tests check that none is left.
int D3dDevicesAlive();

class IUnknownLike {
public:
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release() {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    uint32_t RefCount() const { return refs_; }

protected:
    virtual ~IUnknownLike() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

class IDirect3DResource9 : public IUnknownLike {
public:
    IDirect3DDevice9* GetDevice() const { return device_; }
    D3DPOOL GetPool() const { return pool_; }

protected:
    IDirect3DResource9(IDirect3DDevice9* device, D3DPOOL pool, bool holdDevice = true);
    ~IDirect3DResource9() override;
    IDirect3DDevice9* device_;
    D3DPOOL pool_;
    bool holdsDevice_;
};

class IDirect3DSurface9;

// One texture of any type (2D, cube or volume). Each level (and face) keeps its
// bytes on the CPU side in the file layout of the format; GL holds the copy used
// for drawing.
class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    D3DRESOURCETYPE GetType() const { return type_; }
    uint32_t GetLevelCount() const { return levels_; }
    D3DFORMAT Format() const { return format_; }
    uint32_t Usage() const { return usage_; }
    uint32_t Width(uint32_t level = 0) const;
    uint32_t Height(uint32_t level = 0) const;
    uint32_t Depth(uint32_t level = 0) const;
    uint32_t FaceCount() const { return type_ == D3DRTYPE_CUBETEXTURE ? 6u : 1u; }

    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
    // Face 0 for 2D and volume textures. A level (face) already locked fails.
    HRESULT LockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* out, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t face, uint32_t level);
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* out, uint32_t flags);
    HRESULT UnlockBox(uint32_t level);
    HRESULT GetSurfaceLevel(uint32_t face, uint32_t level, IDirect3DSurface9** out);

    // The stand-in's own: bytes of one level (face) as the CPU side holds them,
    // refreshed from GL first when something was drawn or copied into it.
    const std::vector<uint8_t>& LevelBytes(uint32_t face, uint32_t level);
    uint32_t LevelPitch(uint32_t level) const;
    uint32_t LevelSize(uint32_t level) const;  // bytes of one face of the level
    void MarkLevelsWritten();                    // CPU side changed: upload before use
    void MarkGpuNewer();                         // GL side changed: read back before a lock
    // GL name, creating and filling the GL texture first when needed (device thread).
    uint32_t GlName();
    bool HasGlTexture() const { return glName_ != 0; }

protected:
    friend class IDirect3DDevice9;
    IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, uint32_t w, uint32_t h, uint32_t d,
                          uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DBaseTexture9() override;
    void EnsureGl();
    void ReadBackFromGl();
    struct Sub {
        std::vector<uint8_t> bytes;
        bool dirty = false;
        bool locked = false;
    };
    Sub& SubAt(uint32_t face, uint32_t level) { return subs_[face * levels_ + level]; }
    D3DRESOURCETYPE type_;
    uint32_t width_, height_, depth_, levels_, usage_;
    D3DFORMAT format_;
    std::vector<Sub> subs_;
    uint32_t glName_ = 0;
    std::atomic<bool> cpuDirty_{false};
    bool gpuNewer_ = false;
};
using IDirect3DTexture9 = IDirect3DBaseTexture9;
using IDirect3DCubeTexture9 = IDirect3DBaseTexture9;
using IDirect3DVolumeTexture9 = IDirect3DBaseTexture9;

// A surface: the back buffer, the automatic depth-stencil buffer, a level (and
// face) of a texture, or a depth-stencil surface of its own.
class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    enum class Kind { BackBuffer, AutoDepth, TextureLevel, DepthStencil };
    Kind GetKind() const { return kind_; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    IDirect3DBaseTexture9* Container() const { return texture_; }
    uint32_t Level() const { return level_; }
    uint32_t Face() const { return face_; }
    uint32_t GlRenderbuffer();
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    D3DFORMAT Format() const { return format_; }

private:
    friend class IDirect3DDevice9;
    friend class IDirect3DBaseTexture9;
    IDirect3DSurface9(IDirect3DDevice9* device, Kind kind, uint32_t w, uint32_t h, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DSurface9() override;
    Kind kind_;
    uint32_t width_, height_;
    D3DFORMAT format_;
    IDirect3DBaseTexture9* texture_ = nullptr;  // held (AddRef) for texture levels
    uint32_t level_ = 0, face_ = 0;
    uint32_t renderbuffer_ = 0;
};

// Vertex and index buffers keep a CPU copy; Unlock marks it for upload.
class IDirect3DBuffer9 : public IDirect3DResource9 {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
    HRESULT Unlock();
    uint32_t Length() const { return static_cast<uint32_t>(bytes_.size()); }
    uint32_t Usage() const { return usage_; }
    D3DFORMAT IndexFormat() const { return format_; }
    uint32_t GlName();

protected:
    friend class IDirect3DDevice9;
    IDirect3DBuffer9(IDirect3DDevice9* device, uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DBuffer9() override;
    std::vector<uint8_t> bytes_;
    uint32_t usage_;
    D3DFORMAT format_;
    uint32_t glName_ = 0;
    std::atomic<bool> dirty_{true};
    bool locked_ = false;
};
using IDirect3DVertexBuffer9 = IDirect3DBuffer9;
using IDirect3DIndexBuffer9 = IDirect3DBuffer9;

class IDirect3DVertexDeclaration9 : public IUnknownLike {
public:
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }
    uint32_t GlVertexArray();

private:
    friend class IDirect3DDevice9;
    IDirect3DVertexDeclaration9(IDirect3DDevice9* device, std::vector<D3DVERTEXELEMENT9> elements);
    ~IDirect3DVertexDeclaration9() override;
    IDirect3DDevice9* device_;
    std::vector<D3DVERTEXELEMENT9> elements_;
    uint32_t vao_ = 0;
};

// A vertex or pixel program. Its "byte code" is our GLSL source; GetFunction
// gives those bytes back.
class IDirect3DShader9 : public IUnknownLike {
public:
    bool IsPixel() const { return pixel_; }
    HRESULT GetFunction(void* data, uint32_t* size) const;
    const std::string& Source() const { return source_; }
    uint32_t GlShader() const { return glShader_; }
    // A pixel program without the alpha-test step (compiled at its first use):
    // without a discard the library can test depth before running the program.
    uint32_t GlShaderWithoutAlphaTest();
    uint64_t Id() const { return id_; }

private:
    friend class IDirect3DDevice9;
    IDirect3DShader9(IDirect3DDevice9* device, bool pixel, std::string source, uint32_t glShader, uint64_t id);
    ~IDirect3DShader9() override;
    IDirect3DDevice9* device_;
    bool pixel_;
    std::string source_;
    uint32_t glShader_;
    uint32_t glShaderPlain_ = 0;
    bool plainTried_ = false;
    uint64_t id_;
};
using IDirect3DVertexShader9 = IDirect3DShader9;
using IDirect3DPixelShader9 = IDirect3DShader9;

namespace kgl {
class Context;
}

class IDirect3DDevice9 : public IUnknownLike {
public:
    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS* pp);
    HRESULT Present(const RECT*, const RECT*, HWND, const void*);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(uint32_t count, const RECT* rects, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil);
    HRESULT GetDeviceCaps(D3DCAPS9* caps) const;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) const;
    HRESULT SetViewport(const D3DVIEWPORT9* vp);
    HRESULT GetViewport(D3DVIEWPORT9* vp) const;
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect) const;

    HRESULT SetTexture(uint32_t sampler, IDirect3DBaseTexture9* texture);
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* vb, uint32_t offset, uint32_t stride);
    HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t divider);
    HRESULT SetIndices(IDirect3DIndexBuffer9* ib);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl);
    HRESULT SetVertexShader(IDirect3DVertexShader9* vs);
    HRESULT SetPixelShader(IDirect3DPixelShader9* ps);
    HRESULT SetVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count);
    HRESULT SetPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count);
    HRESULT SetVertexShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count);
    HRESULT SetPixelShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count);
    HRESULT SetVertexShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count);
    HRESULT SetPixelShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count);
    HRESULT GetVertexShaderConstantF(uint32_t reg, float* data, uint32_t count) const;
    HRESULT GetPixelShaderConstantF(uint32_t reg, float* data, uint32_t count) const;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t start, uint32_t primitives);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex, uint32_t vertices,
                                 uint32_t startIndex, uint32_t primitives);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitives, const void* data, uint32_t stride);

    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out);
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** out);
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** out);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);

    HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, void* shared);
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** out, void* shared);
    HRESULT CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** out, void* shared);
    HRESULT CreateDepthStencilSurface(uint32_t w, uint32_t h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      uint32_t quality, BOOL discard, IDirect3DSurface9** out, void* shared);
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** out, void* shared);
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** out, void* shared);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out);
    HRESULT CreateVertexShader(const void* function, uint32_t size, IDirect3DVertexShader9** out);
    HRESULT CreatePixelShader(const void* function, uint32_t size, IDirect3DPixelShader9** out);

    // ---- The stand-in's own ----
    const D3dCallCounts& CallCounts() const { return counts_; }
    void ResetCallCounts() { counts_ = D3dCallCounts{}; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return pp_; }
    bool OnDeviceThread() const { return std::this_thread::get_id() == owner_; }
    // Reads the current colour target (whole surface), top row first, as B,G,R,A
    // bytes (the layout of A8R8G8B8). Device thread only.
    bool ReadRenderTarget(IDirect3DSurface9* surface, std::vector<uint8_t>* bgra, uint32_t* w, uint32_t* h);
    // Copies one colour surface into another of the same size (level 0 of a
    // texture, or the back buffer); false when that cannot be done.
    bool CopySurface(IDirect3DSurface9* dst, IDirect3DSurface9* src);
    // Runs the GL work queued by other threads (also done before draws and at Present).
    void FlushPendingGlWork();
    // Runs every command given so far to its end (device thread only). The
    // engine calls it when it lets go of the device: a resource still held may
    // keep the device and its context alive to process exit, and the GL
    // library's rasterizer threads must then have nothing left in flight when
    // the library's exit handler stops them.
    void FinishGlWork();
    void QueueGlWork(IUnknownLike* resource);  // no-op on the device thread
    std::recursive_mutex& ResourceMutex() { return resourceMutex_; }
    int LiveDefaultPoolResources() const { return liveDefault_.load(); }
    bool HasS3tc() const { return hasS3tc_; }
    void GenerateMipmapsGl(IDirect3DBaseTexture9* texture);
    // A vertex array about to be deleted is no longer taken as bound.
    void ForgetVertexArray(uint32_t vao) {
        if (boundVao_ == vao) boundVao_ = 0;
        if (upVao_ == vao) upVao_ = 0;
    }
    uint32_t Width() const { return pp_.BackBufferWidth; }
    uint32_t Height() const { return pp_.BackBufferHeight; }

private:
    friend class IDirect3D9;
    friend class IDirect3DBaseTexture9;
    friend class IDirect3DSurface9;
    IDirect3DDevice9(std::unique_ptr<kgl::Context> context, const D3DPRESENT_PARAMETERS& pp);
    ~IDirect3DDevice9() override;
    bool InitGl();
    void ApplyAllStatesToGl();
    void ApplyRenderStateToGl(uint32_t state);
    void ApplyViewportAndScissor();
    bool PrepareDraw();
    void ApplyTargets();
    uint32_t ProgramFor();
    bool AlphaTestInProgram() const;
    void UploadConstants();
    void ApplySampler(uint32_t slot);
    uint32_t FrontFaceGl() const;

    std::unique_ptr<kgl::Context> context_;
    D3DPRESENT_PARAMETERS pp_;
    std::thread::id owner_;
    bool lost_ = false;
    bool hasS3tc_ = false;
    uint32_t maxTextureSize_ = 2048, maxVolumeSize_ = 256;  // larger sizes are refused
    std::atomic<int> liveDefault_{0};

    uint32_t rs_[kD3dRenderStateCount] = {};
    uint32_t samp_[kD3dSamplerSlots][kD3dSamplerStateCount] = {};
    bool samplerDirty_[kD3dSamplerSlots] = {};
    IDirect3DBaseTexture9* textures_[kD3dSamplerSlots] = {};
    uint32_t glSamplers_[kD3dSamplerSlots] = {};
    D3DVIEWPORT9 viewport_{};
    RECT scissor_{};
    struct Stream {
        IDirect3DVertexBuffer9* vb = nullptr;
        uint32_t offset = 0, stride = 0;
    } streams_[4];
    IDirect3DIndexBuffer9* indices_ = nullptr;
    IDirect3DVertexDeclaration9* decl_ = nullptr;
    IDirect3DShader9* vs_ = nullptr;
    IDirect3DShader9* ps_ = nullptr;

    // Constant registers and the serial of their last change.
    float vc_[256][4] = {};
    float pc_[256][4] = {};
    uint32_t vcSerial_[256] = {};
    uint32_t pcSerial_[256] = {};
    uint32_t serial_ = 1;

    struct Program {
        uint32_t gl = 0;
        uint32_t synced = 0;  // registers changed after this serial are sent at the next draw
        float fixed[8] = {};   // alpha test and flip/point-size values last sent
        bool fixedValid = false;
    };
    // Programs by vertex program, pixel program (id times two, plus one for the
    // variant with the alpha-test step).
    std::map<std::pair<uint64_t, uint64_t>, Program> programs_;
    Program* current_ = nullptr;
    bool currentAlphaTest_ = false;
    uint32_t defaultVs_ = 0, defaultPs_ = 0, defaultPlainPs_ = 0;
    uint64_t nextShaderId_ = 1;

    IDirect3DSurface9* backBuffer_ = nullptr;
    IDirect3DSurface9* autoDepth_ = nullptr;
    IDirect3DSurface9* targets_[4] = {};
    IDirect3DSurface9* depth_ = nullptr;
    bool targetsDirty_ = true;
    bool drawingToTexture_ = false;
    uint32_t fbo_ = 0, copyFbo_[2] = {};
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> scratchDepth_;

    uint32_t streamVbo_ = 0;
    uint32_t streamVboSize_ = 0;
    uint32_t streamVboOffset_ = 0;
    uint32_t emptyVao_ = 0;
    uint32_t boundVao_ = 0;  // vertex array bound last
    uint32_t upVao_ = 0;     // vertex array whose binding 0 holds the stream buffer...
    uint32_t upStride_ = 0;  // ...with this stride

    std::recursive_mutex resourceMutex_;
    std::mutex pendingMutex_;
    std::vector<IUnknownLike*> pending_;
    std::atomic<bool> hasPending_{false};
    D3dCallCounts counts_;
};

class IDirect3D9 : public IUnknownLike {
public:
    uint32_t GetAdapterCount() const { return 1; }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* id) const;
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) const;
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE ms, uint32_t* quality) const;
    // The focus window is an SDL window made with SDL_WINDOW_OPENGL; null makes an
    // off-screen device of the back-buffer size.
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, HWND focus, uint32_t flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** out);
    HMONITOR GetAdapterMonitor(uint32_t) const { return nullptr; }
};

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion);

namespace d3d9 {
// Desktop mode reported when there is no display (off-screen runs, tests).
void SetHeadlessDisplayMode(uint32_t width, uint32_t height, uint32_t refresh);
// Bits per pixel of a format (4 for DXT1, 8 for the other block formats), 0 when unknown.
uint32_t BitsPerPixel(D3DFORMAT format);
bool IsBlockCompressed(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// Bytes of one level: rows of blocks for block formats.
uint32_t LevelPitch(D3DFORMAT format, uint32_t width);
uint32_t LevelRows(D3DFORMAT format, uint32_t height);
}  // namespace d3d9
