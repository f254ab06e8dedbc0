#pragma once
#include <stdexcept>
#include <string>

namespace velmora::worldmodel {

// A stored or proposed world-model record that cannot be read. what() is the fixed
// user-facing sentence; problem() and path() say what was wrong and at which key (for logs:
// never the content).
class WorldModelDecodingError final : public std::runtime_error {
public:
    enum class Problem { missingKey, nullValue, wrongType, unknownValue, malformedDate, malformedJSON };

    WorldModelDecodingError(Problem problem, std::string path);
    Problem problem() const noexcept { return problem_; }
    // The keys and list positions that lead to the offending value ("proposals[0].operation").
    const std::string& path() const noexcept { return path_; }
    // "missing key at proposals[0].operation".
    std::string description() const { return std::string(problemText(problem_)) + " at " + path_; }
    static const char* problemText(Problem problem);

private:
    Problem problem_;
    std::string path_;
};

}  // namespace velmora::worldmodel
