// The game's file layer: whole-file loads through one 2 MB scratch area, PRS
// expansion, tagged heap copies, the stage camera files and the demo input
// files, with the in-place conversion of their big-endian contents.
//
// Every name is relative to the current data folder (DataSubDir). Every load
// is bounded by the room it reads or expands into: a file that does not fit
// is refused like a missing one.
#pragma once
#include <cstddef>
#include <cstdint>

// The shared scratch area. Data in it is valid only until the next load.
constexpr size_t FileScratchSize = 2 * 1024 * 1024;
extern uint8_t FileScratchArea[FileScratchSize];

// Source file name the tagged blocks of this layer are allocated under.
inline constexpr const char* FileCtlSourceName = "..\\..\\src\\file_ctl";

// Reads the whole file into buffer (capacity bytes). 0, or -1 for a missing,
// empty or too large file. outSize (may be null) gets the byte count read.
int32_t ReadFileToBuffer(const char* name, int32_t* outSize, void* buffer, size_t capacity);

// A tagged heap copy of the whole file (its length rounded up to 4), or null.
void* LoadFileAlloc(const char* name);
// Frees a block from LoadFileAlloc or LoadPrsFileAlloc (null is ignored).
void FreeFileAlloc(void* data);
// A tagged heap block with the expanded contents of a PRS file (the expanded
// length rounded up to 4), or null. Files over 2 MB and images that do not
// expand within the scratch area are refused. outSize (may be null) gets the
// expanded byte count.
void* LoadPrsFileAlloc(const char* name, size_t* outSize = nullptr);
// Expands a PRS file into destination (capacity bytes): the expanded byte
// count, or -1 when the file cannot be read or does not expand within capacity.
// The compressed image is read into staging first (stagingSize bytes, the
// scratch area unless the caller gives its own; a file larger than that cannot
// be read). The staging area may lie at the top of the destination: the
// expansion then runs towards the compressed bytes and is refused before it
// would overwrite one not read yet. outRead (may be null) gets the compressed
// byte count read, 0 when the file could not be read.
int32_t LoadPrsFileTo(const char* name, void* destination, size_t capacity, void* staging = FileScratchArea,
                      size_t stagingSize = FileScratchSize, int32_t* outRead = nullptr);

// ---- Stage camera files -------------------------------------------------------

constexpr size_t CameraSetRecordSize = 152;  // 38 big-endian words
constexpr size_t CameraLineRecordSize = 48;  // 8 words, 7 halves, 2 bytes
constexpr size_t StageCameraSetSize = 64 * 1024;
constexpr size_t CharacterCameraSetSize = 16 * 1024;
constexpr size_t CameraLineBufferSize = 16 * 1024;

// The camera buffers, zeroed as one block at every stage camera load. The three
// camera sets are consecutive regions of one table.
struct CameraBufferBlock {
    alignas(32) uint8_t stageSet[StageCameraSetSize];
    uint8_t player1Set[CharacterCameraSetSize];
    uint8_t player2Set[CharacterCameraSetSize];
    uint8_t player1Lines[CameraLineBufferSize];
    uint8_t player2Lines[CameraLineBufferSize];
};
static_assert(sizeof(CameraBufferBlock) == 128 * 1024, "the camera buffers form one 128 KB block");
extern CameraBufferBlock CameraBuffers;

// One-letter camera-file suffix of each character id (ids 9 and 10 share one).
constexpr int CameraSuffixCount = 11;
extern const char* const CameraFileSuffixes[CameraSuffixCount];

// Fills the camera buffers for the current stage from "stg%02dcam.prs", or,
// when that archive cannot be read or does not hold what its header says, from
// the loose "camset"/"camlin" files.
void LoadStageCameraFiles();

// In-place conversions (each word through the byte-swap guard).
// Camera-set records while a whole record fits in the region.
void SwapCameraSetRegion(uint8_t* region, size_t regionSize);
// Line records of a file of fileSize bytes (-1: nothing); the file's last
// record stays as it is. Never goes past capacity.
void SwapCameraLines(uint8_t* buffer, size_t capacity, int32_t fileSize);

// ---- Demo input ------------------------------------------------------------------

struct DemoFrame {
    uint32_t held[2];     // held button masks, players 1 and 2
    uint32_t pressed[2];  // pressed button masks
    int16_t stickX[2];
    int16_t stickY[2];
    uint8_t pushed[2];
    uint8_t pad[2];
    struct {
        int32_t angle;
        float magnitude;
    } analog[2];
};
static_assert(sizeof(DemoFrame) == 44, "DemoFrame keeps its 44-byte layout");

constexpr size_t DemoFrameCount = 20852;
extern DemoFrame DemoInputBuffer[DemoFrameCount];
// 1 when the demo buffer holds a converted demo for the current stage.
extern int32_t DemoInputPresent;
// Set when demo playback ran past the last frame of the demo buffer; the play
// frame then ends the demo.
extern uint8_t DemoBufferExhausted;

// A character whose own demo file one-player demo playback reads first,
// "demo%02d_c%d.bin" (stage, character); -1 (the default) for none.
extern int32_t DemoOwnInputCharacter;

// For the current stage in demo playback: loads "demo%02d%s.bin" (or the .prs),
// "_2p" in two-player mode, and converts it; in one-player play a character's
// own file (above) comes first when there is one. Demo mode 3 becomes 1 without a
// load. Returns true when a demo was loaded; with no demo file the buffer is
// cleared and the demo counts as absent. Stages 0-59 and 90 have demos; the
// boss stages 60-67 and the kart stages 70 and 71 too with bossStages (a mode
// started by name).
bool LoadDemoInput(bool bossStages = false);
void SwapDemoFrame(DemoFrame* frame);
// The test switch KORVALE_DEMO_FILE=NAME: a demo file of the resource tree
// that demo playback reads in place of the stage's own. The name is taken
// only when it is 1-31 letters, digits, '_', '-' and '.' and not "." or "..";
// null when unset or refused (a refused name is said once).
const char* DemoFileOverride();
bool DemoFileNameAcceptable(const char* name);

// ---- Read errors -----------------------------------------------------------------

// The read-error code byte the read-error warning reads.
extern int8_t ReadErrorCode;
// Keeps -33, -29, -23 and -20; any other status stores 0.
void SetReadErrorCode(int32_t ignored, int32_t status);
