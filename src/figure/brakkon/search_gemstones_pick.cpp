// The piece choice of the treasure hunt: one-player (also the two-player
// variants above 2), the single piece and the spread pieces of two-player play.
//
// A slot is filled only from a candidate that exists: with no candidates for a
// slot it stays empty and is not counted, so a hunt with fewer places ends with
// fewer pieces.
#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"

namespace {

float Uniform() { return float(crt::rand()) / 32768.0f; }

void Discard() {
    if (DemoMode != 0) return;
    const uint32_t n = GlobalFrameCounter & 0x3FFu;
    for (uint32_t i = 0; i < n; ++i) crt::rand();
}

// trunc(u * n) for the list draws.
int32_t Draw(int32_t n) { return crt::FloatToInt(Uniform() * float(n)); }

void Fill(HuntCandidate& slot, const HuntCandidate& from) {
    slot.kind = from.kind;
    slot.subKind = from.subKind;
    slot.position = from.position;
}

// Removes entry k of a list: the last entry moves into its place.
void Remove(SearchGemstonesWork* w, int list, int32_t k) {
    int16_t& n = w->listCounts[list];
    if (k < 0 || k >= n) return;
    if (k != n - 1) w->lists[list][k] = w->lists[list][n - 1];
    --n;
}

struct Ranked {
    const HuntCandidate* entry;
    int list;
    int32_t index;
    int32_t rank;
    float score;
};

void Gather(const SearchGemstonesWork* w, int list, std::vector<Ranked>& out) {
    if (w->lists[list] == nullptr) return;
    for (int32_t i = 0; i < w->listCounts[list]; ++i) out.push_back({&w->lists[list][i], list, i, 0, 0.0f});
}

float DistanceScore(const VxVector& p, const VxVector& s0) {
    const float dx = p.x - s0.x, dy = p.y - s0.y, dz = p.z - s0.z;
    const float sq = dx * dx + dy * dy + dz * dz;
    return sq < 0.025f ? 0.0f : std::sqrt(sq);
}

float CrossScore(const VxVector& p, const VxVector& s0, const VxVector& s1) {
    const float ax = p.x - s1.x, ay = p.y - s1.y, az = p.z - s1.z;
    const float bx = p.x - s0.x, by = p.y - s0.y, bz = p.z - s0.z;
    const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::sqrt(cx * cx + cy * cy + cz * cz);
}

// Ranks 0 (smallest score) to n - 1, the later entry ranking higher on equal
// scores, then the entry of rank trunc(n - u n / 2), held to n - 1.
const Ranked* Pick(std::vector<Ranked>& c) {
    const size_t n = c.size();
    if (n == 0) return nullptr;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            if (c[j].score < c[i].score) ++c[i].rank;
            else ++c[j].rank;
        }
    const float fn = float(n);
    int32_t k = crt::FloatToInt(fn - Uniform() * fn * 0.5f);
    if (k > int32_t(n) - 1) k = int32_t(n) - 1;
    for (const Ranked& r : c)
        if (r.rank == k) return &r;
    return nullptr;
}

// Slot 0 from lists A and D: an A pick leaves list A whole unless `takeA`; a D
// pick leaves list D.
void PickFirst(SearchGemstonesWork* w, bool takeA) {
    if (w->slots[0].kind == kHuntFound) return;
    const int32_t a = w->listCounts[kHuntListA], d = w->listCounts[kHuntListD];
    if (a + d <= 0) return;
    int32_t k = Draw(a + d);
    if (k < a) {
        Fill(w->slots[0], w->lists[kHuntListA][k]);
        if (takeA) Remove(w, kHuntListA, k);
    } else {
        k -= a;
        if (k >= d) k = 0;
        Fill(w->slots[0], w->lists[kHuntListD][k]);
        Remove(w, kHuntListD, k);
    }
    ++w->remaining;
}

}  // namespace

void PickHuntPiecesOnePlayer(SearchGemstonesWork* w) {
    Discard();
    PickFirst(w, false);
    if (w->slots[1].kind != kHuntFound) {
        std::vector<Ranked> c;
        Gather(w, kHuntListB, c);
        Gather(w, kHuntListD, c);
        for (Ranked& r : c) r.score = DistanceScore(r.entry->position, w->slots[0].position);
        if (const Ranked* r = Pick(c)) {
            Fill(w->slots[1], *r->entry);
            ++w->remaining;
        }
    }
    if (w->slots[2].kind != kHuntFound) {
        std::vector<Ranked> c;
        Gather(w, kHuntListC, c);
        for (Ranked& r : c) r.score = CrossScore(r.entry->position, w->slots[0].position, w->slots[1].position);
        if (const Ranked* r = Pick(c)) {
            Fill(w->slots[2], *r->entry);
            ++w->remaining;
        }
    }
}

void PickHuntPieceSingle(SearchGemstonesWork* w) {
    Discard();
    if (w->slots[0].kind == kHuntFound) return;
    const int32_t a = w->listCounts[0], b = w->listCounts[1], c = w->listCounts[2], d = w->listCounts[3];
    if (a + b + c + d <= 0) return;
    const int32_t r = Draw(a + b + c + d);
    int list = kHuntListA;
    int32_t k = r;
    if (r >= a + b + c) {
        list = kHuntListD;
        k = r - (a + b + c);
    } else if (r >= a + b) {
        list = kHuntListC;
        k = r - (a + b);
    } else if (r >= a) {
        list = kHuntListB;
        k = r - a;
    }
    if (k >= w->listCounts[list]) k = 0;
    Fill(w->slots[0], w->lists[list][k]);
    if (list != kHuntListA) Remove(w, list, k);
    ++w->remaining;
}

void PickHuntPiecesSpread(SearchGemstonesWork* w) {
    Discard();
    PickFirst(w, true);
    if (w->slots[1].kind != kHuntFound) {
        std::vector<Ranked> c;
        Gather(w, kHuntListB, c);
        Gather(w, kHuntListD, c);
        for (Ranked& r : c) r.score = DistanceScore(r.entry->position, w->slots[0].position);
        if (const Ranked* r = Pick(c)) {
            const HuntCandidate chosen = *r->entry;
            Fill(w->slots[1], chosen);
            ++w->remaining;
            for (int list : {kHuntListB, kHuntListD})
                for (int32_t i = w->listCounts[list] - 1; i >= 0; --i)
                    if (w->lists[list][i].kind == chosen.kind && w->lists[list][i].subKind == chosen.subKind)
                        Remove(w, list, i);
        }
    }
    if (w->slots[2].kind != kHuntFound) {
        std::vector<Ranked> c;
        for (int list : {kHuntListC, kHuntListB, kHuntListA, kHuntListD}) Gather(w, list, c);
        for (Ranked& r : c) r.score = CrossScore(r.entry->position, w->slots[0].position, w->slots[1].position);
        if (const Ranked* r = Pick(c)) {
            Fill(w->slots[2], *r->entry);
            ++w->remaining;
        }
    }
}
