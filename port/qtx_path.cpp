// Case-insensitive resolution of game paths on a case-sensitive file system.
#include "port/qtx_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One directory's entries, keyed by their lower-cased name. When two entries
// differ only in case the one that sorts first byte-wise wins, so the choice does
// not depend on the order the system lists them in.
struct DirListing {
    std::unordered_map<std::string, std::string> byLower;
};

std::mutex gMutex;
std::atomic<QTXOpenObserver> gOpenObserver{nullptr};
std::unordered_map<std::string, DirListing> gListings;
std::string gBase;

bool Exists(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

DirListing ReadListing(const std::string& hostDir) {
    DirListing listing;
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return listing;
    while (struct dirent* e = readdir(dir)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        std::string lower = LowerAscii(name);
        auto it = listing.byLower.find(lower);
        if (it == listing.byLower.end()) {
            listing.byLower.emplace(std::move(lower), std::string(name));
        } else if (name < std::string_view(it->second)) {
            it->second = std::string(name);
        }
    }
    closedir(dir);
    return listing;
}

std::string Join(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

// The entry of hostDir whose name equals comp ignoring case, or "" when none.
// Caller holds gMutex. A cached answer is checked against the disk; a miss or a
// stale answer re-reads the directory once.
std::string FindIgnoringCase(const std::string& hostDir, std::string_view comp) {
    std::string lower = LowerAscii(comp);
    auto it = gListings.find(hostDir);
    if (it != gListings.end()) {
        auto hit = it->second.byLower.find(lower);
        if (hit != it->second.byLower.end() && Exists(Join(hostDir, hit->second))) return hit->second;
    }
    DirListing fresh = ReadListing(hostDir);
    std::string found;
    if (auto hit = fresh.byLower.find(lower); hit != fresh.byLower.end()) found = hit->second;
    gListings[hostDir] = std::move(fresh);
    return found;
}

}  // namespace

std::string QTX_ResolvePath(const char* gamePath) {
    if (!gamePath || !*gamePath) return std::string();

    // Split at both separators; empty and "." components disappear.
    std::vector<std::string_view> comps;
    std::string_view path(gamePath);
    const bool absolute = path.front() == '/' || path.front() == '\\';
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find_first_of("/\\", pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view comp = path.substr(pos, end - pos);
        if (!comp.empty() && comp != ".") comps.push_back(comp);
        pos = end + 1;
    }

    std::lock_guard<std::mutex> lock(gMutex);
    std::string out;
    std::string hostDir;
    if (absolute) {
        out = "/";
        hostDir = "/";
    } else if (!gBase.empty()) {
        out = gBase;
        hostDir = gBase;
    } else {
        hostDir = ".";
    }

    bool matching = true;
    for (std::string_view comp : comps) {
        std::string actual(comp);
        if (matching && comp != "..") {
            if (!Exists(Join(hostDir, comp))) {
                std::string found = FindIgnoringCase(hostDir, comp);
                if (found.empty()) {
                    matching = false;  // nothing below a missing entry can match
                } else {
                    actual = std::move(found);
                }
            }
        }
        hostDir = Join(hostDir, actual);
        out = out.empty() ? actual : Join(out, actual);
    }
    if (out.empty()) out = ".";
    return out;
}

FILE* QTX_OpenResolved(const char* gamePath, const char* mode) {
    if (!mode || !*mode) return nullptr;
    std::string host = QTX_ResolvePath(gamePath);
    if (host.empty()) return nullptr;
    FILE* f = std::fopen(host.c_str(), mode);
    if (f != nullptr)
        if (QTXOpenObserver observer = gOpenObserver.load()) observer(host.c_str(), mode);
    return f;
}

void QTX_SetOpenObserver(QTXOpenObserver observer) { gOpenObserver.store(observer); }

void QTX_SetPathBase(const char* hostDir) {
    std::lock_guard<std::mutex> lock(gMutex);
    gBase = hostDir ? hostDir : "";
    while (gBase.size() > 1 && gBase.back() == '/') gBase.pop_back();
}

std::string QTX_GetPathBase() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gBase;
}

void QTX_FlushPathCache() {
    std::lock_guard<std::mutex> lock(gMutex);
    gListings.clear();
}
