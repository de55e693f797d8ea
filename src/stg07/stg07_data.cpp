#include "src/stg07/stg07_data.h"

#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"

namespace {
struct Stg07DataEntry {
    Stg07Data data;
    const char* name;
};
constexpr Stg07DataEntry kStg07Data[] = {
    {Stg07Data::ModelArrays, "korvaleStg07ModelArrays"},
    {Stg07Data::ObjectTextureNames, "korvaleStg07ObjectTextureNames"},
};
}  // namespace

const char* Stg07DataName(Stg07Data data) {
    for (const Stg07DataEntry& e : kStg07Data)
        if (e.data == data) return e.name;
    return nullptr;
}

// Most rows take the placement manager's default range (flags 0, range 0);
// the short-range rows at the end load the objects of their upper-case rows.
const Stg07RowSpec kStg07Rows[kStg07ObjectRows] = {
    {"RING   ", "RING", 2, 0x0010, 0},
    {"SPRA   ", "SPRA", 2, 0, 0},
    {"SPRB   ", "SPRB", 2, 0, 0},
    {"KASOKU ", "KASOKU", 2, 0, 0},
    {"SAVEPOINT", "SAVEPOINT", 14, 0, 0},
    {"SWITCH   ", "SWITCH", 2, 0x0004, 0},
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0030, 0},
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0030, 0},
    {"IRONBALL2", "IRONBALL2", 2, 0, 0},
    {"BIGJUMP   ", "BIGJUMP", 6, 0, 0},
    {"ROCKET   ", "ROCKET", 6, 0, 0},
    {"MODMOD ", "MODMOD", 2, 0, 0},
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0},
    {"GOALRING", "GOALRING", 2, 0, 0},
    {"GEMSTONE", "GEMSTONE", 2, 0x0084, 0},
    {"BUNCHIN", "BUNCHIN", 6, 0, 0},
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0},
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0},
    {"3SPRING", "3SPRING", 2, 0, 0},
    {"DYNAMITE", "DYNAMITE", 2, 0, 0},
    {"UDREEL", "UDREEL", 2, 0, 0},
    {"POMUPIPE", "POMUPIPE", 2, 0, 0},
    {"ORI", "ORI", 2, 0, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"LEVUPDAI", "LEVUPDAI", 2, 0, 0},
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0, 0},
    {"SKULL", "SKULL", 2, 0, 0},
    {"SCHBOX", "SCHBOX", 2, 0, 0},
    {"HINTBOX", "HINTBOX", 2, 0, 0},
    {"BRKDAI", "BRKDAI", 2, 0, 0},
    {"SSS", "SSS", 3, 0, 0},
    {"E OLB", "E OLB", 2, 0x0005, 62500},
    {"E GHOST", "E GHOST", 2, 0x0005, 62500},
    {"E DOSK", "E DOSK", 2, 0x0005, 62500},
    {"KSKULL", "KSKULL", 3, 0, 0},
    {"PIC", "PIC", 3, 0, 0},
    {"DRMCN", "DRMCN", 2, 0, 0},
    {"FIRZIZ", "FIRZIZ", 2, 0, 0},
    {"BUBBLE", "BUBBLE", 2, 0, 0},
    {"BUBBLES", "BUBBLES", 2, 0, 0},
    {"UKIASIBA", "UKIASIBA", 6, 0, 0},
    {"MIMOCL", "MIMOCL", 6, 0x0001, 1000000},
    {"MINIMAL", "MINIMAL", 2, 0, 0},
    {"WSMMLS", "WSMMLS", 2, 0, 0},
    {"VAZEDID", "VAZEDID", 6, 0x0001, 1000000},
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0},
    {"KDDOOR", "KDDOOR", 6, 0, 0},
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0030, 0},
    {"MSGER", "MSGER", 3, 0, 0},
    {"MIKILN", "MIKILN", 6, 0x0001, 810000},
    {"CONTPOMU", "CONTPOMU", 2, 0, 0},
    {"MITOOL", "MITOOL", 6, 0x0001, 1000000},
    {"MIBAR", "MIBAR", 6, 0, 0},
    {"MILIFT", "MILIFT", 6, 0, 0},
    {"MIRING", "MIRING", 2, 0x0001, 1000000},
    {"MILUMP", "MILUMP", 6, 0, 0},
    {"MIFENCE", "MIFENCE", 2, 0x0001, 810000},
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0},
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0},
    {"KDSPRING", "KDSPRING", 2, 0, 0},
    {"KDSPRINGB", "KDSPRINGB", 2, 0, 0},
    {"MIINFO", "MIINFO", 6, 0x0001, 1000000},
    {"MIFRAME", "MIFRAME", 6, 0x0001, 1000000},
    {"MIWOOD", "MIWOOD", 6, 0, 0},
    {"MIRAIL", "MIRAIL", 2, 0, 0},
    {"MILATTI", "MILATTI", 2, 0x0001, 810000},
    {"MIZUKUSA", "MIZUKUSA", 2, 0, 0},
    {"MITRUCK", "MITRUCK", 6, 0x0001, 810000},
    {"MITRUCKP", "MITRUCKP", 2, 0x0001, 810000},
    {"MIKUSA", "MIKUSA", 2, 0, 0},
    {"MIWOODY", "MIWOODY", 6, 0, 0},
    {"EFFOBJ0", "EFFOBJ0", 2, 0, 0},
    {"SPHERE", "SPHERE", 2, 0, 0},
    {"CCYL", "CCYL", 2, 0, 0},
    {"CCUBE", "CCUBE", 2, 0, 0},
    {"CWALL", "CWALL", 2, 0, 0},
    {"CCIRCLE", "CCIRCLE", 2, 0, 0},
    {"SGSPRING", "SGSPRING", 2, 0, 0},
    {"SGSPRINGB", "SGSPRINGB", 2, 0, 0},
    {"SGSPRING", "SGSPRING", 2, 0, 0},
    {"SGSPRINGB", "SGSPRINGB", 2, 0, 0},
    {"SGRING", "SGRING", 2, 0x0010, 0},
    {"SGITEMBOX", "SGITEMBOX", 2, 0x0030, 0},
    {"SGSCHBOX", "SGSCHBOX", 2, 0, 0},
    {"GEMSTONE_F", "GEMSTONE_F", 2, 0x0085, 1000000},
    {"MOX THE CAT", "MOX THE CAT", 2, 0x0004, 1000000},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0005, 62500},
    {"CMDOOR", "CMDOOR", 2, 0, 0},
    {"SIGN", "SIGN", 2, 0, 0},
    {"NOCOLSKULL", "NOCOLSKULL", 2, 0, 0},
    {"searchbox", "SCHBOX", 2, 0x0001, 40000},
    {"minimal", "MINIMAL", 2, 0x0001, 40000},
    {"pomupipe", "POMUPIPE", 2, 0x0001, 40000},
    {"contwood", "CONTWOOD", 2, 0x0001, 62500},
    {"contiron", "CONTIRON", 2, 0x0001, 62500},
    {"contpomu", "CONTPOMU", 2, 0x0001, 62500},
    {"itemboxair", "ITEMBOXAIR", 2, 0x0031, 40000},
    {"drmcun", "DRMCN", 2, 0x0001, 40000},
    {"firziz", "FIRZIZ", 2, 0x0001, 40000},
    {"milump", "MILUMP", 6, 0x0001, 40000},
    {"mifence", "MIFENCE", 2, 0x0001, 40000},
    {"miwood", "MIWOOD", 6, 0x0001, 40000},
    {"mirail", "MIRAIL", 2, 0x0001, 40000},
    {"mizukusa", "MIZUKUSA", 2, 0x0001, 40000},
    {"mitruck", "MITRUCK", 6, 0x0001, 40000},
    {"mitruckp", "MITRUCKP", 2, 0x0001, 40000},
    {"mikusa", "MIKUSA", 2, 0x0001, 40000},
    {"miwoody", "MIWOODY", 6, 0x0001, 40000},
};

const SeEntry kStg07SeRows[kStg07SeRowCount] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0},
};

const StageLight kStg07DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 0.3f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.3f, 0.5f, {1.0f, 1.0f, 1.0f}},
};

const LandVisibilityColour kStg07VisibilityColours[kStg07VisibilityRows] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFFFF0000u, 0x66}, {0xFF06FF00u, 0xC0}, {0xFFFF9C00u, 0x20}, {0xFF2400FFu, 0x3E},
};
const VxVector kStg07VisibilityOrigin = {-800.0f, 0.0f, 500.0f};
const VxVector kStg07VisibilityCell = {5.390625f, 0.0f, 5.390625f};
