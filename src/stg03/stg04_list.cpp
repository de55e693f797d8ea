// Stage 4's static tables: the 83-row object list, the six-row effect
// table, the two default lights and the visibility map's colour table.
#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stg03/stg04.h"

// {name with its trailing blanks, the object it loads, work flags, row flags,
// range squared}. The objects stage 4 shares with stage 3 load their stage-4
// forms, named here with "@4".
const StageRowSpec kStg04Rows[kStg04ObjectRows] = {
    {"RING   ", "RING", 2, 0x0010, 0},                   // 0
    {"SPRA   ", "SPRA", 2, 0x0000, 0},                   // 1
    {"SPRB   ", "SPRB", 2, 0x0000, 0},                   // 2
    {"KASOKU ", "KASOKU", 2, 0x0000, 0},                 // 3
    {"SAVEPOINT", "SAVEPOINT", 10, 0x0000, 0},           // 4
    {"SWITCH   ", "SWITCH", 2, 0x0000, 0},               // 5
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0030, 0},             // 6
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0030, 0},       // 7
    {"IRONBALL2", "IRONBALL2", 2, 0x0000, 0},            // 8
    {"ROLTUTA   ", "ROLTUTA@4", 2, 0x0002, 0},           // 9
    {"BIGJUMP   ", "BIGJUMP", 6, 0x0000, 0},             // 10
    {"ROCKET   ", "ROCKET", 6, 0x0000, 0},               // 11
    {"E DOSK", "E DOSK", 2, 0x0004, 0},                  // 12
    {"MODMOD ", "MODMOD", 2, 0x0000, 0},                 // 13
    {"SHOUKOU ", "SHOUKOU@4", 6, 0x0001, 640000},        // 14
    {"SLGATE ", "SLGATE", 6, 0x0001, 640000},            // 15
    {"TOBOKU ", "TOBOKU@4", 6, 0x0000, 0},               // 16
    {"BANGIETUTA ", "BANGIETUTA@4", 2, 0x0002, 0},       // 17
    {"JP ", "JP@4", 2, 0x0000, 0},                       // 18
    {"JP_FAR", "JP_FAR@4", 2, 0x0001, 1960000},          // 19
    {"JO ", "JO@4", 6, 0x0000, 0},                       // 20
    {"JO_FAR", "JO_FAR@4", 6, 0x0001, 1960000},          // 21
    {"YOKOTUTA", "YOKOTUTA", 2, 0x0002, 0},              // 22
    {"TATETUTA", "TATETUTA", 2, 0x0002, 0},              // 23
    {"TOBOKU_FAR", "TOBOKU_FAR@4", 6, 0x0001, 640000},   // 24
    {"SHOUKOUK ", "SHOUKOUK@4", 6, 0x0001, 640000},      // 25
    {"TAIMATU", "TAIMATU", 2, 0x0001, 640000},           // 26
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0},  // 27
    {"GOALRING", "GOALRING", 2, 0x0000, 0},              // 28
    {"GEMSTONE", "GEMSTONE", 2, 0x0000, 0},              // 29
    {"BUNCHIN", "BUNCHIN", 6, 0x0000, 0},                // 30
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0},        // 31
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0},        // 32
    {"3SPRING", "3SPRING", 2, 0x0000, 0},                // 33
    {"DYNAMITE", "DYNAMITE", 2, 0x0000, 0},              // 34
    {"UDREEL", "UDREEL", 2, 0x0000, 0},                  // 35
    {"POMUPIPE", "POMUPIPE", 2, 0x0000, 0},              // 36
    {"ORI", "ORI", 2, 0x0000, 0},                        // 37
    {"CONTWOOD", "CONTWOOD", 2, 0x0000, 0},              // 38
    {"CONTIRON", "CONTIRON", 2, 0x0000, 0},              // 39
    {"LEVUPDAI", "LEVUPDAI", 2, 0x0000, 0},              // 40
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0x0000, 0},  // 41
    {"SKULL", "SKULL", 2, 0x0000, 0},                    // 42
    {"E OLB", "E OLB", 2, 0x0004, 0},                    // 43
    {"E UZ", "E UZ", 2, 0x0004, 0},                      // 44
    {"MINIMAL", "MINIMAL", 2, 0x0000, 0},                // 45
    {"WSMMLS", "WSMMLS", 2, 0x0000, 0},                  // 46
    {"PSKULL", "PSKULL", 3, 0x0000, 0},                  // 47
    {"HINTBOX", "HINTBOX", 2, 0x0000, 0},                // 48
    {"BRKDAI", "BRKDAI", 6, 0x0001, 1000000},            // 49
    {"VAZEDID", "VAZEDID", 6, 0x0000, 0},                // 50
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0},          // 51
    {"KDDOOR", "KDDOOR", 6, 0x0000, 0},                  // 52
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0000, 0},            // 53
    {"SOLIDBOX", "SOLIDBOX", 2, 0x0000, 0},              // 54
    {"DMYOBJ", "DMYOBJ", 2, 0x0000, 0},                  // 55
    {"SOAP SW", "SOAP SW", 2, 0x0000, 0},                // 56
    {"STOPLSD", "STOPLSD", 2, 0x0000, 0},                // 57
    {"CONTPOMU", "CONTPOMU", 2, 0x0000, 0},              // 58
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0},                // 59
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0},                // 60
    {"KDSPRING", "KDSPRING", 2, 0x0000, 0},              // 61
    {"KDSPRINGB", "KDSPRINGB", 2, 0x0000, 0},            // 62
    {"EFFOBJ0", "EFFOBJ0", 2, 0x0000, 0},                // 63
    {"SPHERE", "SPHERE", 2, 0x0000, 0},                  // 64
    {"CCYL", "CCYL", 2, 0x0000, 0},                      // 65
    {"CCUBE", "CCUBE", 2, 0x0000, 0},                    // 66
    {"CWALL", "CWALL", 2, 0x0000, 0},                    // 67
    {"CCIRCLE", "CCIRCLE", 2, 0x0000, 0},                // 68
    {"MSGER", "MSGER", 3, 0x0000, 0},                    // 69
    {"MOX THE CAT", "MOX THE CAT", 2, 0x0004, 0},        // 70
    {"LINKLINK", "LINKLINK", 2, 0x0000, 0},              // 71
    {"E PATH", "E PATH", 2, 0x0005, 1000000},            // 72
    {"E GOLD", "E GOLD", 2, 0x0004, 0},                  // 73
    {"PIC", "PIC@4", 3, 0x0001, 160000},                 // 74
    {"SAKU", "SAKU", 2, 0x0001, 250000},                 // 75
    {"TAKI", "TAKI", 2, 0x0001, 9000000},                // 76
    {"BOXSHOUKOU", "BOXSHOUKOU@4", 6, 0x0001, 4000000},  // 77
    {"SWDRNGL", "SWDRNGL", 2, 0x0000, 0},                // 78
    {"SWDRNGC", "SWDRNGC", 2, 0x0000, 0},                // 79
    {"JO2 ", "JO2@4", 6, 0x0001, 250000},                // 80
    {"JO2_FAR", "JO2_FAR@4", 6, 0x0001, 1960000},        // 81
    {"NOINPCOL", "NOINPCOL", 2, 0x0001, 1000000},        // 82
};

const SeEntry kStg04SeRows[kStg04SeRowCount] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0},
    {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0}, {6, 2, 2, 0, 0, 0},
};

// {direction, diffuse, ambient, colour}.
const StageLight kStg04DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 0.3f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.3f, 0.5f, {1.0f, 1.0f, 1.0f}},
};

// {ARGB palette colour, visible land-entry bits}.
const LandVisibilityColour kStg04VisibilityColours[kStg04VisibilityRows] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFFFFFF00u, 0xC2},   {0xFFFF0000u, 0x186},  {0xFFFF00FFu, 0x10C},
    {0xFF00FFFFu, 0x300},       {0xFFFF7D00u, 0x208},  {0xFF0000FFu, 0x618},  {0xFF007D00u, 0xC10},
    {0xFF7D007Du, 0x860},       {0xFF7D0000u, 0x1800}, {0xFF007D7Du, 0x1080}, {0xFF00FF00u, 0x3020},
    {0xFF00007Du, 0x430},       {0xFFFFFFFFu, 0x0C},
};
