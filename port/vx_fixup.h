// Conversion of big-endian model trees and motions loaded as raw images of the
// console edition: every word to host order exactly once (through the byte-swap
// guard) and every stored offset (a byte offset from the image start) to an
// absolute address.
//
// Offset rule: a stored value v is an offset when v != 0 and v <= base (as
// unsigned 32-bit numbers); it becomes base + v. A pointer word converted
// earlier in the pass (shared data) holds an address and is left alone; one
// converted now that holds a value above base points at nothing the image
// holds and becomes null; 0 stays null.
//
// Every routine is given the image length as well: an offset whose record
// would not lie wholly inside the image, or that is not a multiple of 4,
// becomes null and nothing behind it is touched, and no walk or key array
// reaches past the image end (a key array that would is refused: its track
// word and key count become 0). A record that would lie over another record
// converted in this pass (an object over a key array or over another object;
// the same record reached twice is fine) is refused the same way. A quaternion
// node whose w lies outside the image, or over another record, loses its
// quaternion flag. Tree walks are iterative and go on from every pointer word
// converted now. A valid image converts exactly as without the checks.
//
// Run these inside a swap pass (vxBeginSwapPass / vxEndSwapPass); running them
// again in the same pass changes nothing.
#pragma once
#include <cstdint>

struct VxObject;
struct VxMotion;

// Converts the object, its chunk model (vertex and polygon chunk lists) and,
// recursively, its child and sibling subtrees. A shared subtree is converted
// once: its second visit finds addresses above base and stops. Null does nothing.
void FixupChunkObjectTree(VxObject* object, void* base, uint32_t imageLength);

// Converts a motion's header, its node array (nodeCount records of n track
// offsets and n key counts, n = the low 4 bits of the track word) and the keys
// of the key kinds 0x10, 0x20 and 0x40. When the track word's high byte is 0
// and nodeCount <= 4095 the node count is stored in bits 4-15 of the track word.
// The node count is bounded by the records the image holds (none for n = 0).
// The key arrays SwapMotionEndian converts later are claimed here as well (their
// counts read by the rule given there): an array over a record converted in
// this pass is refused now, and so is every such track when the node count
// cannot be kept in the track word. False, converting nothing, when the header does
// not lie inside the image or lies over another record of the pass.
bool FixupMotionData(VxMotion* motion, void* base, uint32_t nodeCount, uint32_t imageLength);

// Marks [at, at + bytes) as a table its caller converted in this swap pass, so
// that no record of the fix-ups may lie over it. False when it lies over one.
bool ClaimConvertedTable(const void* at, uint32_t bytes);

// Converts one object record and its subtree in place, every word guarded; a
// pointer word (model, child, sibling) is relocated only when it is converted
// by this call. The quaternion w word is converted for nodes with flag 0x400.
// Children and siblings are walked from a node whose flags word this call
// converted, so shared subtrees and loops are walked once.
void SwapObjectTreeEndian(VxObject* object, void* base, uint32_t imageLength);

// Converts a big-endian vertex chunk list (32-bit words; header low byte = type,
// upper 16 bits = words following the header, type 0xFF ends) in one run,
// unless the guard has seen the list's first word. limitBytes is how many bytes
// from the list start may be read. Returns false, converting nothing, when the
// list does not end within the limit; true otherwise. A list seen before in the
// pass is checked again in host order, so one refused earlier is refused again.
bool SwapVertexChunkList(void* list, uint32_t limitBytes);

// Converts a big-endian polygon chunk list (16-bit words; header low byte = type:
// below 8 a single word, 8-15 one further word, 16 and above a size word and that
// many words; only the word 0x00FF ends), each word guarded by its own address. Returns
// false, converting nothing, when the list does not end within limitBytes (also
// when it was refused earlier in the pass).
bool SwapPolygonChunkList(void* list, uint32_t limitBytes);

// Converts the node table and keys of a motion whose header and key-array
// pointers are already native (as FixupMotionData leaves them): the node count
// is taken from bits 4-15 of the track word, and those bits are cleared. Key
// counts and key frames are converted only when their stored value, read
// natively, is above 0xFFFF (a native value is below that). Kinds converted,
// by tracks per node n and type: n 2 type 0x0003 and n 3 type 0x0007 (16-byte
// keys), n 2 type 0x0030 (8-byte keys converted with the motion), n 4 type
// 0x01C1 (two tracks of 16-byte keys, one of 8-byte keys, the fourth converted
// with the motion). Tracks converted with the motion are not converted again.
// A node table or key array that does not lie inside the image, or that lies
// over another record of the pass (key arrays of another layout included), is
// dropped (null, count 0); counts and frames go through the guard as well, so
// that no word is converted twice in a pass.
void SwapMotionEndian(VxMotion* motion, void* base, uint32_t imageLength);
// One key of four words (frame under the rule above, then three values) or of
// two words (frame, then one value); every word through the byte-swap guard.
void SwapKey16(void* key);
void SwapKey8(void* key);
