// The game's folders that compile as one unit (KORVALE_UNITY_FOLDERS in the
// top CMakeLists.txt) keep to what that asks of their files: no two .cpp files
// of a folder define a file-local name alike (a function, variable, constant,
// type, alias or enumerator in an unnamed namespace, or static, or a constant
// at namespace scope), not even as overloads of different parameters, since in
// one unit another file's overload can silently win a call; a using-directive
// at file scope only where every .cpp file of the folder has the same one; and
// every macro a .cpp file defines is #undef'd before the file ends. The check
// reads the sources as text (comments, strings and function bodies do not
// count) and names the two files and the name of each clash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/source_scan.h"

namespace {

namespace fs = std::filesystem;

struct UnityToken {
    std::string text;
    bool identifier = false;
};

// A .cpp file as tokens (comments, preprocessor lines and the insides of
// strings gone: a string is one token), with its #define and #undef lines in
// order (true for a definition).
struct UnityLexed {
    std::vector<UnityToken> tokens;
    std::vector<std::pair<bool, std::string>> macros;
};

bool UnityIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool UnityIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The end of the string or character literal that starts at `i` (its quote).
size_t UnityLiteralEnd(const std::string& s, size_t i) {
    const char quote = s[i++];
    while (i < s.size() && s[i] != quote && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
    return std::min(i + 1, s.size());
}

UnityLexed UnityLex(const std::string& text) {
    UnityLexed out;
    const std::string& s = text;
    bool lineStart = true;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
            continue;
        }
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive, with its continued lines.
            size_t end = i;
            while (end < s.size() && s[end] != '\n') end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
            static const std::regex directive(R"(^#\s*(define|undef)\s+([A-Za-z_]\w*))");
            std::smatch m;
            const std::string line = s.substr(i, end - i);
            if (std::regex_search(line, m, directive)) out.macros.emplace_back(m[1] == "define", m[2]);
            i = end;
            continue;
        }
        lineStart = false;
        if (UnityIdentStart(c)) {
            size_t end = i;
            while (end < s.size() && UnityIdentChar(s[end])) ++end;
            std::string word = s.substr(i, end - i);
            // A raw string: R"delim( ... )delim", with any encoding prefix.
            if (end < s.size() && s[end] == '"' && !word.empty() && word.back() == 'R') {
                const size_t open = s.find('(', end);
                const std::string close = ")" + s.substr(end + 1, open - end - 1) + "\"";
                const size_t stop = open == std::string::npos ? std::string::npos : s.find(close, open);
                i = stop == std::string::npos ? s.size() : stop + close.size();
                out.tokens.push_back({"\"\"", false});
                continue;
            }
            if (end < s.size() && (s[end] == '"' || s[end] == '\'') &&
                (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = UnityLiteralEnd(s, end);
                out.tokens.push_back({"\"\"", false});
                continue;
            }
            out.tokens.push_back({std::move(word), true});
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t end = i + 1;
            while (end < s.size() && (UnityIdentChar(s[end]) || s[end] == '.' || s[end] == '\'' ||
                                      ((s[end] == '+' || s[end] == '-') && std::strchr("eEpP", s[end - 1]) != nullptr)))
                ++end;
            out.tokens.push_back({s.substr(i, end - i), false});
            i = end;
        } else if (c == '"' || c == '\'') {
            i = UnityLiteralEnd(s, i);
            out.tokens.push_back({"\"\"", false});
        } else if (s.compare(i, 2, "::") == 0 || s.compare(i, 2, "->") == 0) {
            out.tokens.push_back({s.substr(i, 2), false});
            i += 2;
        } else {
            out.tokens.push_back({std::string(1, c), false});
            ++i;
        }
    }
    return out;
}

// What one .cpp file shows a unit: its file-local names (keyed by the named
// namespaces around them, "ns::Name"), its using-directives at namespace scope
// ("ns: using namespace x;") and the macros it leaves defined.
struct UnityFileNames {
    std::set<std::string> locals;
    std::set<std::string> directives;
    std::vector<std::string> openMacros;
};

bool UnityIs(const std::vector<UnityToken>& t, size_t i, const char* text) { return i < t.size() && t[i].text == text; }

// The index past the bracket that closes the one at `i` ((, [, { or <).
size_t UnityClose(const std::vector<UnityToken>& t, size_t i) {
    const std::string open = t[i].text;
    const std::string close = open == "(" ? ")" : open == "[" ? "]" : open == "{" ? "}" : ">";
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].text == open) {
            ++depth;
        } else if (t[i].text == close && --depth == 0) {
            return i + 1;
        } else if (open == "<" && (t[i].text == ";" || t[i].text == "{")) {
            return i;  // not a template's brackets after all
        }
    }
    return t.size();
}

// A declaration at namespace scope without its attributes, its template head
// and what parenthesised belongs to its type (alignas, decltype and the like);
// the bodies in it are single "{}" tokens.
std::vector<UnityToken> UnityPlain(const std::vector<UnityToken>& decl) {
    static const std::set<std::string> typeCalls = {"alignas",    "__attribute__", "__declspec", "decltype",
                                                    "__typeof__", "typeof",        "noexcept",   "requires"};
    std::vector<UnityToken> out;
    for (size_t i = 0; i < decl.size();) {
        if (UnityIs(decl, i, "[") && UnityIs(decl, i + 1, "[")) {
            i = UnityClose(decl, i);
        } else if (decl[i].text == "template" && UnityIs(decl, i + 1, "<")) {
            i = UnityClose(decl, i + 1);
        } else if (typeCalls.count(decl[i].text) != 0 && UnityIs(decl, i + 1, "(")) {
            i = UnityClose(decl, i + 1);
        } else {
            out.push_back(decl[i++]);
        }
    }
    return out;
}

// The names an unscoped enumeration's body declares: the first identifier of
// each item.
void UnityEnumerators(const std::vector<UnityToken>& body, std::vector<std::string>& names) {
    bool itemStart = true;
    int depth = 0;
    for (const UnityToken& t : body) {
        if (t.text == "(" || t.text == "{" || t.text == "[") ++depth;
        if (t.text == ")" || t.text == "}" || t.text == "]") --depth;
        if (depth == 0 && t.text == ",") {
            itemStart = true;
        } else if (itemStart && t.identifier) {
            names.push_back(t.text);
            itemStart = false;
        }
    }
}

// The names one declaration at namespace scope gives its file alone, with the
// declaration's tokens (bodies as "{}") and the bodies of the enumerations in
// it. `unnamed` tells whether an unnamed namespace encloses it.
std::vector<std::string> UnityDeclaredLocals(const std::vector<UnityToken>& decl,
                                             const std::vector<std::vector<UnityToken>>& bodies, bool unnamed) {
    std::vector<std::string> names;
    const std::vector<UnityToken> t = UnityPlain(decl);
    if (t.empty()) return names;
    const std::string& first = t[0].text;
    if (first == "static_assert" || first == "namespace" || first == "friend" || first == "asm") return names;
    if (first == "using") {
        if (unnamed && t.size() > 2 && t[1].identifier && t[2].text == "=") names.push_back(t[1].text);
        return names;
    }
    bool isStatic = false, isExtern = false, isInline = false, isConstexpr = false;
    for (const UnityToken& tok : t) {
        if (tok.text == "static") isStatic = true;
        if (tok.text == "extern") isExtern = true;
        if (tok.text == "inline") isInline = true;
        if (tok.text == "constexpr") isConstexpr = true;
    }
    if (first == "typedef") {
        if (!unnamed && !isStatic) return names;
        // The last name outside brackets, or the one a function pointer's (* names.
        for (size_t i = 0; i + 2 < t.size(); ++i)
            if (t[i].text == "(" && (t[i + 1].text == "*" || t[i + 1].text == "&") && t[i + 2].identifier) {
                names.push_back(t[i + 2].text);
                return names;
            }
        for (size_t i = t.size(); i-- > 1;)
            if (t[i].identifier) {
                names.push_back(t[i].text);
                break;
            }
        return names;
    }
    // A class, union or enumeration: its name, an unscoped enumeration's
    // enumerators, and any variables declared after its body.
    size_t i = 0;
    while (i < t.size() && (t[i].text == "static" || t[i].text == "const" || t[i].text == "constexpr" ||
                            t[i].text == "inline" || t[i].text == "typedef"))
        ++i;
    if (i < t.size() &&
        (t[i].text == "struct" || t[i].text == "class" || t[i].text == "union" || t[i].text == "enum")) {
        const bool isEnum = t[i].text == "enum";
        bool scoped = false;
        size_t j = i + 1;
        if (isEnum && (UnityIs(t, j, "class") || UnityIs(t, j, "struct"))) {
            scoped = true;
            ++j;
        }
        std::string typeName;
        if (j < t.size() && t[j].identifier && t[j].text != "final") typeName = t[j++].text;
        if (UnityIs(t, j, "final")) ++j;
        // A definition or a declaration of the type itself (not a variable of
        // an elaborated type): a body, a base or underlying type, or the end.
        size_t body = j;
        if (UnityIs(t, j, ":"))
            while (body < t.size() && t[body].text != "{}") ++body;
        if (body == t.size() || t[body].text == "{}" || t[body].text == ";") {
            if (unnamed && !typeName.empty()) names.push_back(typeName);
            if (isEnum && !scoped && unnamed && body < t.size() && t[body].text == "{}") {
                size_t which = 0;
                for (size_t k = 0; k < body; ++k) which += t[k].text == "{}";
                if (which < bodies.size()) UnityEnumerators(bodies[which], names);
            }
            // Declarators after the body: `struct {...} gName;`.
            if (body < t.size() && (unnamed || isStatic))
                for (size_t k = body + 1; k < t.size(); ++k)
                    if (t[k].identifier && (k + 1 == t.size() || t[k + 1].text == "=" || t[k + 1].text == "," ||
                                            t[k + 1].text == "[" || t[k + 1].text == "{}"))
                        names.push_back(t[k].text);
            return names;
        }
    }
    for (const UnityToken& tok : t)
        if (tok.text == "operator") return names;
    // A function or a variable: the name before the first bracket, "=", body,
    // comma or the end at the outer level.
    size_t stop = 0;
    int angle = 0;
    for (; stop < t.size(); ++stop) {
        const std::string& x = t[stop].text;
        if (x == "<" && stop > 0 && (t[stop - 1].identifier || t[stop - 1].text == ">")) {
            ++angle;
        } else if (x == ">" && angle > 0) {
            --angle;
        } else if (angle == 0 && (x == "(" || x == "=" || x == "[" || x == "{}" || x == ";" || x == ",")) {
            break;
        }
    }
    size_t nameAt = stop;
    bool function = false;
    if (stop < t.size() && t[stop].text == "(") {
        if (stop + 2 < t.size() && (t[stop + 1].text == "*" || t[stop + 1].text == "&") && t[stop + 2].identifier) {
            nameAt = stop + 2;  // a pointer to a function
        } else {
            nameAt = stop - 1;
            function = true;  // or a variable initialised in brackets
        }
    } else {
        nameAt = stop - 1;
    }
    if (stop == 0 || nameAt >= t.size() || !t[nameAt].identifier) return names;
    // A call at namespace scope (a macro) has no type before its name; a
    // qualified name defines what another scope declared.
    if (nameAt == 0 || t[nameAt - 1].text == "::" || t[nameAt - 1].text == "." || t[nameAt - 1].text == "->")
        return names;
    static const std::set<std::string> specifiers = {"static", "inline",   "constexpr",    "const",
                                                     "extern", "volatile", "thread_local", "typedef"};
    bool typed = false;
    for (size_t k = 0; k < nameAt; ++k)
        if (specifiers.count(t[k].text) == 0) typed = true;
    if (!typed) return names;
    // A constant at namespace scope is the file's own too: constexpr, or const
    // on the object itself (not only on what a pointer points at).
    bool pointer = false, constObject = isConstexpr;
    for (size_t k = 0; k < nameAt; ++k) {
        if (t[k].text == "*" || t[k].text == "&") pointer = true;
        if (t[k].text == "const" && !pointer) constObject = true;
    }
    if (pointer) constObject = isConstexpr || t[nameAt - 1].text == "const";
    const bool local = unnamed || isStatic || (!function && constObject && !isExtern && !isInline);
    if (!local || (isExtern && !unnamed)) return names;
    names.push_back(t[nameAt].text);
    if (function) return names;
    // More declarators: `int a = 1, b[2], *c;`.
    int depth = 0;
    for (size_t k = nameAt + 1; k < t.size(); ++k) {
        const std::string& x = t[k].text;
        if (x == "(" || x == "[") ++depth;
        if (x == ")" || x == "]") --depth;
        if (depth != 0 || x != ",") continue;
        size_t n = k + 1;
        while (n < t.size() && (t[n].text == "*" || t[n].text == "&" || t[n].text == "const")) ++n;
        if (n < t.size() && t[n].identifier &&
            (n + 1 == t.size() || t[n + 1].text == "=" || t[n + 1].text == "," || t[n + 1].text == "[" ||
             t[n + 1].text == "{}" || t[n + 1].text == "(" || t[n + 1].text == ";"))
            names.push_back(t[n].text);
    }
    return names;
}

UnityFileNames UnityScanFile(const std::string& text) {
    const UnityLexed lexed = UnityLex(text);
    const std::vector<UnityToken>& t = lexed.tokens;
    UnityFileNames out;
    // The namespaces open at this point: their names ("" for an unnamed one,
    // "extern" for a linkage block, which is no namespace).
    std::vector<std::string> scopes;
    std::vector<UnityToken> decl;
    std::vector<std::vector<UnityToken>> bodies;
    int parens = 0;
    const auto path = [&] {
        std::string p;
        for (const std::string& s : scopes)
            if (!s.empty() && s != "extern") p += s + "::";
        return p;
    };
    const auto unnamed = [&] { return std::find(scopes.begin(), scopes.end(), "") != scopes.end(); };
    const auto finish = [&] {
        if (decl.size() >= 3 && decl[0].text == "using" && decl[1].text == "namespace") {
            std::string d = "using namespace ";
            for (size_t k = 2; k < decl.size(); ++k) d += decl[k].text;
            out.directives.insert(path() + ": " + d + ";");
        } else {
            for (const std::string& n : UnityDeclaredLocals(decl, bodies, unnamed())) out.locals.insert(path() + n);
        }
        decl.clear();
        bodies.clear();
        parens = 0;
    };
    for (size_t i = 0; i < t.size();) {
        const std::string& x = t[i].text;
        if (x == ";" && parens == 0) {
            finish();
            ++i;
        } else if (x == "}" && parens == 0) {
            if (!decl.empty()) finish();
            if (!scopes.empty()) scopes.pop_back();
            ++i;
        } else if (x == "{") {
            const bool isNamespace = parens == 0 && !decl.empty() &&
                                     (decl[0].text == "namespace" ||
                                      (decl[0].text == "inline" && decl.size() > 1 && decl[1].text == "namespace"));
            if (isNamespace) {
                std::string name;
                for (const UnityToken& d : decl)
                    if (d.text != "namespace" && d.text != "inline") name += d.text;
                scopes.push_back(name);
                decl.clear();
                ++i;
                continue;
            }
            if (parens == 0 && decl.size() == 2 && decl[0].text == "extern" && decl[1].text == "\"\"") {
                scopes.push_back("extern");
                decl.clear();
                ++i;
                continue;
            }
            const size_t end = UnityClose(t, i);
            bodies.emplace_back(t.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                t.begin() + static_cast<std::ptrdiff_t>(std::max(end, i + 2) - 1));
            decl.push_back({"{}", false});
            i = end;
            // A function's body ends its definition: brackets before it, no
            // "=", and after the brackets only qualifiers or a trailing return
            // type. A class's, an initialiser's or a lambda's goes on to the
            // semicolon.
            if (parens != 0) continue;
            bool called = false, assigned = false, trailing = false;
            int depth = 0;
            for (size_t k = 0; k + 1 < decl.size(); ++k) {
                if (decl[k].text == "(") called = true;
                if (decl[k].text == "(" || decl[k].text == "[") ++depth;
                if (decl[k].text == ")" || decl[k].text == "]") --depth;
                if (decl[k].text == "=" && depth == 0) assigned = true;
                if (decl[k].text == "->" && called) trailing = true;
            }
            static const std::set<std::string> qualifiers = {")", "const", "noexcept", "override", "final", "mutable"};
            if (called && !assigned && decl.size() >= 2 &&
                (trailing || qualifiers.count(decl[decl.size() - 2].text) != 0))
                finish();
        } else {
            if (x == "(") ++parens;
            if (x == ")" && parens > 0) --parens;
            decl.push_back(t[i]);
            ++i;
        }
    }
    std::map<std::string, bool> open;
    for (const auto& [define, name] : lexed.macros) open[name] = define;
    for (const auto& [name, isOpen] : open)
        if (isOpen) out.openMacros.push_back(name);
    return out;
}

// The folders KORVALE_UNITY_FOLDERS lists in the top CMakeLists.txt of `root`,
// and the sources of src/ that a leaf library claims (they are in no folder's
// library).
std::vector<std::string> UnityFolders(const fs::path& root, std::set<std::string>& claimed) {
    // The file without its comments (from a '#' to the end of its line).
    std::string text;
    std::istringstream lines(sourcescan::ReadFile(root / "CMakeLists.txt"));
    for (std::string line; std::getline(lines, line);) text += line.substr(0, line.find('#')) + "\n";
    std::vector<std::string> folders;
    static const std::regex list(R"(set\(\s*KORVALE_UNITY_FOLDERS\b([^)]*)\))");
    std::smatch m;
    if (std::regex_search(text, m, list)) {
        std::istringstream words(m[1].str());
        for (std::string w; words >> w;) folders.push_back(w);
    }
    static const std::regex leaf(R"(korvale_library\(\s*\w+([^)]*)\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), leaf); it != std::sregex_iterator(); ++it) {
        std::istringstream words((*it)[1].str());
        for (std::string w; words >> w;)
            if (w.rfind("src/", 0) == 0) claimed.insert(w);
    }
    return folders;
}

// What keeps the listed folders of the tree at `root` from compiling as one
// unit each, one line a finding; `listed` tells how many folders were listed.
std::vector<std::string> UnityFindings(const fs::path& root, size_t* listed = nullptr) {
    std::set<std::string> claimed;
    const std::vector<std::string> folders = UnityFolders(root, claimed);
    if (listed != nullptr) *listed = folders.size();
    std::vector<std::string> findings;
    for (const std::string& folder : folders) {
        const fs::path dir = root / "src" / folder;
        if (!fs::is_directory(dir)) {
            findings.push_back("KORVALE_UNITY_FOLDERS lists src/" + folder + ", which is not a folder");
            continue;
        }
        std::map<std::string, UnityFileNames> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp" || claimed.count(file) != 0 ||
                (name.size() >= 9 && name.compare(name.size() - 9, 9, "_main.cpp") == 0))
                continue;
            files[file] = UnityScanFile(sourcescan::ReadFile(entry.path()));
        }
        std::map<std::string, std::string> firstOf;
        for (const auto& [file, names] : files) {
            for (const std::string& n : names.locals) {
                const auto [it, fresh] = firstOf.emplace(n, file);
                if (!fresh)
                    findings.push_back(it->second + " and " + file + " both define the file-local name " + n +
                                       " (src/" + folder + " compiles as one unit)");
            }
            for (const std::string& d : names.directives)
                for (const auto& [other, otherNames] : files)
                    if (otherNames.directives.count(d) == 0) {
                        findings.push_back(file + " has `" + d.substr(d.find(": ") + 2) + "` at file scope, which " +
                                           other + " has not (a unit would show it that file too)");
                        break;
                    }
            for (const std::string& macro : names.openMacros)
                findings.push_back(file + " leaves the macro " + macro + " defined: #undef it before the file ends");
        }
    }
    return findings;
}

std::string UnityLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "  " + l + "\n";
    return s;
}

TEST(UnityNames, TheListedFoldersCompileAsOneUnitEach) {
    size_t listed = 0;
    const std::vector<std::string> findings = UnityFindings(KORVALE_SOURCE_DIR, &listed);
    EXPECT_GT(listed, 0u) << "no folder found in KORVALE_UNITY_FOLDERS";
    EXPECT_TRUE(findings.empty()) << UnityLines(findings);
}

// A tree of two folders written to a temporary directory: src/alpha and
// src/boss/beta listed, src/gamma not.
struct UnityCase {
    const char* what;
    const char* alpha_one;  // src/alpha/one.cpp
    const char* alpha_two;  // src/alpha/two.cpp
    const char* finding;    // the one finding expected, or "" for none
};

TEST(UnityNames, AFixtureTreeShowsEachKindOfClashAndNothingElse) {
    const UnityCase cases[] = {
        {"overloads of different parameters in unnamed namespaces",
         "namespace {\nint Helper(int a) { return a; }\n}  // namespace\n",
         "namespace {\nfloat Helper(float a, float b) {\n    return a + b;\n}\n}\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name Helper"},
        {"static variables", "static int gCount = 0;\n", "static const char* gCount[] = {\"a\", \"b\"};\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name gCount"},
        {"a static function and a constant", "static void Tick(Task* task) {\n    task->n++;\n}\n",
         "constexpr int kLimit = 3, Tick = 4;\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name Tick"},
        {"types", "namespace {\nstruct Row {\n    int a;\n};\n}\n",
         "namespace {\nclass Row : public Base {\n  public:\n    void Run() override {}\n};\n}\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name Row"},
        {"a constant after a function with default arguments",
         "namespace {\nvoid Place(const Node* n, bool rotate = true) {\n    Turn(n, rotate);\n}\n\nconstexpr uint32_t "
         "kWords = 4096;\n}\n",
         "namespace {\nconstexpr uint32_t kWords = kOther / 2;\n}\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name kWords"},
        {"an alias and a type", "namespace {\nusing Table = int[4];\n}\n",
         "namespace {\ntemplate <typename T>\nstruct Table {\n    T t;\n};\n}\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name Table"},
        {"an enumerator", "namespace {\nenum Mode { kIdle, kRun = 2 };\n}\n",
         "namespace {\nconstexpr float kRun = 1.0f;\n}\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name kRun"},
        {"constants in a named namespace", "namespace game {\nconst float kGravity = 9.8f;\n}\n",
         "namespace game {\nnamespace {\nint kGravity(int x) { return x; }\n}\n}\n",
         "src/alpha/one.cpp and src/alpha/two.cpp both define the file-local name game::kGravity"},
        {"a using-directive in one file", "#include \"x.h\"\nusing namespace game_detail;\nvoid A() {}\n",
         "void B() {}\n",
         "src/alpha/one.cpp has `using namespace game_detail;` at file scope, which src/alpha/two.cpp has not"},
        {"a macro left defined", "#define SQUARE(x) ((x) * (x))\nint A() { return SQUARE(2); }\n",
         "#define ONE 1\nint B() { return ONE; }\n#undef ONE\n", "src/alpha/one.cpp leaves the macro SQUARE defined"},
        {"names of function bodies, members, comments and strings",
         "// static int Helper(int);\nnamespace {\nstruct One {\n    static int Helper(int);\n    int gCount;\n};\n"
         "void Run() {\n    static int gCount = 0;\n    auto Helper = [] { return \"static int gCount;\"; };\n}\n}\n",
         "/* namespace { int Helper(); } */\nnamespace {\nstruct Two {\n    static int Helper(int);\n};\n"
         "int Two::Helper(int a) {\n    static int gCount = a;\n    return gCount;\n}\n}\n",
         ""},
        {"names each file declares with outer linkage", "int Shared(int a) { return a; }\nextern const int kShared;\n",
         "int Shared(int a);\nconst int* kShared = nullptr;\nextern \"C\" {\nvoid Run(void);\n}\n", ""},
        {"the same using-directive in every file and namespace aliases",
         "using namespace game_detail;\nnamespace fs = std::filesystem;\n",
         "using namespace game_detail;\nnamespace fs = std::filesystem;\n", ""},
        {"macros each undefined", "#define SQUARE(x) \\\n    ((x) * (x))\nint A();\n#undef SQUARE\n",
         "#define SQUARE(x) ((x) * (x))\n#undef SQUARE\n", ""},
    };
    const fs::path root = fs::temp_directory_path() / ("korvale_unity_names_" + std::to_string(::getpid()));
    const auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary) << text;
    };
    for (const UnityCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        write("CMakeLists.txt",
              "# set(KORVALE_UNITY_FOLDERS gamma)\nset(KORVALE_UNITY_FOLDERS alpha\n    boss/beta)\n"
              "korvale_library(korvale_alone src/alpha/alone.cpp)\n");
        write("src/alpha/one.cpp", c.alpha_one);
        write("src/alpha/two.cpp", c.alpha_two);
        // The same names in another listed folder, in an unlisted one, in a
        // claimed file, a program's main file and a header clash with nothing.
        for (const char* other : {"src/boss/beta/one.cpp", "src/gamma/one.cpp", "src/gamma/two.cpp",
                                  "src/alpha/alone.cpp", "src/alpha/tool_main.cpp", "src/alpha/one.h"})
            write(other, c.alpha_two);
        const std::vector<std::string> findings = UnityFindings(root);
        if (*c.finding == '\0') {
            EXPECT_TRUE(findings.empty()) << UnityLines(findings);
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << UnityLines(findings);
        EXPECT_EQ(findings[0].rfind(c.finding, 0), 0u) << findings[0];
    }
    // A subfolder belongs to its folder; a listed folder that is missing is named.
    fs::remove_all(root);
    write("CMakeLists.txt", "set(KORVALE_UNITY_FOLDERS alpha stg99)\n");
    write("src/alpha/one.cpp", "static int Shared();\n");
    write("src/alpha/deep/two.cpp", "namespace {\nint Shared = 1;\n}\n");
    const std::vector<std::string> findings = UnityFindings(root);
    ASSERT_EQ(findings.size(), 2u) << UnityLines(findings);
    EXPECT_EQ(findings[0],
              "src/alpha/deep/two.cpp and src/alpha/one.cpp both define the file-local name Shared "
              "(src/alpha compiles as one unit)");
    EXPECT_EQ(findings[1], "KORVALE_UNITY_FOLDERS lists src/stg99, which is not a folder");
    fs::remove_all(root);
}

}  // namespace
