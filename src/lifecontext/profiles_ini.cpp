#include "lifecontext/profiles_ini.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "records/text.h"

namespace velmora::lifecontext::profiles_ini {

std::vector<std::filesystem::path> profileFolders(const std::filesystem::path& root, const char* marker) {
    std::vector<std::filesystem::path> out;
    const auto add = [&](const std::filesystem::path& p) {
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    std::ifstream ini(root / "profiles.ini");
    if (ini) {
        struct Section {
            std::string name;
            std::map<std::string, std::string> values;
        };
        std::vector<Section> sections;
        std::string line;
        int lines = 0;
        while (std::getline(ini, line) && ++lines < 10000) {
            line = records::text::trimmed(line);
            if (line.size() > 4096) continue;
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') sections.push_back({line.substr(1, line.size() - 2), {}});
            else if (const auto eq = line.find('='); eq != std::string::npos && !sections.empty())
                sections.back().values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        const auto resolve = [&](const std::string& path, bool relative) -> std::optional<std::filesystem::path> {
            if (path.empty()) return std::nullopt;
            const std::filesystem::path p = relative ? (root / path).lexically_normal() : std::filesystem::path(path);
            if (relative && p.lexically_relative(root).string().rfind("..", 0) == 0) return std::nullopt;
            return p;
        };
        for (const auto& s : sections)
            if (s.name.rfind("Install", 0) == 0 && s.values.count("Default"))
                if (auto p = resolve(s.values.at("Default"), true)) add(*p);
        std::vector<std::filesystem::path> defaults, others;
        for (const auto& s : sections) {
            if (s.name.rfind("Profile", 0) != 0 || !s.values.count("Path")) continue;
            const bool relative = !s.values.count("IsRelative") || s.values.at("IsRelative") != "0";
            if (auto p = resolve(s.values.at("Path"), relative))
                (s.values.count("Default") && s.values.at("Default") == "1" ? defaults : others).push_back(*p);
        }
        for (const auto& p : defaults) add(p);
        for (const auto& p : others) add(p);
    } else {
        std::error_code error;
        std::vector<std::filesystem::path> found;
        for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
            if (std::filesystem::exists(it->path() / marker, error)) found.push_back(it->path());
        std::sort(found.begin(), found.end());
        for (const auto& p : found) add(p);
    }
    std::vector<std::filesystem::path> existing;
    std::error_code error;
    for (const auto& p : out)
        if (std::filesystem::is_directory(p, error)) existing.push_back(p);
    return existing;
}

}  // namespace velmora::lifecontext::profiles_ini
