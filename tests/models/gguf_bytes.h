#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace velmora::models::testing {

// The start of a GGUF file with the given metadata keys and no tensors.
class GGUFHeader {
public:
    explicit GGUFHeader(std::uint32_t version = 3) : version_(version) {}

    GGUFHeader& text(const std::string& key, const std::string& value) {
        entry(key, 8);
        string(value);
        return *this;
    }
    GGUFHeader& number(const std::string& key, std::uint32_t value) {
        entry(key, 4);
        put(value);
        return *this;
    }
    GGUFHeader& array(const std::string& key, std::uint64_t floats) {
        entry(key, 9);
        put(std::uint32_t{6});
        put(floats);
        for (std::uint64_t i = 0; i < floats; ++i) put(0.5f);
        return *this;
    }
    std::string bytes() const {
        std::string out;
        append(out, std::uint32_t{0x46554747u});
        append(out, version_);
        append(out, std::uint64_t{0});
        append(out, count_);
        return out + body_;
    }

private:
    template <typename T>
    static void append(std::string& out, T value) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        out.append(raw, sizeof(T));
    }
    template <typename T>
    void put(T value) { append(body_, value); }
    void string(const std::string& value) {
        put(static_cast<std::uint64_t>(value.size()));
        body_ += value;
    }
    void entry(const std::string& key, std::uint32_t type) {
        ++count_;
        string(key);
        put(type);
    }
    std::uint32_t version_;
    std::uint64_t count_ = 0;
    std::string body_;
};

}  // namespace velmora::models::testing
