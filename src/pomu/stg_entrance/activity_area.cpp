#include "src/pomu/stg_entrance/activity_area.h"

#include <cstdio>
#include <cstring>

#include "port/qtx_log.h"
#include "port/vx_texlist.h"
#include "src/kernel/kernel_hooks.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/adx.h"

int32_t OtherGardenAvailable = 0;
AL_GardenMenuTextureRecord GardenMenuTextures = {};
AL_ActivityLog AL_ActivityLoadLog = {};

// Direction, then the two scales, then the colour, in the record's order.
const StageLight kActivityLightA = {{0.1f, -0.9f, -0.3f}, 0.9f, 0.45f, {1.0f, 1.0f, 1.0f}};
const StageLight kActivityLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.0f, {0.4f, 0.6f, 0.5f}};

void AL_ActivityLogClear() { AL_ActivityLoadLog = AL_ActivityLog{}; }

void AL_ActivityLogStep(int32_t step) {
    AL_ActivityLog& log = AL_ActivityLoadLog;
    if (log.count < kActivityLogCapacity) log.steps[log.count++] = step;
}

void AL_ActivityStopMusic() {
    AdxTaskWork* adx = GetAdxTaskWork();
    if (adx != nullptr && adx->musicHandle != 0) StopBgm();
}

void AL_ActivityLoadTexlist(VxTexlist* list, VxTexName* names, char (*text)[kActivityTexNameLength], const char* name,
                            int entries) {
    if (list == nullptr || names == nullptr || text == nullptr || name == nullptr || entries <= 0) return;
    for (int e = 0; e < entries; ++e) {
        std::snprintf(text[e], kActivityTexNameLength, "%s_%d", name, e);
        names[e] = VxTexName{};
        names[e].name = text[e];
        names[e].globalIndex = -1;
    }
    list->textures = names;
    list->count = uint32_t(entries);
    AL_LoadTexlist(1, name, list);
}

void AL_ActivityLightsAndMusic(const char* music) {
    AL_SetAreaLights(&kActivityLightA, &kActivityLightB);
    AL_ActivityLogStep(kActivityLights);
    AL_SetAreaMusicLevel();
    AL_ActivityLogStep(kActivityMusicLevel);
    AL_StartAreaMusic(music);
    AL_ActivityLogStep(kActivityMusic);
}

uint32_t AL_ActivityPressed0() { return GameHooks.padPressed != nullptr ? GameHooks.padPressed(0) : 0; }

int32_t AL_OtherGardenIndex() { return AL_GardenSelector == 1 ? 0 : 1; }

void AL_CheckOtherGarden(int32_t* pending) {
    if (pending == nullptr || *pending == 0) return;
    const int32_t other = AL_OtherGardenIndex();
    GardenRecord* buffer = AL_GardenBuffer(other);
    GardenRecord* current = AL_GardenBuffer(1 - other);
    QTX_DebugPrint("another: loading done.\n");
    bool valid = false;
    if (buffer == nullptr || current == nullptr || AL_CheckGardenCrc(reinterpret_cast<uint8_t*>(buffer)) == 0) {
        QTX_DebugPrint("another: crc ng.\n");
    } else {
        QTX_DebugPrint("another: crc ok.\n");
        // The identity: the first 8 bytes of the header record (offset 4),
        // compared a word at a time.
        const uint8_t* a = reinterpret_cast<const uint8_t*>(buffer) + 4;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(current) + 4;
        valid = std::memcmp(a, b, 4) != 0 || std::memcmp(a + 4, b + 4, 4) != 0;
        QTX_DebugPrint(valid ? "another: garden id ok.\n" : "another: garden id same as of current.\n");
    }
    *pending = 0;
    if (valid) OtherGardenAvailable = 1;
    else if (buffer != nullptr) std::memset(buffer, 0, sizeof(GardenRecord));
    QTX_DebugPrint("Unmount slot %1d\n", int(other));
    AL_CardSlots[other].mounted = 0;
}
