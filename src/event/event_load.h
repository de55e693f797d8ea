// The event loader: brings the next event of the event queue into memory. A
// movie event is played at once; a scene event's caption, timeline, texture
// list, scene, motion and sound-bank files are read from the EVENT folder,
// expanded into fixed buffers and converted from big-endian (event_convert.h).
//
// Buffers: the file buffer (the first 2,097,152 bytes of the static module
// buffer, src/kernel/mode.h), the timeline buffer (393,216 bytes) and one console
// block: the scene buffer (5,570,560 bytes; the scene file and, at the next
// 32-byte boundary, the motion file) followed by the caption buffer (1 MiB).
// The block's first byte stands for console address 0x8125FE60, so console
// address c lies at block + (c - 0x8125FE60). Every read and expansion is given
// its buffer's room: a file that does not fit fails the whole load.
//
// Scene file header (44 bytes): 0x00 scene list, 0x04 texture list, 0x08 last
// scene index, 0x0C texture sizes, 0x10 reflection planes, 0x14 after-image
// table, 0x18 upgrade table, 0x1C pointer to the deformable tree, 0x20
// attachments, 0x24 animated-texture set, 0x28 shade switch. Scene record (32
// bytes): entities, count, camera motions, count, locator motions, count, step
// sequence, length in frames. Entity (44 bytes): tree, motion, shape motion,
// mesh tree, shade tree, key animation, reference position, draw flags, layer.
#pragma once
#include <cstddef>
#include <cstdint>

struct VxTexlist;

constexpr uint32_t kEventSceneConsole = 0x8125FE60u;
constexpr size_t kEventFileBufferSize = 2097152;
constexpr size_t kEventTimelineBufferSize = 393216;
constexpr size_t kEventSceneBufferSize = 5570560;
constexpr size_t kEventCaptionBufferSize = 1048576;
constexpr uint32_t kEventCaptionConsole = kEventSceneConsole + uint32_t(kEventSceneBufferSize);
constexpr size_t kEventTexlistBlockSize = 12288;
static_assert(kEventCaptionConsole == 0x817AFE60u, "the caption buffer follows the scene buffer");

// The queue position of the next event to load (0-3; 4 once all are taken).
extern int32_t EventQueuePos;
// Loader state (0 pick, 2 count and delay, 3 load) and the start-delay counter
// (0 at program start, never reset by the game).
extern int32_t EventLoaderState;
extern int32_t EventStartDelay;

// One call a frame: -1 while loading, the event number when the event is ready
// (a movie event has been played), -2 when the load failed (no memory for the
// texture list, a file that does not fit its buffer, an image whose pointers,
// counts or motion numbers leave it): everything of the load is released then.
int32_t LoadEvent();
// Releases what the last load holds (texture list and its textures).
void ReleaseEventLoad();

// What the last scene-event load left (null or 0 when absent).
uint8_t* EventConsoleBlock();  // scene buffer, then caption buffer
uint8_t* EventTimelineBuffer();
uint8_t* EventSceneHeader();      // the converted scene, or null
uint32_t EventSceneLength();      // bytes of the expanded scene file
uint8_t* EventMotionFileData();   // the motion file in the scene buffer
uint32_t EventCaptionLength();    // bytes of the expanded caption file
VxTexlist* EventTexlist();        // the list of the texture-list file
int32_t EventTimelineLanguage();  // the text language of the timeline
