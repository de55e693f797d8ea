// INI settings files and the small string functions the port shares.
//
// Syntax read by QTXIniFile::Load:
//   [section]          sets the current section (name trimmed); an empty name
//                      drops the key lines that follow until the next header
//   key = value        stored under the composite key "section&key"
//   # ... or // ...    comment lines (column 0 only)
// A value ends before the first " #" or " //". Lines outside a section, lines
// without "=", and lines with an empty key or value store nothing.
#pragma once
#include <map>
#include <string>

// Result codes of the INI functions.
enum QTXIniResult : int {
    QTX_INI_NOT_A_NUMBER = 0,  // the entry exists but is not a number
    QTX_INI_NOT_LOADED = 1,    // the object holds no loaded file
    QTX_INI_NO_ENTRY = 2,      // no such entry
    QTX_INI_BAD_NAME = 3,      // empty section or key name
    QTX_INI_OK = 4,
    QTX_INI_FILE_ERROR = 5,  // the file could not be opened or read
};

class QTXIniFile {
public:
    // Reads the file at `path` (a game path) and adds its entries; an entry with
    // an equal composite key gets the new value. QTX_INI_OK, or QTX_INI_FILE_ERROR
    // when the path is empty or the file cannot be opened, positioned or read.
    int Load(const std::string& path);
    // Parses text as the contents of a file (used by Load).
    void Parse(const char* text, size_t length);

    // Stores `defaultValue` in *out, then looks up section&key: QTX_INI_NOT_LOADED,
    // QTX_INI_BAD_NAME, QTX_INI_NO_ENTRY, QTX_INI_NOT_A_NUMBER (default kept) or
    // QTX_INI_OK with the value's leading integer in *out.
    int GetInt(int defaultValue, const std::string& key, const std::string& section, int* out) const;

    // QTX_INI_OK when both names are non-empty, else QTX_INI_BAD_NAME.
    static int CheckNames(const std::string& section, const std::string& key);
    // QTX_INI_OK when the text has 1 to 5 characters and at least one decimal digit.
    static int IsNumber(const std::string& text);

    const std::map<std::string, std::string>& Entries() const { return entries_; }
    bool IsLoaded() const { return loaded_; }
    bool IsModified() const { return modified_; }
    const std::string& GetPath() const { return path_; }

private:
    void HandleLine(const std::string& line, std::string& section);

    std::map<std::string, std::string> entries_;
    bool loaded_ = false;
    bool modified_ = false;
    std::string path_;
};

// Copy without the leading and trailing characters of " \t\r\n".
std::string QTX_Trim(const std::string& text);
// The value formatted with "%d".
std::string QTX_IntToString(int value);
