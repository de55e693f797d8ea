// Conversion of the event files' big-endian console images in place: scenes
// with their object trees, texture lists, reflection planes, attachments and
// animated textures; caption entries; timelines; the motion file and the
// motion numbers of the scenes.
//
// A pointer in a console image is a console address. The image knows the
// console address of its first byte and its length: a pointer becomes
// data + (v - console) in unsigned 32-bit arithmetic when the record it names
// lies wholly inside the image (and starts on a 4-byte boundary for records of
// words); 0 stays null. Anything else, and every walk or count that would run
// past the image, refuses the image: the word becomes null, nothing behind it
// is touched, and `refused` stays set for the caller, which then drops the
// whole event.
//
// Every word goes through the byte-swap guard (port/vx_swap.h): run these inside
// a swap pass, where a record reached twice (a model shared by two nodes, a
// scene converted twice) is converted once.
#pragma once
#include <cstddef>
#include <cstdint>

struct ConsoleImage {
    uint8_t* data = nullptr;  // where the image's first byte lies
    uint32_t console = 0;     // the console address that byte stands for
    uint32_t length = 0;      // bytes of the image
    bool refused = false;     // set by the first pointer, count or walk out of the image

    // True when [p, p + bytes) lies inside the image.
    bool Holds(const void* p, uint64_t bytes) const;
    // The native place of console address v for a record of `bytes` bytes whose
    // start is a multiple of `align` from the image start; null (and the image
    // refused) when it does not lie inside. v == 0 gives null without refusing.
    uint8_t* At(uint32_t v, uint64_t bytes, uint32_t align = 4);
};

// The pointer word at `field` converted once and relocated; a word converted
// earlier in the pass already holds the native pointer, which is checked
// against the image again. Returns the native pointer or null.
uint8_t* SwapConsolePointer(ConsoleImage& image, void* field, uint64_t bytes, uint32_t align = 4);

// Two consecutive 32-bit words.
void SwapWordPair(void* words);

// A chunk object tree (52-byte nodes, 24-byte chunk models with their vertex
// and polygon chunk lists) whose pointers are console addresses. Walked without
// recursion; a node whose flags word the pass has seen is not walked again, so
// shared subtrees and loops end.
void SwapConsoleObjectTree(ConsoleImage& image, uint8_t* node);
// A mesh object tree (56-byte nodes, 36-byte mesh models with their vertex
// sets, material and meshes).
void SwapConsoleMeshTree(ConsoleImage& image, uint8_t* node);

// Scene records (layouts in event_load.h).
void SwapEventEntity(ConsoleImage& image, uint8_t* entity);
void SwapStepSequence(ConsoleImage& image, uint8_t* sequence);
void SwapSceneRecord(ConsoleImage& image, uint8_t* record);
// The scene file's own texture list {entries, count} and its 12-byte entries.
// Returns the entry count (0 when refused).
uint32_t SwapEventTexlist(ConsoleImage& image, uint8_t* list);
// The whole scene whose 44-byte header starts at `header`. False when refused.
bool SwapEventScene(ConsoleImage& image, uint8_t* header);

// One caption entry {s32 event, ptr rows, s32 row count} and its 8-byte rows
// {u32, ptr text}: -1 when the entry ends the file (a negative event number),
// 1 when it belongs to `event`, else 0. A text must end inside the image.
int32_t SwapCaptionEntry(ConsoleImage& image, uint8_t* entry, int32_t event);
// Walks the caption entries from the image start and returns the entry of the
// event (converted), or null when the file has none or is refused.
uint8_t* FindCaptionEntry(ConsoleImage& image, int32_t event);

// The timeline file's eight cue tables (239,616 bytes) from big-endian to host
// order, each field by its width; byte fields and names are kept.
constexpr size_t kEventTimelineBytes = 239616;
void SwapEventTimeline(uint8_t* timeline);

// The motion file: 8-byte pairs {offset from the file start, node count},
// pair 0 unused, ended by an offset of 0. Each motion is converted with
// FixupMotionData and its pair's offset replaced by the motion's address.
struct EventMotionFile {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t pairs = 0;  // pairs before the end pair (pair 0 included)
    bool refused = false;
};
// False when the table does not end inside the file, or a motion lies outside
// it, over the pair table or over a record of another motion.
bool ConvertEventMotionFile(EventMotionFile& file);
// Replaces the motion numbers of scene records 0 to last (entity motion and
// shape motion, camera and locator motions, step pairs) by the motions' native
// addresses, each motion converted with SwapMotionEndian; 0 stays null. A
// number past the table refuses the event (false). Runs its own swap pass.
bool ResolveEventMotionNumbers(EventMotionFile& file, uint8_t* sceneList, int32_t lastScene);

// A music, jingle or movie name of a cue (char[fieldSize], not necessarily
// zero-terminated) copied into out (outSize bytes, terminated). False, with
// out empty, for an empty name, one that does not fit, or one that is not a
// plain file name (a '/', '\\' or ':' in it, or "..").
bool CopyPlainCueName(const char* field, size_t fieldSize, char* out, size_t outSize);
