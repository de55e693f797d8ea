// The stage backgrounds' land sets of the data module: taking a set only when
// every entry and node lies in the module, and drawing its entries.
#pragma once
#include <cstdint>
#include <string>

struct LandTable;
struct VxObject;
struct VxChunkModel;
struct VxTexlist;

// A node whose tree lies in the data module (LandCheckNodeTree's walk).
bool SoundLandNode(const VxObject* node);
// The node's chunk model when the node has one inside the data module, else
// null.
VxChunkModel* LandNodeChunk(const VxObject* node);
// The data module's land set of that name when the table, its entries and
// their node trees lie in the module; else null, said once with the stage's
// log name in front.
LandTable* TakeStageLandSet(const char* logName, const char* name);
// The data module's texture list of that name when the list and its texture
// names lie in the module and it holds `least` to `most` names; else null,
// said once with the stage's log name in front and what the stage does
// without it after: "<log>: <name> is not in the data module: <without>" or
// "<log>: <name> does not fit the data module: <without>".
VxTexlist* TakeStageTexlist(const char* logName, const char* name, const char* without, uint32_t least = 0,
                            uint32_t most = UINT32_MAX);
// Draws the set's entries whose group word is 0 or meets `groups` and whose
// centre's view depth lies strictly between -radius and `far`, each at its
// node (translate, then turn Z, Y, X where the angle is not 0) as the node's
// chunk model alone. The caller sets the texture list and holds a pushed
// matrix. Returns the number of entries drawn. An entry whose attributes
// share a bit with `anyDepth` is drawn at any depth beyond -radius (the far
// limit does not apply to it).
int32_t DrawLandSetEntries(const LandTable* table, uint32_t groups, float far, uint32_t anyDepth = 0);
// Draws the entries of a land table that are visible on the current screen
// (drawn, in view and in the screen's visible groups, lit by their nearest
// point lights when a model asks for it) with their texture coordinates
// shifted by (0, dv) in 1/512 of the texture; nothing without a table.
void DrawLandTableUVOffset(LandTable* table, int16_t dv);
