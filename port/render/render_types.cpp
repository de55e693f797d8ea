#include "port/render/render_types.h"

#include <cstring>

#include "platform/d3d9/d3d9.h"

namespace Ostrel::RenderCore {
namespace {

struct Pair {
    int32_t engine;
    uint32_t d3d;
};

template <size_t N>
uint32_t Forward(const Pair (&t)[N], int32_t v) {
    return v >= 0 && static_cast<size_t>(v) < N ? t[v].d3d : t[0].d3d;
}

template <size_t N>
int32_t Reverse(const Pair (&t)[N], uint32_t d3d) {
    for (const Pair& p : t)
        if (p.d3d == d3d) return p.engine;
    return 0;
}

const Pair kFormats[] = {{0, D3DFMT_UNKNOWN},        {1, D3DFMT_R8G8B8},        {2, D3DFMT_A8R8G8B8},
                         {3, D3DFMT_X8R8G8B8},       {4, D3DFMT_R5G6B5},        {5, D3DFMT_X1R5G5B5},
                         {6, D3DFMT_A1R5G5B5},       {7, D3DFMT_A4R4G4B4},      {8, D3DFMT_A8},
                         {9, D3DFMT_A2B10G10R10},    {10, D3DFMT_A8B8G8R8},     {11, D3DFMT_A2R10G10B10},
                         {12, D3DFMT_A16B16G16R16},  {13, D3DFMT_L8},           {14, D3DFMT_DXT1},
                         {15, D3DFMT_DXT2},          {16, D3DFMT_DXT3},         {17, D3DFMT_DXT4},
                         {18, D3DFMT_DXT5},          {19, D3DFMT_D16_LOCKABLE}, {20, D3DFMT_D32},
                         {21, D3DFMT_D24S8},         {22, D3DFMT_D24X8},        {23, D3DFMT_D16},
                         {24, D3DFMT_D32F_LOCKABLE}, {25, D3DFMT_R16F},         {26, D3DFMT_G16R16F},
                         {27, D3DFMT_A16B16G16R16F}, {28, D3DFMT_R32F},         {29, D3DFMT_G32R32F},
                         {30, D3DFMT_A32B32G32R32F}};
const Pair kBlend[] = {{0, D3DBLEND_ZERO},        {1, D3DBLEND_ONE},          {2, D3DBLEND_SRCCOLOR},
                       {3, D3DBLEND_INVSRCCOLOR}, {4, D3DBLEND_SRCALPHA},     {5, D3DBLEND_INVSRCALPHA},
                       {6, D3DBLEND_DESTALPHA},   {7, D3DBLEND_INVDESTALPHA}, {8, D3DBLEND_DESTCOLOR},
                       {9, D3DBLEND_INVDESTCOLOR}};
const Pair kCompare[] = {{0, D3DCMP_NEVER},   {1, D3DCMP_LESS},     {2, D3DCMP_EQUAL},        {3, D3DCMP_LESSEQUAL},
                         {4, D3DCMP_GREATER}, {5, D3DCMP_NOTEQUAL}, {6, D3DCMP_GREATEREQUAL}, {7, D3DCMP_ALWAYS}};
const Pair kStencil[] = {{0, D3DSTENCILOP_KEEP},    {1, D3DSTENCILOP_ZERO},    {2, D3DSTENCILOP_REPLACE},
                         {3, D3DSTENCILOP_INCRSAT}, {4, D3DSTENCILOP_DECRSAT}, {5, D3DSTENCILOP_INVERT},
                         {6, D3DSTENCILOP_INCR},    {7, D3DSTENCILOP_DECR}};
const Pair kCull[] = {{0, D3DCULL_NONE}, {1, D3DCULL_CW}, {2, D3DCULL_CCW}};
const Pair kFill[] = {{0, D3DFILL_POINT}, {1, D3DFILL_WIREFRAME}, {2, D3DFILL_SOLID}};
const Pair kShade[] = {{0, D3DSHADE_FLAT}, {1, D3DSHADE_GOURAUD}};
const Pair kPrimitive[] = {{0, D3DPT_POINTLIST},    {1, D3DPT_LINELIST},      {2, D3DPT_LINESTRIP},
                           {3, D3DPT_TRIANGLELIST}, {4, D3DPT_TRIANGLESTRIP}, {5, D3DPT_TRIANGLEFAN}};
const Pair kAddress[] = {{0, D3DTADDRESS_WRAP},
                         {1, D3DTADDRESS_MIRROR},
                         {2, D3DTADDRESS_CLAMP},
                         {3, D3DTADDRESS_BORDER},
                         {4, D3DTADDRESS_MIRRORONCE}};
const Pair kFilter[] = {{0, D3DTEXF_NONE}, {1, D3DTEXF_POINT}, {2, D3DTEXF_LINEAR}, {3, D3DTEXF_ANISOTROPIC}};
const Pair kPool[] = {{0, D3DPOOL_DEFAULT}, {1, D3DPOOL_MANAGED}, {2, D3DPOOL_SYSTEMMEM}};
const Pair kMultiSample[] = {{0, D3DMULTISAMPLE_NONE},
                             {1, D3DMULTISAMPLE_NONMASKABLE},
                             {2, D3DMULTISAMPLE_2_SAMPLES},
                             {3, D3DMULTISAMPLE_4_SAMPLES}};
const Pair kLock[] = {{0, 0}, {1, D3DLOCK_DISCARD}, {2, D3DLOCK_READONLY}, {3, D3DLOCK_NOOVERWRITE}};
const Pair kUsage[] = {{0, D3DDECLUSAGE_POSITION}, {1, D3DDECLUSAGE_BLENDWEIGHT}, {2, D3DDECLUSAGE_BLENDINDICES},
                       {3, D3DDECLUSAGE_NORMAL},   {4, D3DDECLUSAGE_PSIZE},       {5, D3DDECLUSAGE_TEXCOORD},
                       {6, D3DDECLUSAGE_TANGENT},  {7, D3DDECLUSAGE_BINORMAL},    {8, D3DDECLUSAGE_TESSFACTOR},
                       {9, D3DDECLUSAGE_COLOR},    {10, D3DDECLUSAGE_FOG},        {11, D3DDECLUSAGE_DEPTH},
                       {12, D3DDECLUSAGE_SAMPLE}};
const Pair kStates[] = {{0, D3DRS_FILLMODE},
                        {1, D3DRS_SHADEMODE},
                        {2, D3DRS_CULLMODE},
                        {3, D3DRS_ZENABLE},
                        {4, D3DRS_ZFUNC},
                        {5, D3DRS_ZWRITEENABLE},
                        {6, D3DRS_ALPHATESTENABLE},
                        {7, D3DRS_ALPHABLENDENABLE},
                        {8, D3DRS_SRCBLEND},
                        {9, D3DRS_DESTBLEND},
                        {10, D3DRS_ALPHAFUNC},
                        {11, D3DRS_ALPHAREF},
                        {12, D3DRS_STENCILENABLE},
                        {13, D3DRS_STENCILFAIL},
                        {14, D3DRS_STENCILZFAIL},
                        {15, D3DRS_STENCILPASS},
                        {16, D3DRS_STENCILFUNC},
                        {17, D3DRS_STENCILREF},
                        {18, D3DRS_STENCILMASK},
                        {19, D3DRS_STENCILWRITEMASK},
                        {20, D3DRS_COLORWRITEENABLE},
                        {21, D3DRS_MULTISAMPLEANTIALIAS},
                        {22, D3DRS_POINTSIZE}};

}  // namespace

const uint32_t kDefaultRenderStates[kRenderStateCount] = {2, 1, 2, 1, 3, 1, 0,   0,   4,  5, 7, 0,
                                                          0, 0, 0, 0, 7, 0, 255, 255, 15, 0, 1};

int FormatBitsPerPixel(int32_t f) {
    if (f < 1 || f > 30) return 0;
    switch (f) {
        case 1: return 24;
        case 4:
        case 5:
        case 6:
        case 7:
        case 19:
        case 23:
        case 25: return 16;
        case 8:
        case 13:
        case 15:
        case 16:
        case 17:
        case 18: return 8;
        case 14: return 4;
        case 12:
        case 27:
        case 29: return 64;
        case 30: return 128;
        default: return 32;
    }
}

int32_t PrimitiveCount(int32_t type, int32_t n) {
    switch (type) {
        case kPrimPointList: return n;
        case kPrimLineList: return n / 2;
        case kPrimLineStrip: return n - 1;
        case kPrimTriangleList: return n / 3;
        case kPrimTriangleStrip:
        case kPrimTriangleFan: return n - 2;
        default: return 0;
    }
}

uint32_t ToD3dFormat(int32_t v) { return Forward(kFormats, v); }
int32_t FromD3dFormat(uint32_t d) { return Reverse(kFormats, d); }
uint32_t ToD3dBlend(int32_t v) { return Forward(kBlend, v); }
int32_t FromD3dBlend(uint32_t d) { return Reverse(kBlend, d); }
uint32_t ToD3dCompare(int32_t v) { return Forward(kCompare, v); }
int32_t FromD3dCompare(uint32_t d) { return Reverse(kCompare, d); }
uint32_t ToD3dStencilOp(int32_t v) { return Forward(kStencil, v); }
int32_t FromD3dStencilOp(uint32_t d) { return Reverse(kStencil, d); }
uint32_t ToD3dCull(int32_t v) { return Forward(kCull, v); }
int32_t FromD3dCull(uint32_t d) { return Reverse(kCull, d); }
uint32_t ToD3dFill(int32_t v) { return Forward(kFill, v); }
int32_t FromD3dFill(uint32_t d) { return Reverse(kFill, d); }
uint32_t ToD3dShade(int32_t v) { return Forward(kShade, v); }
int32_t FromD3dShade(uint32_t d) { return Reverse(kShade, d); }
uint32_t ToD3dPrimitive(int32_t v) { return Forward(kPrimitive, v); }
uint32_t ToD3dAddress(int32_t v) { return Forward(kAddress, v); }
uint32_t ToD3dFilter(int32_t v) { return Forward(kFilter, v); }
uint32_t ToD3dPool(int32_t v) { return Forward(kPool, v); }
uint32_t ToD3dMultiSample(int32_t v) { return Forward(kMultiSample, v); }
int32_t FromD3dMultiSample(uint32_t d) { return Reverse(kMultiSample, d); }
uint32_t ToD3dLockFlags(int32_t v) { return Forward(kLock, v); }
uint32_t ToD3dDeclUsage(int32_t v) { return Forward(kUsage, v); }
uint32_t ToD3dRenderState(int32_t id) { return Forward(kStates, id); }

}  // namespace Ostrel::RenderCore
