#include "src/event/event_timeline.h"

#include <cstring>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "src/sound/adx.h"
#include "src/event/event_convert.h"
#include "src/event/event_effects.h"
#include "src/event/event_load.h"
#include "src/event/event_movie.h"
#include "src/event/event_scene.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/message_window.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/ef_water.h"
#include "src/player/player_input.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/tint.h"

const EventVoiceRow EventVoiceTable[kEventVoiceRows + 1] = {
    {10, 0},       {20, 1},       {30, 2},       {40, 3},       {50, 4},       {60, 5},       {70, 6},
    {80, 7},       {90, 8},       {100, 9},      {1010, 10},    {1020, 11},    {2010, 12},    {2020, 13},
    {2030, 14},    {2040, 15},    {2050, 16},    {2060, 17},    {2061, 18},    {2062, 19},    {2063, 20},
    {2080, 21},    {2110, 22},    {2130, 23},    {2140, 24},    {2141, 25},    {2142, 26},    {2150, 27},
    {2160, 28},    {2170, 29},    {2180, 30},    {2191, 31},    {2192, 32},    {3010, 33},    {3020, 34},
    {3021, 35},    {3022, 36},    {3030, 37},    {3040, 38},    {3050, 39},    {3060, 40},    {3070, 41},
    {3080, 42},    {3090, 43},    {3100, 44},    {3111, 45},    {3112, 46},    {3120, 47},    {3130, 48},
    {3140, 49},    {3150, 50},    {3160, 51},    {4012, 52},    {4022, 53},    {4032, 54},    {4042, 55},
    {4052, 56},    {5010, 57},    {5020, 58},    {5030, 59},    {5040, 60},    {5050, 61},    {5060, 62},
    {5070, 63},    {5080, 64},    {6010, 65},    {6020, 66},    {6030, 67},    {6040, 68},    {6050, 69},
    {6060, 70},    {6070, 71},    {6080, 72},    {6090, 73},    {6100, 74},    {6110, 75},    {6120, 76},
    {6130, 77},    {6140, 78},    {6150, 79},    {7010, 80},    {7020, 81},    {7030, 82},    {7040, 83},
    {7050, 84},    {7060, 85},    {8010, 86},    {8020, 87},    {8030, 88},    {10010, 89},   {11010, 90},
    {11020, 91},   {11030, 92},   {11040, 93},   {11050, 94},   {11060, 95},   {11070, 96},   {11080, 97},
    {11090, 98},   {11100, 99},   {11101, 100},  {11102, 101},  {11110, 102},  {11120, 103},  {11130, 104},
    {11140, 105},  {12010, 106},  {12020, 107},  {12030, 108},  {12040, 109},  {12050, 110},  {12060, 111},
    {12070, 112},  {12080, 113},  {13010, 114},  {14010, 115},  {14020, 116},  {14030, 117},  {14040, 118},
    {14050, 119},  {14060, 120},  {14070, 121},  {14080, 122},  {14090, 123},  {14100, 124},  {14110, 125},
    {14120, 126},  {14130, 127},  {15010, 128},  {15020, 129},  {15030, 130},  {15040, 131},  {15050, 132},
    {15060, 133},  {15070, 134},  {15080, 135},  {15090, 136},  {15100, 137},  {15110, 138},  {15120, 139},
    {15130, 140},  {15131, 141},  {15132, 142},  {15140, 143},  {15150, 144},  {15160, 145},  {15170, 146},
    {15180, 147},  {16010, 148},  {16020, 149},  {16030, 150},  {16040, 151},  {16050, 152},  {16060, 153},
    {17010, 154},  {17020, 155},  {17030, 156},  {17040, 157},  {17050, 158},  {17060, 159},  {18010, 160},
    {18020, 161},  {18022, 162},  {19010, 163},  {19020, 164},  {19030, 165},  {19040, 166},  {19050, 167},
    {19060, 168},  {19070, 169},  {19080, 170},  {19090, 171},  {19100, 172},  {19110, 173},  {20010, 174},
    {20020, 175},  {20030, 176},  {20041, 177},  {20042, 178},  {20050, 179},  {20060, 180},  {20070, 181},
    {20080, 182},  {20090, 183},  {20100, 184},  {20110, 185},  {20120, 186},  {21010, 187},  {21020, 188},
    {21030, 189},  {21040, 190},  {21050, 191},  {21060, 192},  {21061, 193},  {21062, 194},  {21070, 195},
    {21080, 196},  {21090, 197},  {21100, 198},  {21110, 199},  {21120, 200},  {21130, 201},  {21140, 202},
    {21150, 203},  {21160, 204},  {22010, 205},  {22020, 206},  {22030, 207},  {22040, 208},  {22050, 209},
    {22060, 210},  {23010, 211},  {23020, 212},  {24010, 213},  {24020, 214},  {24030, 215},  {24040, 216},
    {24050, 217},  {24060, 218},  {24070, 219},  {24080, 220},  {24090, 221},  {24100, 222},  {24110, 223},
    {24120, 224},  {24130, 225},  {24140, 226},  {24150, 227},  {24160, 228},  {24170, 229},  {24180, 230},
    {24190, 231},  {24200, 232},  {24210, 233},  {25010, 234},  {25050, 235},  {25060, 236},  {25070, 237},
    {25090, 238},  {25100, 239},  {25110, 240},  {25120, 241},  {25141, 242},  {25142, 243},  {25150, 244},
    {25160, 245},  {25170, 246},  {25190, 247},  {25200, 248},  {25210, 249},  {25220, 250},  {25230, 251},
    {25240, 252},  {25250, 253},  {25260, 254},  {25270, 255},  {25280, 256},  {25290, 257},  {25300, 258},
    {26010, 259},  {26020, 260},  {26030, 261},  {26040, 262},  {26050, 263},  {26060, 264},  {26070, 265},
    {27010, 266},  {27020, 267},  {27030, 268},  {27040, 269},  {27050, 270},  {27060, 271},  {27062, 272},
    {27070, 273},  {28010, 274},  {28020, 275},  {28030, 276},  {28040, 277},  {28050, 278},  {28060, 279},
    {29010, 280},  {29020, 281},  {29030, 282},  {30010, 283},  {30020, 284},  {30030, 285},  {30040, 286},
    {30050, 287},  {30060, 288},  {30070, 289},  {30080, 290},  {30090, 291},  {30100, 292},  {30110, 293},
    {30120, 294},  {30130, 295},  {30140, 296},  {30150, 297},  {30160, 298},  {30170, 299},  {30180, 300},
    {30190, 301},  {30200, 302},  {30210, 303},  {30220, 304},  {100010, 305}, {100020, 306}, {100030, 307},
    {101010, 308}, {101020, 309}, {101030, 310}, {101040, 311}, {101050, 312}, {101060, 313}, {101070, 314},
    {101072, 315}, {101080, 316}, {101082, 317}, {101090, 318}, {101100, 319}, {101102, 320}, {102010, 321},
    {102020, 322}, {102030, 323}, {102040, 324}, {102050, 325}, {102060, 326}, {103010, 327}, {103020, 328},
    {103021, 329}, {103022, 330}, {103030, 331}, {103040, 332}, {103050, 333}, {103060, 334}, {103070, 335},
    {103080, 336}, {103090, 337}, {103100, 338}, {103111, 339}, {103112, 340}, {103120, 341}, {103130, 342},
    {103140, 343}, {103150, 344}, {103160, 345}, {104010, 346}, {105010, 347}, {105020, 348}, {105030, 349},
    {105040, 350}, {105050, 351}, {106010, 352}, {106020, 353}, {106030, 354}, {106040, 355}, {106060, 356},
    {106070, 357}, {106080, 358}, {106090, 359}, {106100, 360}, {106120, 361}, {106130, 362}, {107010, 363},
    {107020, 364}, {107030, 365}, {107040, 366}, {107050, 367}, {107060, 368}, {107061, 369}, {107062, 370},
    {107063, 371}, {107080, 372}, {107110, 373}, {107130, 374}, {107140, 375}, {107141, 376}, {107142, 377},
    {107150, 378}, {107160, 379}, {107170, 380}, {107180, 381}, {107190, 382}, {107191, 383}, {107192, 384},
    {108010, 385}, {108020, 386}, {109010, 387}, {110010, 388}, {111010, 389}, {111020, 390}, {111031, 391},
    {111032, 392}, {111041, 393}, {111042, 394}, {111050, 395}, {111060, 396}, {111070, 397}, {111080, 398},
    {111090, 399}, {111100, 400}, {111110, 401}, {111120, 402}, {111130, 403}, {111140, 404}, {111150, 405},
    {111160, 406}, {111170, 407}, {111180, 408}, {111191, 409}, {111192, 410}, {112010, 411}, {112020, 412},
    {112030, 413}, {112040, 414}, {112050, 415}, {112060, 416}, {113010, 417}, {113020, 418}, {113030, 419},
    {113040, 420}, {113050, 421}, {113060, 422}, {113070, 423}, {113080, 424}, {113090, 425}, {114010, 426},
    {114020, 427}, {114030, 428}, {115010, 429}, {116010, 430}, {116020, 431}, {116030, 432}, {116040, 433},
    {116050, 434}, {117010, 435}, {117020, 436}, {117030, 437}, {117040, 438}, {117050, 439}, {117060, 440},
    {118010, 441}, {118020, 442}, {118030, 443}, {119010, 444}, {119012, 445}, {119020, 446}, {119030, 447},
    {119040, 448}, {119050, 449}, {119060, 450}, {119070, 451}, {119080, 452}, {119090, 453}, {119100, 454},
    {119110, 455}, {119120, 456}, {119130, 457}, {120010, 458}, {120020, 459}, {120030, 460}, {120040, 461},
    {120050, 462}, {120060, 463}, {120070, 464}, {120080, 465}, {120090, 466}, {120100, 467}, {120110, 468},
    {120120, 469}, {120122, 470}, {120130, 471}, {120140, 472}, {120150, 473}, {121010, 474}, {121020, 475},
    {121030, 476}, {122010, 477}, {122020, 478}, {123010, 479}, {123020, 480}, {123030, 481}, {123040, 482},
    {123050, 483}, {123060, 484}, {123070, 485}, {123080, 486}, {123090, 487}, {123100, 488}, {123110, 489},
    {123130, 490}, {123140, 491}, {123150, 492}, {123160, 493}, {123170, 494}, {123180, 495}, {124010, 496},
    {124020, 497}, {124030, 498}, {124040, 499}, {124050, 500}, {124060, 501}, {125010, 502}, {125020, 503},
    {126010, 504}, {126020, 505}, {126030, 506}, {126040, 507}, {126050, 508}, {126060, 509}, {126070, 510},
    {126080, 511}, {126090, 512}, {126100, 513}, {126110, 514}, {126120, 515}, {126130, 516}, {126140, 517},
    {126150, 518}, {126160, 519}, {126170, 520}, {126180, 521}, {126190, 522}, {126200, 523}, {126210, 524},
    {127011, 525}, {127012, 526}, {127021, 527}, {127022, 528}, {127030, 529}, {127040, 530}, {128010, 531},
    {128020, 532}, {128030, 533}, {128040, 534}, {128050, 535}, {128090, 536}, {128100, 537}, {128110, 538},
    {128120, 539}, {128130, 540}, {128140, 541}, {128150, 542}, {128171, 543}, {128172, 544}, {128180, 545},
    {128190, 546}, {128200, 547}, {128220, 548}, {128230, 549}, {128240, 550}, {128250, 551}, {128260, 552},
    {128270, 553}, {128280, 554}, {128290, 555}, {128300, 556}, {129010, 557}, {129020, 558}, {129030, 559},
    {129040, 560}, {129050, 561}, {129060, 562}, {129070, 563}, {129080, 564}, {129090, 565}, {129100, 566},
    {129110, 567}, {129120, 568}, {129130, 569}, {129140, 570}, {129150, 571}, {129160, 572}, {129170, 573},
    {129180, 574}, {130010, 575}, {130020, 576}, {130030, 577}, {130040, 578}, {130050, 579}, {131010, 580},
    {131020, 581}, {132010, 582}, {132020, 583}, {132030, 584}, {200010, 585}, {200020, 586}, {200030, 587},
    {201010, 588}, {201020, 589}, {201030, 590}, {201040, 591}, {201050, 592}, {201061, 593}, {201062, 594},
    {201070, 595}, {201072, 596}, {201080, 597}, {202010, 598}, {202012, 599}, {203010, 600}, {203012, 601},
    {203020, 602}, {203031, 603}, {203032, 604}, {203040, 605}, {203050, 606}, {203060, 607}, {203070, 608},
    {203080, 609}, {203090, 610}, {203100, 611}, {203110, 612}, {203120, 613}, {203122, 614}, {203130, 615},
    {203140, 616}, {203150, 617}, {203160, 618}, {203170, 619}, {203180, 620}, {203190, 621}, {203192, 622},
    {203200, 623}, {203210, 624}, {203211, 625}, {203212, 626}, {203220, 627}, {203230, 628}, {203240, 629},
    {203250, 630}, {203260, 631}, {203270, 632}, {203280, 633}, {203290, 634}, {203300, 635}, {203310, 636},
    {203320, 637}, {204010, 638}, {204020, 639}, {204030, 640}, {204040, 641}, {204050, 642}, {204060, 643},
    {204070, 644}, {204080, 645}, {204090, 646}, {204100, 647}, {204110, 648}, {204120, 649}, {204130, 650},
    {204140, 651}, {204142, 652}, {204143, 653}, {204150, 654}, {204160, 655}, {204170, 656}, {204180, 657},
    {205010, 658}, {205020, 659}, {205030, 660}, {205040, 661}, {205050, 662}, {205060, 663}, {205070, 664},
    {205080, 665}, {205090, 666}, {205091, 667}, {205100, 668}, {206011, 669}, {206012, 670}, {206020, 671},
    {206030, 672}, {206040, 673}, {206050, 674}, {206060, 675}, {206070, 676}, {206080, 677}, {207010, 678},
    {207020, 679}, {207030, 680}, {207040, 681}, {207050, 682}, {207060, 683}, {208010, 684}, {208020, 685},
    {208030, 686}, {208040, 687}, {208050, 688}, {208061, 689}, {208062, 690}, {208070, 691}, {208080, 692},
    {208090, 693}, {208100, 694}, {208110, 695}, {209010, 696}, {209020, 697}, {209030, 698}, {210010, 699},
    {210020, 700}, {210030, 701}, {210040, 702}, {210050, 703}, {210060, 704}, {210070, 705}, {210080, 706},
    {210090, 707}, {210100, 708}, {210110, 709}, {210120, 710}, {210130, 711}, {210140, 712}, {210150, 713},
    {210160, 714}, {210170, 715}, {210180, 716}, {210190, 717}, {210200, 718}, {210210, 719}, {-1, -1},
};

// Kinds 8, 9 (lens flare), 17, 18 (3D sprites) are handled by the step; 16
// has no spawner.
const EventParticleSpawner EventParticleSpawners[19] = {
    nullptr,                 // 0
    SpawnSmokePuff,          // 1
    SpawnTwinkle,            // 2
    SpawnRingSparkle,        // 3
    SpawnSoilChunk,          // 4 texture "tsuchi_yama"
    SpawnExplosionParticle,  // 5
    SpawnRocketThrust,       // 6
    SpawnBreakPowder,        // 7 textures "snowp01" and on
    nullptr,                 // 8
    nullptr,                 // 9
    SpawnSplash,             // 10 textures "splash_a01" and on
    SpawnDarkSmokeFalling,   // 11
    SpawnSmokePuffNear,      // 12
    SpawnSnowPowder,         // 13
    SpawnFlame,              // 14 textures "flame01" and on
    SpawnFloatingMote,       // 15 texture "sikake_37_32"
    nullptr,                 // 16
    nullptr,                 // 17
    nullptr,                 // 18
};

EventLightSettings EventLights[4] = {};
int32_t EventLightModes[4] = {1, 1, 1, 1};
uint32_t EventFadeColour = 0, EventFadeTarget = 0;
uint32_t EventSecondColour = 0, EventSecondTarget = 0;
EventAfterImageSwitch EventAfterImageSwitches[64] = {};
int32_t EventLensFlareOn = 0;
VxVector EventLensFlarePosition = {0.0f, 0.0f, 0.0f};
int32_t EventSceneStarts[64] = {};

namespace {

constexpr int32_t kCaptionRowLimit = 256;
constexpr int32_t kAfterImageLimit = 64;
constexpr float kLightNextLimit = 28672.0f;

struct TimelineState {
    uint8_t* timeline = nullptr;  // null: the loader's
    const uint8_t* caption = nullptr;
    int32_t event = -1;
    int32_t lastResetEvent = -1;
    int32_t captionRows = 0;
    int32_t sceneCount = 0;
    int32_t afterImageTrees = 0;
    int32_t auxiliary[4] = {0, 0, 0, 0};
} gState;

uint8_t* Timeline() { return gState.timeline != nullptr ? gState.timeline : EventTimelineBuffer(); }

template <typename T>
T* Table(size_t offset) {
    return reinterpret_cast<T*>(Timeline() + offset);
}

// A cue with integer frame f fires in the step where PrevSceneFrame < f <= SceneFrame.
inline bool Fires(int32_t frame) {
    if (frame == 0) return false;
    const float f = float(frame);
    return PrevSceneFrame < f && f <= SceneFrame;
}

uint32_t Approach(uint32_t current, uint32_t target) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t c = int32_t((current >> shift) & 0xFF);
        const int32_t t = int32_t((target >> shift) & 0xFF);
        if (c < t) c = c + 3 < t ? c + 3 : t;
        else if (c > t) c = c - 3 > t ? c - 3 : t;
        out |= uint32_t(c) << shift;
    }
    return out;
}

void StepCaptions() {
    if (gState.caption == nullptr) return;
    const auto* timing = Table<TimelineCaptionTiming>(kTimelineCaptionOffset);
    Ref32<uint8_t> rows = nullptr;  // the entry's words are 32-bit, pointers too
    std::memcpy(&rows, gState.caption + 4, sizeof(rows));
    if (rows == nullptr) return;
    for (int32_t i = 0; i < gState.captionRows; ++i) {
        if (!Fires(timing[i].frame)) continue;
        Ref32<const char> text = nullptr;
        std::memcpy(&text, rows + 8 * i + 4, sizeof(text));
        if (text == nullptr) continue;
        // Subtitles sit 30 units lower than other windows, without a box.
        if (MessageWindow* w = MessageWindowOf(OpenMessageWindow(2, text, timing[i].frames, TextLanguage))) {
            w->yOffset = 30;
            if (w->surface != nullptr) w->surface->boxColor = 0;
        }
    }
}

void StepSoundCue(TimelineSoundCue& cue) {
    if (cue.effect >= 0) StartSoundEffect(cue.effect);
    // The staff roll's length in tens of seconds; 0 keeps the roll's own speed.
    if (cue.staffRoll >= 0 && gState.event == 210 && FrontEndCalls.startStaffRoll != nullptr)
        FrontEndCalls.startStaffRoll(cue.staffRoll > 0 ? 22560.0f / (float(cue.staffRoll) * 600.0f) : 0.0f);
    if (cue.voice >= 0) PlayEventVoice(cue.voice);
    char name[17];
    if (cue.music[0] == '-') {
        FadeOutBgm();
    } else if (cue.music[0] != 0 && cue.music[0] != ' ' && CopyPlainCueName(cue.music, 16, name, sizeof(name))) {
        SetBgm(name);
        PlayBgm();
    }
    if (cue.jingle[0] != 0 && cue.jingle[0] != ' ' && CopyPlainCueName(cue.jingle, 16, name, sizeof(name)))
        PlayJingleThenBgm(name);
}

void StepScreenCue(const TimelineScreenCue& cue) {
    switch (cue.kind) {
        case 1: EventFadeTarget = cue.colour; break;
        case 2: EventFadeColour = EventFadeTarget = cue.colour; break;
        case 3:
        case 4:
            StartScreenSprite(cue.texture, cue.duration, cue.fadeOut & 0xFF, cue.x, cue.y, cue.scaleX, cue.scaleY,
                              cue.kind == 3 ? 1 : 0);
            break;
        case 5: EventSecondColour = EventSecondTarget = cue.colour; break;
        case 6: EventSecondTarget = cue.colour; break;
        default: break;
    }
}

void StepParticleCue(const TimelineParticleCue& cue) {
    const int32_t kind = cue.kind;
    if (kind < 1 || kind > 18) return;
    if (kind == 9) {
        EventLensFlareOn = 0;
        return;
    }
    if (kind == 18) {
        RemoveEventSprites3D(cue.velocity[1]);
        return;
    }
    // The locator must name a motion of the current cut's list.
    VxVector position{0.0f, 0.0f, 0.0f};
    const EventScene* scene = PlaybackSceneRecord(SceneCut);
    if (scene == nullptr || scene->locators == nullptr || cue.locator < 0 || cue.locator >= scene->locatorCount) return;
    if (!GetLocatorPosition(scene->locators[cue.locator], SceneLocalFrame, &position)) return;
    if (kind == 8) {
        EventLensFlareOn = 1;
        EventLensFlarePosition = position;
        return;
    }
    if (kind == 17) {
        AddEventSprite3D(cue);
        return;
    }
    const EventParticleSpawner spawn = EventParticleSpawners[kind];
    if (spawn == nullptr) return;  // kind 16 has no spawner
    const VxVector velocity{cue.velocity[0], cue.velocity[1], cue.velocity[2]};
    spawn(&position, &velocity, cue.size);
}

void InterpolateLight(int32_t track) {
    const auto* cues = Table<TimelineLightCue>(kTimelineLightOffset) + size_t(track) * kTimelineLightCount;
    const TimelineLightCue* prev = nullptr;
    const TimelineLightCue* next = nullptr;
    for (size_t i = 0; i < kTimelineLightCount; ++i) {
        const TimelineLightCue& c = cues[i];
        const float f = float(c.frame);
        if (f > SceneFrame && f < kLightNextLimit && (next == nullptr || c.frame < next->frame)) next = &c;
        if (c.frame > 0 && f <= SceneFrame && (prev == nullptr || c.frame > prev->frame)) prev = &c;
    }
    if (prev == nullptr || next == nullptr) return;
    const float t =
        next->frame == prev->frame ? 0.0f : (SceneFrame - float(prev->frame)) / float(next->frame - prev->frame);
    float* out = &EventLights[track].direction[0];
    for (int k = 0; k < 10; ++k) out[k] = prev->settings[k] + (next->settings[k] - prev->settings[k]) * t;
}

void StepLights() {
    const auto* cues = Table<TimelineLightCue>(kTimelineLightOffset);
    for (int32_t track = 0; track < int32_t(kTimelineLightTracks); ++track) {
        const TimelineLightCue* block = cues + size_t(track) * kTimelineLightCount;
        for (size_t i = 0; i < kTimelineLightCount; ++i) {
            if (!Fires(block[i].frame)) continue;
            std::memcpy(&EventLights[track], block[i].settings, sizeof(EventLightSettings));
            EventLightModes[track] = block[i].kind;
            break;
        }
        if (EventLightModes[track] == 2) InterpolateLight(track);
    }
}

void StepMovieCue(TimelineMovieCue& cue) {
    // The English edition plays the "us" cut of the opening movie.
    if (TextLanguage == 1 && std::strncmp(cue.name, "op360jp.m1v", sizeof(cue.name)) == 0) {
        cue.name[5] = 'u';
        cue.name[6] = 's';
    }
    char name[33];
    switch (cue.kind) {
        case 1:
        case 3:
        case 4:
            if (CopyPlainCueName(cue.name, sizeof(cue.name), name, sizeof(name))) {
                const int32_t x = int16_t(uint32_t(cue.position) & 0xFFFF);
                const int32_t y = int16_t(uint32_t(cue.position) >> 16);
                CreateEffectMovie(name, x, y, cue.depth == 0.0f ? 1.0f : -cue.depth, cue.kind);
            }
            break;
        case 2:
            if (CopyPlainCueName(cue.name, sizeof(cue.name), name, sizeof(name))) CreateTextureMovie(name, cue.slot);
            break;
        case 5: PauseCurrentMovie(); break;
        case 6: ResumeCurrentMovie(); break;
        default: break;
    }
}

void StepStepSequence() {
    const EventScene* scene = PlaybackSceneRecord(SceneCut);
    if (scene == nullptr || scene->steps == nullptr || scene->steps->count < 1) return;
    if (SceneStepState.index < 0 || SceneStepState.playing != 0) return;
    if ((ControlRecords[0].pressed & input_bits::kA) == 0) return;
    SceneStepState.playing = 1;
    SceneStepState.clock = 0.0f;
}

}  // namespace

int32_t FindEventVoice(int32_t key) {
    int32_t lo = 0, hi = kEventVoiceRows - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t k = EventVoiceTable[mid].key;
        if (k == key) return EventVoiceTable[mid].voice;
        if (k < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

void PlayEventVoice(int32_t number) {
    const int32_t voice = FindEventVoice(gState.event * 1000 + number);
    if (voice >= 0) PlayVoice(2, voice);
}

void SetPlaybackTimeline(uint8_t* timeline) { gState.timeline = timeline; }

void SetEventTimelineCaption(const uint8_t* entry) { gState.caption = entry; }

void ResetEventTimeline() {
    gState.event = CurrentEvent;
    gState.captionRows = 0;
    if (gState.caption != nullptr) {
        int32_t rows = 0;
        std::memcpy(&rows, gState.caption + 8, sizeof(rows));
        // The timing table has 256 rows.
        gState.captionRows = rows < 0 ? 0 : (rows > kCaptionRowLimit ? kCaptionRowLimit : rows);
    }
    for (int32_t& start : EventSceneStarts) start = -1;
    gState.sceneCount = 0;
    gState.afterImageTrees = 0;
    if (const EventSceneFile* file = PlaybackScene()) {
        const int32_t n = PlaybackLastScene();
        gState.sceneCount = n;
        int32_t sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            EventSceneStarts[i] = sum;
            if (const EventScene* cut = PlaybackSceneRecord(i + 1)) sum += cut->length;
        }
        if (const EventScene* scene0 = PlaybackSceneRecord(0)) EventSceneStarts[n] = scene0->length;
        // Up to 64 tree pointers (32-bit words of the scene file) ended by a null one.
        if (const auto* trees = static_cast<const Ref32<void>*>(file->afterImages)) {
            while (gState.afterImageTrees < kAfterImageLimit && trees[gState.afterImageTrees] != nullptr)
                ++gState.afterImageTrees;
        }
    }
    ClearEventSprites3D();
    if (gState.event != gState.lastResetEvent) {
        for (int32_t& mode : EventLightModes) mode = 1;
        for (int32_t& word : gState.auxiliary) word = 0;
        gState.lastResetEvent = gState.event;
    }
    for (EventAfterImageSwitch& s : EventAfterImageSwitches) s = EventAfterImageSwitch{0, 0, 0, 0};
    EventFadeColour = EventFadeTarget = 0;
    EventSecondColour = EventSecondTarget = 0;
    EventLensFlareOn = 0;
    LogicStepsPerFrame = 1;
}

void StepEventTimeline() {
    if (Timeline() == nullptr) return;
    StepCaptions();
    auto* sound = Table<TimelineSoundCue>(kTimelineSoundOffset);
    for (size_t i = 0; i < kTimelineSoundCount; ++i)
        if (Fires(sound[i].frame)) StepSoundCue(sound[i]);
    const auto* screen = Table<TimelineScreenCue>(kTimelineScreenOffset);
    for (size_t i = 0; i < kTimelineScreenCount; ++i)
        if (Fires(screen[i].frame)) StepScreenCue(screen[i]);
    // The play frame counter (logic steps since play began) stays 0 while an
    // event plays.
    SessionLogicSteps = 0;
    const auto* particles = Table<TimelineParticleCue>(kTimelineParticleOffset);
    for (size_t i = 0; i < kTimelineParticleCount; ++i)
        if (Fires(particles[i].frame)) StepParticleCue(particles[i]);
    StepLights();
    const auto* after = Table<TimelineAfterImageCue>(kTimelineAfterImageOffset);
    for (size_t i = 0; i < kTimelineAfterImageCount; ++i) {
        if (!Fires(after[i].frame)) continue;
        for (int8_t slot : after[i].slots)
            if (slot >= 0 && slot < 64) EventAfterImageSwitches[slot] = {1, after[i].lifetime, after[i].duration, 0};
    }
    const auto* effects = Table<TimelineModelEffectCue>(kTimelineModelEffectOffset);
    for (size_t i = 0; i < kTimelineModelEffectCount; ++i) {
        const TimelineModelEffectCue& c = effects[i];
        if (!Fires(c.frame)) continue;
        // Degrees to angle units (65536 per turn).
        const int32_t angleY = crt::FloatToInt(float(c.angleY) * kDegreesToAngle4PlacesF);
        const int32_t angleX = crt::FloatToInt(float(c.angleX) * kDegreesToAngle4PlacesF);
        ModelEffectStart start{};
        std::memcpy(start.position, c.position, sizeof start.position);
        std::memcpy(start.acceleration, c.acceleration, sizeof start.acceleration);
        start.angleX = angleX;
        start.angleY = angleY;
        start.spread = c.spread;
        start.speed = c.speed;
        start.scale = c.scale;
        start.count = c.count;
        start.model = c.model;
        start.particleKind = c.particleKind;
        start.particleSteps = c.interval;
        StartModelEffects(start);
    }
    auto* movies = Table<TimelineMovieCue>(kTimelineMovieOffset);
    for (size_t i = 0; i < kTimelineMovieCount; ++i)
        if (Fires(movies[i].frame)) StepMovieCue(movies[i]);
    StepStepSequence();
    EventFadeColour = Approach(EventFadeColour, EventFadeTarget);
    EventSecondColour = Approach(EventSecondColour, EventSecondTarget);
}
