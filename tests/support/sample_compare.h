// Comparing captured sound with the samples it should hold.
#pragma once

#include <cmath>
#include <vector>

namespace samples {

// Normalised correlation of two equally long runs of samples (1 for the same
// shape at any level).
inline double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb + 1e-30);
}

}  // namespace samples
