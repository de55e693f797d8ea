// Test records below 4 GiB (platform/low_memory.h). What a data record's 32-bit
// reference points to (model nodes, models, chunk lists, key arrays, texture
// tables) must lie there, so tests build such records here instead of on the
// stack or in plain containers.
//
//   lowtest::LowObject<Tree> tree;      // tree->root(), *tree
//   lowtest::LowVector<VxObject> nodes(3);  // value-initialised, like VxObject nodes[3]{}
#pragma once
#include <utility>
#include <vector>

#include "platform/low_memory.h"

namespace lowtest {

// One object made with LowNew (value-initialised when no arguments are given)
// and destroyed with the holder. Neither copied nor moved: records point into it.
template <class T>
class LowObject {
public:
    template <class... Args>
    explicit LowObject(Args&&... args) : object_(LowNew<T>(std::forward<Args>(args)...)) {}
    ~LowObject() { LowDelete(object_); }
    LowObject(const LowObject&) = delete;
    LowObject& operator=(const LowObject&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }
    T* get() const { return object_; }

private:
    T* object_;
};

template <class T>
using LowVector = std::vector<T, LowAllocator<T>>;

// A copy of a container's elements below 4 GiB.
template <class Container>
auto ToLow(const Container& c) {
    using T = typename Container::value_type;
    return LowVector<T>(c.begin(), c.end());
}

}  // namespace lowtest
