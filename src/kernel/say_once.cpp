#include "src/kernel/say_once.h"

#include <mutex>
#include <set>

#include "platform/win_debug.h"

namespace {

std::recursive_mutex& SayLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

bool SayOnce(const std::string& line) {
    static std::set<std::string> said;
    std::lock_guard<std::recursive_mutex> hold(SayLock());
    if (!said.insert(line).second) return false;
    win::OutputDebugString(line.c_str());
    return true;
}

bool SayOnce(bool& said, const std::string& line) {
    std::lock_guard<std::recursive_mutex> hold(SayLock());
    if (said) return false;
    said = true;
    win::OutputDebugString(line.c_str());
    return true;
}
