// The stream players' decoders: ADX through the engine's ADX core and AHX through
// the AHX stream decoder. Installed once at start-up; until then the players run
// their silent, timed stand-in.
#pragma once
#include <memory>

#include "cri/adx/adxt_decoder.h"

std::unique_ptr<AdxtDecoder> criAudio_CreateAdxStreamDecoder(const AdxtStreamHeader& header);
std::unique_ptr<AdxtDecoder> criAudio_CreateAhxStreamDecoder(const AdxtStreamHeader& header);
void criAudio_InstallStreamDecoders();
