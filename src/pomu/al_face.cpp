#include "src/pomu/al_face.h"

#include <cstddef>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"

const int16_t kFaceEyeTextures[kFaceEyeCount] = {0, 1, 2, 3, 4, 5, 6, 7, 5, 0, 0, 10, 11, 12};
const int16_t kFaceVariantTextures[kFaceVariantCount] = {0, 9, 8, 10, 11, 12};
const int16_t kFaceMouthTextures[kFaceMouthCount][2] = {{0, 0}, {2, 1},   {3, 0},   {4, 0}, {5, 0},   {6, 0}, {7, 0},
                                                        {4, 0}, {11, 10}, {13, 12}, {5, 0}, {16, 15}, {5, 0}};

namespace {

bool IsNormalEye(int32_t eye) { return eye == 0 || eye == 9 || eye == 10; }
bool IsFaceFixedKind(int32_t kind) { return kind >= 20 && kind <= 22; }

int32_t KindOf(Task* task) {
    const PomuData* data = PomuDataOf(task);
    return data != nullptr ? data->kind : 0;
}

VxChunkModel* FaceModelOf(Task* task, int32_t node) {
    AL_ShapeNode* n = AL_ShapeNodeOf(task, node);
    if (n == nullptr || n->model() == nullptr) return nullptr;
    return &n->model()->chunk;
}

// The words a chunk of the polygon list takes (header included), or 0 for the
// end chunk and for the chunk types the walk stops at (32 to 63).
size_t FaceChunkWords(const int16_t* at, size_t left) {
    const uint32_t type = uint16_t(at[0]) & 0xFFu;
    if (type == 255) return 0;
    if (type < 8) return 1;
    if (type < 16) return 2;
    switch (type) {
        case 16: return 2;
        case 17:
        case 18:
        case 20: return 4;
        case 19:
        case 21:
        case 22: return 6;
        case 23: return 8;
        default: break;
    }
    if (type < 32) return 2;
    if (type < 64) return 0;
    if (left < 2) return 0;
    return 2 + size_t(uint16_t(at[1]));
}

// Moves one eyelid angle toward its target by at most `step` (16-bit angles).
void MoveEyelid(int32_t* angle, int32_t target, int32_t step) {
    int32_t d = int16_t(uint16_t(target - *angle));
    if (d > step) d = step;
    if (d < -step) d = -step;
    *angle += d;
}

}  // namespace

void AL_ChunkSetTextures(VxChunkModel* model, const int16_t ids[2]) {
    if (model == nullptr || ids == nullptr) return;
    int16_t* list = model->plist.get();
    if (list == nullptr) return;
    // Inside the data module's image the walk ends with the image.
    size_t limit = SIZE_MAX / 2;
    if (const DataModuleBytes span = DataModuleSpan(list)) limit = span.size / 2;
    size_t at = 0;
    int set = 0;
    while (set < 2 && at < limit) {
        const uint32_t type = uint16_t(list[at]) & 0xFFu;
        const size_t words = FaceChunkWords(list + at, limit - at);
        if (words == 0 || words > limit - at) return;
        if (type == 8) {  // a texture-id chunk
            int16_t& word = list[at + 1];
            word = int16_t((uint16_t(word) & 0xC000u) | (uint16_t(ids[set]) & 0x3FFFu));
            ++set;
        }
        at += words;
    }
}

void AL_FaceSetEye(int32_t timer, int32_t eye, Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    // The garden save's bytes are not validated yet: an eye outside the table
    // shows eye 0.
    if (eye < 0 || eye >= kFaceEyeCount) eye = 0;
    PomuFaceBlock& face = work->face;
    face.eyeTimer = timer;
    face.eye = int16_t(eye);
    int32_t a = 0, b = 0;
    if (eye == 9) {
        a = 0x4000;
    } else if (eye == 10 || (eye == 0 && face.restEye == 10)) {
        a = 0x3555;
        b = 0xE38;
    }
    face.eyelidATarget = a;
    face.eyelidBTarget = b;
    int32_t variant = face.eyeVariant;
    if (variant < 0 || variant >= kFaceVariantCount) variant = 0;
    const bool byVariant = IsFaceFixedKind(KindOf(task)) ? eye != 7 : IsNormalEye(eye);
    const int32_t texture = byVariant ? kFaceVariantTextures[variant] : kFaceEyeTextures[eye];
    if (face.leftEyeModel != nullptr) AL_SetChunkTexture(face.leftEyeModel, texture);
    if (face.rightEyeModel != nullptr) AL_SetChunkTexture(face.rightEyeModel, texture);
}

void AL_FaceSetMouth(Task* task, int32_t timer, int32_t mouth) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    work->face.mouthTimer = timer;
    if (mouth < 0 || mouth >= kFaceMouthCount || IsFaceFixedKind(KindOf(task))) mouth = 0;
    if (work->face.mouthModel != nullptr) AL_ChunkSetTextures(work->face.mouthModel, kFaceMouthTextures[mouth]);
}

void AL_FaceRestoreMouth(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    AL_FaceSetMouth(task, -1, work->face.restMouth);
}

void AL_FaceInit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    PomuData* data = PomuDataOf(task);
    if (work == nullptr || data == nullptr) return;
    PomuFaceBlock& face = work->face;
    face = PomuFaceBlock{};
    face.eyeScaleX = face.eyeScaleY = 1.0f;
    const int32_t kind = data->kind;
    int32_t variant = 0;
    if (kind >= 5 && kind <= 19) variant = (kind - 5) % 3;
    else if (kind >= 20 && kind <= 22) variant = kind - 17;
    face.eyeVariant = int16_t(variant);
    if (kind == 7 || kind == 10 || kind == 13 || kind == 16 || kind == 19 || kind == 22) data->restEye = 10;
    int32_t eye = data->restEye, mouth = data->restMouth;
    if (IsFaceFixedKind(kind)) {
        eye = kind - 9;  // 11, 12, 13
        mouth = 0;
    }
    if (eye >= kFaceEyeCount) eye = 0;
    if (mouth >= kFaceMouthCount) mouth = 0;
    face.eye = face.restEye = int16_t(eye);
    face.mouth = face.restMouth = int16_t(mouth);
    face.leftEyeModel = FaceModelOf(task, kFaceLeftEyeNode);
    face.rightEyeModel = FaceModelOf(task, kFaceRightEyeNode);
    face.mouthModel = FaceModelOf(task, kFaceMouthNode);
    face.blinkState = kBlinkWaiting;
    face.blinkWait = crt::FloatToInt(crt::Rand01() * 300.0f);
    face.blinkAngle = 0;
    AL_FaceSetEye(-1, eye, task);
    AL_FaceSetMouth(task, -1, mouth);
}

void AL_FaceBlink(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    PomuFaceBlock& face = work->face;
    MoveEyelid(&face.eyelidA, face.eyelidATarget, 1024);
    MoveEyelid(&face.eyelidB, face.eyelidBTarget, 512);
    if (face.blinkMode == 0) {
        if (!IsNormalEye(face.eye)) {
            face.blinkMode = 1;
            face.blinkState = kBlinkSuspended;
            face.eyelidA = 0;
            face.blinkAngle = 0;
        }
    } else if (face.blinkMode == 1 && IsNormalEye(face.eye)) {
        face.blinkMode = 0;
    }
    switch (face.blinkState) {
        case kBlinkOpening:
            if (face.blinkAngle > 4095) {
                face.blinkAngle -= 4096;
            } else {
                face.blinkAngle = 0;
                face.blinkState = kBlinkWaiting;
                if (crt::Rand01() < 0.85f) face.blinkWait = 100 + crt::FloatToInt(crt::Rand01() * 400.0f);
                else face.blinkWait = crt::FloatToInt(crt::Rand01() * 5.0f);  // a quick second blink
            }
            break;
        case kBlinkClosing:
            face.blinkAngle += 4096;
            if (face.blinkAngle + face.eyelidA >= 32769) {
                face.blinkAngle = 0x8000 - face.eyelidA;
                face.blinkState = kBlinkOpening;
            }
            break;
        case kBlinkWaiting:
            if (face.blinkWait-- <= 0) face.blinkState = kBlinkClosing;
            break;
        case kBlinkSuspended:
            if (face.blinkMode != 1) face.blinkState = kBlinkWaiting;
            break;
        default: break;
    }
}

void AL_FaceUpdate(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    PomuFaceBlock& face = work->face;
    // Count down first: an eye set for n frames shows for n updates.
    if (face.eyeTimer > 0) --face.eyeTimer;
    if (face.eyeTimer == 0) AL_FaceSetEye(-1, face.restEye, task);
    if (face.mouthTimer > 0) --face.mouthTimer;
    if (face.mouthTimer == 0) AL_FaceSetMouth(task, -1, face.restMouth);
    AL_FaceBlink(task);
    if (!IsFaceFixedKind(KindOf(task)) && face.eye == 9 && face.eyelidA > 15360) {
        if (face.leftEyeModel != nullptr) AL_SetChunkTexture(face.leftEyeModel, 5);
        if (face.rightEyeModel != nullptr) AL_SetChunkTexture(face.rightEyeModel, 5);
    }
}

void AL_ScaleInStep(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxVector& s = task->objectWork->scale;
    s.x += 0.1f;
    if (s.x > 1.0f) s.x = 1.0f;
    s.y += s.y < 1.0f ? 0.1f : 0.005f;
}
