// The kindergarten's common texts: the whole-kindergarten message file and its
// built-in index table (message set 0), the joining of chained entries into
// one text, text plates (one text at a screen position, highlighted while an
// owner's cursor byte has the plate's value), the message bar across the lower
// screen, the word insertion into a template and the measuring text.
//
// The message file "msgPomuKinWhole_<letter>.prs" lies at the root of the
// resource tree. Expanded, it starts with a table of 32-bit LITTLE-endian
// offsets from the file start, one per message, ended by 0xFFFFFFFF; each
// offset points at a NUL-terminated text. The entries are counted once at
// load, inside the file; every lookup is bounded by that count and by the
// file: an entry, offset or text outside it gives no text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct TextSurface;

// ---- Message sets ----

// One entry of an index table: the message number in the file and the link to
// the entry that continues the text.
struct KinderMessageIndex {
    int16_t message;
    int16_t link;  // kKinderLinkNext: the next entry; kKinderLinkEnd or negative: ends; else that entry
};
static_assert(sizeof(KinderMessageIndex) == 4, "an index entry is 4 bytes");

constexpr int16_t kKinderLinkNext = 0x1000;
constexpr int16_t kKinderLinkEnd = 0x2000;
constexpr int32_t kKinderMessageIndexCount = 147;
// The built-in index table of set 0.
extern const KinderMessageIndex kKinderMessageIndex[kKinderMessageIndexCount];

// The file name's stem and the message set count (set 1 is never filled).
inline constexpr const char* kKinderWholeMessageStem = "msgPomuKinWhole";
constexpr int32_t kKinderMessageSets = 2;

// Frees set 0's file, then loads "msgPomuKinWhole_<letter>.prs" of the text
// language and keeps it as set 0's file (a missing file leaves none).
void KinderLoadWholeMessages();
// Installs an index table of `count` entries for a set (null: none). The
// master installs kKinderMessageIndex as set 0's right after the load.
void KinderSetMessageIndex(int32_t set, const KinderMessageIndex* table, int32_t count);
// Makes an expanded message image of the caller's (little-endian offsets) the
// set's file without taking it over; it must outlive its use (null: none).
void KinderUseMessageImage(int32_t set, const void* image, size_t size);
// Frees the set's file (when it owns one) and forgets its index table.
void KinderFreeMessageSet(int32_t set);
// The messages the set's file holds (0 without a file).
int32_t KinderMessageCount(int32_t set);

// The entries of a little-endian offset table inside an image: the offsets
// before the end marker, the end of the image or the first text an offset
// points to, whichever comes first.
int32_t KinderCountMessageOffsets(const void* image, size_t size);
// Message n of an image of `count` entries (KinderCountMessageOffsets), or
// null when n is outside the entries or its offset or text leaves the image.
const char* KinderMessageText(const void* image, size_t size, int32_t count, int32_t n);

// The text of an index entry's message: null when the set has no file or no
// table, or the entry, its message or its text lies outside them. Every set
// number other than 1 means set 0.
const char* KinderGetMessage(int32_t entry, int32_t set);

// A text surface of the text in the text language, measured (the outs may be
// null; 0 when no surface is made).
TextSurface* KinderMakeTextSurface(const char* text, int32_t* outWidth, int32_t* outHeight);
// The chain of texts starting at the entry, one line each (empty texts add no
// line), as a text surface; null for a negative entry or when no surface can
// be made.
TextSurface* KinderBuildMessageText(int32_t entry, int32_t set, int32_t* outWidth, int32_t* outHeight);
// The joined text of the chain as KinderBuildMessageText lays it out, in a
// tagged block the caller frees with FreeTagged (null for a negative entry or
// exhausted memory).
char* KinderJoinMessageText(int32_t entry, int32_t set);

// Frees a surface made here: gives back its font slot, clears and frees it.
void KinderFreeText(TextSurface* surface);

// ---- Text plates ----

enum : uint8_t {
    kPlateCursor = 0x01,   // selected while the cursor byte equals the cursor value
    kPlateCentred = 0x02,  // x, y is the centre
    kPlateLiteral = 0x04,  // the text is given, not an index entry
    kPlateFit = 0x08,      // scaled down to the maximum width
};

struct KinderPlateParams {
    uint8_t set;
    uint8_t flags;
    uint8_t cursorValue;
    uint32_t normalColor;    // ARGB
    uint32_t selectedColor;  // ARGB
    int32_t entry;
    const int8_t* cursor;
    float x, y;
    float depth;
    float scale;  // with kPlateFit a multiplier after fitting (not when 0 or 1)
    float maxWidth;
    const char* text;
};

// A plate's state (the task's user work, a tagged record of its own).
struct KinderPlate {
    uint8_t cursorValue;
    uint16_t flags;  // kKinderPlateSelected, kKinderPlateBound
    const int8_t* cursor;
    TextSurface* text;
    float x, y;
    float depth;
    float scale;
    float width, height;  // drawn size: the text size times the scale
    uint32_t normalColor, selectedColor;
};
constexpr uint16_t kKinderPlateSelected = 0x100;
constexpr uint16_t kKinderPlateBound = 0x200;

// Creates a plate (a level-2 task "AL_KinderPMessageExec" without a parent,
// else a child of the parent); null when no text can be made or memory runs out.
Task* KinderCreatePlate(Task* parent, const KinderPlateParams* params);
// The plate record of a plate task (null for none).
KinderPlate* KinderPlateOf(Task* plate);
void AL_KinderPMessageExec(Task* task);
void KinderPlateDisplay(Task* task);
void KinderPlateDestructor(Task* task);
// A text's texture as one quad from (x, y), scaled, all corners in the colour
// (ARGB), at the depth, in screen translucency; nothing without a texture.
void KinderDrawTextQuad(const TextSurface* surface, uint32_t color, float x, float y, float scaleX, float scaleY,
                        float depth);

// ---- The message bar ----

// The bar's record (a zeroed tagged block in the bar task's user work). The
// owner writes the entries, sets, count, current, change flag and prompt.
struct KinderMessageBar {
    int8_t state;  // KinderBarState
    uint8_t subState;
    uint8_t barAlpha;
    uint16_t delay;
    uint8_t current;
    uint8_t change;
    uint8_t count;
    uint8_t textDelay;
    int16_t entries[4];
    uint16_t sets[4];  // the low 8 bits count
    float textX;
    int16_t textAlpha;
    int32_t prompt;
    int32_t literalPending;
    char* literalText;  // a tagged block the bar owns (FreeTagged)
};

enum KinderBarState : int8_t {
    kKinderBarDelay = 0,
    kKinderBarFadeIn = 1,
    kKinderBarIdle = 2,
    kKinderBarNext = 3,
    kKinderBarShown = 4,
    kKinderBarFading = 5,
    kKinderBarClosing = 6,
};

// Creates the bar as a child of the parent; nothing when a bar exists or the
// parent is null. Returns the bar task (or the existing one).
Task* KinderCreateMessageBar(Task* parent);
// The bar's task and record, null when there is none.
Task* KinderMessageBarTask();
KinderMessageBar* KinderMessageBarRecord();
// The bar's shown text (null when none) and its size.
TextSurface* KinderMessageBarText();
int32_t KinderMessageBarTextWidth();
int32_t KinderMessageBarTextHeight();
void KinderMessageBarExec(Task* task);
void KinderMessageBarDisplay(Task* task);
void KinderMessageBarDestructor(Task* task);

// ---- Insertion and the measuring text ----

// The template with its first '<' and the character after it replaced by the
// text (without '<' the text is appended; a final '<' takes only itself), in
// an exact tagged block the caller frees with FreeTagged. 1, or 0 when memory
// runs out (the out is then null).
int32_t KinderInsertText(const char* templateText, const char* text, char** outResult);
// The measuring text: seven lines of "DUMMY" ten times (357 characters); it
// holds one font slot while the kindergarten is open.
void KinderCreateMeasureText();
void KinderFreeMeasureText();
TextSurface* KinderMeasureText();
extern const char kKinderMeasureString[];

// Source name the tagged blocks of the texts are allocated under.
inline constexpr const char* kKinderTextSource = "Pomu/stg_kinder/alg_kinder_text";
