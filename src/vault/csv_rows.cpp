#include "csv_rows.h"

namespace velmora::vault {

std::size_t CSVRows::next(std::vector<std::string>& fields, const std::vector<std::uint64_t>& caps,
                          const std::function<void(std::size_t column)>& tooLong) {
    using Traits = std::streambuf::traits_type;
    const auto eof = Traits::eof();
    fields.resize(caps.size());
    for (auto& field : fields) field.clear();
    if (Traits::eq_int_type(input_.sgetc(), eof)) return 0;
    std::size_t column = 0;
    bool quoted = false;
    bool cut = false;
    auto put = [&](char c) {
        if (column >= caps.size() || caps[column] == 0) return;
        std::string& field = fields[column];
        if (field.size() < caps[column]) {
            field += c;
        } else if (!cut) {
            cut = true;
            if (tooLong) tooLong(column);
        }
    };
    for (;;) {
        const auto next = input_.sbumpc();
        if (Traits::eq_int_type(next, eof)) break;
        const char c = Traits::to_char_type(next);
        if (quoted) {
            if (c != '"') {
                put(c);
            } else if (Traits::eq_int_type(input_.sgetc(), Traits::to_int_type('"'))) {
                input_.sbumpc();
                put('"');
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            ++column;
            cut = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && Traits::eq_int_type(input_.sgetc(), Traits::to_int_type('\n'))) input_.sbumpc();
            break;
        } else {
            put(c);
        }
    }
    return column + 1;
}

}  // namespace velmora::vault
