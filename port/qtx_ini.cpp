#include "port/qtx_ini.h"

#include <algorithm>
#include <cstdio>
#include <locale>
#include <new>
#include <sstream>
#include <vector>

#include "port/qtx_file.h"

namespace {

bool OnlyBlanks(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::string TrimRightBlanks(const std::string& text) {
    const size_t last = text.find_last_not_of(" \t");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace

std::string QTX_Trim(const std::string& text) {
    static const char kBlanks[] = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string QTX_IntToString(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

int QTXIniFile::CheckNames(const std::string& section, const std::string& key) {
    return (!section.empty() && !key.empty()) ? QTX_INI_OK : QTX_INI_BAD_NAME;
}

int QTXIniFile::IsNumber(const std::string& text) {
    if (text.empty() || text.size() > 5) return QTX_INI_NOT_A_NUMBER;
    for (char c : text)
        if (c >= '0' && c <= '9') return QTX_INI_OK;
    return QTX_INI_NOT_A_NUMBER;
}

int QTXIniFile::GetInt(int defaultValue, const std::string& key, const std::string& section, int* out) const {
    int value = defaultValue;
    if (out) *out = defaultValue;
    if (!loaded_) return QTX_INI_NOT_LOADED;
    if (CheckNames(section, key) != QTX_INI_OK) return QTX_INI_BAD_NAME;
    const auto it = entries_.find(section + "&" + key);
    if (it == entries_.end()) return QTX_INI_NO_ENTRY;
    if (IsNumber(it->second) != QTX_INI_OK) return QTX_INI_NOT_A_NUMBER;
    // The leading decimal integer as a formatted extraction reads it; when the text
    // does not start with one the default stays.
    std::istringstream stream(it->second);
    stream.imbue(std::locale::classic());
    int parsed = 0;
    if (stream >> parsed) value = parsed;
    if (out) *out = value;
    return QTX_INI_OK;
}

int QTXIniFile::Load(const std::string& path) {
    if (path.empty()) return QTX_INI_FILE_ERROR;
    QTXFile file;
    loaded_ = file.Open(path.c_str(), QTX_MODE_READ);
    path_ = path;
    if (!loaded_) return QTX_INI_FILE_ERROR;
    const int32_t size = file.GetSize();
    if (size < 0 || !file.Rewind()) return QTX_INI_FILE_ERROR;
    std::vector<char> text;
    try {
        text.resize(static_cast<size_t>(size) + 1);
    } catch (const std::bad_alloc&) {
        return QTX_INI_FILE_ERROR;
    }
    size_t got = 0;
    if (size != 0 && (!file.Read(text.data(), static_cast<size_t>(size), &got) || got != static_cast<size_t>(size)))
        return QTX_INI_FILE_ERROR;
    text[static_cast<size_t>(size)] = 0;
    Parse(text.data(), static_cast<size_t>(size));
    return QTX_INI_OK;
}

void QTXIniFile::Parse(const char* text, size_t length) {
    std::string line;
    std::string section;
    // Positions 0..length inclusive: the end of the text ends the last line too.
    for (size_t i = 0; i <= length; ++i) {
        const char c = i < length ? text[i] : 0;
        if (c == '\r' || c == '\n' || c == 0) {
            HandleLine(line, section);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
}

void QTXIniFile::HandleLine(const std::string& line, std::string& section) {
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open != std::string::npos && close != std::string::npos && open != close + 1) {
        if (open < close) section = QTX_Trim(line.substr(open + 1, close - open - 1));
        else section = QTX_Trim(line.substr(open + 1));
        return;
    }
    if (section.empty()) return;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    if (line[0] == '#' || line.compare(0, 2, "//") == 0) return;
    const std::string key = QTX_Trim(line.substr(0, equals));
    std::string value = QTX_Trim(line.substr(equals + 1));
    if (OnlyBlanks(key) || OnlyBlanks(value)) return;
    const size_t hash = value.find(" #");
    const size_t slashes = value.find(" //");
    const size_t cut = std::min(hash, slashes);
    if (cut != std::string::npos) value = TrimRightBlanks(value.substr(0, cut));
    entries_[section + "&" + key] = value;
}
