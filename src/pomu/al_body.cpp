// The creature's body drawing: see al_body.h.
#include "src/pomu/al_body.h"

#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"

const char* const kHeadgearObjectNames[kHeadgearCount] = {
    "object_al_pumpkinhead_pumpkinhead",
    "object_al_skullhead_skullhead",
    "object_al_mask_apple_mask_apple",
    "object_al_mask_bucket_mask_bucket",
    "object_al_mask_can_mask_can",
    "object_al_mask_cdbox_mask_cdbox",
    "object_al_mask_flowerpot_mask_flowerpot",
    "object_al_mask_paperbag_mask_paperbag",
    "object_al_mask_stewpan_mask_stewpan",
    "object_al_mask_stump_mask_stump",
    "object_al_mask_wmelon_mask_wmelon",
    "object_al_mask_wool_a_mask_wool_a",
    "object_al_mask_wool_b_mask_wool_b",
    "object_al_mask_wool_c_mask_wool_c",
    "object_al_mzsk_teethingring_mzsk_teethingring",
};
const char* const kHeadgearStewpanParts[2] = {"object_al_mask_stewpan_eye_mask_stewpan_eye",
                                              "object_al_mask_stewpan_jaw_mask_stewpan_jaw"};
const char* const kEggShellObjectNames[3] = {"object_al_egghead_egghead", "object_al_egghead_eye_egghead_eye",
                                             "object_al_egghead_jaw_egghead_jaw"};
const char* const kJewelTreeNames[kJewelTreeCount] = {
    "korvaleAlJewel01", "korvaleAlJewel02", "korvaleAlJewel03", "korvaleAlJewel04", "korvaleAlJewel05",
    "korvaleAlJewel06", "korvaleAlJewel07", "korvaleAlJewel08", "korvaleAlJewel09", "korvaleAlJewel10",
    "korvaleAlJewel11", "korvaleAlJewel12", "korvaleAlJewel13", "korvaleAlJewel14", "korvaleAlJewel15",
};

namespace {

// The garden's lists by their slot in the garden's table.
enum : int { kListParts = 0, kListBody = 1, kListJewel = 2, kListEye = 4, kListMouth = 5, kListObject = 9 };

// Headgear drawn with the garden renderer without effect (values 2, 6, 8);
// the others with the standard chunk object draw.
bool HeadgearIsGarden(int32_t value) { return value == 2 || value == 6 || value == 8; }

constexpr uint16_t kHeldFlag = 0x8000;  // ObjectWork flags: held by the player
constexpr uint32_t kBodyMaterialClear = 0x4u | 0x200u;
constexpr uint32_t kBodyFlatShapeMaterial = 0x2400u;
constexpr uint32_t kShapeOnFlat = 0x8u;  // change-flag bit 3

void BodySayOnce(const char* what) {
    static std::string said;
    if (said.find(what) != std::string::npos) return;
    said += what;
    said += '\n';
    const std::string line = std::string("garden: body drawing: ") + what + "\n";
    win::OutputDebugString(line.c_str());
}

// A data-module object tree by name, when its root lies whole in the image;
// null (said once) otherwise.
VxObject* BodyObject(const char* name) {
    auto* tree = static_cast<VxObject*>(FindStageData(name));
    if (tree == nullptr || !DataModuleSpan(tree) || DataModuleSpan(tree).size < sizeof(VxObject)) {
        BodySayOnce((std::string("no \"") + name + "\": nothing drawn for it").c_str());
        return nullptr;
    }
    return tree;
}

VxChunkModel* RootModel(VxObject* tree) { return tree != nullptr ? tree->chunkModel() : nullptr; }

bool HiddenByHeadgear(int32_t n) { return n == 18 || n == 19 || (n >= 21 && n <= 27) || n == 29 || n == 30 || n == 31; }
bool HiddenByCostume(int32_t n) { return n == 6 || n == 8 || n == 13 || n == 37 || n == 39; }

// The first material chunk with a diffuse colour in a polygon list (its two
// colour words), walked within `limit` words; null when there is none.
int16_t* BodyFirstDiffuse(int16_t* list, size_t limit) {
    size_t at = 0;
    while (list != nullptr && at < limit) {
        const uint32_t type = uint16_t(list[at]) & 0xFF;
        if (type == kVxPolyEnd || (type >= 32 && type < 64)) return nullptr;
        size_t n = 1;
        if (type >= 8 && type < 16) n = 2;
        else if (type == 17 || type == 18 || type == 20) n = 4;
        else if (type == 19 || type == 21 || type == 22) n = 6;
        else if (type == 23) n = 8;
        else if (type >= 16 && type < 32) n = 2;
        else if (type >= 64) n = at + 1 < limit ? size_t(2) + uint16_t(list[at + 1]) : limit;
        if (at + n > limit) return nullptr;
        if (type >= 16 && type < 32 && (type & 1) != 0 && n >= 4) return list + at + 2;
        at += n;
    }
    return nullptr;
}
// The words a polygon list may be walked over: to the image's end for a list
// in the data module, else a bound of our own for the creature's copies.
size_t PolygonLimit(const int16_t* list) {
    if (list == nullptr) return 0;
    const DataModuleBytes span = DataModuleSpan(list);
    return span ? span.size / 2 : size_t(1) << 16;
}

// ---- The pose while drawing ----

struct BodyPose {
    bool motion = false;
    bool blended = false;
    float blend = 0.0f;
    VxAngle3KeyEval saved[2]{};
    VxMotionSlot* savedSlot = nullptr;
};
BodyPose g_bodyPose;

// The motion sources of the creature's pose: its motion in the main slot and,
// while a blend runs, the blend target in the second; the garden's rotation
// sampler for both.
void BeginBodyPose(PomuWork* work) {
    BodyPose& p = g_bodyPose;
    p = BodyPose{};
    p.saved[0] = MotionRotationSamplers[0];
    p.saved[1] = MotionRotationSamplers[1];
    p.savedSlot = vxCurrentMotionSlot;
    const MotionControl& mc = work->motion;
    if (mc.table == nullptr || mc.motion == nullptr) return;
    MotionRotationSamplers[0] = MotionRotationSamplers[1] = AL_SampleRotation;
    p.motion = true;
    if ((mc.flags & kMotionCtlBlending) != 0 && mc.motion2 != nullptr) {
        p.blended = true;
        p.blend = mc.blendFactor;
        vxCurrentMotionSlot = &vxSecondMotionSlot;
        vxSetMotion(mc.motion2, mc.frame2);
    }
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(mc.motion, mc.frame);
}
void EndBodyPose() {
    MotionRotationSamplers[0] = g_bodyPose.saved[0];
    MotionRotationSamplers[1] = g_bodyPose.saved[1];
    vxCurrentMotionSlot = g_bodyPose.savedSlot;
    g_bodyPose = BodyPose{};
}

float BodyLerp(float a, float b, float t) { return a + (b - a) * t; }
int32_t BodyLerpAngle(int32_t a, int32_t b, float t) {
    const int16_t diff = int16_t(uint16_t(uint32_t(b - a) & 0xFFFFu));
    return a + crt::FloatToInt(float(diff) * t);
}

// The node's pose transform on the current matrix: its own place sampled
// from the motion (mixed with the blend target by the blend factor), then its
// translation, rotation and scale by its flags.
void BodyNodeTransform(const AL_ShapeNode* n) {
    const VxObject& o = n->object;
    VxVector pos{o.pos[0], o.pos[1], o.pos[2]};
    VxAngle3 ang{o.ang[0], o.ang[1], o.ang[2]};
    VxVector scl{o.scl[0], o.scl[1], o.scl[2]};
    if (g_bodyPose.motion) {
        VxMotionQuat quat{};
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxEvalMotionNode(&o, &ang, &quat, &pos, &scl);
        if (g_bodyPose.blended) {
            VxVector p2{o.pos[0], o.pos[1], o.pos[2]}, s2{o.scl[0], o.scl[1], o.scl[2]};
            VxAngle3 a2{o.ang[0], o.ang[1], o.ang[2]};
            vxCurrentMotionSlot = &vxSecondMotionSlot;
            vxEvalMotionNode(&o, &a2, &quat, &p2, &s2);
            vxCurrentMotionSlot = &vxMainMotionSlot;
            const float t = g_bodyPose.blend;
            pos = VxVector{BodyLerp(pos.x, p2.x, t), BodyLerp(pos.y, p2.y, t), BodyLerp(pos.z, p2.z, t)};
            scl = VxVector{BodyLerp(scl.x, s2.x, t), BodyLerp(scl.y, s2.y, t), BodyLerp(scl.z, s2.z, t)};
            ang = VxAngle3{BodyLerpAngle(ang.x, a2.x, t), BodyLerpAngle(ang.y, a2.y, t), BodyLerpAngle(ang.z, a2.z, t)};
        }
    }
    VxMatrix* m = vxCurrentMatrix();
    const uint32_t f = o.flags;
    if ((f & kVxNodeNoTranslate) == 0) vxTranslate(m, pos.x, pos.y, pos.z);
    if ((f & kVxNodeNoRotate) == 0) {
        if ((f & kVxNodeRotateYXZ) != 0) {
            vxRotateY(m, ang.y);
            vxRotateX(m, ang.x);
            vxRotateZ(m, ang.z);
        } else {
            vxRotateZ(m, ang.z);
            vxRotateY(m, ang.y);
            vxRotateX(m, ang.x);
        }
    }
    if ((f & kVxNodeNoScale) == 0) vxScale(m, scl.x, scl.y, scl.z);
}

// ---- Drawing pieces ----

void StandardTree(VxObject* tree) {
    if (tree == nullptr) return;
    vxResetChunkDrawState();
    vxWalkObjectTree(tree, vxChunkNodeCallback);
}

// A model drawn with the effect already set, then the effect off.
void DrawWithEffect(VxChunkModel* model) {
    AL_ResetRenderState();
    AL_DrawChunkModel(model);
    vxSetCullMode(0);
    AL_SetColourEffect(model, 0);
    AL_EffectOn = false;
    AL_EffectMode = 0;
}

void PartEffect(const PomuData* d, VxChunkModel* model) {
    AL_SetPartEffect(d->texture, d->bodyColour, d->shiny, d->flatColour, model);
}

// The headgear at the head (value 1 and above).
void DrawHeadgear(int32_t value) {
    vxSetTexlist(GardenTexlist(kListBody));
    if (value >= 16) {
        // The egg shell: raised by its own height, in the colour code value - 16.
        VxObject* shell = BodyObject(kEggShellObjectNames[0]);
        if (shell != nullptr && vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), 0.0f, shell->pos[1], 0.0f);
            AL_DrawCreatureModel(RootModel(shell), value - 16);
            vxPopMatrix();
        }
        for (int i = 1; i < 3; ++i)
            if (VxObject* part = BodyObject(kEggShellObjectNames[i])) AL_DrawObjectTreePlain(part);
        return;
    }
    VxObject* tree = BodyObject(kHeadgearObjectNames[value - 1]);
    if (HeadgearIsGarden(value)) {
        if (tree != nullptr) AL_DrawObjectTreePlain(tree);
        return;
    }
    if (tree != nullptr) vxDrawChunkObject(tree);
    if (value == 9)
        for (const char* name : kHeadgearStewpanParts)
            if (VxObject* part = BodyObject(name)) vxDrawChunkObject(part);
}

// The costume body at node 1: the node's own diffuse colour carried into the
// costume's first material, drawn in the creature's colour effect.
void DrawCostume(Task* task, const PomuData* d, AL_ShapeNode* node) {
    const auto* table = static_cast<Ref32<VxObject>*>(FindStageData(kCostumeTableName));
    const DataModuleBytes span = DataModuleSpan(table);
    if (table == nullptr || !span || span.size < sizeof(Ref32<VxObject>) * kCostumeTableRows) {
        BodySayOnce("no \"ObakeBodyObjectList\": no costume body is drawn");
        return;
    }
    VxObject* costume = table[d->kind].get();
    if (costume == nullptr || !DataModuleSpan(costume) || DataModuleSpan(costume).size < sizeof(VxObject)) return;
    vxSetTexlist(GardenTexlist(kListBody));
    AL_SetBodyTextureBanks(task, int32_t(PomuWorkOf(task)->object.character));
    VxChunkModel* own = node->object.chunkModel();
    VxChunkModel* target = RootModel(costume);
    if (own != nullptr && target != nullptr && own->plist != nullptr && target->plist != nullptr) {
        const int16_t* from = BodyFirstDiffuse(own->plist.get(), PolygonLimit(own->plist.get()));
        int16_t* to = BodyFirstDiffuse(target->plist.get(), PolygonLimit(target->plist.get()));
        if (from != nullptr && to != nullptr) {
            to[0] = from[0];
            to[1] = from[1];
        }
    }
    PartEffect(d, own);
    // The costume tree with the effect now set.
    AL_ResetRenderState();
    AL_DrawObjectTree(costume);
    vxSetCullMode(0);
    AL_EffectOn = false;
    AL_EffectMode = 0;
}

void DrawJewel(int32_t jewel) {
    VxObject* tree = BodyObject(kJewelTreeNames[jewel - 1]);
    if (tree == nullptr) return;
    vxSetTexlist(GardenTexlist(kListJewel));
    StandardTree(tree);
}

void DrawOverride(AL_ShapeNode* node) {
    AL_NodeOverride& o = node->override_;
    if (o.tree == nullptr) return;
    if (o.texlist != nullptr) vxSetTexlist(o.texlist);
    AL_EffectMode = kAlEffectEnv;
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        if (o.mode != 0) {
            vxTranslate(m, o.pose[0], o.pose[1], o.pose[2]);
            const int32_t rz = crt::FloatToInt(o.pose[5]), ry = crt::FloatToInt(o.pose[4]),
                          rx = crt::FloatToInt(o.pose[3]);
            if (rz != 0) vxRotateZ(m, rz);
            if (ry != 0) vxRotateY(m, ry);
            if (rx != 0) vxRotateX(m, rx);
        }
        vxScale(m, o.weight, o.weight, o.weight);
        AL_ResetRenderState();
        AL_DrawObjectTree(o.tree);
        vxSetCullMode(0);
        vxPopMatrix();
    }
    AL_EffectMode = 0;
}

// The node's own model by its role.
void DrawNodeModel(Task* task, const PomuWork* work, const PomuData* d, AL_ShapeNode* node, int32_t n) {
    VxChunkModel* model = node->object.chunkModel();
    const int32_t bank = int32_t(work->object.character);
    const PomuFaceBlock& face = work->face;
    if (n == kBodyNodeLeftEye || n == kBodyNodeRightEye) {
        vxSetTexlist(GardenTexlist(kListEye));
        const float x = n == kBodyNodeLeftEye ? face.eyeOffsetX : -face.eyeOffsetX;
        vxTranslate(vxCurrentMatrix(), x, face.eyeOffsetY, 0.0f);
        AL_DrawChunkModelPlain(model);
    } else if (n == kBodyNodeLeftLid || n == kBodyNodeRightLid) {
        const int32_t closing = face.eyelidA + face.blinkAngle;
        if (closing == 0) return;  // open: no eyelid at all
        vxSetTexlist(GardenTexlist(kListBody));
        PartEffect(d, model);
        AL_SetBodyTextureBanks(task, bank);
        const int32_t tilt = n == kBodyNodeLeftLid ? face.eyelidB : -face.eyelidB;
        if (tilt != 0) vxRotateZ(vxCurrentMatrix(), tilt);
        if (closing - 0x4000 != 0) vxRotateX(vxCurrentMatrix(), closing - 0x4000);
        DrawWithEffect(model);
    } else if (n == kBodyNodeMouth) {
        vxSetTexlist(GardenTexlist(kListMouth));
        AL_DrawChunkModelPlain(model);
    } else {
        vxSetTexlist(GardenTexlist(kListBody));
        if (n != 37 && n != 39) PartEffect(d, model);
        AL_SetBodyTextureBanks(task, bank);
        DrawWithEffect(model);
    }
    AL_EffectOn = false;
    AL_EffectMode = 0;
}

}  // namespace

void AL_DrawShapeNodes(Task* task, AL_ShapeNode* node, int32_t* counter) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr || counter == nullptr) return;
    const PomuData* d = work->data;
    const bool headgear = d->headgear != 0;
    const bool costume = d->costume != 0 && d->kind < 20;
    for (; node != nullptr; node = reinterpret_cast<AL_ShapeNode*>(node->object.sibling.get())) {
        const int32_t n = (*counter)++;
        if (!vxPushMatrix()) return;
        BodyNodeTransform(node);
        DrawOverride(node);
        bool ownDrawn = true;
        if (n == kBodyNodeHead && headgear) {
            DrawHeadgear(d->headgear);
            ownDrawn = false;
        } else if (n == kBodyNodeRoot && costume) {
            DrawCostume(task, d, node);
            ownDrawn = false;
        } else if (n == kBodyNodeJewel && d->jewel >= 1 && d->jewel <= kJewelTreeCount) {
            DrawJewel(d->jewel);
            ownDrawn = false;
        }
        if (ownDrawn && headgear && HiddenByHeadgear(n)) ownDrawn = false;
        if (ownDrawn && costume && HiddenByCostume(n)) ownDrawn = false;
        if (ownDrawn && node->partModel != nullptr && d->kind < 20) {
            vxSetTexlist(GardenTexlist(kListParts));
            AL_DrawObjectTreePlain(node->partModel);
            ownDrawn = false;
        }
        if (ownDrawn && node->object.chunkModel() != nullptr) {
            if (vxPushMatrix()) {
                DrawNodeModel(task, work, d, node, n);
                vxPopMatrix();
            }
        }
        AL_DrawShapeNodes(task, reinterpret_cast<AL_ShapeNode*>(node->object.child.get()), counter);
        vxPopMatrix();
    }
}

void AL_DrawCreature(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    if (AL_IsOnScreen(task, 5.2f, 4.5f, 2.9f) == 0) {
        work->flags &= ~kPomuFlagOnScreen;
        return;
    }
    work->flags |= kPomuFlagOnScreen;
    PomuShapeBlock& shape = work->shape;
    const ObjectWork& o = work->object;
    const uint32_t savedFlags = VxDrawFlags;
    const int32_t savedShader = CurrentShaderMode;
    if ((work->flags & kPomuFlagDrawBody) != 0 && shape.root != nullptr) {
        VxDrawFlags &= ~kBodyMaterialClear;
        vxSetShaderMode(1);
        BeginBodyPose(work);
        vxSetTexlist(GardenTexlist(kListBody));
        AL_SetBodyTextureBanks(task, int32_t(o.character));
        if ((shape.changeFlags & kShapeOnFlat) != 0) VxDrawFlags |= kBodyFlatShapeMaterial;
        if (vxPushMatrix()) {
            VxMatrix* m = vxCurrentMatrix();
            if ((o.flags & kHeldFlag) != 0) vxTranslate(m, 0.0f, -1.0f, 0.0f);
            vxTranslate(m, o.pos.x, o.pos.y, o.pos.z);
            if (o.ang.z != 0) vxRotateZ(m, o.ang.z);
            if (o.ang.x != 0) vxRotateX(m, o.ang.x);
            if (o.ang.y != 0) vxRotateY(m, o.ang.y);
            int32_t counter = 0;
            AL_DrawShapeNodes(task, shape.root, &counter);
            vxPopMatrix();
        }
        EndBodyPose();
    }
    // The props in the hands.
    for (int i = 0; i < 2; ++i) {
        const AL_HeldProp& prop = shape.heldProps[i];
        if (prop.tree == nullptr) continue;
        if (prop.texlist != nullptr) vxSetTexlist(prop.texlist);
        if (!vxPushMatrix()) break;
        VxMatrix* m = vxCurrentMatrix();
        const VxVector& hand = i == 0 ? shape.hand1 : shape.hand2;
        vxTranslate(m, hand.x, hand.y, hand.z);
        if (o.ang.y != 0) vxRotateY(m, o.ang.y);
        vxScale(m, prop.scale, prop.scale, prop.scale);
        StandardTree(prop.tree);
        vxPopMatrix();
    }
    // Near the camera on a flat shape the hands stand at the creature's height.
    if ((shape.changeFlags & kShapeOnFlat) != 0 && AL_CurrentArea != 4) {
        float distance = 300.0f;
        if (ALW_Entry* e = ALW_EntryOf(task)) distance = *ALW_CameraDistance(e);
        if (distance < 60.0f) shape.hand1.y = shape.hand2.y = o.pos.y + 0.01f;
    }
    VxDrawFlags = savedFlags;
    vxSetShaderMode(savedShader);
}

void AL_DrawEggShellHeadgear(int32_t value) {
    if (value >= 16) DrawHeadgear(value);
}

void AL_DrawBody(Task* task, int32_t form) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    if (form == 0 || form == 4) {
        AL_DrawCreature(task);
        return;
    }
    if (form < 1 || form > 3) return;
    VxObject* tree = nullptr;
    if (form == 3) tree = AL_SpecialModelTree(work->data->specialModel);
    else tree = BodyObject(form == 1 ? kRacerObjectName : kRunnerObjectName);
    if (tree == nullptr) return;
    const ObjectWork& o = work->object;
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o.pos.x, o.pos.y, o.pos.z);
    if (o.ang.z != 0) vxRotateZ(m, o.ang.z);
    if (o.ang.x != 0) vxRotateX(m, o.ang.x);
    if (o.ang.y != 0) vxRotateY(m, o.ang.y);
    vxSetTexlist(GardenTexlist(kListObject));
    if (form == 3) {
        if (work->motion2.table != nullptr) DrawMotionControl(&work->motion2, tree);
    } else {
        const MotionControl& mc = work->motion;
        if (mc.motion == nullptr) {
            StandardTree(tree);
        } else if ((mc.flags & kMotionCtlBlending) != 0 && mc.motion2 != nullptr) {
            const AL_MotionPair pair{mc.motion, mc.motion2, mc.frame, mc.frame2};
            AL_DrawBlendedMotionObject(&pair, tree, mc.blendFactor);
        } else {
            AL_DrawMotionObjectStd(tree, mc.motion, mc.frame);
        }
    }
    vxPopMatrix();
}
