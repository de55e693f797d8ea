// The port's own assets: textures (PNG or DDS, loose or packed in pak
// archives), the simple indexed-mesh model file and the built-in ground disc,
// and the textured rectangle the port's screens draw with.
//
// Port model file (little-endian u32 words; a "string" is a u32 length and that
// many bytes, no terminator):
//   header      string, string (skipped)
//   u32         object count
//   per object  string name (skipped); u32 mesh count
//   per mesh    string name (skipped); 64 bytes (skipped); string texture name
//               ("NoTexture", or a name of at most 103 bytes loaded as
//               "\qtx\model\<name>"); u32 vertex count; 36-byte vertices;
//               u32 index count; u32 indices into this mesh's vertices
// A file whose counts or lengths run past its end, or whose texture name is
// longer than 103 bytes, is refused whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/layout.h"

namespace Ostrel::RenderCore {
class RenderTexture;
}
class QTXPakFile;
class QTXPakManager;

// What every texture entry point returns (a heap record the caller owns): the
// binding fields in order, then the vertex count used when the record serves
// as a mesh of a QTXModel. The loaders set only the texture object.
struct QTXTexture {
    Ostrel::RenderCore::RenderTexture* texture;
    int32_t wrapS;
    int32_t wrapT;
    int32_t minFilter;
    int32_t magFilter;
    int32_t mip;
    int32_t palette;
    uint32_t vertexCount;
};
KORVALE_ASSERT_LAYOUT32(sizeof(QTXTexture) == 32, "QTXTexture is the 28-byte binding and a vertex count");

struct QTXModelVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;  // ARGB
    float u, v;
};
static_assert(sizeof(QTXModelVertex) == 36, "model vertices are 36 bytes");

// Vertices of all meshes one after another as a plain triangle list; mesh k
// owns the next meshes[k]->vertexCount vertices.
struct QTXModel {
    int32_t kind;  // 1 for the ground disc; else the mesh count of the last object
    std::vector<QTXModelVertex> vertices;
    std::vector<QTXTexture*> meshes;
};

constexpr size_t kQTXModelTextureNameMax = 103;
inline constexpr const char* kQTXModelFileName = "qtx\\model\\cube2";

// The current pak of QTX_OpenPak and the manager that opened it (kept until
// QTX_ReleaseResourcePaks).
extern QTXPakFile* QTX_CurrentPak;
extern QTXPakManager* QTX_ResourcePakManager;

// Opens "./resource/" + DataSubDir + name (lower-cased, normalised) on the
// background loader as the current pak; null when it cannot be opened.
QTXPakFile* QTX_OpenPak(const char* name);
// A texture from a member of the current pak (made on the background loader),
// or null when there is no current pak, no such member or no usable image.
QTXTexture* QTX_LoadPakTexture(const char* member);
// A texture by name: from the member C\B of <data dir>A\C.pak when that pak
// exists (A\C\B being the name), else from the loose file; null on failure.
QTXTexture* QTX_LoadTexture(const char* name);
// A texture object made from an image file held in memory (DDS, PNG), or null.
// The two flags are the image-creation flags the callers pass; the device's
// image loader decides the format from the image itself.
Ostrel::RenderCore::RenderTexture* QTX_CreateTextureFromImage(const void* data, size_t size, int flagA, int flagB);
// Destroys the texture object and the record (null ignored).
void QTX_FreeTexture(QTXTexture* texture);
// Closes the current pak and deletes the manager (shut-down).
void QTX_ReleaseResourcePaks();

// One textured rectangle of the 640 x 480 virtual screen; colour 0xRRGGBBAA.
// filter: 1 linear (the default), 0 nearest.
void QTX_DrawTexture2D(QTXTexture* texture, float x, float y, float width, float height, float depth, float s0,
                       float t0, float s1, float t1, uint32_t color, int32_t filter = 1);

// The port's model file "qtx\model\cube2"; null when missing or refused.
QTXModel* QTX_LoadModel();
// Parses a model image of `size` bytes (what QTX_LoadModel reads); null when refused.
QTXModel* QTX_ParseModel(const uint8_t* data, size_t size);
QTXModel* QTX_CreateGroundDisc();
void QTX_FreeModel(QTXModel* model);
