// The decoder plug of the stream players. A player reads the common header of its
// stream (without taking it from the joint) to learn the codec, channels, rate and
// total; it then asks the factory installed for that codec for a decoder, which
// reads the stream from its first byte (the header included) through the joint's
// data line and gives the bytes it used back to the free line.
//
// Until an ADX or AHX factory is installed, the players use a stand-in that takes
// the header, writes silence and ends after the header's total sample count, so
// that statuses and positions keep real time. Linear PCM (decode mode 128) is
// decoded by the player itself.
#pragma once
#include <cstdint>
#include <memory>

#include "cri/adx/sj.h"

enum class AdxtCodec : int32_t { Adx = 0, Ahx = 1 };

struct AdxtStreamHeader {
    AdxtCodec codec;
    int32_t channels;       // 1 to 8
    int32_t rate;           // sampling frequency in Hz
    int32_t total_samples;  // per channel
    int32_t header_size;    // bytes from the first byte to the first data block
    uint8_t encoding;       // the header's encoding type byte (3 and 4 ADX, 0x10/0x11 AHX)
    uint8_t version;        // the header's version byte
    // Set by the player when the stream loops (its loop flag on and a loop in the
    // header): the decoder then plays samples up to loop_end (not included) and
    // goes on at loop_start with the bytes that follow, keeping its predictor,
    // and never ends the stream by its total.
    bool loop = false;
    int32_t loop_start = 0;
    int32_t loop_end = 0;
};

class AdxtDecoder {
public:
    virtual ~AdxtDecoder() = default;
    // Decodes up to `frames` sample frames from the data line of `input` into
    // `channels` planar buffers (full scale 1.0). Returns the frames written. Sets
    // *ended once the whole stream (total samples or its end marker) has been
    // decoded; a looping stream ends only at an end marker. Returning 0 without
    // *ended means "no input yet"; a negative result is a decode error (the
    // player's status becomes 6): a result below -2 is the decoder's own code and
    // becomes the player's error code, any other gives -2.
    virtual int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) = 0;
};

using AdxtDecoderFactory = std::unique_ptr<AdxtDecoder> (*)(const AdxtStreamHeader& header);

// Installs the decoder factory for a codec; null restores the silent, timed stand-in.
void ADXT_SetDecoderFactory(AdxtCodec codec, AdxtDecoderFactory factory);

// Reads the common header at the front of `bytes` (0x80 0x00, 16-bit big-endian
// size - 4, encoding, block size, bits, channels, rate, total). Returns 1 with
// *header filled, 0 when more bytes are needed, -1 when the header is refused
// (not a header, channels 0 or above 8, rate 0, a negative total).
int32_t ADXT_ParseHeader(const uint8_t* bytes, int32_t length, AdxtStreamHeader* header);
