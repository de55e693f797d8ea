// Built-in flight routes of the path flyers: a route is drawn as a flight of
// straight legs and level turns (left turns positive), each with a climb per
// unit flown; turns bank the route's up vector toward the turn's centre.
#pragma once
#include <cstdint>

struct PathPoint;
struct PathRecord;

struct FlightLeg {
    float length;  // straight legs: the distance; turns: the radius
    float turn;    // degrees, 0 for a straight leg
    float climb;   // height gained per unit flown
};

// Writes the route of `legs` into `points` (at most `capacity`): a first point
// at the origin heading along +x, a point every 40 units of a straight leg and
// every 12 degrees of a turn, then `endSpur` units straight on when above 0.
// Fills `record` as a kind-1 path (each point's length to the next, the total)
// and gives the number of points.
int32_t BuildFlightRoute(const FlightLeg* legs, int32_t legCount, float endSpur, PathPoint* points, int32_t capacity,
                         PathRecord* record);
