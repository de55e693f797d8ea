// The land polygon cache and the land polygon tests.
//
// Once per logic step `UpdateLandPolygonCache` transforms the models of the land
// objects near the players into world triangles, bucketed along world z, and
// keeps them while the objects stay near (moving objects, 0x8000000, are rebuilt
// every step). `CollectNearbyLandPolygons` picks the cached triangles one moving
// sphere may touch; the tests below run on that pick or on whole cache records.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/land.h"

// ---- Cache records ----
struct LandPolygon {
    LandPolygon* next;
    LandPolygon* prev;
    VxVector centroid;
    float radiusSq;
    VxVector a, b, c;
    uint32_t attributes;  // material attribute word
};

struct LandPolygonCacheRecord {
    LandPolygonCacheRecord* next;
    LandPolygonCacheRecord** prevLink;
    VxObject* object;  // null: to be recycled
    uint32_t attributes;
    LandPolygon* first;
    LandPolygon* last;
    LandPolygon** firstHit;
    int32_t hitCount;
    float zExtent;
    VxVector centre;
    int32_t polygonCount;  // polygons in the chain
};

constexpr int kLandCacheRecords = 192;
constexpr int kLandCachePolygons = 8192;
constexpr int kLandZBuckets = 128;
constexpr int kLandHitMax = 192;
constexpr int kLandPolygonCacheEntries = kLandCacheRecords;
constexpr int kLandPolygonNodes = kLandCachePolygons;

// ---- Query records ----
struct LandSurfaceHit {
    int32_t found;
    uint32_t attributes;
    int32_t angleX, angleZ;
    float value;
    VxVector normal;
};

struct LandFloorQuery {
    VxVector point;
    LandSurfaceHit floor;
    LandSurfaceHit ceiling;
};

// Directions of LandSurroundQuery::hits.
enum LandSurroundDir { kLandMinusX = 0, kLandPlusX, kLandMinusY, kLandPlusY, kLandMinusZ, kLandPlusZ };
struct LandSurroundQuery {
    VxVector point;
    LandSurfaceHit hits[6];
};

struct LandSphereQuery {
    float radius;
    VxVector centre;
    VxVector velocity;
    VxVector callerVector;
    int16_t contactCount;
    int16_t chosen;
    uint32_t callerWords[2];
    int32_t angleX, angleZ;
    VxVector normal;
    VxVector orientedNormal;
    VxVector contactPoint;
    VxVector resolvedCentre;
    VxVector tangentialVelocity;
    VxVector normalVelocity;
};
static_assert(sizeof(LandSphereQuery) == 132, "LandSphereQuery is 132 bytes");

struct LandContact {
    int32_t angleX, angleZ;
    VxVector normal;
    VxVector orientedNormal;
    VxVector contactPoint;
    VxVector resolvedCentre;
    VxVector tangentialVelocity;
    VxVector normalVelocity;
    float startDistance;
    float endDistance;
};
struct LandContactTriangle {
    VxVector a, b, c;
};
constexpr int kLandContactMax = 128;
extern LandContact LandContacts[kLandContactMax];
extern LandContactTriangle LandContactTriangles[kLandContactMax];
extern int32_t LandContactCount;

struct LandRayQuery {
    float maxDistance;
    VxVector origin;
    VxVector direction;
    float hitDistance;
    VxVector hitPoint;
    uint32_t found;
    uint32_t attributes;
    int32_t angleX, angleZ;
    uint32_t unused;
    VxVector normal;
};

// ---- Cache ----
void InitLandPolygonCache();
inline void ResetLandPolygonCache() { InitLandPolygonCache(); }
int UpdateLandPolygonCache();
int CollectNearbyLandPolygons(LandSphereQuery* query);
LandPolygonCacheRecord* FindLandCacheRecord(const VxObject* object);
// Clears the object of the first record that holds it (recycled at the next update).
void LandForgetCachedObject(const VxObject* object);

// Inspection of the cache: the used list's head, the free counts, the hit list.
LandPolygonCacheRecord* LandCacheUsedHead();
int LandCacheFreeRecords();
int LandCacheFreePolygons();
extern LandPolygon* LandHitList[kLandHitMax];
extern int32_t LandHitCount;

// ---- Tests ----
void LandTriangleNormal(const VxVector* a, const VxVector* b, const VxVector* c, VxVector* out);
int FindFloorAndCeilingInEntry(const VxObject* object, LandFloorQuery* query);
int FindLandSurfacesAround(const VxObject* object, LandSurroundQuery* query);
// Refuses (0, no contacts) a radius of 0 or less.
int CollideSphereWithLandPolygons(const VxObject* object, LandSphereQuery* query, int vertexMode);
int CastRayAtLand(LandRayQuery* query);
int ProbeObjectFloorAndCeiling(LandFloorQuery* query, const VxObject* object);
float SegmentPointDistance(const VxVector* a, const VxVector* b, VxVector* nearest, const VxVector* p);
// Slope angles of a unit normal: X = asin(n.z), Z = -atan2(n.x, n.y), in 16-bit units.
void LandSlopeAngles(const VxVector& n, int32_t* angleX, int32_t* angleZ);
