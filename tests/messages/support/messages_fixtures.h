#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/contact_resolver.h"

// Test and benchmark fixtures: Messages databases with the real table shapes, message
// bodies in both archive forms, and a contacts source held in memory.
namespace velmora::test::messages {

// A keyed archive (binary property list) of an attributed string, or of a bare string.
std::string keyedArchiveBlob(std::string_view text, bool attributed = true);
// An archive whose root (nullRoot) or whose string is the archive's "$null" placeholder.
std::string keyedArchiveNullBlob(bool nullRoot);
// The same with the text stored as UTF-16.
std::string keyedArchiveUTF16Blob(std::u16string_view text);
// A typed stream of an attributed string, as most real bodies are written.
std::string typedStreamBlob(std::string_view text);

// A Messages database built row by row. `older` leaves out the columns later system
// versions added (item_type, associated_message_type, attributedBody).
class ChatDatabase {
public:
    struct Options {
        bool older = false;
        bool writeAheadLog = false;
    };
    struct Message {
        bool fromMe = true;
        std::int64_t date = 700000000;
        std::optional<std::string> text;
        std::optional<std::string> body;
        std::optional<std::int64_t> itemType = 0;
        std::int64_t associatedType = 0;
    };

    ChatDatabase(const std::filesystem::path& path, Options options);
    explicit ChatDatabase(const std::filesystem::path& path) : ChatDatabase(path, Options{}) {}
    ~ChatDatabase();
    ChatDatabase(const ChatDatabase&) = delete;
    ChatDatabase& operator=(const ChatDatabase&) = delete;

    std::int64_t addHandle(const std::string& id);
    std::int64_t addChat(std::optional<std::string> displayName, std::optional<std::string> identifier,
                         const std::vector<std::int64_t>& handles);
    std::int64_t addMessage(std::int64_t chat, const Message& message);
    void execute(const std::string& sql);
    void begin() { execute("BEGIN"); }
    void commit() { execute("COMMIT"); }

private:
    sqlite3* db_ = nullptr;
    bool older_;
    sqlite3_stmt* insertMessage_ = nullptr;
    sqlite3_stmt* joinMessage_ = nullptr;
};

// Contacts held in memory, with a permission the test sets.
class FakeContactsSource final : public velmora::messages::ContactsSource {
public:
    velmora::messages::ContactsAuthorization status = velmora::messages::ContactsAuthorization::authorized;
    // What the user answers when asked; the status follows the answer.
    bool grantsAccess = true;
    bool failsReading = false;
    std::vector<velmora::messages::ContactCard> contacts;
    mutable int readCount = 0;

    velmora::messages::ContactsAuthorization authorizationStatus() const override { return status; }
    bool requestAccess() override;
    std::vector<velmora::messages::ContactCard> allContacts() const override;
};

}  // namespace velmora::test::messages
