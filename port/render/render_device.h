// The render engine: the one render device the game draws through, its render
// system, and the resource objects (textures, buffers, declarations, shaders and
// program pairs) it creates, records and re-creates after a device loss.
//
// Start-up: CreateRenderSystem, then CreateRenderDevice(params), then
// RegisterRenderDevice (which initialises it). A device whose Direct3D device
// could not be made reports HasNativeDevice() false; start-up must stop then
// (StartRenderDevice does the whole sequence and says whether it worked).
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "port/render/render_types.h"

class IUnknownLike;
class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DShader9;
class IDirect3DVertexDeclaration9;
class ID3DXConstantTable;

namespace Ostrel::RenderCore {

class RenderDevice;

// ---------------------------------------------------------------- resources

class RenderResource {
public:
    RenderResource();
    virtual ~RenderResource();
    virtual int GetByteSize() const = 0;
    virtual bool IsCreated() const = 0;

    int32_t kind = 11;  // index of the device list holding the object; 11 = none
    int32_t memoryClass = 1;
    IUnknownLike* native = nullptr;  // the Direct3D object
    int32_t reserved = 0;
    std::string name, name2;

protected:
    void Register(int32_t listKind);
};

struct LockRecord {
    void* bits = nullptr;
    int32_t pitch = 0;
    class RenderTexture* texture = nullptr;
    int32_t level = 0;
};

class RenderTexture : public RenderResource {
public:
    RenderTexture();
    ~RenderTexture() override;
    int GetByteSize() const override { return byteSize; }
    bool IsCreated() const override { return native != nullptr; }

    bool Create(int32_t type, int32_t width, int32_t height, int32_t depth, int32_t format, int32_t levels,
                int32_t pool, int32_t usage);
    bool CreateRenderTarget(int32_t width, int32_t height, int32_t format, int32_t memoryClass, bool cube);
    bool CreateDepthSurface(int32_t width, int32_t height, int32_t format);
    void Release();
    bool Lock(int32_t level, LockRecord* record, int32_t mode);
    void Unlock();
    uint8_t* TexelAddress(const LockRecord& record, int32_t x, int32_t y) const;
    static bool CopyTexture(RenderTexture* dst, RenderTexture* src);

    void SetWidth(int32_t v) {
        if (v > 0) width = v;
    }
    void SetHeight(int32_t v) {
        if (v > 0) height = v;
    }
    void SetDepth(int32_t v) { depth = (type == 3 && v > 0) ? v : 1; }
    void SetFormat(int32_t v) {
        if (v >= 1 && v <= 31) format = v;
    }
    void SetLevelCount(int32_t v) {
        if (v >= 0) levels = v;
    }
    void SetType(int32_t v) {
        if (v < 4) type = v;
    }
    bool IsCube() const { return type == 2; }
    bool IsVolume() const { return type == 3; }

    int32_t type = 1;  // 1 2D, 2 cube, 3 volume
    int32_t byteSize = 0;
    int32_t stateFlags = 0;
    int32_t width = 0, height = 0, depth = 0;
    int32_t format = 0;
    int32_t targetKind = 0;  // 0 plain texture, 3 render target, 4 depth-stencil surface
    int32_t levels = 0;
    uint8_t locked = 0;
};

// Byte size of a texture of that shape (every level; six faces for a cube).
int32_t TextureByteSize(int32_t format, int32_t width, int32_t height, int32_t depth, int32_t levels, bool cube);

class VertexBuffer : public RenderResource {
public:
    VertexBuffer();
    ~VertexBuffer() override;
    int GetByteSize() const override { return count * stride; }
    bool IsCreated() const override { return native != nullptr; }
    bool Create(int32_t primitiveType, const void* data, int32_t vertexCount, int32_t vertexStride);

    int32_t primitiveType = 3;
    int32_t count = 0;
    int32_t stride = 0;
    uint8_t external = 0;
};

class IndexBuffer : public RenderResource {
public:
    ~IndexBuffer() override;
    int GetByteSize() const override { return count * indexSize; }
    bool IsCreated() const override { return native != nullptr; }
    bool Create(const void* data, int32_t indexCount, int32_t size);

    int32_t indexSize = 2;
    int32_t count = 0;
    uint8_t external = 0;
};

class VertexDeclaration {
public:
    ~VertexDeclaration();
    bool Build(RenderDevice* device, const VertexElement* elements, int32_t count);
    std::vector<VertexElement> elements;
    IDirect3DVertexDeclaration9* native = nullptr;
    int32_t vertexSize[4] = {};
};

class VertexDeclarationCache {
public:
    ~VertexDeclarationCache();
    struct Entry {
        int32_t count;
        std::vector<VertexElement> elements;
        VertexDeclaration* declaration;
    };
    std::vector<Entry> entries;
};

class ShaderObject : public RenderResource {
public:
    ~ShaderObject() override;
    int GetByteSize() const override { return byteCodeSize; }
    bool IsCreated() const override { return native != nullptr; }
    IDirect3DShader9* Shader() const;

    int32_t stage = 0;  // 0 vertex, 1 pixel
    ID3DXConstantTable* constants = nullptr;
    int32_t byteCodeSize = 0;
};
class VertexShaderObject : public ShaderObject {
public:
    VertexShaderObject();
    ~VertexShaderObject() override;
};
class PixelShaderObject : public ShaderObject {
public:
    PixelShaderObject();
    ~PixelShaderObject() override;

    // A program with the near point lights (our own text) may be drawn, while only
    // its first n lights (0-4) are on, with a variant without the lookups of the
    // others (made at its first use): the same pixels for less work.
    bool pointLightVariants = false;
    IDirect3DShader9* lightVariants[5] = {};
    bool lightVariantTried[5] = {};
};

// While set, draws use the programs as bound, never a variant chosen for the
// draw (pictures drawn both ways are compared by tests).
extern bool GeneralProgramsOnly;

struct ShaderProgramPair {
    VertexShaderObject* vertex = nullptr;
    PixelShaderObject* pixel = nullptr;
};

class ShaderProgram : public RenderResource {
public:
    ShaderProgram();
    ~ShaderProgram() override;
    int GetByteSize() const override;
    bool IsCreated() const override;
    void Apply();
    void SetVertexShaderObject(VertexShaderObject* vs);
    void SetPixelShaderObject(PixelShaderObject* ps);
    void ReleaseDeviceObjects();
    ShaderProgramPair Pair() const { return {vertex, pixel}; }

    VertexShaderObject* vertex = nullptr;
    uint8_t vertexOwned = 0;
    PixelShaderObject* pixel = nullptr;
    uint8_t pixelOwned = 0;
};

struct DeviceResourceRecord {
    RenderResource* resource = nullptr;
    int32_t kind = 0;  // 0 texture, 3 render target, 4 depth-stencil surface
    int32_t textureType = 0;
    int32_t zero[2] = {};
    int32_t width = 0, height = 0;
    int32_t format = 0;
    int32_t depth = 0;
    int32_t levels = 0;
    int32_t pool = 0;
    int32_t stateFlags = 0;
    uint8_t cube = 0;
};

class DeviceResourceTable {
public:
    explicit DeviceResourceTable(RenderDevice* device);
    ~DeviceResourceTable();
    RenderDevice* device;
    RenderTexture* pushed[5] = {};
    RenderTexture* holders[5] = {};
    std::map<RenderResource*, DeviceResourceRecord> records;
};

// ---------------------------------------------------------------- device

struct RenderTargetSet {
    RenderTexture* color[4] = {};
    RenderTexture* depth = nullptr;
};

class RenderDevice {
public:
    class OnDeviceLostFunc {
    public:
        virtual ~OnDeviceLostFunc() = default;
        virtual bool operator()() = 0;
    };
    class OnDeviceResetFunc {
    public:
        virtual ~OnDeviceResetFunc() = default;
        virtual bool operator()() = 0;
    };

    RenderDevice();
    virtual ~RenderDevice();  // slot 0
    virtual void Initialize() = 0;
    virtual void Finalize();
    virtual const char* GetApiName() const = 0;
    virtual IDirect3DDevice9* GetNativeDevice() const = 0;
    virtual DeviceCapsSummary GetCaps() = 0;
    virtual int GetVideoMemoryMB() const = 0;
    virtual int GetShaderLevel() const = 0;
    virtual void GetSettings(DeviceSettings* out) const = 0;
    virtual bool ApplySettings(const DeviceSettings& s, OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) = 0;
    virtual void BeginScene() = 0;  // slot 10
    virtual void EndScene() = 0;
    virtual void PushRenderTargets(const RenderTargetSet& targets) = 0;
    virtual void PopRenderTargets(bool resolve) = 0;
    virtual int32_t Present() = 0;
    virtual void Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) = 0;
    virtual bool DrawVertexBuffer(VertexDeclaration* decl, VertexBuffer* vb, int32_t firstVertex, int32_t vertexCount,
                                  IndexBuffer* ib, int32_t firstIndex, int32_t indexCount) = 0;
    virtual bool DrawFromMemory(VertexDeclaration* decl, int32_t type, int32_t primitiveCount, const void* data,
                                int32_t stride) = 0;  // slot 21
    virtual bool GetRenderState(int32_t id, uint32_t* value) const = 0;
    virtual void SetRenderState(int32_t id, uint32_t value) = 0;
    virtual bool GetRenderStateRaw(int32_t id, uint32_t* value) const = 0;
    virtual void SetRenderStateRaw(int32_t id, uint32_t value) = 0;
    virtual void GetViewport(ViewRect* out) const = 0;
    virtual void SetViewport(const ViewRect& r) = 0;
    virtual void GetScissor(ViewRect* out) const = 0;
    virtual void SetScissor(const ViewRect& r) = 0;
    virtual void SaveDepthSurface(RenderTexture* holder) = 0;  // slot 30
    virtual void SetDepthSurface(RenderTexture* holder) = 0;
    virtual void ResolveDepthSurface(RenderTexture* holder) = 0;
    virtual void RestoreDepthSurface(RenderTexture* holder) = 0;
    virtual void SaveRenderTarget(RenderTexture* holder, int32_t index) = 0;
    virtual void SetRenderTarget(RenderTexture* texture, int32_t index) = 0;
    virtual void SetRenderTargetLevel(RenderTexture* texture, int32_t index, int32_t level) = 0;
    virtual void ResolveRenderTarget(RenderTexture* texture, int32_t index) = 0;
    virtual void RestoreRenderTarget(RenderTexture* holder, int32_t index) = 0;
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexElement* elements, int32_t count);  // 39
    virtual void BeginProgram(const ShaderProgramPair& pair);
    virtual void EndProgram();
    virtual bool IsProgramLocked() const;
    virtual VertexShaderObject* GetVertexShader() const = 0;
    virtual void SetVertexShader(VertexShaderObject* vs) = 0;
    virtual void ClearVertexShader() = 0;
    virtual PixelShaderObject* GetPixelShader() const = 0;
    virtual void SetPixelShader(PixelShaderObject* ps) = 0;
    virtual void ClearPixelShader() = 0;
    virtual void GetProgram(ShaderProgramPair* out) const = 0;
    virtual void SetProgram(const ShaderProgramPair& pair) = 0;  // slot 50
    virtual void SetShaders(VertexShaderObject* vs, PixelShaderObject* ps) = 0;
    virtual void ClearShaders() = 0;
    virtual bool BindNamedSampler(ShaderObject* shader, const char* name, RenderTexture* texture,
                                  const SamplerStates& states, int32_t* registerCache) = 0;
    virtual bool SetNamedMatrix(ShaderObject* shader, const char* name, const float* m16, const void** handleCache) = 0;
    virtual bool SetNamedVector(ShaderObject* shader, const char* name, const float* v4, const void** handleCache) = 0;
    virtual bool SetNamedFloat(ShaderObject* shader, const char* name, float v, const void** handleCache) = 0;
    virtual bool SetNamedInt(ShaderObject* shader, const char* name, int32_t v, const void** handleCache) = 0;
    virtual bool SetNamedBool(ShaderObject* shader, const char* name, int32_t v, const void** handleCache) = 0;
    virtual void SetSamplerTexture(int32_t kind, int32_t reg, RenderTexture* texture, const SamplerStates& states) = 0;
    virtual void SetMatrixConstant(int32_t kind, int32_t reg, const float* m16) = 0;  // slot 60
    virtual void SetVectorConstant(int32_t kind, int32_t reg, const float* v4) = 0;
    virtual void SetShaderConstants(int32_t kind, int32_t reg, const float* data, int32_t floatCount) = 0;
    virtual void SetIntConstants(int32_t kind, int32_t reg, const int32_t* data, int32_t count) = 0;
    virtual void SetBoolConstants(int32_t kind, int32_t reg, uint8_t value, int32_t count) = 0;
    virtual bool TestAndReset(OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) = 0;
    virtual void ReleaseDeviceResources() = 0;
    virtual void RestoreDeviceResources() = 0;
    virtual bool SaveBackBuffer(const char* path, int32_t format) = 0;
    virtual void GenerateMipLevels(RenderTexture* texture) = 0;
    virtual void Unused70(void*) {}  // slot 70
    virtual bool CreateDeclarationObject(VertexDeclaration* decl, const std::vector<VertexElement>& elements) = 0;
    virtual void ReleaseDeclarationObject(VertexDeclaration* decl) = 0;
    virtual bool CreateVertexBufferObject(VertexBuffer* vb, const void* data, int32_t count, int32_t stride,
                                          bool isStatic) = 0;
    virtual void ReleaseVertexBufferObject(VertexBuffer* vb) = 0;
    virtual bool LockVertexBuffer(VertexBuffer* vb, int32_t offset, int32_t size, void** out, int32_t mode) = 0;
    virtual void UnlockVertexBuffer(VertexBuffer* vb) = 0;
    virtual bool CreateIndexBufferObject(IndexBuffer* ib, const void* data, int32_t count, int32_t indexSize,
                                         bool isStatic) = 0;
    virtual void ReleaseIndexBufferObject(IndexBuffer* ib) = 0;
    virtual bool LockIndexBuffer(IndexBuffer* ib, int32_t offset, int32_t size, void** out, int32_t mode) = 0;
    virtual void UnlockIndexBuffer(IndexBuffer* ib) = 0;  // slot 80
    virtual bool CreateTexture(RenderTexture* t, int32_t type, int32_t* width, int32_t* height, int32_t* depth,
                               int32_t* format, int32_t* levels, int32_t pool, int32_t* flags) = 0;
    virtual bool CreateTextureFromMemory(RenderTexture* t, int32_t type, const void* data, int32_t size, int32_t* width,
                                         int32_t* height, int32_t* depth, int32_t* format, int32_t* levels,
                                         int32_t* flags) = 0;
    virtual void ReleaseTexture(RenderTexture* t) = 0;
    virtual bool LockTexture(RenderTexture* t, int32_t level, void** bits, int32_t* pitch, const float* rect,
                             int32_t mode) = 0;
    virtual void UnlockTexture(RenderTexture* t) = 0;
    virtual int32_t TexelOffset(RenderTexture* t, int32_t x, int32_t y, int32_t pitch) const = 0;
    virtual bool CreateVertexShader(VertexShaderObject* s, const void* code, int32_t size) = 0;
    virtual void ReleaseVertexShader(VertexShaderObject* s) = 0;
    virtual bool CreatePixelShader(PixelShaderObject* s, const void* code, int32_t size) = 0;
    virtual void ReleasePixelShader(PixelShaderObject* s) = 0;  // slot 90
    virtual bool CopyBackBufferToTexture(RenderTexture* t) = 0;
    virtual bool CopyDepthBufferToTexture(RenderTexture* t) = 0;
    virtual bool CopyTextureSurface(RenderTexture* dst, RenderTexture* src) = 0;
    virtual bool CopyTextureTexels(RenderTexture* dst, RenderTexture* src) = 0;
    virtual bool CreateDepthStencilSurface(RenderTexture* holder, int32_t width, int32_t height, int32_t format,
                                           int32_t* memoryClass, int32_t* flags) = 0;
    virtual bool CreateRenderTargetTexture(RenderTexture* t, int32_t width, int32_t height, int32_t format,
                                           int32_t* memoryClass, int32_t* flags, bool cube) = 0;
    virtual bool SaveTexture(const char* path, RenderTexture* t, int32_t format) = 0;
    virtual void ApplyDefaultRenderStates() = 0;  // slot 98

    // Resource lists (eleven, by kind) and the declaration cache.
    void AddResource(RenderResource* r, int32_t kind);
    void RemoveResource(RenderResource* r);
    const std::vector<RenderResource*>& ResourceList(int32_t kind) const { return lists_[kind]; }
    std::recursive_mutex& ListMutex() { return listMutex_; }

protected:
    int32_t lockDepth_ = 0;
    std::vector<RenderResource*> lists_[11];
    VertexDeclarationCache* declarationCache_ = nullptr;
    std::recursive_mutex listMutex_;
};

class RenderSystem {
public:
    virtual ~RenderSystem() = default;
    virtual int GetDisplayWidth() const = 0;
    virtual int GetDisplayHeight() const = 0;
    virtual int32_t GetDisplayFormat() const = 0;
    virtual bool IsDisplayWide() const = 0;
    virtual float GetDisplayRefreshRate() const = 0;
};

class RenderSystemDirectX9 : public RenderSystem {
public:
    RenderSystemDirectX9();
    ~RenderSystemDirectX9() override;
    int GetDisplayWidth() const override { return width_; }
    int GetDisplayHeight() const override { return height_; }
    int32_t GetDisplayFormat() const override { return format_; }
    bool IsDisplayWide() const override;
    float GetDisplayRefreshRate() const override { return refresh_; }
    IDirect3D9* Interface() const { return d3d_; }

private:
    IDirect3D9* d3d_ = nullptr;
    int width_ = 0, height_ = 0;
    int32_t format_ = 0;
    float refresh_ = 0.f;
};

class DeviceCreator {
public:
    virtual ~DeviceCreator() = default;
    virtual bool CreateDevice(const DeviceCreateParams& params) = 0;
};

class DeviceCreatorDirectX9 : public DeviceCreator {
public:
    DeviceCreatorDirectX9(IDirect3D9* d3d, void* window) : d3d(d3d), window(window) {}
    ~DeviceCreatorDirectX9() override;
    bool CreateDevice(const DeviceCreateParams& params) override;

    IDirect3D9* d3d;
    IDirect3DDevice9* device = nullptr;
    uint8_t present[64] = {};  // the present parameters (D3DPRESENT_PARAMETERS)
    int32_t shaderLevel = 0;
    int32_t videoMemoryMB = 0;
    uint8_t flag = 0;
    void* window;
};

class RenderDeviceDirectX9 : public RenderDevice {
public:
    explicit RenderDeviceDirectX9(DeviceCreatorDirectX9* creator);
    ~RenderDeviceDirectX9() override;
    bool HasNativeDevice() const { return device_ != nullptr; }

    void Initialize() override;
    void Finalize() override;
    const char* GetApiName() const override { return "directx_9"; }
    IDirect3DDevice9* GetNativeDevice() const override { return device_; }
    DeviceCapsSummary GetCaps() override;
    int GetVideoMemoryMB() const override { return videoMemoryMB_; }
    int GetShaderLevel() const override { return shaderLevel_; }
    void GetSettings(DeviceSettings* out) const override;
    bool ApplySettings(const DeviceSettings& s, OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) override;
    void BeginScene() override;
    void EndScene() override;
    void PushRenderTargets(const RenderTargetSet& targets) override;
    void PopRenderTargets(bool resolve) override;
    int32_t Present() override;
    void Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) override;
    bool DrawVertexBuffer(VertexDeclaration* decl, VertexBuffer* vb, int32_t firstVertex, int32_t vertexCount,
                          IndexBuffer* ib, int32_t firstIndex, int32_t indexCount) override;
    bool DrawFromMemory(VertexDeclaration* decl, int32_t type, int32_t primitiveCount, const void* data,
                        int32_t stride) override;
    bool GetRenderState(int32_t id, uint32_t* value) const override;
    void SetRenderState(int32_t id, uint32_t value) override;
    bool GetRenderStateRaw(int32_t id, uint32_t* value) const override;
    void SetRenderStateRaw(int32_t id, uint32_t value) override;
    void GetViewport(ViewRect* out) const override;
    void SetViewport(const ViewRect& r) override;
    void GetScissor(ViewRect* out) const override;
    void SetScissor(const ViewRect& r) override;
    void SaveDepthSurface(RenderTexture* holder) override;
    void SetDepthSurface(RenderTexture* holder) override;
    void ResolveDepthSurface(RenderTexture*) override {}
    void RestoreDepthSurface(RenderTexture* holder) override;
    void SaveRenderTarget(RenderTexture* holder, int32_t index) override;
    void SetRenderTarget(RenderTexture* texture, int32_t index) override;
    void SetRenderTargetLevel(RenderTexture* texture, int32_t index, int32_t level) override;
    void ResolveRenderTarget(RenderTexture*, int32_t) override {}
    void RestoreRenderTarget(RenderTexture* holder, int32_t index) override;
    VertexShaderObject* GetVertexShader() const override { return currentVs_; }
    void SetVertexShader(VertexShaderObject* vs) override;
    void ClearVertexShader() override;
    PixelShaderObject* GetPixelShader() const override { return currentPs_; }
    void SetPixelShader(PixelShaderObject* ps) override;
    void ClearPixelShader() override;
    void GetProgram(ShaderProgramPair* out) const override;
    void SetProgram(const ShaderProgramPair& pair) override;
    void SetShaders(VertexShaderObject* vs, PixelShaderObject* ps) override;
    void ClearShaders() override;
    bool BindNamedSampler(ShaderObject* shader, const char* name, RenderTexture* texture, const SamplerStates& states,
                          int32_t* registerCache) override;
    bool SetNamedMatrix(ShaderObject* shader, const char* name, const float* m16, const void** handleCache) override;
    bool SetNamedVector(ShaderObject* shader, const char* name, const float* v4, const void** handleCache) override;
    bool SetNamedFloat(ShaderObject* shader, const char* name, float v, const void** handleCache) override;
    bool SetNamedInt(ShaderObject* shader, const char* name, int32_t v, const void** handleCache) override;
    bool SetNamedBool(ShaderObject* shader, const char* name, int32_t v, const void** handleCache) override;
    void SetSamplerTexture(int32_t kind, int32_t reg, RenderTexture* texture, const SamplerStates& states) override;
    void SetMatrixConstant(int32_t kind, int32_t reg, const float* m16) override;
    void SetVectorConstant(int32_t kind, int32_t reg, const float* v4) override;
    void SetShaderConstants(int32_t kind, int32_t reg, const float* data, int32_t floatCount) override;
    void SetIntConstants(int32_t kind, int32_t reg, const int32_t* data, int32_t count) override;
    void SetBoolConstants(int32_t kind, int32_t reg, uint8_t value, int32_t count) override;
    bool TestAndReset(OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) override;
    void ReleaseDeviceResources() override;
    void RestoreDeviceResources() override;
    bool SaveBackBuffer(const char* path, int32_t format) override;
    void GenerateMipLevels(RenderTexture* texture) override;
    bool CreateDeclarationObject(VertexDeclaration* decl, const std::vector<VertexElement>& elements) override;
    void ReleaseDeclarationObject(VertexDeclaration* decl) override;
    bool CreateVertexBufferObject(VertexBuffer* vb, const void* data, int32_t count, int32_t stride,
                                  bool isStatic) override;
    void ReleaseVertexBufferObject(VertexBuffer* vb) override;
    bool LockVertexBuffer(VertexBuffer* vb, int32_t offset, int32_t size, void** out, int32_t mode) override;
    void UnlockVertexBuffer(VertexBuffer* vb) override;
    bool CreateIndexBufferObject(IndexBuffer* ib, const void* data, int32_t count, int32_t indexSize,
                                 bool isStatic) override;
    void ReleaseIndexBufferObject(IndexBuffer* ib) override;
    bool LockIndexBuffer(IndexBuffer* ib, int32_t offset, int32_t size, void** out, int32_t mode) override;
    void UnlockIndexBuffer(IndexBuffer* ib) override;
    bool CreateTexture(RenderTexture* t, int32_t type, int32_t* width, int32_t* height, int32_t* depth, int32_t* format,
                       int32_t* levels, int32_t pool, int32_t* flags) override;
    bool CreateTextureFromMemory(RenderTexture* t, int32_t type, const void* data, int32_t size, int32_t* width,
                                 int32_t* height, int32_t* depth, int32_t* format, int32_t* levels,
                                 int32_t* flags) override;
    void ReleaseTexture(RenderTexture* t) override;
    bool LockTexture(RenderTexture* t, int32_t level, void** bits, int32_t* pitch, const float* rect,
                     int32_t mode) override;
    void UnlockTexture(RenderTexture* t) override;
    int32_t TexelOffset(RenderTexture* t, int32_t x, int32_t y, int32_t pitch) const override;
    bool CreateVertexShader(VertexShaderObject* s, const void* code, int32_t size) override;
    void ReleaseVertexShader(VertexShaderObject* s) override;
    bool CreatePixelShader(PixelShaderObject* s, const void* code, int32_t size) override;
    void ReleasePixelShader(PixelShaderObject* s) override;
    bool CopyBackBufferToTexture(RenderTexture* t) override;
    bool CopyDepthBufferToTexture(RenderTexture* t) override;
    bool CopyTextureSurface(RenderTexture* dst, RenderTexture* src) override;
    bool CopyTextureTexels(RenderTexture* dst, RenderTexture* src) override;
    bool CreateDepthStencilSurface(RenderTexture* holder, int32_t width, int32_t height, int32_t format,
                                   int32_t* memoryClass, int32_t* flags) override;
    bool CreateRenderTargetTexture(RenderTexture* t, int32_t width, int32_t height, int32_t format,
                                   int32_t* memoryClass, int32_t* flags, bool cube) override;
    bool SaveTexture(const char* path, RenderTexture* t, int32_t format) override;
    void ApplyDefaultRenderStates() override;

    bool ResetDevice(const DeviceSettings& s, OnDeviceLostFunc* lost, OnDeviceResetFunc* reset);
    void ResetBindings();
    DeviceResourceTable* ResourceTable() const { return table_; }
    void SetCacheEnabled(bool on) { cacheEnabled_ = on ? 1 : 0; }

private:
    int SamplerSlot(int32_t d3dSampler) const;
    void AddRecord(RenderResource* r, const DeviceResourceRecord& rec);

    int32_t videoMemoryMB_ = 0;
    int32_t shaderLevel_ = 0;
    DeviceSettings settings_{};
    DeviceCreatorDirectX9* creator_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::map<RenderTexture*, int32_t> lockedSurfaces_;  // texture -> locked level
    ShaderProgramPair* currentProgram_ = nullptr;
    VertexShaderObject* currentVs_ = nullptr;
    PixelShaderObject* currentPs_ = nullptr;
    // Binding cache.
    VertexDeclaration* boundDecl_ = nullptr;
    struct StreamBinding {
        IUnknownLike* buffer = nullptr;
        int32_t stride = 0;
    } boundStreams_[4];
    IUnknownLike* boundIndices_ = nullptr;
    struct SamplerBinding {
        IUnknownLike* texture = nullptr;
        uint32_t states[7] = {};
    } boundSamplers_[20];
    IDirect3DShader9* boundVs_ = nullptr;
    IDirect3DShader9* boundPs_ = nullptr;
    // The variant of the current pixel program the device has in its place, or null.
    IDirect3DShader9* boundVariant_ = nullptr;
    void ChooseProgramVariant();
    void ReleaseProgramVariants(PixelShaderObject* s);
    // Render-state cache.
    uint32_t stateValues_[kRenderStateCount] = {};
    uint8_t stateUnset_[kRenderStateCount] = {};
    uint8_t cacheEnabled_ = 0;
    DeviceResourceTable* table_ = nullptr;
    DeviceCapsSummary* caps_ = nullptr;
};

// Creation and registration.
RenderSystem* CreateRenderSystem();
RenderSystemDirectX9* GetRenderSystem();
RenderDevice* CreateRenderDevice(const DeviceCreateParams& params);
bool RegisterRenderDevice(RenderDevice* device);
RenderDevice* GetRenderDevice();

// A managed texture made from an image file held in memory (DDS, PNG ...) on the
// current device, with its size, format and level count recorded; null when there
// is no device or the image cannot be used.
RenderTexture* CreateTextureFromImageFile(const void* data, size_t size);
void ReleaseRenderDevice();

// The whole start-up sequence: the render system (when none exists yet), the
// device, its registration. Returns the registered device, or null with the
// reason in *error when no device could be made (start-up must stop then).
RenderDevice* StartRenderDevice(const DeviceCreateParams& params, std::string* error);
// Shut-down: releases and deletes the registered device, then the render system.
void StopRenderDevice();

}  // namespace Ostrel::RenderCore
