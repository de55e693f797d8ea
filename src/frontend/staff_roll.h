// The ENDING mode (kind 4): the staff roll after a story's last event. Text
// lines and pictures scroll up the screen's right side while the story's
// pictures cross-fade on the left; the roll ends a fixed distance after it
// began and the story moves on.
#pragma once
#include <cstdint>

struct ModeDescriptor;
struct ScreenSprites;
struct Task;

extern int32_t StaffRollKind;  // 1 hero story ("shotHero"), 2 the others ("shotDark"), 0 none
extern float RollOffset;       // y of row 0; falls by RollSpeed each frame
extern float RollSpeed;        // 2.3004 for story 1, else 2.1709
extern float RollFrame;
extern int32_t PictureIndex;  // the story picture shown
extern float PictureAlpha;
extern int32_t RollEndCount;
extern int32_t StaffRollActive;
extern Task* StaffRollTask;

extern ModeDescriptor EndingMode;
void EndingProlog();
void EndingInit();
void EndingFree();
int32_t EndingExec();

void LoadStaffRoll(int32_t kind);
void StartStaffRoll();
void FreeStaffRoll();
// Centres the picture sprites (numbers 109 and up) of a loaded "staffRoll" list.
void CentreStaffRollPictures(ScreenSprites* roll);

// The x of each glyph of a text line centred on x 440 (font 1 or 2); returns
// the character count written (at most `capacity`). Characters without a glyph
// get -1 and advance 12 units.
int32_t StaffRollGlyphPositions(const char* text, int32_t font, float* xs, int32_t* cells, int32_t capacity);
