// Toy interests: a creature that has noticed one of the garden's toys goes
// and uses it. The toy row of the decision maker starts one of four
// intentions by the registry kind of the noticed toy (2 the TV, 3 the radio,
// 7 the rocking horse, 8 the box); an intention checks the toy, sets the
// creature's targets and replaces its behaviour queue by a chain of small
// behaviours that ends in the toy's own behaviour: watching, listening,
// riding (then hopping off) or the default behaviour after a knock.
//
// The noticed toy is the chosen entry of the creature's toy sight list: the
// list must have entries, its chosen index must be 0 or more and below the
// list's count, and the entry must lead to a registry entry with a task.
// Watching, listening and riding end with an interest cooldown of 1,800 to
// 3,600 frames (the toy row's intention countdown) during which the creature
// takes up no toy.
#pragma once
#include <cstdint>

struct Task;

// Each intention returns 1 when the noticed toy does not qualify (nothing is
// changed), else 0 after replacing the queue.
//
// TV (radio): a spot 10 to 13 from the set, within 40 degrees either side of
// the side it faces (no set: 1); the registry target becomes the noticed toy;
// the spot becomes the movement target; the chain: stand up, notice, walk to
// the target, reach out (which switches the set on), walk to the spot, turn
// to the set, watch (listen).
int32_t AL_TvToySequence(Task* task);
int32_t AL_RadioToySequence(Task* task);
// Horse: refused while another creature holds the horse's link; the movement
// target becomes the horse's position and the two are linked both ways; the
// chain: stand up, notice, walk to the point, face it, ride.
int32_t AL_HorseToySequence(Task* task);
// Box: the registry target becomes the box; the chain: stand up, notice, walk
// to the target, reach out, the default behaviour.
int32_t AL_BoxToySequence(Task* task);
// Drawing on the ground: AL_TryDrawDoodle (src/pomu/al_doodle.h).
int32_t AL_StartDrawing(Task* task);

// Watching (listening): a new pose every 300 to 600 frames while the set's
// field (201 for the TV, 202 for the radio) touches the creature's shape 1;
// once it has gone quiet, a disappointed motion for 120 to 210 frames, then
// the cooldown and the end.
int32_t AL_BehaviorWatchTv(Task* task);
int32_t AL_BehaviorListenRadio(Task* task);
// Riding: a hop onto the horse, a reach-out field 29 frames after the fall
// begins (it starts the horse rocking), 1,800 frames on it following its
// position and facing, then the cooldown and the hop off. A broken link ends
// the ride at once in the default behaviour, without the cooldown.
int32_t AL_BhvRideHorse(Task* task);
// A hop to the side off the horse; ends when the creature has landed.
int32_t AL_BhvHopOffHorse(Task* task);
