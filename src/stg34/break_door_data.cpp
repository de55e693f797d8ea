#include "src/stg34/break_door_data.h"

const void* BreakDoorDataOverride[kBreakDoorDataCount] = {};

StageItemFinds<BreakDoorData>& BreakDoorFinds(int32_t stage) {
    static StageItemFinds<BreakDoorData> stage35("korvaleStg35", "stage 35's door", kBreakDoorItemNames,
                                                 kBreakDoorDataCount, BreakDoorDataOverride);
    static StageItemFinds<BreakDoorData> stage36("korvaleStg36", "stage 36's door", kBreakDoorItemNames,
                                                 kBreakDoorDataCount, BreakDoorDataOverride);
    return stage == 35 ? stage35 : stage36;
}
