#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace velmora::vault {

// RFC 4180 rows read one at a time from a stream: quoted fields may hold commas, doubled
// quotes and line breaks; rows end at LF, CR or CRLF. Only the columns asked for are
// held, so memory follows the kept fields of one row, never the file.
class CSVRows {
public:
    explicit CSVRows(std::istream& input) : input_(*input.rdbuf()) {}

    // Reads the next row into `fields` (sized to caps) and returns its number of columns, 0 at the end.
    // Column i is kept up to caps[i] bytes (0 or past the end of caps: not kept, left
    // empty); a field cut there is told once to tooLong(i), which may throw.
    std::size_t next(std::vector<std::string>& fields, const std::vector<std::uint64_t>& caps,
                     const std::function<void(std::size_t column)>& tooLong);

private:
    std::streambuf& input_;
};

}  // namespace velmora::vault
