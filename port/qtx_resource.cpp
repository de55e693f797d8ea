// The port's own assets: textures from paks or loose files, the model file, the
// ground disc and the 2D textured rectangle.
#include "port/qtx_resource.h"

#include <cmath>
#include <cstring>
#include <string>

#include "port/byte_order.h"
#include "port/qtx_asyn.h"
#include "port/qtx_dir.h"
#include "port/qtx_file.h"
#include "port/qtx_log.h"
#include "port/qtx_pak.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_state.h"

using Ostrel::RenderCore::CreateTextureFromImageFile;
using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::kBlendInvSrcAlpha;
using Ostrel::RenderCore::kBlendSrcAlpha;
using Ostrel::RenderCore::kRsAlphaBlendEnable;
using Ostrel::RenderCore::kRsDestBlend;
using Ostrel::RenderCore::kRsSrcBlend;
using Ostrel::RenderCore::kRsZWriteEnable;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTexture;
using Ostrel::RenderCore::VertexDeclaration;

QTXPakFile* QTX_CurrentPak = nullptr;
QTXPakManager* QTX_ResourcePakManager = nullptr;

namespace {

QTXTexture* NewTextureRecord(RenderTexture* texture) {
    if (!texture) return nullptr;
    return new QTXTexture{texture, 0, 0, 0, 0, 0, 0, 0};
}

std::string PakFilePath(const std::string& relative) {
    return QTX_NormalizePathString(QTX_ToLower(std::string(QTX_ResourceRoot) + DataSubDir + relative));
}

// ---- background jobs (they read and decode only; uploads are queued by the device)

struct OpenPakJob {
    std::string path;
    QTXPakManager* manager;
    QTXPakFile* result;
};

void RunOpenPak(void* argument) {
    auto* job = static_cast<OpenPakJob*>(argument);
    job->result = nullptr;
    if (!QTX_FileExists(job->path.c_str())) {
        if (QTXPakFile* old = job->manager->GetCurrent()) job->manager->Close(old);
        return;
    }
    job->result = job->manager->OpenFromFile(job->path.c_str());
    QTX_DebugPrint("Read pak file: %s", job->path.c_str());
}

struct PakTextureJob {
    QTXPakFile* pak;
    std::string member;
    int flagA, flagB;
    RenderTexture* result;
};

void RunPakTexture(void* argument) {
    auto* job = static_cast<PakTextureJob*>(argument);
    job->result = nullptr;
    QTXPakEntry entry;
    if (job->pak && job->pak->FindMember(job->member.c_str(), &entry) && entry.data)
        job->result = QTX_CreateTextureFromImage(entry.data, entry.dataSize, job->flagA, job->flagB);
}

struct PakFileTextureJob {
    std::string path;
    std::string member;
    int flagA;
    RenderTexture* result;
};

void RunPakFileTexture(void* argument) {
    auto* job = static_cast<PakFileTextureJob*>(argument);
    job->result = nullptr;
    QTXPakManager manager;  // a temporary manager: the pak closes with it
    QTXPakFile* pak = manager.OpenFromFile(job->path.c_str());
    QTXPakEntry entry;
    if (pak && pak->FindMember(job->member.c_str(), &entry) && entry.data)
        job->result = QTX_CreateTextureFromImage(entry.data, entry.dataSize, job->flagA, 1);
}

// Splits at the last "\" or "/": (before, after); without a separator the
// whole text is the first part and the second is empty.
void SplitLast(const std::string& s, std::string* head, std::string* tail) {
    const size_t p = s.find_last_of("\\/");
    if (p == std::string::npos) {
        *head = s;
        tail->clear();
    } else {
        *head = s.substr(0, p);
        *tail = s.substr(p + 1);
    }
}

// ---- model file reader: every read is checked against the bytes left

class ModelReader {
public:
    ModelReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    size_t Left() const { return size_ - pos_; }
    bool U32(uint32_t* v) {
        if (Left() < 4) return false;
        *v = byte_order::ReadLe32(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool Skip(size_t n) {
        if (Left() < n) return false;
        pos_ += n;
        return true;
    }
    // A length-prefixed string; refused when it runs past the end or is longer
    // than maxLength (when out is given).
    bool String(std::string* out, size_t maxLength) {
        uint32_t n = 0;
        if (!U32(&n) || Left() < n) return false;
        if (out) {
            if (n > maxLength) return false;
            out->assign(reinterpret_cast<const char*>(data_ + pos_), n);
        }
        pos_ += n;
        return true;
    }
    const uint8_t* Here() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct ParsedMesh {
    std::string textureName;
    size_t firstVertex;
    uint32_t vertexCount;
};

}  // namespace

// ---------------------------------------------------------------- textures

RenderTexture* QTX_CreateTextureFromImage(const void* data, size_t size, int flagA, int flagB) {
    (void)flagA;
    (void)flagB;
    return CreateTextureFromImageFile(data, size);
}

QTXPakFile* QTX_OpenPak(const char* name) {
    if (!QTX_ResourcePakManager) QTX_ResourcePakManager = new QTXPakManager;
    OpenPakJob job{PakFilePath(name ? name : ""), QTX_ResourcePakManager, nullptr};
    QTX_AsynRun(RunOpenPak, &job);
    QTX_CurrentPak = job.result;
    return QTX_CurrentPak;
}

QTXTexture* QTX_LoadPakTexture(const char* member) {
    if (!QTX_CurrentPak || !member) return nullptr;
    PakTextureJob job{QTX_CurrentPak, member, 1, 1, nullptr};
    QTX_AsynRun(RunPakTexture, &job);
    return NewTextureRecord(job.result);
}

QTXTexture* QTX_LoadTexture(const char* name) {
    if (!name) return nullptr;
    std::string dirA, fileB, dirC;
    SplitLast(name, &dirA, &fileB);
    std::string parentA;
    const size_t p = dirA.find_last_of("\\/");
    if (p != std::string::npos) {
        parentA = dirA.substr(0, p);
        dirC = dirA.substr(p + 1);
    } else {
        parentA = dirA;  // no second separator: the pak path ends in "\.pak" and never exists
    }
    const std::string pakPath = std::string(QTX_ResourceRoot) + DataSubDir + parentA + "\\" + dirC + ".pak";
    RenderTexture* texture = nullptr;
    if (QTX_FileExists(pakPath.c_str())) {
        const bool png = std::strstr(name, ".png") != nullptr;
        PakFileTextureJob job{QTX_NormalizePathString(QTX_ToLower(pakPath)), dirC + "\\" + fileB, png ? 1 : 0, nullptr};
        QTX_AsynRun(RunPakFileTexture, &job);
        texture = job.result;
    } else {
        int32_t size = 0;
        if (QTX_GetFileSize(name, &size) == 0 && size > 0) {
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            int32_t got = 0;
            if (QTX_ReadFile(name, buffer.data(), buffer.size(), &got) == 0 && got > 0)
                texture = QTX_CreateTextureFromImage(buffer.data(), static_cast<size_t>(got), 0, 0);
        }
    }
    return NewTextureRecord(texture);
}

void QTX_FreeTexture(QTXTexture* texture) {
    if (!texture) return;
    delete texture->texture;
    delete texture;
}

void QTX_ReleaseResourcePaks() {
    delete QTX_ResourcePakManager;
    QTX_ResourcePakManager = nullptr;
    QTX_CurrentPak = nullptr;
}

// ---------------------------------------------------------------- 2D rectangle

void QTX_DrawTexture2D(QTXTexture* record, float x, float y, float width, float height, float depth, float s0, float t0,
                       float s1, float t1, uint32_t color, int32_t filter) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || !record || !vxStream.buffer) return;
    // After the projection's division by depth the corners land on (x, y)-(x + w, y + h).
    const float f = depth == 0.0f ? -1.0f : -(1.0f + depth) / depth;
    const float x0 = x * f, y0 = y * f, x1 = (x + width) * f, y1 = (y + height) * f;

    vxport::SetRenderState(kRsAlphaBlendEnable, 1);
    vxport::SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    vxport::SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    // A blended rectangle writes no depth: the depth mode the scene left may
    // write it, and a rectangle drawn over another at the same depth (a text
    // over its backing copy) would then fail the depth test where they overlap.
    // The depth test stays as set; the write is put back after the draw.
    uint32_t savedDepthWrite = 1;
    dev->GetRenderState(kRsZWriteEnable, &savedDepthWrite);
    vxport::SetRenderState(kRsZWriteEnable, 0);
    record->wrapS = 0;
    record->wrapT = 0;
    record->minFilter = filter == 0 ? 0 : 1;
    record->magFilter = filter == 0 ? 0 : 1;
    record->mip = 1;
    record->palette = -1;
    const VxTexBinding binding{record->texture,   record->wrapS, record->wrapT,  record->minFilter,
                               record->magFilter, record->mip,   record->palette};
    vxBindTexture(&binding, 0);

    vxport::SetPixelFloat(0, 0.0f);  // pixel register 0: texel times colour
    VertexDeclaration* savedDecl = CurrentVertexDeclaration;
    CurrentVertexDeclaration = StandardVertexDeclarations[4];  // position, colour, texture
    const int32_t savedMode = CurrentShaderMode;
    vxSetShaderMode(0);
    float savedViewport[4];
    vxport::GetViewportPixels(savedViewport);
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);

    const uint32_t c = (color >> 8) | (color << 24);  // 0xRRGGBBAA -> 0xAARRGGBB
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float s, t;
    } const v[4] = {{x0, y0, f, c, s0, t0}, {x0, y1, f, c, s0, t1}, {x1, y1, f, c, s1, t1}, {x1, y0, f, c, s1, t0}};
    vxStreamReserve(static_cast<int32_t>(sizeof v));
    vxStream.primitiveCode = 0xA0;  // triangle fan
    vxStream.count = 4;
    vxStream.startOffset = vxStream.cursor;
    std::memcpy(vxStream.buffer + vxStream.cursor, v, sizeof v);
    vxStream.cursor += static_cast<int32_t>(sizeof v);
    vxEndPrimitive();

    vxport::SetRenderState(kRsZWriteEnable, savedDepthWrite);
    vxport::SetViewportPixels(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3], 0.0f, 1.0f);
    vxSetShaderMode(savedMode);
    CurrentVertexDeclaration = savedDecl;
}

// ---------------------------------------------------------------- models

QTXModel* QTX_ParseModel(const uint8_t* data, size_t size) {
    ModelReader r(data, size);
    if (!r.String(nullptr, 0) || !r.String(nullptr, 0)) return nullptr;
    uint32_t objectCount = 0;
    if (!r.U32(&objectCount)) return nullptr;
    auto* model = new QTXModel{0, {}, {}};
    std::vector<ParsedMesh> meshes;
    bool ok = true;
    for (uint32_t o = 0; ok && o < objectCount; ++o) {
        uint32_t meshCount = 0;
        ok = r.String(nullptr, 0) && r.U32(&meshCount);
        if (ok) model->kind = static_cast<int32_t>(meshCount);
        for (uint32_t m = 0; ok && m < meshCount; ++m) {
            ParsedMesh mesh{};
            uint32_t vertexCount = 0, indexCount = 0;
            ok = r.String(nullptr, 0) && r.Skip(64) && r.String(&mesh.textureName, kQTXModelTextureNameMax) &&
                 r.U32(&vertexCount) && vertexCount <= r.Left() / sizeof(QTXModelVertex);
            if (!ok) break;
            const uint8_t* vertices = r.Here();
            r.Skip(size_t(vertexCount) * sizeof(QTXModelVertex));
            ok = r.U32(&indexCount) && indexCount <= r.Left() / 4;
            if (!ok) break;
            mesh.firstVertex = model->vertices.size();
            for (uint32_t i = 0; i < indexCount; ++i) {
                uint32_t index = 0;
                r.U32(&index);
                if (index >= vertexCount) continue;  // beyond this mesh's vertices: skipped
                QTXModelVertex vertex;
                std::memcpy(&vertex, vertices + size_t(index) * sizeof(QTXModelVertex), sizeof vertex);
                model->vertices.push_back(vertex);
            }
            // The mesh owns the vertices it really appended, so the meshes that
            // follow keep their own vertices even when indices were skipped.
            mesh.vertexCount = static_cast<uint32_t>(model->vertices.size() - mesh.firstVertex);
            meshes.push_back(std::move(mesh));
        }
    }
    if (!ok) {
        delete model;
        return nullptr;
    }
    for (const ParsedMesh& mesh : meshes) {
        QTXTexture* record = nullptr;
        if (mesh.textureName != "NoTexture") record = QTX_LoadTexture(("\\qtx\\model\\" + mesh.textureName).c_str());
        if (!record) record = new QTXTexture{nullptr, 0, 0, 0, 0, 0, 0, 0};
        record->vertexCount = mesh.vertexCount;
        model->meshes.push_back(record);
    }
    return model;
}

QTXModel* QTX_LoadModel() {
    int32_t size = 0;
    if (QTX_GetFileSize(kQTXModelFileName, &size) != 0 || size <= 0) return nullptr;
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    int32_t got = 0;
    if (QTX_ReadFile(kQTXModelFileName, buffer.data(), buffer.size(), &got) != 0) return nullptr;
    return QTX_ParseModel(buffer.data(), static_cast<size_t>(got));
}

QTXModel* QTX_CreateGroundDisc() {
    auto* model = new QTXModel{1, {}, {}};
    auto add = [model](float x, float z) {
        model->vertices.push_back({x, 0.0f, z, 0.0f, 0.0f, 0.0f, 0x9191915Du, 0.0f, 0.0f});
    };
    add(0.0f, 0.0f);
    for (int i = 0; i <= 8; ++i) {
        const float x = -1.0f + 0.25f * static_cast<float>(i);
        add(x, std::sqrt(1.0f - x * x));
    }
    for (int i = 0; i <= 8; ++i) {
        const float x = 1.0f - 0.25f * static_cast<float>(i);
        add(x, -std::sqrt(1.0f - x * x));
    }
    return model;
}

void QTX_FreeModel(QTXModel* model) {
    if (!model) return;
    for (QTXTexture* mesh : model->meshes) QTX_FreeTexture(mesh);
    delete model;
}
