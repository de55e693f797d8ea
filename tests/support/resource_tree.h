// A throw-away resource tree for tests that read game files: a fresh directory
// under the system's temporary folder, made the path base of the port's file
// layer for the test's lifetime and removed afterwards.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/qtx_path.h"

namespace testtree {

class ResourceTree {
public:
    ResourceTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-tree-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        char* made = mkdtemp(buf.data());
        root_ = made ? made : "";
        previousBase_ = QTX_GetPathBase();
        QTX_SetPathBase(root_.c_str());
        QTX_FlushPathCache();
    }
    ~ResourceTree() {
        QTX_SetPathBase(previousBase_.c_str());
        QTX_FlushPathCache();
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    ResourceTree(const ResourceTree&) = delete;
    ResourceTree& operator=(const ResourceTree&) = delete;

    const std::string& Root() const { return root_; }

    // Writes bytes to root/relative ("/" separated), creating folders.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        std::filesystem::path p = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        QTX_FlushPathCache();
    }
    // The same below "resource/gd_PC/".
    void WriteData(const std::string& name, const std::vector<uint8_t>& bytes) const {
        Write("resource/gd_PC/" + name, bytes);
    }
    void Remove(const std::string& relative) const {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(root_) / relative, ec);
        QTX_FlushPathCache();
    }

private:
    std::string root_;
    std::string previousBase_;
};

}  // namespace testtree
