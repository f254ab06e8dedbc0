// Every text the program can show is a string literal of its C++ or QML sources. None of them may
// name Apple's machines, apps or panes, or a touch gesture, to a Linux user, unless the Linux
// wording table rewords it where it is shown, or it is one of the few texts kept on purpose
// (reachable_texts_kept.txt: texts about another device's data, or a server's contract).
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux_wording.h"

namespace velmora::platform {
namespace {
namespace reachable {

namespace fs = std::filesystem;

struct Literal {
    std::size_t line;
    std::string text;  // escapes decoded, adjacent pieces joined
};

void appendUTF8(std::string& out, std::uint32_t c) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    out.append(bytes, static_cast<std::size_t>(length));
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The characters a quoted literal stands for. In C++ "\xE2" is one byte; in QML (JavaScript) it
// is the character U+00E2.
std::string decoded(std::string_view body, bool javaScript) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        const auto hexRun = [&](std::size_t most) {
            std::size_t end = i + 1;
            while (end < body.size() && end - (i + 1) < most && isHex(body[end])) ++end;
            const auto value = static_cast<std::uint32_t>(std::stoul(std::string(body.substr(i + 1, end - i - 1)), nullptr, 16));
            i = end - 1;
            return value;
        };
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            case 'x':
                if (javaScript) appendUTF8(out, hexRun(2));
                else out += static_cast<char>(hexRun(8) & 0xFF);
                break;
            case 'u':
                if (javaScript && i + 1 < body.size() && body[i + 1] == '{') {
                    const auto close = body.find('}', i);
                    appendUTF8(out, static_cast<std::uint32_t>(std::stoul(std::string(body.substr(i + 2, close - i - 2)), nullptr, 16)));
                    i = close;
                } else {
                    appendUTF8(out, hexRun(4));
                }
                break;
            case 'U': appendUTF8(out, hexRun(8)); break;
            default: out += e; break;  // \" \' \\ \? and a line continuation's newline
        }
    }
    return out;
}

bool isIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The string literals of a C++ or QML source, in order. Literals that only white space and
// comments separate are one text (C++ joins them); in QML a "+" between them joins them too.
std::vector<Literal> literals(const std::string& source, bool qml) {
    std::vector<Literal> out;
    std::size_t line = 1;
    bool joinable = false;                    // only blanks, comments (and a "+" in QML) since then
    bool sawPlus = false;
    const std::size_t n = source.size();
    const auto advance = [&](std::size_t from, std::size_t to) {
        line += static_cast<std::size_t>(std::count(source.begin() + static_cast<std::ptrdiff_t>(from),
                                                    source.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    };
    std::size_t i = 0;
    bool lineStart = true;
    while (i < n) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) i = n;
            continue;
        }
        if (source.compare(i, 2, "/*") == 0) {
            const auto end = source.find("*/", i + 2);
            const std::size_t to = end == std::string::npos ? n : end + 2;
            advance(i, to);
            i = to;
            continue;
        }
        if (!qml && c == '#' && lineStart) {
            // A preprocessor line: an include names a file, not a text.
            std::size_t end = source.find('\n', i);
            if (end == std::string::npos) end = n;
            if (source.compare(i, 8, "#include") == 0) {
                i = end;
                continue;
            }
        }
        lineStart = false;
        if (qml && c == '+' && joinable && !sawPlus) {
            sawPlus = true;
            ++i;
            continue;
        }
        if (!qml && (std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            std::size_t end = i;
            while (end < n && isIdentifierCharacter(source[end])) ++end;
            const std::string word = source.substr(i, end - i);
            if (end < n && source[end] == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                const auto open = source.find('(', end);
                const std::string delimiter = ")" + source.substr(end + 1, open - end - 1) + "\"";
                const auto close = source.find(delimiter, open);
                const std::size_t startLine = line;
                std::string body = source.substr(open + 1, close - open - 1);
                advance(i, close + delimiter.size());
                if (joinable && !out.empty()) out.back().text += body;
                else out.push_back({startLine, std::move(body)});
                joinable = true;
                i = close + delimiter.size();
                continue;
            }
            if (end < n && source[end] == '"' && (word == "u8" || word == "u" || word == "U" || word == "L")) {
                i = end;  // the prefix of the literal that follows
                continue;
            }
            joinable = false;
            i = end;
            continue;
        }
        if (!qml && std::isdigit(static_cast<unsigned char>(c))) {
            // A number, with its digit separators (1'000'000) and exponent signs.
            std::size_t end = i + 1;
            while (end < n && (isIdentifierCharacter(source[end]) || source[end] == '.' ||
                               (source[end] == '\'' && end + 1 < n && isIdentifierCharacter(source[end + 1])) ||
                               ((source[end] == '+' || source[end] == '-') && std::strchr("eEpP", source[end - 1])))) {
                ++end;
            }
            joinable = false;
            i = end;
            continue;
        }
        const bool quote = c == '"' || (qml && (c == '\'' || c == '`'));
        if (quote) {
            std::size_t end = i + 1;
            while (end < n && source[end] != c) end += source[end] == '\\' ? 2 : 1;
            const std::size_t startLine = line;
            std::string text = decoded(std::string_view(source).substr(i + 1, end - i - 1), qml);
            advance(i, end);
            if (joinable && !out.empty()) out.back().text += text;
            else out.push_back({startLine, std::move(text)});
            joinable = true;
            sawPlus = false;
            i = end + 1;
            continue;
        }
        if (c == '\'') {
            // A C++ character literal.
            std::size_t end = i + 1;
            while (end < n && source[end] != '\'') end += source[end] == '\\' ? 2 : 1;
            joinable = false;
            i = end + 1;
            continue;
        }
        joinable = false;
        sawPlus = false;
        ++i;
    }
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Words that are false on a Linux desktop: Apple's machines, apps and panes, and touch gestures.
const std::regex kFalseOnLinux(
    R"(\biPhone|\biPad|\bMac(Book)?\b|\bmacOS\b|\bKeychain\b|\bFinder\b|\biCloud\b|Apple Mail|System Settings|Full Disk Access|\b[Tt]ap(s|ped|ping)?\b)");
// The symbol table's names ("hand.tap.fill") name icons, not texts.
const std::regex kSymbolName(R"(^[a-z0-9]+(\.[a-z0-9]+)+$)");

// One kept text per line, written as it reads ("\n" for a line break); "#" starts a comment line.
std::set<std::string> keptTexts() {
    std::set<std::string> kept;
    std::istringstream in(readFile(VELMORA_KEPT_TEXTS));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        kept.insert(decoded(line, false));
    }
    return kept;
}

}  // namespace reachable

using namespace reachable;

TEST(ReachableTexts, NoTextTellsALinuxUserOfAMacOrAPhoneUnlessWordedOrKeptOnPurpose) {
    namespace fs = std::filesystem;
    std::set<std::string> keys;
    for (const auto& entry : linuxWordingTable()) keys.insert(std::string(entry.from));
    const auto kept = keptTexts();
    ASSERT_FALSE(kept.empty()) << VELMORA_KEPT_TEXTS;

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(VELMORA_SOURCE_DIR)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".qml")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 100u);

    std::set<std::string> seen;
    std::vector<std::string> found;
    std::size_t count = 0;
    for (const auto& file : files) {
        // The table itself: its keys are the texts it rewords, its wording is checked by its own test.
        if (file.filename() == "linux_wording.cpp" && file.parent_path().filename() == "platform") continue;
        const std::string source = readFile(file);
        for (const auto& literal : literals(source, file.extension() == ".qml")) {
            ++count;
            seen.insert(literal.text);
            if (!std::regex_search(literal.text, kFalseOnLinux) || std::regex_match(literal.text, kSymbolName)) continue;
            if (keys.count(literal.text) || kept.count(literal.text)) continue;
            found.push_back(fs::relative(file, VELMORA_SOURCE_DIR).string() + ":" + std::to_string(literal.line) + ": \"" +
                            literal.text + "\"");
        }
    }
    EXPECT_GT(count, 10000u) << "the sources' literals were not read";
    std::string list;
    for (const auto& text : found) list += "\n  " + text;
    EXPECT_TRUE(found.empty()) << "texts that say something false on Linux: reword them through the Linux wording "
                                  "table (platform/linux_wording.cpp), or, for a text about another device's data "
                                  "or a server's contract, add it to "
                               << VELMORA_KEPT_TEXTS << ":" << list;

    // Every kept text and every sentence of the table is still a text of the program: a text that
    // changed in the code would otherwise slip past both.
    for (const auto& text : kept) EXPECT_TRUE(seen.count(text)) << "kept text no longer in the sources: " << text;
    for (const auto& key : keys) EXPECT_TRUE(seen.count(key)) << "worded text no longer in the sources: " << key;
}

TEST(ReachableTexts, LiteralsAreReadAsTheCompilerAndTheQmlEngineReadThem) {
    const auto texts = [](const std::string& source, bool qml) {
        std::vector<std::string> out;
        for (const auto& literal : literals(source, qml)) out.push_back(literal.text);
        return out;
    };
    EXPECT_EQ(texts("auto a = \"Runs on \" // comment \"no\"\n  \"this Mac\";\nint b = 1'000'000; char c = '\"';\n"
                    "f(R\"x(raw \"Mac\")x\", u8\"\\u00e9\\xC3\\xA9\");\n#include \"mac.h\"\n/* \"hidden\" */ g('\\'', \"last\");",
                    false),
              (std::vector<std::string>{"Runs on this Mac", "raw \"Mac\"", "\xC3\xA9\xC3\xA9", "last"}));
    EXPECT_EQ(texts("text: \"Tap \" +\n  'here' + name + `now`\nother: \"\\u00e9\\xe9\"", true),
              (std::vector<std::string>{"Tap here", "now", "\xC3\xA9\xC3\xA9"}));
}

}  // namespace
}  // namespace velmora::platform
