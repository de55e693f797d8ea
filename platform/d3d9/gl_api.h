// The OpenGL entry points the Direct3D 9 stand-in uses, loaded through the
// current context's own lookup (SDL's or OSMesa's), so the same back end serves a
// window and an off-screen context. Every call goes through KGL(), which counts
// it: tests read the count to see whether a state change reached the GL.
#pragma once
#include <GL/glcorearb.h>
#include <atomic>
#include <cstdint>

#define KGL_FUNCTIONS(X)                                                                   \
    X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable)                                \
    X(PFNGLPOLYGONMODEPROC, PolygonMode) X(PFNGLFRONTFACEPROC, FrontFace)                  \
    X(PFNGLCULLFACEPROC, CullFace) X(PFNGLDEPTHFUNCPROC, DepthFunc)                        \
    X(PFNGLDEPTHMASKPROC, DepthMask) X(PFNGLBLENDFUNCPROC, BlendFunc)                      \
    X(PFNGLSTENCILFUNCPROC, StencilFunc) X(PFNGLSTENCILOPPROC, StencilOp)                  \
    X(PFNGLSTENCILMASKPROC, StencilMask) X(PFNGLCOLORMASKPROC, ColorMask)                  \
    X(PFNGLVIEWPORTPROC, Viewport) X(PFNGLDEPTHRANGEPROC, DepthRange)                      \
    X(PFNGLSCISSORPROC, Scissor) X(PFNGLCLEARCOLORPROC, ClearColor)                        \
    X(PFNGLCLEARDEPTHPROC, ClearDepth) X(PFNGLCLEARSTENCILPROC, ClearStencil)              \
    X(PFNGLCLEARPROC, Clear) X(PFNGLGENTEXTURESPROC, GenTextures)                          \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures) X(PFNGLBINDTEXTUREPROC, BindTexture)        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D) X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)            \
    X(PFNGLTEXIMAGE3DPROC, TexImage3D)                                                     \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                                 \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, CompressedTexImage3D)                                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri) X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)    \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                                   \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage)                               \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap) X(PFNGLACTIVETEXTUREPROC, ActiveTexture)    \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                                       \
    X(PFNGLGENBUFFERSPROC, GenBuffers) X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)            \
    X(PFNGLBINDBUFFERPROC, BindBuffer) X(PFNGLBUFFERDATAPROC, BufferData)                  \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                               \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                           \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                     \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                           \
    X(PFNGLVERTEXATTRIBFORMATPROC, VertexAttribFormat)                                     \
    X(PFNGLVERTEXATTRIBBINDINGPROC, VertexAttribBinding)                                   \
    X(PFNGLBINDVERTEXBUFFERPROC, BindVertexBuffer)                                         \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                             \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                     \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                             \
    X(PFNGLCREATESHADERPROC, CreateShader) X(PFNGLSHADERSOURCEPROC, ShaderSource)          \
    X(PFNGLCOMPILESHADERPROC, CompileShader) X(PFNGLGETSHADERIVPROC, GetShaderiv)          \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog) X(PFNGLDELETESHADERPROC, DeleteShader)  \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram) X(PFNGLATTACHSHADERPROC, AttachShader)        \
    X(PFNGLLINKPROGRAMPROC, LinkProgram) X(PFNGLGETPROGRAMIVPROC, GetProgramiv)            \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram) X(PFNGLUSEPROGRAMPROC, UseProgram)            \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                     \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv) X(PFNGLUNIFORM4IVPROC, Uniform4iv)                  \
    X(PFNGLUNIFORM1IPROC, Uniform1i) X(PFNGLUNIFORM1FPROC, Uniform1f)                      \
    X(PFNGLUNIFORM4FPROC, Uniform4f) X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)        \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                 \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                             \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                         \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                   \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                   \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer) X(PFNGLREADPIXELSPROC, ReadPixels)        \
    X(PFNGLPIXELSTOREIPROC, PixelStorei) X(PFNGLFINISHPROC, Finish)                        \
    X(PFNGLFLUSHPROC, Flush) X(PFNGLGETINTEGERVPROC, GetIntegerv)                          \
    X(PFNGLGETSTRINGPROC, GetString) X(PFNGLGETSTRINGIPROC, GetStringi)                    \
    X(PFNGLGETERRORPROC, GetError) X(PFNGLCLIPCONTROLPROC, ClipControl)                    \
    X(PFNGLGENSAMPLERSPROC, GenSamplers) X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)        \
    X(PFNGLBINDSAMPLERPROC, BindSampler) X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)  \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv) X(PFNGLDRAWBUFFERSPROC, DrawBuffers) \
    X(PFNGLREADBUFFERPROC, ReadBuffer)

namespace kgl {

struct Api {
#define KGL_DECLARE(type, name) type name = nullptr;
    KGL_FUNCTIONS(KGL_DECLARE)
#undef KGL_DECLARE
};

extern Api api;
// Every GL call made through KGL() since start (or the last ResetCallCount).
extern std::atomic<uint64_t> callCount;

using ProcLookup = void* (*)(const char* name);
// Loads every entry point; false (naming nothing) when one is missing.
bool Load(ProcLookup lookup, const char** missing);
bool HasExtension(const char* name);

}  // namespace kgl

#define KGL(name) (kgl::callCount.fetch_add(1, std::memory_order_relaxed), kgl::api.name)
