// Stage data that the stage modules look up in the data module under names of
// our own: the lookup itself (FindStageData and its kin), the names several
// stages or floors share (the program-named models and texture lists the
// common code asks for, the start, two-player start, mission-end, end and
// joint-end position tables and the result-pose camera motions), and the
// lookups of the rows each stage module gives (its death zones, backgrounds,
// music, paths and object list). A stage's own names live in its folder. Where
// a tree lacks one, the stage runs without it and says so once in the debug
// output.
// Position rows are little-endian, in the layouts below; each table is ended by
// a row whose stage is 91.
#pragma once
#include <cstddef>
#include <cstdint>

struct StageDataNames {
    int16_t stage;
    // The background object of viewport 0 and of viewport 1 (a VxObject tree
    // of chunk models), or null.
    const char* background[2];
    // The stage's two texture lists besides the land's: data-module symbol and
    // texture pack of each.
    const char* texlists[2];
    const char* texlistPacks[2];
    // The death-zone list (DeathZoneEntry rows ended by a null model), or null.
    const char* deathZones;
    // The stage's music track, requested once both players have posed.
    const char* music;
};

// The names of a stage, or null for a stage without any. The rows come from
// the stage modules of the stage list (src/kernel/stage_module.h), as do the
// path names and object lists below.
const StageDataNames* FindStageDataNames(int32_t stage);

// A stage whose object list is stage data: the data-module symbol of the list
// (rows of the layout in src/object/object_list.h).
struct StageObjectList {
    int16_t stage;
    const char* name;
};
// The data-module symbol of a stage's object list, or null for a stage whose
// list is not stage data.
const char* StageObjectListName(int32_t stage);

// A stage's path list: a data-module symbol holding PathRecord pointers ended by
// a null pointer. A record's control routine is never taken from the data: this
// table names it, by the record's place in the list (None past the given ones).
enum class PathControl : uint8_t { None, Rail, RailInverted, Trigger, TriggerAction1, Flow };
constexpr int kStagePathControlCapacity = 32;
struct StagePathNames {
    int16_t stage;
    const char* list;
    PathControl controls[kStagePathControlCapacity];
};
// The path names of a stage, or null for a stage without paths.
const StagePathNames* FindStagePathNames(int32_t stage);

struct StartPositionRow {  // also the end-position rows
    int16_t stage;
    uint16_t yaw[3];
    float position[3][3];
};
static_assert(sizeof(StartPositionRow) == 44, "StartPositionRow is 44 bytes");

struct TwoPlayerStartRow {  // also the mission-end rows
    int16_t stage;
    uint16_t yaw[2];
    uint16_t pad;
    float position[2][3];
};
static_assert(sizeof(TwoPlayerStartRow) == 32, "TwoPlayerStartRow is 32 bytes");

struct JointEndRow {
    int16_t stage;
    int16_t yaw;
    float position[3];
};
static_assert(sizeof(JointEndRow) == 16, "JointEndRow is 16 bytes");

constexpr int16_t kStageTableEnd = 91;

enum class StageTable {
    StartPositions,   // per character kind
    TwoPlayerStarts,  // per character kind
    MissionEnds,      // per character kind
    EndPositions,     // per character kind
    JointEnds,        // one table (kind ignored)
    ResultMotions,    // per character kind: the result pose's camera motion
    // The player sub-effects' models and camera motions.
    PoseEffectModels,   // per character kind: the stage-clear pose's effect model
    PoseEffectMotions,  // per character kind: its motion
    PoseCameraMotions,  // per character id: the stage-clear pose's camera motion
    VersusPoseCameras,  // per character kind: the two-player start pose's camera motion
    FluteModels,        // 0 the common flute, 1 the fox walker's, 2 the scientist walker's
    NoteModels,         // the two note colours
    // The rail trick's camera motions: 0 the best grade, 1 the second, 2 the
    // robot double's second.
    RailTrickCameras,
    // The treasure hunt, per stage number: the hint key table (HuntHintRow
    // rows ended by kind -1) and the hint file's name (a NUL-ended string).
    HuntHintRows,
    HuntHintFile,
    // Per stage number: the stage's effect table (SeEntry rows, 8 bytes each,
    // after a little-endian count word; at most 256 rows).
    SoundEffects,
    // Per table number (1 to 15: the effect id's top four bits): the common
    // effect tables, rows as above (table 8: the menus' effects 0x8000 on).
    CommonSoundEffects,
    // The treasure hunt, per stage number: the moving pieces' path table
    // (HuntPiecePathTable) and the piece look (HuntPieceLookRecord).
    HuntPiecePaths,
    HuntPieceLook,
    // The kart courses: per course type (0-4) its part sequence (a
    // little-endian length word, then one part id a byte; at most 512), and
    // one path-node table (a little-endian count word, then per part id a
    // 32-bit reference to its path nodes and their count).
    KartSequences,
    KartPathNodes,
    // The jump panel of the kart courses: 0 its model (a VxObject node tree),
    // 1 its ramp's collision object (a 56-byte land object record).
    KartJumpPanel,
    // The kart courses' background: 0 the distant view (a VxObject node tree
    // of one chunk model), 1 the backdrop (a chunk model).
    KartBackground,
    // The story courses' traffic: paths 0-7 (a little-endian count word, then
    // the points, 3 x f32 each), the car models 0-5 (VxObject node trees) and
    // the check gate's collision object (0: a 56-byte land object record).
    KartTrafficPaths,
    KartCarModels,
    KartCheckGateCollision,
};

// The exported name of a table for a character kind ("" when the table has no
// per-kind name).
const char* StageTableName(StageTable table, int32_t kind);
// The data-module symbol `name` of stage data, or null when the module lacks it;
// the first miss of each name is said in the debug output.
void* FindStageData(const char* name);
// The table from the data module (through FindStageData), or null.
const void* FindStageTable(StageTable table, int32_t kind);

// What a stage module of the common pattern leaves to the stage data, per
// stage number: the sky's three layers (VxObject nodes whose model is a chunk
// model: the dome and two cloud layers) and the texture list they draw with,
// the death-zone model (a VxObject node), the stage's extra player motion (a
// VxMotion), the treasure hunt's piece paths (a little-endian count word, then
// HuntPiecePath rows), the music name and the sound bank's two-letter code
// (NUL-ended strings).
enum class StageModuleData {
    SkyDome,
    SkyCloudNear,
    SkyCloudFar,
    SkyTexlist,
    DeathZoneModel,
    ExtraMotion,
    PiecePaths,
    Music,
    BankCode,
    // The demo's music name (a NUL-ended string); the visibility map's picture
    // name (a NUL-ended string) and its colour table (a little-endian count
    // word, then {u32 colour, u32 mask} rows).
    DemoMusic,
    VisibilityPicture,
    VisibilityColours,
    // The stage's motion list (StageMotionList rows ended by id -1).
    MotionList,
};
const char* StageModuleDataName(StageModuleData data, int32_t stage);

// The models the common objects leave to the data: each a VxObject node whose
// model is a chunk model.
enum class CommonModel {
    RingNear,
    RingMiddle,
    RingFar,
    RingFloorMark,
    HiddenRing,
    PedestalBase,
    PedestalCover,
    PedestalColumn,
    HuntPiece,  // the common treasure-hunt piece (a type-35 vertex chunk first)
    SlotPedestal,
    HintBox,
    SearchBox,
    ItemBoxBase,   // the item box's solid base
    ItemBoxShell,  // its translucent shell, drawn in the sorted pass
    Balloon,       // the item balloon
    Messenger,
    MessengerPropeller,   // turned by the propeller angle
    MessengerFace,        // hidden while it flies home or lies knocked over, blinking while it greets
    MessengerHighlight,   // drawn plain white just in front of the face
    MessengerNearDetail,  // drawn only nearer than 150 to the camera
    MessengerFarDetail,   // drawn only nearer than 200
    MessengerExtraPart,   // nearer than 200 too, scaled by the extra part size
    GoalRing,
    GoalSign1,  // the goal's signs, lit by its sign lamp
    GoalSign2,
    WaterRipple,         // the ripple ring (textured by "watercolumn01")
    WaterCrown,          // the splash crown (textured by pasha01 and pasha03 of the splash list)
    MissionGoal,         // the mission goal, waiting
    MissionGoalTouched,  // the mission goal, touched
    MissionGoalGlow1,    // the two glow nodes of the mission goal's tree(s)
    MissionGoalGlow2,
    // The springs and launchers: each spring's base, coil (scaled along y by
    // its bounce) and top plate; the triple spring's base and top; the dash
    // panel (its arrows scrolled) and its frame; the jump ramp and its arrows.
    SpringABase,
    SpringACoil,
    SpringATop,
    SpringBBase,
    SpringBCoil,
    SpringBTop,
    ThreeSpringBase,
    ThreeSpringTop,
    DashPanel,
    DashPanelFrame,
    JumpRamp,
    JumpRampArrows,
    // The floor switch: its base, the glow part round it and the orb (its
    // centre 5 above the model's origin).
    SwitchBase,
    SwitchGlow,
    SwitchOrb,
    // The save point: the gate with its two posts, and one lamp head (drawn
    // at each mount, its coloured vertices tinted from unlit to lit).
    SavePointGate,
    SavePointLamp,
    // The breakable boxes (wooden, iron, the key box), the cage and the key.
    ContainerWood,
    ContainerIron,
    ContainerKey,
    Cage,
    PomuKey,
    // The skull, the animal pipe and the solid box (each with its texture
    // list among the common object data).
    Skull,
    PomuPipe,
    SolidBox,
    // The dynamite charge, its lamp (its coloured vertices tinted by the
    // blink; it sits 11 above the charge's foot) and the flash of a charge
    // gone off; the hanging reel's body, its cable (20 long downward, scaled
    // along y to the cable's length) and its handle.
    DynamiteCharge,
    DynamiteLamp,
    DynamiteFlash,
    ReelBody,
    ReelCable,
    ReelHandle,
    // The three models the event effects throw (model numbers 0 to 2), drawn
    // with the event effect texture list.
    EventEffect0,
    EventEffect1,
    EventEffect2,
};
const char* CommonModelName(CommonModel model);
// The chunk model of that node from the data module, or null when the module
// lacks it, the node lies outside the module or its tree is not sound.
struct VxChunkModel;
VxChunkModel* FindCommonModel(CommonModel model);
// The node itself (for models drawn as a node tree), or null likewise.
struct VxObject;
VxObject* FindCommonModelNode(CommonModel model);
// The item model of an upgrade-table row (0-27): a node tree, or a node with a
// chunk model, under the row's stage-data name; null for any other row, when
// the module lacks it or when its tree is not sound.
struct VxObject;
const char* UpgradeItemModelName(int32_t row);
VxObject* FindUpgradeItemModel(int32_t row);

// Records the common object toolkit leaves to the data: the land templates of
// preset land objects (a box) and of child land cylinders (LandTemplate: a
// VxObject node whose model is a collision model, then one word), the texture
// list of preset land objects (VxTexlist) and the fixed material list (a
// little-endian count word, then 20-byte materials, diffuse ARGB first).
enum class CommonObjectData {
    LandBoxTemplate,
    LandCylinderTemplate,
    LandObjectTexlist,
    FixedMaterials,
    SlotPedestalTemplate,      // the eight-slot pedestal's land template
    WaterCrownShape,           // the splash crown's shape motion (VxShapeMotion, 11 frames)
    MissionGoalMotion,         // the waiting mission goal's motion (VxMotion, 10 frames)
    MissionGoalTouchedMotion,  // the touched mission goal's motion (VxMotion, 20 frames)
    DashPanelArrowAnimation,   // the dash panel's arrow scroll (KeyAnimation)
    JumpRampArrowAnimation,    // the jump ramp's arrow scroll (KeyAnimation)
    JumpRampTemplate,          // the jump ramp's land template (LandTemplate)
    SkullTexlist,              // the skull's texture list (VxTexlist)
    PomuPipeTexlist,           // the animal pipe's texture list (VxTexlist)
    SolidBoxTexlist,           // the solid box's texture list (VxTexlist)
};
const char* CommonObjectDataName(CommonObjectData data);
// The record from the data module when its first `bytes` bytes lie inside the
// module's image, else null (a miss or a record outside it said once).
void* FindCommonObjectData(CommonObjectData data, size_t bytes);
// The bounds of the data module's image (base null when none is loaded).
const uint8_t* DataModuleImage(size_t* size);
// Whether `bytes` bytes at p lie inside the loaded data module's image.
bool InsideDataModule(const void* p, size_t bytes);
struct VxMotion;
// Whether a motion's per-node records of key-array pointers and key counts, for
// `nodes` nodes, and the keys they point to lie inside the data module (at most
// 16 tracks and 2^20 keys a track, each key taken at its largest, 20 bytes).
bool MotionKeysInsideDataModule(const VxMotion* motion, uint32_t nodes);

// ---- Tables of the ending, staff roll and logo screens
//
// Each table is exported as a little-endian count word followed by its rows;
// counts are checked against the capacities below where they are read.

// The sprite table of a screen texture list (`ScreenSpriteTableName`): rows of
// VxSpriteFrame (20 bytes) whose texture numbers index the list.
constexpr uint32_t kScreenSpriteCapacity = 512;
// The staff roll: header {start offset, first picture, picture alpha, end count},
// the line rows, the 109 glyphs and the picture schedule.
struct StaffRollHeader {
    float startOffset;
    int32_t firstPicture;
    float pictureAlpha;
    int32_t endCount;
};
static_assert(sizeof(StaffRollHeader) == 16, "StaffRollHeader is 16 bytes");
// One roll row: kind 0 ends the roll, 1 or 2 a text line in that font, any
// other value the picture of that sprite number. The text is NUL-padded and
// may fill all 16 bytes.
struct StaffRollLine {
    int32_t kind;
    char text[16];
};
static_assert(sizeof(StaffRollLine) == 20, "StaffRollLine is 20 bytes");
struct StaffRollGlyph {
    int32_t code;   // character code
    int32_t cell;   // sprite number in "staffRoll"
    int32_t width;  // advance before the two-unit gap
};
static_assert(sizeof(StaffRollGlyph) == 12, "StaffRollGlyph is 12 bytes");
struct StaffRollPictureRow {
    int32_t startFrame;
    int32_t picture;  // sprite number in the story's picture list
};
static_assert(sizeof(StaffRollPictureRow) == 8, "StaffRollPictureRow is 8 bytes");
constexpr uint32_t kStaffRollLineCapacity = 4096;
constexpr uint32_t kStaffRollGlyphCount = 109;
constexpr uint32_t kStaffRollPictureCapacity = 256;

enum class ScreenTable { RollHeader, RollLines, RollGlyphs, RollPictures };

// The exported name of a screen table, and of a texture list's sprite table.
const char* ScreenTableName(ScreenTable table);
const char* ScreenSpriteTableName(const char* texlist);
// The rows of a counted table from the data module: null (and *count 0) when
// the module lacks it or its count is above capacity.
const void* FindCountedTable(const char* name, uint32_t capacity, uint32_t* count);
// The ending songs, played as jingles: the hero story's and the others'.
const char* EndingSongName(int32_t story);

// ---- The road lights of stages 13, 14 and 17
//
// The lamp model (a VxObject node whose model is a mesh model) and the lamps',
// glow's and light's texture lists (VxTexlist).
enum class RoadLightData { LampModel, LampTexlist, GlowTexlist, LightTexlist };
const char* RoadLightDataName(RoadLightData data);

// The iron bars of stages 13 and 14: the glow model (a VxObject node) and the
// bars' lighting record (one StageLight).
enum class IronBarData { GlowModel, LightRecord };
// Null for a stage other than 13 and 14.
const char* IronBarDataName(IronBarData data, int32_t stage);
// A VxObject node of the data module by name when its tree is sound, else
// null (said once per name).
VxObject* FindStageModelNode(const char* name);
// Stage 13's street furniture: the props' models (VxObject nodes whose model
// is a mesh model; the sign board's a chunk model with five pictures, texture
// indices 5 to 9), their texture list (VxTexlist), the hedge block's land
// template (LandTemplate) and the three section themes' stream names
// (NUL-ended strings).
enum class StreetData {
    Texlist,
    BuildingFront,
    Palm,
    Slider,
    Bar,
    FenceShort,
    FenceLong,
    HedgeBlock,
    HedgeLand,
    Lamp,
    SignBoard,
    MusicStream1,
    MusicStream2,
    MusicStream3,
};
const char* StreetDataName(StreetData data);
// ---- The hammers of stages 13, 14 and 17
//
// Models (VxObject nodes) and 56-byte land-node templates (a VxObject whose
// model is a collision model, then one word) the hammers take: HAMMER's head
// and its template, HAMMER2's hub, head and their two templates, HAMMER3's
// hammer and its head template, the glow part and the floor marker.
enum class HammerData {
    HeadModel,
    HeadTemplate,
    SpinHubModel,
    SpinHeadModel,
    SpinHeadTemplate,
    SpinBaseTemplate,
    PendulumModel,
    PendulumHeadTemplate,
    GlowModel,
    FloorMarkerModel,
};
const char* HammerDataName(HammerData data);
// ---- The road stages' ramps, trees and posters (stages 13, 14 and 17)
//
// Per stage: the jump ramp's drawn model (a VxObject node over a mesh model),
// its land-node template (a VxObject whose model is a land collision model),
// stage 14's stripe part (a node over a mesh model) and the ramp's texture
// list; the tree (the trunk's node, its first child the crown at its offset)
// and its texture list; the posters' texture list (stage 13: ten textures,
// stage 14: two) and "POSTER3"'s own list. Null for a stage that has none.
enum class RoadFurnitureData {
    RampModel,
    RampNode,
    RampStripe,
    RampTexlist,
    TreeModel,
    TreeTexlist,
    PosterTexlist,
    Poster3Texlist,
};
const char* RoadFurnitureDataName(RoadFurnitureData data, int32_t stage);
// ---- Road traffic (stages 13 and 17)
//
// Per stage and index: a traffic route (a PathRecord of point kind 0, its
// points 12-byte positions; taken only with two points or more) and a car
// kind's model (a VxObject node whose model is a mesh model; the same node
// serves as near body, far object and see-through overlay).
enum class TrafficData { Route, CarModel };
const char* TrafficDataName(TrafficData data, int32_t stage, int32_t index);

// ---- The garden creature's special models (display form 3)
//
// Per row 0-20: the object tree (a VxObject node tree) and its motions 1-4
// (VxMotion; motion 4 only in rows 9, 10, 11 and 20). Null for a row outside
// 0-20, an item outside 0-4 or a motion the row does not have.
const char* PomuSpecialModelDataName(int32_t row, int32_t item);

// ---- The garden items' models
//
// Each a VxObject node whose model is a chunk model: the 24 fruit kinds (kinds
// 20 and 21 share one model), the seven seed kinds, the four drive kinds and
// the headgear kinds 1-15 (these under their own names). Null for a kind
// outside its table.
enum class GardenItemModel { Fruit, Seed, Drive, Headgear };
const char* GardenItemModelName(GardenItemModel model, int32_t kind);

// ---- The garden eggs
//
// The egg and the hatching egg (VxObject node trees), the broken shell (a node
// tree), the egg's wobble motion and the two hatching motions (VxMotion).
enum class GardenEggData { Egg, Hatching, Broken, Wobble, HatchA, HatchB };
const char* GardenEggDataName(GardenEggData data);

// ---- The garden trees' models
//
// Each a VxObject node whose model is a chunk model: items 0-20 the tree kinds
// 1-7, three each (young, grown, withered: item 3 (kind - 1) + n), items 21-23
// the own trees of gardens 1-3, items 24-30 the sprouts of kinds 1-7. Null
// outside 0-30.
const char* GardenTreeModelName(int32_t item);

// The golem arenas' footholds and moving platforms (variant 0 hero-side, 1
// scientist-side): the foothold's mesh (a node with a mesh model), its two
// collision templates (nodes with collision models), the crumble models of
// even and odd sectors (node trees) and their motion (VxMotion, 60 frames),
// the broken-pieces tree (25 sibling nodes), the foothold texture lists of
// even and odd sectors; the platform kinds' meshes (index 0-5), their land
// templates (index 0-2, one per shape), the platforms' ground shade (a node
// with a chunk model) and their texture list.
enum class GolemData {
    FootholdMesh,
    FootholdCollision,
    FootholdCollision2,
    FootholdCrumbleEven,
    FootholdCrumbleOdd,
    FootholdCrumbleMotion,
    FootholdPieces,
    FootholdTexlistEven,
    FootholdTexlistOdd,
    PlatformModel,
    PlatformTemplate,
    PlatformShade,
    PlatformTexlist,
};
const char* GolemDataName(GolemData data, int32_t variant, int32_t index = 0);
// The common ground-shade model (a node with a chunk model).
const char* GroundShadeDataName();
// The golem arenas' pulley handles: the pulley, its land-node template (a
// VxObject whose model is a land collision model), the rope (drawn scaled
// along y by the rope's length), the two handle models of the blink and the
// ground shade under the handle (VxObject nodes of mesh models).
enum class GolemUdreelData { Pulley, PulleyLand, Rope, HandleA, HandleB, GroundShade };
const char* GolemUdreelDataName(GolemUdreelData data);
// ---- The golem arenas (stages 64 and 67)
//
// Both arenas share these records: the pillar (a VxObject node whose model is
// a chunk model, its first chunk a type-35 coloured-vertex chunk for the glow
// tint), the quicksand (a VxObject node over a chunk model) and its texture
// animation (KeyAnimation), the arena's death-zone model (a VxObject node)
// and the 62-node character motion held in slot 199 while a golem stage runs
// (VxMotion).
enum class GolemArenaData { Pillar, Quicksand, QuicksandAnimation, DeathZone, SlotMotion };
const char* GolemArenaDataName(GolemArenaData data);

// The golem's title caption: a BossTitleDescriptor whose glyphs match the
// archive "titletex_golem" (its texture list is the data module's
// `texlist_titletex_golem`).
const char* GolemTitleDataName();

// ---- The space backdrop of stages 32 and 33
//
// Tree A (a VxObject tree of chunk models at (0, 1837, 0)), nebulae B and D
// (nodes at (0, -2509.281, 0) whose model is a chunk model), the meteor belt C
// (a node at the origin), and the texture list (a VxTexlist) each is drawn
// with.
enum class SpaceBackdropData { TreeA, NebulaB, BeltC, NebulaD, TreeAList, NebulaBList, BeltCList, NebulaDList, Count };
const char* SpaceBackdropDataName(SpaceBackdropData data);

// ---- The stage-33 duel's stage data
//
// The rivals' title texture lists (VxTexlist, filled from the archives of
// DuelTitleArchiveName), the floor machine (a VxObject tree of mesh models)
// with its motion (a VxMotion), and the updraft sprite's 20-frame texture list
// (a VxTexlist whose textures come from "stg33_objtex").
enum class DuelData { DiggerTitleList, BatTitleList, MachineTree, MachineMotion, UpdraftSpriteList, Count };
const char* DuelDataName(DuelData data);
// The title archive of the digger (true) or the bat (false).
const char* DuelTitleArchiveName(bool digger);

// ---- The gardens' map grids
//
// Per garden 1 to 3: its map grid, 40 rows of 32 cell codes, each a
// little-endian 32-bit word, row-major (5,120 bytes). Null for any other
// garden.
constexpr size_t kGardenGridBytes = 40 * 32 * 4;
const char* GardenGridDataName(int32_t garden);

// ---- The race courses' edge lines
//
// Per course kind 0 to 9: the left and the right edge line (points of 16
// bytes: a word, then x, y, z as little-endian floats) and their point count
// (a little-endian 32-bit word). Null for a kind outside 0-9.
enum class RaceEdgeData { Left, Right, Count };
const char* RaceEdgeDataName(int32_t kind, RaceEdgeData item);

// ---- The karate ring's onlookers
//
// The judge's model (a VxObject node tree) and its motions A to D (VxMotion);
// per drummer 0 to 3 its model tree and its motions A and B (B only for
// drummers 0 and 1). Null for a drummer outside 0-3 or a motion it lacks.
enum class KarateJudgeData { Model, MotionA, MotionB, MotionC, MotionD };
const char* KarateJudgeDataName(KarateJudgeData item);
enum class KarateDrummerData { Model, MotionA, MotionB };
const char* KarateDrummerDataName(int32_t drummer, KarateDrummerData item);

// ---- The garden's small animals
//
// Per kind 0 to 20: its model (a VxObject node tree) and its motions 0 to 3
// (VxMotion: rest, walk, held, spare); per form (0 children, 1 every other
// form), kind 0 to 20 and model index 0 to 12 a part model (a VxObject node
// tree; kinds 15 to 17 have none). Null outside those ranges.
const char* GardenAnimalModelName(int32_t kind);
const char* GardenAnimalMotionName(int32_t kind, int32_t motion);
const char* GardenAnimalPartName(int32_t form, int32_t kind, int32_t model);

// ---- The going-out machine
//
// The machine's model: a VxObject node tree of chunk models; its collision
// shapes: nine CollisionShape records (src/land/c_colli.h, 44 bytes each).
const char* GardenMachineModelName();
const char* GardenMachineShapesName();
constexpr int32_t kGardenMachineShapes = 9;

// ---- The stadium's cave Pomubot
//
// Its model (a VxObject node tree of chunk models) and its motion table
// (MotionTableEntry rows; entry 0, its loop, is the one played).
enum class CavePomubotData { Model, MotionTable };
const char* CavePomubotDataName(CavePomubotData item);

// ---- The garden's toy skills
//
// The skills' props A to E and the two bubble-blowing props (one-node
// VxObject trees of chunk models), the held prop (a VxObject node tree drawn
// with the toy texture list), the book (a VxObject node tree) and its
// page-turn motion (VxMotion, frames 0 to 23), and the bubble's sprite (a
// VxSpriteFrame whose texture number is one of the toy texture list's).
enum class GardenToySkillData {
    PropA,
    PropB,
    PropC,
    PropD,
    PropE,
    BubbleHand1,
    BubbleHand2,
    HeldProp,
    Book,
    BookPages,
    BubbleSprite,
    Count
};
const char* GardenToySkillDataName(GardenToySkillData data);

// ---- The garden's ball, box and rocking horse
//
// The balls of gardens 1 to 3 (VxObject nodes whose model is a chunk model),
// the box (a VxObject node tree), its lid motion (VxMotion, frames 0 to 24),
// the box's figure (a VxObject node whose model is a chunk model), the horse
// (a VxObject node tree) and its motion table (five MotionTableEntry rows:
// row 3 rocking, row 4 at rest). `garden` picks the ball (1 to 3); null for a
// ball outside 1-3.
enum class GardenPlayToyData { Ball, Box, BoxLidMotion, BoxFigure, Horse, HorseMotionTable };
const char* GardenPlayToyDataName(GardenPlayToyData data, int32_t garden = 1);

// ---- The garden's dance props
//
// The two props a dancing creature holds at body parts 4 and 11 (hand 0 and
// hand 1): one-node VxObject trees whose model is a chunk model. Null for any
// other hand.
const char* GardenDancePropName(int32_t hand);

// ---- The garden's flowers and drawing tools
//
// The flower ring's two flowers (variants 0 and 1) and the two drawing tools
// a doodling creature holds at body parts 4 and 11 (hand 0 and hand 1): each
// a VxObject node tree whose models are chunk models, the flowers textured
// from the garden's object list "AL_OBJECT", the tools from its toy list
// "AL_TOY". Null outside 0-1.
const char* GardenFlowerModelName(int32_t variant);
const char* GardenDrawingToolName(int32_t hand);

// ---- The garden's TV and radio-cassette
//
// The TV (a VxObject node tree of chunk models, one node's model the screen),
// the TV's screen (that same chunk model, texture-swappable: a VxChunkModel
// followed by four 16-bit texture slots, its texture chunks numbering the toy
// texture list "AL_TOY", 1 to 17) and the radio-cassette (a VxObject node
// tree of chunk models).
enum class GardenTvData { Tv, TvScreen, Radio };
const char* GardenTvDataName(GardenTvData data);

// ---- The race course's objects and props
//
// One table of items, each a VxObject node tree whose models are chunk
// models (the motions VxMotion): the box, its lid motion (frames 0 to 24) and
// its figure; the crab and its motions 0 (idle) and 1 (walk); the tree's
// trunk and crown; the race fruit; pitfalls 0 to 7; the question board and
// the pictures of the four asked toys; the answer panel (texture-swappable,
// textures 0 to 2); the four toy models; the guide figure's motions 0 to 6;
// the decorations of the neutral (14), hero (11) and dark (7) variants; the
// logs, three per variant. Null for an item outside the table.
namespace race_object_data {
constexpr int32_t kBox = 0;
constexpr int32_t kBoxLidMotion = 1;
constexpr int32_t kBoxFigure = 2;
constexpr int32_t kCrab = 3;
constexpr int32_t kCrabMotionFirst = 4;  // 2
constexpr int32_t kTreeTrunk = 6;
constexpr int32_t kTreeCrown = 7;
constexpr int32_t kFruit = 8;
constexpr int32_t kPitfallFirst = 9;  // 8
constexpr int32_t kBoard = 17;
constexpr int32_t kAskedToyFirst = 18;  // 4
constexpr int32_t kPanel = 22;
constexpr int32_t kToyFirst = 23;          // 4
constexpr int32_t kGuideMotionFirst = 27;  // 7
constexpr int32_t kDecorationFirst = 34;   // 14 neutral, 11 hero, 7 dark
constexpr int32_t kLogFirst = 66;          // 3 per variant
constexpr int32_t kCount = 75;
}  // namespace race_object_data
const char* RaceObjectDataName(int32_t item);

// ---- The race entrance's hall objects
//
// The elevator's frame, left door, right door and cage (VxObject node trees
// of chunk models), its solid (a 56-byte land-node template: a node whose
// model is a land collision model, then one word), the gate (a VxObject node
// tree) and its opening motion (VxMotion, frames 0 to 7), and the lamp (a
// VxObject node tree whose first model is the chunk model whose texture the
// lamps cycle). Null for an item outside the table.
enum class EntranceObjectData { Frame, DoorLeft, DoorRight, Cage, Solid, Gate, GateMotion, Lamp, Count };
const char* EntranceObjectDataName(EntranceObjectData item);

// ---- The race's prize toys
//
// The models the prize presentation shows (VxObject node trees of chunk
// models): `garden` 0 a creature's toy, 1 a garden toy, by toy number 0 to
// 15; null outside.
const char* RaceToyModelName(int32_t garden, int32_t toy);

// ---- The kindergarten's models
//
// The door model table's seven rows (the hall's door, then the corridor's
// six): a VxObject node tree of chunk models and its opening motion (VxMotion,
// frames 0 to 7); the front office clerk's four models and their shape
// motions, the counter, and the classroom's four props (node trees). Null for
// an item outside the table.
namespace kinder_model_data {
constexpr int32_t kDoorModelFirst = 0;     // 7
constexpr int32_t kDoorMotionFirst = 7;    // 7
constexpr int32_t kClerkModelFirst = 14;   // 4
constexpr int32_t kClerkMotionFirst = 18;  // 4
constexpr int32_t kCounter = 22;
constexpr int32_t kClassPropFirst = 23;  // 4
constexpr int32_t kCount = 27;
}  // namespace kinder_model_data
const char* KinderModelDataName(int32_t item);
// The health room's six illness models (VxObject node trees of chunk models),
// by illness index 0 to 5; null outside.
const char* KinderIllnessModelName(int32_t illness);

// ---- The kindergarten shop's models
//
// The shop's backdrop (a VxObject node tree of chunk models) and its motion
// (VxMotion, frames 0 to 4: the shop's spin phase); the shopkeeper's three
// models and their motions (frames 0 to 8, 18 and 16); the goods the list and
// the preview show (node trees): fruit 0 to 23, seeds 0 to 6 and the special
// items 0 to 2. Null for an item outside the table.
namespace kinder_shop_model_data {
constexpr int32_t kBackdrop = 0;
constexpr int32_t kBackdropMotion = 1;
constexpr int32_t kKeeperModelFirst = 2;   // 3
constexpr int32_t kKeeperMotionFirst = 5;  // 3
constexpr int32_t kFruitFirst = 8;         // 24
constexpr int32_t kSeedFirst = 32;         // 7
constexpr int32_t kSpecialFirst = 39;      // 3
constexpr int32_t kCount = 42;
}  // namespace kinder_shop_model_data
const char* KinderShopModelDataName(int32_t item);
