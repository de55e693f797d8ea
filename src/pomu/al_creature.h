// A garden creature: the task "POMU" with its 7,540-byte work record and its
// 1,244-byte saved record. `CreatePomu` brings a record to life (a blank record
// becomes a child with random genes, an egg record goes to the egg), chooses
// who owns the record, registers the creature and sets up its sub-records; the
// exec runs the behaviour queue, the motion, the face and icon steps, the
// movement and the ground step each frame.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/pomu/pomu_data.h"

struct Task;
struct PomuWork;
struct VxObject;
struct VxMotion;

// The allocation's source name.
constexpr const char* kPomuSource = "..\\..\\src\\Pomu\\Pomu";
// The text handed to the debug print for a record that must not live.
constexpr const char* kPomuIllegalDataText = "CreatePomu Recieved Illegal Data !!!!";

// record: the creature record, or null for a fresh one; copy: 0 uses the
// record in place, non-zero makes a private copy (the ownership word keeps the
// value); status: applied after birth when given; position: null leaves the
// origin. Returns the creature task, the egg's task for an egg record, or null.
Task* CreatePomu(PomuData* record, int32_t copy, const PomuStatusRecord* status, const VxVector* position,
                 int32_t angleY);
void POMU(Task* task);
void PomuDisplay(Task* task);
void PomuDisplayIcon(Task* task);
void PomuDestroy(Task* task);

// Zeroes the whole record (a blank slot) and ends the task on its next exec.
void AL_ErasePomu(Task* task);
void AL_StatusToRecord(const PomuData* data, PomuStatusRecord* record);
void AL_StatusFromRecord(const PomuStatusRecord* record, PomuData* data);
// The emotion block by index (see AL_EmotionValueOf); 0 without a record.
int32_t AL_GetEmotionValue(Task* task, int32_t n);
// Starts the creature's motion on the data module's "al_motion_table"; without
// it the creature has no motion (said once in the debug output).
void AL_InitPomuMotion(Task* task);

// The special models of display form 3: 21 rows (0-20) of an object tree and
// up to four motions, found in the data module under the stage-data names.
constexpr int kPomuSpecialModelCount = 21;
// The tree of row n, null for a row outside 0-20 or one the data lacks.
VxObject* AL_SpecialModelTree(int32_t n);
// Motion m (1-4) of row n, null likewise; motion 4 exists for rows 9, 10, 11
// and 20 only.
VxMotion* AL_SpecialModelMotion(int32_t n, int32_t m);
// Fills the four-entry motion table of row n; false (table untouched) for a
// row outside 0-20.
struct MotionTableEntry;
bool AL_BuildSpecialMotionTable(int32_t n, MotionTableEntry table[4]);
