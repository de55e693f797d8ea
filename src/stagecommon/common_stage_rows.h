// Rows 0 to 55 of the stage object lists that open with the common objects
// ("RING" to "IRONBALL2", with "MODMOD" at row 51), as the stage data tables
// write them: one list for the stages whose tables begin with it. `minimal`
// is what row 33 ("MINIMAL") loads: "MINIMAL", or the placeholder that only
// keeps to its range where a two-player stage places no freed animals.
#pragma once
#include "src/stagecommon/stage_rows.h"

// clang-format off
#define KORVALE_COMMON_STAGE_ROWS(minimal) \
    {"RING   ", "RING", 2, 0x0010, 0}, \
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0}, \
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0}, \
    {"SPRA   ", "SPRA", 2, 0, 0}, \
    {"SPRB   ", "SPRB", 2, 0, 0}, \
    {"3SPRING", "3SPRING", 2, 0, 0}, \
    {"BIGJUMP   ", "BIGJUMP", 6, 0, 0}, \
    {"KASOKU ", "KASOKU", 2, 0, 0}, \
    {"SAVEPOINT", "SAVEPOINT", 14, 0, 0}, \
    {"SWITCH   ", "SWITCH", 2, 0, 0}, \
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0030, 0}, \
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0030, 0}, \
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0}, \
    {"LEVUPDAI", "LEVUPDAI", 2, 0, 0}, \
    {"GOALRING", "GOALRING", 2, 0, 0}, \
    {"GEMSTONE", "GEMSTONE", 2, 0x0004, 0}, \
    {"UDREEL", "UDREEL", 2, 0, 0}, \
    {"ORI", "ORI", 2, 0x0001, 810000}, \
    {"DYNAMITE", "DYNAMITE", 2, 0, 0}, \
    {"CONTWOOD", "CONTWOOD", 2, 0, 0}, \
    {"CONTIRON", "CONTIRON", 2, 0, 0}, \
    {"ROCKET   ", "ROCKET", 6, 0, 0}, \
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0, 0}, \
    {"SCHBOX", "SCHBOX", 2, 0, 0}, \
    {"HINTBOX", "HINTBOX", 2, 0, 0}, \
    {"MSGER", "MSGER", 3, 0, 0}, \
    {"SSS", "SSS", 3, 0, 0}, \
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0}, \
    {"DMYOBJ", "DMYOBJ", 2, 0, 0}, \
    {"SOAP SW", "SOAP SW", 2, 0, 0}, \
    {"SKULL", "SKULL", 2, 0, 0}, \
    {"PSKULL", "PSKULL", 3, 0, 0}, \
    {"POMUPIPE", "POMUPIPE", 2, 0, 0}, \
    {"MINIMAL", minimal, 2, 0, 0}, \
    {"WSMMLS", "WSMMLS", 2, 0, 0}, \
    {"CONTPOMU", "CONTPOMU", 2, 0, 0}, \
    {"STOPLSD", "STOPLSD", 2, 0, 0}, \
    {"BRKDAI", "BRKDAI", 6, 0x0001, 810000}, \
    {"VAZEDID", "VAZEDID", 6, 0, 0}, \
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0}, \
    {"KDDOOR", "KDDOOR", 6, 0, 0}, \
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0030, 0}, \
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0}, \
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0}, \
    {"KDSPRING", "KDSPRING", 2, 0, 0}, \
    {"KDSPRINGB", "KDSPRINGB", 2, 0, 0}, \
    {"SPHERE", "SPHERE", 2, 0, 0}, \
    {"CCYL", "CCYL", 2, 0, 0}, \
    {"CCUBE", "CCUBE", 2, 0, 0}, \
    {"CWALL", "CWALL", 2, 0, 0}, \
    {"CCIRCLE", "CCIRCLE", 2, 0, 0}, \
    {"MODMOD ", "MODMOD", 2, 0, 0}, \
    {"EFFOBJ0", "EFFOBJ0", 2, 0, 0}, \
    {"EFLENSF0", "EFLENSF0", 2, 0x0002, 0}, \
    {"BUNCHIN", "BUNCHIN", 6, 0, 0}, \
    {"IRONBALL2", "IRONBALL2", 2, 0, 0}
// clang-format on
