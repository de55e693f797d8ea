// Start-up of the audio engine's services that the game relies on: its error
// reports go to the game's log, and the stream players decode ADX and AHX.
#pragma once
#include <cstdint>

void SetUpAudioEngine();
// Reports of the audio engine logged since start-up.
uint32_t AudioEngineReportCount();
