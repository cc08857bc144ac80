// The credential vault natively: the Secret Service over libsecret, when one answers.

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "engine/store/CredentialVault.h"

namespace engine {

namespace {

// Errors from libsecret, freed on every path.
struct ErrorHolder {
    // libsecret fills this in through its address; null means that no error was reported.
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    std::string message() const { return error ? error->message : "unknown error"; }
};

const SecretSchema& schema() {
    // Built once and kept for the life of the process, so its address can be passed to every call.
    // The zeroed entries after the two attributes mark the end of the list.
    static const SecretSchema s = [] {
        SecretSchema made;
        std::memset(&made, 0, sizeof made);
        made.name = "org.nimbrel.Credential";
        // Without flags the schema's name takes part in lookups too, so changing it would hide
        // secrets stored earlier.
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return s;
}

// Each call blocks until the service answers and names a secret by the same two attributes,
// application and key; they must agree across load, store and erase for a secret to be found
// again.
class SecretServiceVault final : public CredentialVault {
  public:
    explicit SecretServiceVault(std::string application) : app_(std::move(application)) {}
    // Fixed, because platform() creates this vault only after the service answered. If the service
    // goes away later, the single calls fail instead.
    bool available() const override { return true; }

    std::optional<std::string> load(const std::string& key) override {
        ErrorHolder e;
        // The attributes are a variable argument list of name and value pairs, and the closing
        // null ends it.
        gchar* found = secret_password_lookup_sync(&schema(), nullptr, &e.error, "application", app_.c_str(),
                                                   "key", key.c_str(), nullptr);
        // Checked before the result, since a null result without an error just means that no such
        // secret is kept.
        if (e.error) {
            std::cerr << "nimbrel: the credential store could not be read: " << e.message() << '\n';
            return std::nullopt;
        }
        if (!found) return std::nullopt;
        std::string secret = found;
        // The text has been copied by now; libsecret's own buffer must go back through its own
        // function, which clears it before freeing.
        secret_password_free(found);
        return secret;
    }

    bool store(const std::string& key, const std::string& secret) override {
        ErrorHolder e;
        const std::string label = app_ + " " + key;
        // Storing under attributes already in use updates that item. The label is only what the
        // user sees in a keyring program.
        const gboolean ok = secret_password_store_sync(&schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &e.error, "application",
                                                       app_.c_str(), "key", key.c_str(), nullptr);
        if (!ok || e.error) {
            std::cerr << "nimbrel: the credential store could not keep the " << key << ": " << e.message()
                      << '\n';
            return false;
        }
        return true;
    }

    bool erase(const std::string& key) override {
        ErrorHolder e;
        // The return value is left unused: false without an error means there was nothing to
        // remove, which still satisfies erase().
        secret_password_clear_sync(&schema(), nullptr, &e.error, "application", app_.c_str(), "key",
                                   key.c_str(), nullptr);
        if (e.error) {
            std::cerr << "nimbrel: the credential store could not forget the " << key << ": " << e.message()
                      << '\n';
            return false;
        }
        return true;
    }

  private:
    std::string app_;
};

// True when a Secret Service answers on the session bus. Without a bus address nothing is
// tried, so no bus gets launched on the player's behalf.
bool secretServiceReachable() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    ErrorHolder e;
    // Getting this object does not prove that a service is running, hence the owner check below.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e.error);
    if (!service) return false;
    // The service is there when its bus name has an owner.
    GDBusProxy* proxy = G_DBUS_PROXY(service);
    gchar* owner = g_dbus_proxy_get_name_owner(proxy);
    const bool reachable = owner != nullptr;
    g_free(owner);
    // Releases the one reference obtained above; proxy is the same object under another type and
    // needs no release of its own.
    g_object_unref(service);
    return reachable;
}

}  // namespace

// Decided once, when the vault is created: a service that starts later is not noticed by a vault
// already handed out.
std::unique_ptr<CredentialVault> CredentialVault::platform(std::string application) {
    if (secretServiceReachable()) return std::make_unique<SecretServiceVault>(std::move(application));
    return none();
}

}  // namespace engine
