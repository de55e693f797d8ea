// Temporary directories for tests, removed at program exit.
#pragma once
#include <string>

// A fresh empty temporary directory (removed at program exit).
std::string MakeTempDir(const char* tag);
