#include "lifecontext/vcard_contacts.h"

#include <algorithm>
#include <stdexcept>

#include <unicode/unistr.h>

#include "platform/crypto.h"
#include "platform/outside_file.h"
#include "records/text.h"

namespace velmora::lifecontext::vcard {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct Property {
    std::string group;
    std::string name;  // upper case
    std::vector<std::pair<std::string, std::string>> params;  // names upper case
    std::string value;

    std::string param(std::string_view key) const {
        for (const auto& [k, v] : params)
            if (k == key) return v;
        return {};
    }
    bool hasBare(std::string_view word) const {
        for (const auto& [k, v] : params)
            if (k == word || (k == "TYPE" && upper(v).find(word) != std::string::npos)) return true;
        return false;
    }
};

bool isQuotedPrintable(std::string_view nameAndParams) {
    return upper(nameAndParams).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Physical lines to logical ones, each handed to onLine as it completes: RFC folding (a line
// starting with a space or tab continues the previous one) and vCard 2.1's quoted-printable
// soft breaks ("=" at the end). Linear in the text: whether a line is quoted-printable is
// decided once, when its name and parameters are complete.
template <class OnLine>
void forEachLogicalLine(std::string_view text, OnLine&& onLine) {
    std::string current;
    bool skipping = false, open = false;
    std::size_t colon = std::string::npos;  // in current, once seen
    bool quotedPrintable = false;
    const auto note = [&](std::size_t from) {
        if (colon != std::string::npos || skipping) return;
        if (const auto found = current.find(':', from); found != std::string::npos) {
            colon = found;
            quotedPrintable = isQuotedPrintable(std::string_view(current).substr(0, colon));
        }
    };
    const auto flush = [&] {
        if (open && !skipping) onLine(current);
        current.clear();
        skipping = open = quotedPrintable = false;
        colon = std::string::npos;
    };
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool continuation = open && !line.empty() && (line[0] == ' ' || line[0] == '\t');
        const bool softBreak = open && !skipping && quotedPrintable && !current.empty() && current.back() == '=';
        if (continuation || softBreak) {
            if (softBreak) current.pop_back();
            const std::string_view rest = continuation && !softBreak ? line.substr(1) : line;
            if (!skipping && current.size() + rest.size() > kMaxLineBytes) {
                skipping = true;
                current.clear();
            }
            if (!skipping) {
                const std::size_t from = current.size();
                current.append(rest);
                note(from);
            }
            if (end == text.size()) break;
            continue;
        }
        flush();
        if (!line.empty()) {
            open = true;
            if (line.size() > kMaxLineBytes) skipping = true;
            else current.assign(line);
            note(0);
        }
        if (end == text.size()) break;
    }
    flush();
}

std::optional<Property> parseLine(const std::string& line) {
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    Property p;
    p.value = line.substr(colon + 1);
    std::vector<std::string> parts;
    std::string part;
    quoted = false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += line[i];
        }
    }
    parts.push_back(std::move(part));
    std::string name = parts[0];
    if (const auto dot = name.find('.'); dot != std::string::npos) {
        p.group = upper(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    p.name = upper(name);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        std::string value = eq == std::string::npos ? std::string() : parts[i].substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        p.params.emplace_back(upper(parts[i].substr(0, eq)), std::move(value));
    }
    return p;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decodeQuotedPrintable(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() + 0 && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string toUTF8(const std::string& bytes, const std::string& charset) {
    if ((charset.empty() || upper(charset) == "UTF-8") && records::text::isValidUTF8(bytes)) return bytes;
    const std::string from = charset.empty() || upper(charset) == "UTF-8" ? "windows-1252" : charset;
    icu::UnicodeString unicode(bytes.data(), static_cast<int32_t>(bytes.size()), from.c_str());
    if (unicode.isBogus()) unicode = icu::UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), "windows-1252");
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// Splits a structured value on unescaped separators and removes the escapes.
std::vector<std::string> components(std::string_view value, char separator) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out.back() += (next == 'n' || next == 'N') ? '\n' : next;
        } else if (value[i] == separator) {
            out.emplace_back();
        } else {
            out.back() += value[i];
        }
    }
    return out;
}

std::string unescaped(std::string_view value) { return components(value, '\0').front(); }

std::string relationLabel(std::string label) {
    // Apple's built-in labels are written "_$!<Spouse>!$_".
    if (label.rfind("_$!<", 0) == 0 && label.size() > 8 && label.compare(label.size() - 4, 4, ">!$_") == 0)
        label = label.substr(4, label.size() - 8);
    label = records::text::trimmed(label);
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

// An X-ABRELATEDNAMES item: its group ties it to an X-ABLabel.
struct AppleRelated {
    std::string group;
    std::string name;
    std::string type;  // a TYPE parameter's label, when the item has no X-ABLabel
};

// The relations one desktop address book writes as properties of their own.
const char* evolutionRelation(const std::string& name) {
    if (name == "X-EVOLUTION-SPOUSE") return "Spouse";
    if (name == "X-EVOLUTION-MANAGER") return "Manager";
    if (name == "X-EVOLUTION-ASSISTANT") return "Assistant";
    return nullptr;
}

// The picture written into a PHOTO property: base64 named by its encoding ("ENCODING=b",
// vCard 2.1's "ENCODING=BASE64" or a bare "BASE64"), or a base64 data: address. Any other
// address is the picture's location elsewhere, which is not fetched.
std::optional<std::string> inlinePhoto(const Property& property, std::string_view value) {
    const std::string encoding = upper(property.param("ENCODING"));
    std::string_view encoded;
    if (encoding == "B" || encoding == "BASE64" || property.hasBare("BASE64")) {
        encoded = value;
    } else if (value.size() > 5 && upper(value.substr(0, 5)) == "DATA:") {
        const auto comma = value.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        const std::string header = upper(value.substr(5, comma - 5));
        if (!header.ends_with(";BASE64") || !(header.starts_with("IMAGE/") || header == ";BASE64")) return std::nullopt;
        encoded = value.substr(comma + 1);
    } else {
        return std::nullopt;
    }
    // Base64 takes four characters for three bytes; folding may add as many spaces again.
    if (encoded.size() > 2 * ((kMaxPhotoBytes + 2) / 3 * 4)) return std::nullopt;
    std::string text;
    text.reserve(encoded.size() + 3);
    for (const char c : encoded)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c;
    while (text.size() % 4 != 0) text += '=';  // some writers leave the padding out
    auto bytes = platform::crypto::base64Decode(text);
    if (!bytes || bytes->empty() || bytes->size() > kMaxPhotoBytes) return std::nullopt;
    return bytes;
}

void readBirthday(std::string value, VCardContact& card) {
    value = records::text::trimmed(value);
    if (const auto t = value.find('T'); t != std::string::npos) value = value.substr(0, t);
    std::string digits;
    bool noYear = value.rfind("--", 0) == 0;
    for (char c : value)
        if (c >= '0' && c <= '9') digits += c;
    int year = 0, month = 0, day = 0;
    if (noYear && digits.size() == 4) {
        month = std::stoi(digits.substr(0, 2));
        day = std::stoi(digits.substr(2, 2));
    } else if (!noYear && digits.size() == 8) {
        year = std::stoi(digits.substr(0, 4));
        month = std::stoi(digits.substr(4, 2));
        day = std::stoi(digits.substr(6, 2));
    } else {
        return;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return;
    // Some address books store a birthday without a year in the year 1604.
    if (!noYear && year != 1604) card.birthdayYear = year;
    card.birthdayMonth = month;
    card.birthdayDay = day;
}

void finish(VCardContact& card, const std::string& cardText, const std::vector<AppleRelated>& appleRelated,
            const std::vector<std::pair<std::string, std::string>>& appleLabels) {
    for (const auto& related : appleRelated) {
        std::string label = related.type;
        for (const auto& [labelGroup, text] : appleLabels)
            if (!related.group.empty() && labelGroup == related.group) label = relationLabel(text);
        card.related.push_back({label, related.name});
    }
    if (card.formattedName.empty()) {
        std::vector<std::string> parts;
        for (const auto* part : {&card.givenName, &card.middleName, &card.familyName})
            if (!part->empty()) parts.push_back(*part);
        for (std::size_t i = 0; i < parts.size(); ++i) card.formattedName += (i ? " " : "") + parts[i];
    }
    if (card.uid.empty()) card.uid = platform::crypto::sha256Hex(cardText).substr(0, 32);
}

}  // namespace

std::vector<VCardContact> parse(std::string_view text) {
    std::vector<VCardContact> cards;
    std::optional<VCardContact> card;
    std::string cardText;
    std::vector<AppleRelated> appleRelated;
    std::vector<std::pair<std::string, std::string>> appleLabels;
    bool full = false;
    forEachLogicalLine(text, [&](const std::string& line) {
        if (full) return;
        auto property = parseLine(line);
        if (!property) return;
        const std::string plain = upper(records::text::trimmed(property->value));
        if (property->name == "BEGIN" && plain == "VCARD") {
            card.emplace();
            cardText.clear();
            appleRelated.clear();
            appleLabels.clear();
            return;
        }
        if (!card) return;
        if (property->name == "END" && plain == "VCARD") {
            finish(*card, cardText, appleRelated, appleLabels);
            cards.push_back(std::move(*card));
            card.reset();
            full = cards.size() >= kMaxCards;
            return;
        }
        if (cardText.size() < 4096) cardText += line + "\n";
        std::string value = property->value;
        if (upper(property->param("ENCODING")) == "QUOTED-PRINTABLE" || property->hasBare("QUOTED-PRINTABLE"))
            value = decodeQuotedPrintable(value);
        value = toUTF8(value, property->param("CHARSET"));
        const std::string& name = property->name;
        if (name == "FN") {
            card->formattedName = records::text::trimmed(unescaped(value));
        } else if (name == "N") {
            auto parts = components(value, ';');
            parts.resize(std::max<std::size_t>(parts.size(), 3));
            card->familyName = records::text::trimmed(parts[0]);
            card->givenName = records::text::trimmed(parts[1]);
            card->middleName = records::text::trimmed(parts[2]);
        } else if (name == "NICKNAME") {
            const std::string first = records::text::trimmed(components(value, ',').front());
            if (!first.empty() && !card->nickname) card->nickname = first;
        } else if (name == "ORG") {
            const std::string first = records::text::trimmed(components(value, ';').front());
            if (!first.empty() && !card->organization) card->organization = first;
        } else if (name == "RELATED") {
            std::string related = records::text::trimmed(unescaped(value));
            // A link to another card says nothing a person can read.
            if (related.rfind("urn:", 0) == 0) return;
            if (related.rfind("mailto:", 0) == 0) related = related.substr(7);
            card->related.push_back({relationLabel(property->param("TYPE")), related});
        } else if (name == "X-ABRELATEDNAMES") {
            appleRelated.push_back({property->group, records::text::trimmed(unescaped(value)), relationLabel(property->param("TYPE"))});
        } else if (const auto evolution = evolutionRelation(name)) {
            const std::string related = records::text::trimmed(unescaped(value));
            if (!related.empty()) card->related.push_back({evolution, related});
        } else if (name == "X-ABLABEL") {
            appleLabels.emplace_back(property->group, unescaped(value));
        } else if (name == "BDAY") {
            if (upper(property->param("VALUE")) != "TEXT") readBirthday(value, *card);
        } else if (name == "TEL") {
            std::string phone = records::text::trimmed(unescaped(value));
            if (phone.rfind("tel:", 0) == 0) phone = phone.substr(4);
            if (!phone.empty()) card->phoneNumbers.push_back(phone);
        } else if (name == "EMAIL") {
            const std::string email = records::text::trimmed(unescaped(value));
            if (!email.empty()) card->emailAddresses.push_back(email);
        } else if (name == "UID") {
            card->uid = records::text::trimmed(unescaped(value));
        } else if (name == "PHOTO" && !card->photo) {
            card->photo = inlinePhoto(*property, value);
        }
    });
    return cards;
}

std::vector<VCardContact> readFile(const std::filesystem::path& file) {
    std::string text;
    try {
        text = platform::readOutsideFile(file, kMaxFileBytes);
    } catch (const platform::OutsideFileError& error) {
        if (error.kind() == platform::OutsideFileError::Kind::tooLarge)
            throw std::runtime_error("The contacts file is too large to read.");
        throw std::runtime_error("The contacts file could not be read.");
    }
    return parse(text);
}

std::vector<std::filesystem::path> contactFiles(const std::filesystem::path& dataHome) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator it(dataHome / "contacts", options, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && upper(it->path().extension().string()) == ".VCF") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

LocalContactContextPerson contextPerson(const VCardContact& contact) {
    LocalContactContextPerson person;
    person.id = contact.uid;
    person.displayName = contact.formattedName;
    person.nickname = contact.nickname;
    person.organizationName = contact.organization;
    for (const auto& relation : contact.related) {
        const std::string name = records::text::trimmed(relation.name);
        if (name.empty()) continue;
        person.relationships.push_back(relation.label.empty() ? name : relation.label + ": " + name);
    }
    person.birthdayMonth = contact.birthdayMonth;
    person.birthdayDay = contact.birthdayDay;
    return person;
}

std::string normalizedPhoneNumber(std::string_view phone) {
    std::string out;
    for (char c : phone) {
        if (c >= '0' && c <= '9') out += c;
        else if (c == '+' && out.empty()) out += c;
    }
    return out;
}

}  // namespace velmora::lifecontext::vcard
