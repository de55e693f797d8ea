#include "src/pomu/al_behavior_names.h"

#include <cstdio>

#include "platform/win_debug.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/pomu/al_courtship.h"
#include "src/pomu/al_doodle.h"
#include "src/pomu/al_attention.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_mood.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_play.h"
#include "src/pomu/al_player_react.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_toy_interest/al_toy_interest.h"
#include "src/pomu/al_toy/al_toy_skill.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/pomu_work.h"

namespace {

struct BehaviorNameRow {
    PomuBehaviorFn behavior;
    const char* name;
};

#define AL_NAME_ROW(name) \
    { AL_Behavior##name, "AL_Behavior" #name }
const BehaviorNameRow kBehaviorNameRows[] = {
    AL_NAME_ROW(Idle),
    AL_NAME_ROW(Stand),
    AL_NAME_ROW(WaitThenIdle),
    AL_NAME_ROW(Wander),
    AL_NAME_ROW(Go),
    AL_NAME_ROW(GoSwim),
    AL_NAME_ROW(Crawl),
    AL_NAME_ROW(Walk),
    AL_NAME_ROW(Run),
    AL_NAME_ROW(RunFast),
    AL_NAME_ROW(Trip),
    AL_NAME_ROW(HopDown),
    AL_NAME_ROW(Glide),
    AL_NAME_ROW(Swim),
    AL_NAME_ROW(SwimPoor),
    AL_NAME_ROW(SwimSlow),
    AL_NAME_ROW(SwimFast),
    AL_NAME_ROW(SwimFancy),
    AL_NAME_ROW(SwimFloat),
    AL_NAME_ROW(ClimbOut),
    AL_NAME_ROW(HeldStart),
    AL_NAME_ROW(HeldCalm),
    AL_NAME_ROW(HeldRestless),
    AL_NAME_ROW(HeldStruggle),
    AL_NAME_ROW(HeldCuddled),
    AL_NAME_ROW(Thrown),
    AL_NAME_ROW(HearCall),
    AL_NAME_ROW(RunToPlayer),
    AL_NAME_ROW(ChaseBall),
    AL_NAME_ROW(Startled),
    AL_NAME_ROW(Petted),
    AL_NAME_ROW(Hit),
    AL_NAME_ROW(KnockedOver),
    AL_NAME_ROW(Greet),
    AL_NAME_ROW(MeetPlayer),
    AL_NAME_ROW(ShyGreet),
    AL_NAME_ROW(ComeClose),
    AL_NAME_ROW(Cuddle),
    AL_NAME_ROW(Sulk),
    AL_NAME_ROW(Prank),
    AL_NAME_ROW(PrankPose0),
    AL_NAME_ROW(PrankPose1),
    AL_NAME_ROW(PrankPose2),
    AL_NAME_ROW(PrankPose3),
    AL_NAME_ROW(TurnToFruit),
    AL_NAME_ROW(EatFruit),
    AL_NAME_ROW(PickUpFruit),
    AL_NAME_ROW(FetchFruit),
    AL_NAME_ROW(GoToPlayer),
    AL_NAME_ROW(WaitForFood),
    AL_NAME_ROW(ShowHunger),
    AL_NAME_ROW(Starving),
    AL_NAME_ROW(Notice),
    AL_NAME_ROW(FaceMoveTarget),
    AL_NAME_ROW(WalkToMoveTarget),
    AL_NAME_ROW(TurnTowardTarget),
    AL_NAME_ROW(TurnAway),
    AL_NAME_ROW(TurnAround),
    AL_NAME_ROW(TurnRandom),
    AL_NAME_ROW(WalkToTarget),
    AL_NAME_ROW(TouchFront),
    AL_NAME_ROW(StandUp),
    AL_NAME_ROW(Settle),
    AL_NAME_ROW(ApproachSeed),
    AL_NAME_ROW(HoldSeed),
    AL_NAME_ROW(SeekPlot),
    AL_NAME_ROW(PlantSeed),
    AL_NAME_ROW(GoWaterTree),
    AL_NAME_ROW(Water),
    AL_NAME_ROW(PourWater),
    AL_NAME_ROW(BornA),
    AL_NAME_ROW(BornB),
    AL_NAME_ROW(ApproachAnimal),
    AL_NAME_ROW(TakeInAnimal),
    AL_NAME_ROW(Skill0),
    AL_NAME_ROW(Skill1),
    AL_NAME_ROW(Skill2),
    AL_NAME_ROW(Skill3),
    AL_NAME_ROW(Skill4),
    AL_NAME_ROW(Skill5),
    AL_NAME_ROW(Trick0),
    AL_NAME_ROW(Trick1),
    AL_NAME_ROW(Trick3),
    AL_NAME_ROW(Trick4),
    AL_NAME_ROW(Trick5),
    AL_NAME_ROW(Trick6),
    AL_NAME_ROW(Trick7),
    AL_NAME_ROW(Trick7Play),
    AL_NAME_ROW(Trick8),
    AL_NAME_ROW(Trick9),
    AL_NAME_ROW(Trick11),
    AL_NAME_ROW(Trick11Pose),
    AL_NAME_ROW(Trick12),
    AL_NAME_ROW(Trick13),
    AL_NAME_ROW(Trick14),
    AL_NAME_ROW(Trick18),
    AL_NAME_ROW(Trick19),
    AL_NAME_ROW(Trick20),
    AL_NAME_ROW(Dance0),
    AL_NAME_ROW(Dance1),
    AL_NAME_ROW(Dance2),
    AL_NAME_ROW(Dance3),
    AL_NAME_ROW(Dance4),
    AL_NAME_ROW(Dance5),
    AL_NAME_ROW(Dance6),
    AL_NAME_ROW(Dance7),
    AL_NAME_ROW(Song0),
    AL_NAME_ROW(Song1),
    AL_NAME_ROW(Song2),
    AL_NAME_ROW(Song3),
    AL_NAME_ROW(Song4),
    AL_NAME_ROW(Play0),
    AL_NAME_ROW(Play1),
    AL_NAME_ROW(Play2),
    AL_NAME_ROW(Play3),
    AL_NAME_ROW(Play4),
    AL_NAME_ROW(WatchDance),
    AL_NAME_ROW(WatchMusicA),
    AL_NAME_ROW(WatchMusicB),
    AL_NAME_ROW(SingAlong),
    AL_NAME_ROW(Hum),
    AL_NAME_ROW(GoToSleep),
    AL_NAME_ROW(Sleep),
    AL_NAME_ROW(Doze),
    AL_NAME_ROW(Drowsy),
    AL_NAME_ROW(SleepSulk),
    AL_NAME_ROW(Rest),
    AL_NAME_ROW(Court),
    AL_NAME_ROW(CourtshipDance),
    {AL_SkillMotion330, "AL_SkillMotion330"},
    {AL_SkillHeldProp, "AL_SkillHeldProp"},
    {AL_SkillReadBook, "AL_SkillReadBook"},
    {AL_SkillMotion328, "AL_SkillMotion328"},
    {AL_SkillMotion334, "AL_SkillMotion334"},
    {AL_SkillMotion331, "AL_SkillMotion331"},
    {AL_SkillMotion332, "AL_SkillMotion332"},
    {AL_SkillBlowBubbles, "AL_SkillBlowBubbles"},
    AL_NAME_ROW(CheerSinger),
    AL_NAME_ROW(WatchShow),
    AL_NAME_ROW(PlayDone),
    AL_NAME_ROW(WatchTv),
    AL_NAME_ROW(ListenRadio),
    {AL_BhvRideHorse, "AL_BhvRideHorse"},
    {AL_BhvHopOffHorse, "AL_BhvHopOffHorse"},
    {AL_DoodleBehavior, "AL_DoodleBehavior"},
    AL_NAME_ROW(Cower),
    AL_NAME_ROW(FleePlayer),
    AL_NAME_ROW(Mood302),
    AL_NAME_ROW(Laze0),
    AL_NAME_ROW(Laze1),
    AL_NAME_ROW(Laze2),
    AL_NAME_ROW(Mood305),
    AL_NAME_ROW(Mood300),
};
#undef AL_NAME_ROW

}  // namespace

const char* AL_BehaviorName(PomuBehaviorFn behavior) {
    if (behavior == nullptr) return "none";
    for (const BehaviorNameRow& row : kBehaviorNameRows)
        if (row.behavior == behavior) return row.name;
    return "other";
}

void AL_SayBehaviorChange(Task* task, PomuBehaviorFn behavior) {
    const PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    char line[128];
    const VxVector& p = work->object.pos;
    std::snprintf(line, sizeof line, "garden: creature %d behaviour %s at frame %u at (%.1f, %.1f, %.1f)\n",
                  int(work->object.character), AL_BehaviorName(behavior), unsigned(GlobalFrameCounter), double(p.x),
                  double(p.y), double(p.z));
    win::OutputDebugString(line);
}
