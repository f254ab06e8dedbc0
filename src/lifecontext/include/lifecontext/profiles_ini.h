#pragma once
#include <filesystem>
#include <vector>

// The profile folders of a Mozilla application (Firefox, Thunderbird) from its profiles.ini.
namespace velmora::lifecontext::profiles_ini {

// The profile in use first (the Default= of an [Install…] section, else the profile marked
// Default=1), then the other profiles; relative paths resolved against root. Paths that leave
// root through ".." are ignored. Without profiles.ini: every folder of root holding marker.
std::vector<std::filesystem::path> profileFolders(const std::filesystem::path& root, const char* marker);

}  // namespace velmora::lifecontext::profiles_ini
