// The garden's part of the program's exit report: once the garden mode has run,
// the checksum of the current garden buffer and what the neutral garden's
// creature watch saw.
#pragma once
#include <cstdint>

struct GardenExitReport {
    uint32_t checksum;  // of the whole current garden buffer, as it stands
    int32_t creatures;  // live creature tasks on the last watched frame
    uint32_t watched;   // frames the neutral garden's watch ran
    uint32_t steady;    // of those, frames with creatures, registry and behaviours agreeing
    // Each creature's body on the last watched frame, in registry order:
    // "nodes:eye:handler" (its shape tree's nodes, its eye, its icon
    // handler), comma-separated; "-" for none.
    char bodies[160];
    // The areas the mode loaded, in order ("7,1,7"; "-" for none; "..." ends
    // a list past its room), then ':' and the current garden's flag word in hex.
    char areas[96];
    // What the confirm-load found in the garden save file: "missing",
    // "loaded", "bad", "unreadable" ("-" when it did not run).
    char load[16];
    // The garden's life on the last watched frame: each creature's hunger
    // (drive 312) in registry order, comma-separated ("-" for none), then ':'
    // and the fruit registered in the garden, then '/' and the eggs hatched,
    // creatures evolved, reborn and died since the mode started
    // ("9000,0,120:5/1,0,0,0").
    char life[96];
    // The current garden buffer's tree plots by stage 0 to 5 ("14,2,1,2,0,2").
    char trees[48];
    // The last race's results: its racers' slots by finishing position, then
    // '@' the player's time and '/' the player's creature's best time of the
    // group, each "m:ss:ff" ("3,0,1,2,4,5,6,7@0:41:22/0:41:22"; "-" when no
    // race reached its results).
    char race[48];
    // The last race's selection as the race ran it: mode, group, course
    // index and the serial of slot 0's creature (-1 without one)
    // ("0,0,0,700"; "-" when no race reached its results).
    char raceSelection[48];
    // The karate record of the last bout's creatures after it: best progress,
    // class, class wins, bouts, wins, losses, draws ("5,1,0,5,5,0,0"; the
    // second creature of a two-player bout after a '/'; "-" when no bout
    // ended).
    char karate[48];
    // The creatures' decisions since the program started: how many were made,
    // then '/' and each row that won one (0: none scored, the creature
    // wandered) with its count, in row order ("57/0:20,3:5,14:32"; "0/-" for
    // none).
    char decisions[400];
    // The kindergarten's record in the current garden buffer: the class
    // block's student count (byte 20 of the block at 2,544, as stored), then
    // '/' and the first four hatched creatures in slot order, each
    // "serial:name:lessons:mark" (the name's eight bytes and the lesson word
    // in hex, the mark byte 132 in decimal), comma-separated ("-" for none).
    char kinder[200];
    // The shop's record: the banked ring total, then '/' the stock in the
    // current garden buffer (its stored length, ':' and its entries, at most
    // 32, each "category.index"), '/' the stock's renewal time, '/' the
    // pending deliveries (the stored count, ':' and its entries, at most 5),
    // then '/' the first four hatched creatures in slot order, each
    // "serial:illness" (the six illness bytes 346 to 351 in hex)
    // ("4880/3:3.5,7.0,9.3/27000/2:3.8,3.5/900:000064000000"; an empty list
    // "-").
    char shop[512];
};

// The decision counts the report reads: every decision of every creature
// (AL_DecideBehavior), and per row 0-26 the decisions it won.
struct GardenDecisionCounts {
    uint32_t made;
    uint32_t won[27];
};
extern GardenDecisionCounts AL_GardenDecisions;
// Counts one decision won by `row` (0-26; another value counts as made only).
void AL_NoteDecision(int32_t row);
void AL_ResetDecisionCounts();

// Notes an area the mode loads (AL_LoadArea), for the report's list.
void AL_NoteAreaEntered(int32_t area);
constexpr int32_t kGardenAreaNotes = 24;
extern int32_t AL_GardenAreasEntered[kGardenAreaNotes];
extern int32_t AL_GardenAreaCount;  // every area noted, also past the list's room

// One creature's body as the watch last saw it.
struct GardenBodyNote {
    int32_t index;  // the registry index
    int32_t nodes;
    int32_t eye;
    int32_t handler;
    int32_t hunger;  // drive 312
};
constexpr int32_t kGardenBodyNotes = 8;
extern GardenBodyNote AL_GardenBodies[kGardenBodyNotes];
extern int32_t AL_GardenBodyCount;
// The fruit registered when the watch last ran.
extern int32_t AL_GardenFruitCount;
// Notes every live creature's body and hunger and the fruit registered (the
// neutral garden's watch, each frame).
void AL_NoteGardenBodies();
// Notes the race's results for the report (the race master, once they are written).
void AL_NoteRaceResults();
extern char AL_GardenRaceNote[48];  // the report's race text, empty before a race's results
// The report's race selection text, written with it.
extern char AL_GardenRaceSelectionNote[48];
// The report's karate text (written by the karate flow), empty before a bout.
extern char AL_GardenKarateNote[48];
// False (report untouched) when the garden mode never ran.
bool AL_GardenExitReport(GardenExitReport* report);
