// What stages 32 and 33 share: the space backdrop (tree A, nebulae B and D,
// the meteor belt C, with their texture lists, under the stage-data names of
// SpaceBackdropData), the land-table draw of the stage backgrounds, and the
// taking of a data module's "uvcinfo" rows.
#pragma once
#include <cstdint>

#include "src/stagecommon/uv_rows.h"

struct LandTable;
struct VxTexlist;

// Draws the entries of the table visible on the current screen (group word 0
// or meeting the screen's LandVisibleGroupMask; centre depth above -radius and
// below the table's draw distance, or attribute 0x800000) with the table's
// texture list. Returns the number drawn; 0 for a null table.
int32_t DrawLandTableEntries(LandTable* table);

// Looks the backdrop up (said once with the log name when a part is missing:
// that part is then not drawn) and forgets it again.
void TakeSpaceBackdrop(const char* logName);
void ForgetSpaceBackdrop();
enum class SpacePart { TreeA, NebulaB, BeltC, NebulaD };
// Draws one part at stage frame f in the current matrix; the caller has pushed
// the frame raised by (0, 3000, 0). Nebula B turns X f + 0x3000, Y 2f; nebula
// D X 2f + 0x3000, Y 4f; belt C, its centre 3700 lower, Y 2f.
void DrawSpaceBackdropPart(SpacePart part, uint32_t frame);
// The texture list a part draws with (null when missing or not taken).
VxTexlist* SpaceBackdropTexlist(SpacePart part);

// The rows of a data module's uvcinfo table with its count symbol, each row
// checked to lie in the module; none (said once) when either is missing.
struct UvcRows {
    UvcInfoRecord* rows = nullptr;
    int32_t count = 0;
};
UvcRows TakeUvcRows(const char* logName, const char* rowsSymbol, const char* countSymbol);
// The same for a table of 16-byte rows (UvcInfoRecord16), taken into the
// 20-byte form: mode 0 for a row with a source, 1 (the pulse) for one without.
UvcRows TakeUvcRows16(const char* logName, const char* rowsSymbol, const char* countSymbol);
