#include "platform/secret_service_keychain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <libsecret/secret.h>

#include "platform/app_identity.h"
#include "platform/atomic_file.h"
#include "platform/xdg.h"

namespace velmora::platform {
namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "app.velmora.VelmoraLocal.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &kSchema;
}

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() { if (error) g_error_free(error); }
    std::string message() const { return error ? error->message : "unknown failure"; }
};

[[noreturn]] void throwFor(const GErrorHolder& holder, std::int32_t fallback) {
    std::int32_t status = fallback;
    if (holder.error && holder.error->domain == SECRET_ERROR) {
        if (holder.error->code == SECRET_ERROR_IS_LOCKED) status = keychain_status::kInteractionNotAllowed;
        if (holder.error->code == SECRET_ERROR_ALREADY_EXISTS) status = keychain_status::kDuplicateItem;
    }
    throw KeychainError(status, holder.message());
}

// The service proxy; libsecret shares one instance per process.
struct Service {
    SecretService* service = nullptr;
    Service() {
        GErrorHolder holder;
        service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &holder.error);
        if (service == nullptr) throw KeychainError(keychain_status::kNotAvailable, holder.message());
    }
    ~Service() { g_object_unref(service); }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
};

struct Attributes {
    GHashTable* table;
    std::string service, account;
    Attributes(std::string_view s, std::string_view a) : service(s), account(a) {
        table = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(table, const_cast<char*>("service"), service.data());
        g_hash_table_insert(table, const_cast<char*>("account"), account.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

// Holds an exclusive flock for the lifetime of the object.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path) {
        createPrivateDirectories(path.parent_path());
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) throw KeychainError(keychain_status::kInternalError, "cannot open keychain lock " + path.string());
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                throw KeychainError(keychain_status::kInternalError, "cannot lock keychain lock " + path.string());
            }
        }
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

std::filesystem::path defaultLockFile() {
    const std::string name = std::string(kBundleIdentifier) + ".keychain.lock";
    if (auto runtime = xdg::runtimeFolder()) return *runtime / name;
    return xdg::preferencesFolder() / name;
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain(std::filesystem::path lockFile)
    : lockFile_(lockFile.empty() ? defaultLockFile() : std::move(lockFile)) {}

std::optional<std::string> SecretServiceKeychain::find(std::string_view service, std::string_view account) {
    Service connection;
    Attributes attributes(service, account);
    GErrorHolder holder;
    // No SECRET_SEARCH_UNLOCK: a locked keyring is reported, never prompted for.
    GList* items = secret_service_search_sync(connection.service, schema(), attributes.table,
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS), nullptr,
                                              &holder.error);
    if (holder.error) throwFor(holder, keychain_status::kInternalError);
    if (items == nullptr) return std::nullopt;
    auto* item = static_cast<SecretItem*>(items->data);
    std::optional<std::string> result;
    bool locked = secret_item_get_locked(item);
    if (!locked) {
        if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* data = secret_value_get(value, &length);
            result = std::string(data, length);
            secret_value_unref(value);
        } else {
            locked = true;
        }
    }
    g_list_free_full(items, g_object_unref);
    if (locked) throw KeychainError(keychain_status::kInteractionNotAllowed, "the item is locked");
    return result;
}

void SecretServiceKeychain::store(std::string_view service, std::string_view account, std::string_view value) {
    Service connection;
    Attributes attributes(service, account);
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "application/octet-stream");
    const std::string label = std::string(service) + " (" + std::string(account) + ")";
    GErrorHolder holder;
    const gboolean ok = secret_service_store_sync(connection.service, schema(), attributes.table,
                                                  SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr,
                                                  &holder.error);
    secret_value_unref(secret);
    if (!ok) throwFor(holder, keychain_status::kInternalError);
}

void SecretServiceKeychain::add(std::string_view service, std::string_view account, std::string_view value) {
    std::lock_guard guard(mutex_);
    FileLock lock(lockFile_);
    if (find(service, account)) throw KeychainError(keychain_status::kDuplicateItem);
    store(service, account, value);
}

void SecretServiceKeychain::update(std::string_view service, std::string_view account, std::string_view value) {
    std::lock_guard guard(mutex_);
    FileLock lock(lockFile_);
    if (!find(service, account)) throw KeychainError(keychain_status::kItemNotFound);
    store(service, account, value);
}

bool SecretServiceKeychain::remove(std::string_view service, std::string_view account) {
    Service connection;
    Attributes attributes(service, account);
    GErrorHolder holder;
    const gboolean removed =
        secret_service_clear_sync(connection.service, schema(), attributes.table, nullptr, &holder.error);
    if (holder.error) throwFor(holder, keychain_status::kInternalError);
    return removed;
}

}  // namespace velmora::platform
