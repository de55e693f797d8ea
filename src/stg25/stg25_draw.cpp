// Stage 25's drawing side (see stg25_draw.h).
#include "src/stg25/stg25_draw.h"

FogData Stage25FogRecord{};
FogData Stage59FogRecord{};

float GetStage25WaterHeight() { return -20000.0f; }
int32_t CameraViewCrossesHeight(float) { return 0; }

void Stage25MachinePoints(uint32_t frame, VxVector out[4]) {
    const int32_t angle = int32_t(frame * 64u);
    const float s = vxSin(angle);
    const float c = vxCos(angle);
    const float k = 35.5f;
    out[0] = {k * (c + s), 160.0f, k * (c - s)};
    out[1] = {-k * (c + s), 160.0f, -k * (c - s)};
    out[2] = {k * (s - c), 160.0f, k * (c + s)};
    out[3] = {k * (c - s), 160.0f, -k * (c + s)};
}

uint32_t Stage25PulseColour(uint32_t) { return 0xFFFFFFFFu; }
uint32_t Stage25FloorTileColour(float) { return 0xFFFFFFFFu; }
void DrawChunkModelAdditive(uint32_t, VxChunkModel*) {}
void DrawStage25Spark(const VxVector&) {}
void Stage25BgDisplay(Task*) {}
void Stage59BgDisplay(Task*) {}
void Stage25FogDisplay(Task*) {}
void Stage59FogDisplay(Task*) {}
void Stage25FloorDisplay(Task*) {}
Task* CreateStage25FloorTask() { return nullptr; }
void LoadStage25DrawData(bool) {}
void ForgetStage25DrawData() {}
