// The race course's props, placed by the course set files: the surprise box
// a racer knocks open (sometimes with a figure on a spring that frightens the
// racers in front of it), the crab that scuttles sideways, the guide figures
// with flags, arrows, crosses or the starter's pistol, the decorations with
// their sparkles and the logs.
#pragma once
#include <cstdint>

struct Task;

// The rows' load functions ("OBJ ETC" and "POMUBOT" share one).
void ALO_RaceBox(Task* task);
void ALO_RaceKani(Task* task);
void ALO_RacePomuBot(Task* task);
void ALO_RaceDecoration(Task* task);
void ALO_RaceLog(Task* task);

// The guide figure's type (0 to 5) for an x angle value t: t mod 6 for t of
// 0 and above, else (10 - (-t mod 6)) mod 6.
int32_t ALR_GuideType(int32_t angleX);
// The figure a box holds: drawn when the box is knocked, probability 0.35.
constexpr float kRaceBoxFigureChance = 0.35f;
// The box's states (its ObjectWork action byte).
enum : uint8_t { kRaceBoxClosed = 0, kRaceBoxOpening = 2, kRaceBoxOpen = 3, kRaceBoxClosing = 4 };
// The guide figure's states: 0 to 5 its type, 6 and 7 the starter's
// countdown and shot, 8 idling.
enum : uint8_t { kRaceGuideStarter = 5, kRaceGuideCountdown = 6, kRaceGuideShot = 7, kRaceGuideIdle = 8 };
