// Stage 40's object list and the loaders of the space stages' own rows.
#include <cstring>

#include "src/object/set.h"
#include "src/stagecommon/object_list.h"
#include "src/stg30/bursts.h"
#include "src/stg30/deck_platform.h"
#include "src/stg30/fuse_fireball.h"
#include "src/stg30/gravity_cylinders.h"
#include "src/stg30/grind_rails.h"
#include "src/stg30/meteors30.h"
#include "src/stg30/signs_lamps.h"
#include "src/stg30/stage_rocket.h"
#include "src/stg30/stg30.h"
#include "src/stg30/stg40.h"
#include "src/stg30/wind_ring.h"

namespace {

// The kinds of the space stages' own rows.
enum class SpaceKind : uint8_t {
    Glind,
    GlindRb,
    GlindB,
    MeteoMove,
    MeteoSet,
    MeteoMoveF,
    Deck,
    Rocket,
    SignEnd,
    SignEndE,
    LightBar,
    Arrow,
    SignShip,
    SignTrick,
    PicPickable,
    PicBoard,
    Burst,
    WindRing,
    TunnelSound,
    Cylinder0,
    Cylinder1,
    CylinderParts,
    CylinderSpark,
    FireBall,
    None,
};

struct SpaceRow {
    int16_t row;
    SpaceKind kind;
};

constexpr SpaceRow kStage30KindRows[] = {
    {65, SpaceKind::Glind},    {66, SpaceKind::GlindRb},   {67, SpaceKind::MeteoMove},   {68, SpaceKind::MeteoSet},
    {69, SpaceKind::Deck},     {70, SpaceKind::GlindB},    {71, SpaceKind::Rocket},      {72, SpaceKind::SignEnd},
    {73, SpaceKind::Deck},     {74, SpaceKind::WindRing},  {75, SpaceKind::Arrow},       {76, SpaceKind::Burst},
    {77, SpaceKind::SignEndE}, {78, SpaceKind::LightBar},  {79, SpaceKind::MeteoMove},   {80, SpaceKind::MeteoSet},
    {81, SpaceKind::SignShip}, {82, SpaceKind::SignTrick}, {83, SpaceKind::PicPickable}, {85, SpaceKind::TunnelSound},
};

constexpr SpaceRow kStage40KindRows[] = {
    {65, SpaceKind::Arrow},         {66, SpaceKind::GlindRb},       {67, SpaceKind::Deck},
    {68, SpaceKind::MeteoMove},     {69, SpaceKind::MeteoSet},      {70, SpaceKind::Cylinder1},
    {71, SpaceKind::WindRing},      {72, SpaceKind::LightBar},      {73, SpaceKind::SignEnd},
    {74, SpaceKind::SignEndE},      {75, SpaceKind::FireBall},      {76, SpaceKind::Cylinder0},
    {77, SpaceKind::CylinderParts}, {78, SpaceKind::CylinderSpark}, {79, SpaceKind::PicPickable},
    {80, SpaceKind::PicBoard},      {82, SpaceKind::MeteoMoveF},    {83, SpaceKind::TunnelSound},
};

// The kinds' loaders (the far rows load as their near twins do).
TaskCallback KindLoader(SpaceKind kind) {
    using namespace stg30;
    using namespace stg40;
    switch (kind) {
        case SpaceKind::Glind: return &LoadGlind;
        case SpaceKind::GlindRb: return &LoadGlindRB;
        case SpaceKind::GlindB: return &LoadGlindB;
        case SpaceKind::MeteoMove:
        case SpaceKind::MeteoMoveF: return &LoadMeteoMove;
        case SpaceKind::MeteoSet: return &LoadMeteoSet;
        case SpaceKind::Deck: return &LoadDeckPlatform;
        case SpaceKind::Rocket: return &LoadStRocket;
        case SpaceKind::SignEnd: return &LoadSignEnd;
        case SpaceKind::SignEndE: return &LoadSignEndE;
        case SpaceKind::LightBar: return &LoadLightBar;
        case SpaceKind::Arrow: return &LoadArrowLamps;
        case SpaceKind::SignShip:
        case SpaceKind::PicBoard: return &LoadSignShip;
        case SpaceKind::SignTrick: return &LoadSignTrick;
        case SpaceKind::PicPickable: return &LoadSpacePickUp;
        case SpaceKind::Burst: return &ObjectBurst;
        case SpaceKind::WindRing: return &LoadWindRing;
        case SpaceKind::TunnelSound: return &LoadTunnelSound;
        case SpaceKind::Cylinder0: return &LoadGravityCylinder0;
        case SpaceKind::Cylinder1: return &LoadGravityCylinder1;
        case SpaceKind::CylinderParts: return &LoadCylinderParts;
        case SpaceKind::CylinderSpark: return &LoadCylinderSpark;
        case SpaceKind::FireBall: return &LoadFireball;
        case SpaceKind::None: break;
    }
    return &PlaceholderObjectExec;
}

// Stage 40's own rows after the 65 it shares with stage 30.
struct Stage40RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units; squared in the row (0: the default range)
};
constexpr int kStage40SharedRows = 65, kStage40EnemyRow = 81;
const Stage40RowSpec kStage40OwnRows[kStage40ObjectRows - kStage40SharedRows] = {
    {"ARROW", 0x02, 0x0001, 600},
    {"GLINDRB", 0x02, 0x0001, 1600},
    {"FRSTAGE", 0x06, 0x0001, 1600},
    {"METEO_MOVE", 0x02, 0, 0},
    {"METEO_SET", 0x02, 0, 0},
    {"FCG_CYL1", 0x02, 0x0001, 1600},
    {"RINGKAZ", 0x02, 0x0001, 1500},
    {"LIGHTBAR", 0x02, 0x0001, 800},
    {"SIGNEND", 0x02, 0x0001, 1000},
    {"SIGNENDE", 0x02, 0x0001, 800},
    {"FIREBALL", 0x02, 0x0001, 1000},
    {"FCG_CYL0", 0x02, 0x0001, 1600},
    {"FCG_CYL_PARTS", 0x02, 0x0001, 1600},
    {"FCG_CYL_SPARK", 0x02, 0x0001, 1600},
    {"PIC", 0x03, 0, 0},
    {"PIC", 0x02, 0x0001, 1000},
    // An enemy kind without a name of its own.
    {"E STG40 A", 2, 0x0005, 600},
    {"METEO_MOVE_F", 0x02, 0x0001, 1000},
    {"SE_TUNNEL", 0x02, 0, 0},
};

ObjectListRow gStage40Rows[kStage40ObjectRows] = {};
ObjectList gStage40ObjectList = {0, nullptr};

}  // namespace

TaskCallback SpaceKindLoader(int32_t stage, int32_t row) {
    const SpaceRow* rows = stage == 40 ? kStage40KindRows : kStage30KindRows;
    const size_t n = stage == 40 ? std::size(kStage40KindRows) : std::size(kStage30KindRows);
    for (size_t i = 0; i < n; ++i)
        if (rows[i].row == row) return KindLoader(rows[i].kind);
    return &PlaceholderObjectExec;
}

const ObjectList* Stage40ObjectList() {
    if (gStage40ObjectList.rows != nullptr) return &gStage40ObjectList;
    // Rows 0 to 64 are stage 30's (its names of ours for the unnamed enemies);
    // row 64's range, which its flags do not call for, is 0 here.
    const ObjectList* shared = Stage30ObjectList();
    for (int i = 0; i < kStage40SharedRows; ++i) gStage40Rows[i] = shared->rows[i];
    gStage40Rows[64].rangeSquared = 0.0f;
    for (int i = kStage40SharedRows; i < kStage40ObjectRows; ++i) {
        const Stage40RowSpec& r = kStage40OwnRows[i - kStage40SharedRows];
        const TaskCallback load = i == kStage40EnemyRow ? FindObjectLoadFunction(r.name) : SpaceKindLoader(40, i);
        gStage40Rows[i] = {r.workFlags, 2, r.flags, r.range * r.range, load, r.name};
    }
    gStage40ObjectList = {kStage40ObjectRows, gStage40Rows};
    return &gStage40ObjectList;
}
