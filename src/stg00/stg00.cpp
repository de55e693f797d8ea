#include "src/stg00/stg00.h"

#include "port/qtx_datadll.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/stage_module.h"
#include "src/land/land.h"
#include "src/object/common_textures.h"
#include "src/object/ef_fog.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_trail.h"
#include "src/stagecommon/object_list.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"

ModeDescriptor Stg00Mode = {{'S', 'T', 'G', '0', '0', ' ', ' ', ' '}, ModeKindPlay, Stg00Init, Stg00Free, Stg00Exec};

LandTable* Stg00LandTable = nullptr;
void* Stg00SetData = nullptr;
ObjectList* Stg00ObjectList = nullptr;

namespace {

// The message-window opener as it sits in stage hook slot 0.
StageHook MessageWindowHook() { return reinterpret_cast<StageHook>(&OpenMessageWindowHook); }

}  // namespace

void Stg00Prolog() { SetCurrentMode(&Stg00Mode); }

void Stg00Init() {
    // Land: the module's table through the land manager (none without a module);
    // the land manager loads the table's texture list. The table's models are
    // the simple kind: the drawing-mode flag says so before the land starts, so
    // a point-light mode left by an earlier stage does not read them in the
    // wrong layout.
    Stg00LandTable = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0000"));
    LandPointLightMode = 0;
    StartLandManager(Stg00LandTable);
    // Set files and the stage camera files.
    // Placements: the set files and the object list of the stage data; without
    // either the stage runs with no placements.
    // The hunt pieces' paths and look come before the placements that use them.
    LoadHuntStageData(0);
    Stg00SetData = ReadSetFilePair(512, "set0000_s.bin", "set0000_u.bin");
    Stg00ObjectList = LoadStageObjectList(0);
    CreateSetObject(Stg00ObjectList, Stg00ObjectList != nullptr ? Stg00SetData : nullptr);
    LoadStageCameraFiles();
    CreateParticleCoreTask();
    LoadCommonEffectTextures();
    // Built-in lights before the light file: a white ambient without diffuse
    // in slots 0-3, which shows the models' own colours.
    for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
    LoadStageLights("stg00_light.bin");
    // The stage's fog file (none: fog stays off).
    StartFogTask("stg00_fog.bin", nullptr);
    LoadStageSoundBank("b04_test.mlt", StageSoundEffectTable(0));
    // Stage hooks: slot 0 opens message windows, slots 1-3 the trail calls;
    // 4-13 are cleared.
    for (StageHook& hook : StageHooks) hook = nullptr;
    StageHooks[0] = MessageWindowHook();
    InstallTrailHooks();
    FillCommonObjectHooks();
}

void Stg00Free() {
    if (StageHooks[0] == MessageWindowHook()) StageHooks[0] = nullptr;
    ReleaseTrailHooks();
    ReleaseCommonObjectHooks();
    FreeParticleCoreTask();
    ReleaseCommonEffectTextures();
    ResetFog();
    if (LandManagerTask) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    Stg00LandTable = nullptr;
    FreeSetObject();
    ReleaseHuntStageData();
    FreeSetData(Stg00SetData);
    Stg00SetData = nullptr;
    FreeStageObjectList(Stg00ObjectList);
    Stg00ObjectList = nullptr;
}

int32_t Stg00Exec() { return 0; }

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
const StageObjectList kObjectListRow = {0, "korvaleObjectList0000"};
}  // namespace

// Stage 0's entry in the stage list.
extern const StageModule Stg00Module = {.mode = {"stg00", Stg00Prolog, NoModeEpilog()}, .objectList = &kObjectListRow};
