/*
 * Creates console administrators and checks their logins against the admins table. Both functions
 * keep the slow password hash out of the database callback: addAdmin hashes before it starts the
 * write, and checkAdmin copies the row out of the read before it verifies. addAdmin refuses bad
 * input with std::invalid_argument, while checkAdmin answers nullopt for an unknown name and a
 * wrong password alike.
 */
#include "server/console/AdminAccounts.h"

#include <stdexcept>

#include "server/Text.h"

namespace nimbrel::server {

void addAdmin(Store& db, const Settings& settings, const std::string& name, const std::string& password) {
    if (name.empty() || name.size() > 64 || !isCleanUtf8(name) ||
        name.find_first_of(" \t\r\n") != std::string::npos)
        throw std::invalid_argument(
            "an administrator's name is 1 to 64 characters of readable text without spaces");
    if (password.size() < settings.minNewPasswordLength || password.size() > 1024)
        throw std::invalid_argument("an administrator's password must be at least " +
                                    std::to_string(settings.minNewPasswordLength) + " characters long");
    PasswordHasher hasher(settings.hashOps, settings.hashMemory, 1);
    const std::string hash = hasher.hash(password);
    db.write([&](Connection& c) {
        // The lookup and the insert share one write callback. The SELECT is reset before the
        // throw, so that it is not left mid-step when the exception leaves the callback.
        auto& q = c.query("SELECT 1 FROM admins WHERE name=?");
        q.bind(1, name);
        const bool taken = q.step();
        q.reset();
        if (taken) throw std::invalid_argument("there is already an administrator " + name);
        c.query("INSERT INTO admins(name, password_hash, created_at) VALUES(?,?,?)")
            .bind(1, name)
            .bind(2, hash)
            .bind(3, nowSeconds())
            .run();
    });
}

std::optional<Admin> checkAdmin(Store& db, PasswordHasher& hasher, const std::string& name,
                                const std::string& password) {
    struct Row {
        std::int64_t id;
        std::string hash;
    };
    const auto row = db.read([&](Connection& c) -> std::optional<Row> {
        auto& q = c.query("SELECT id, password_hash FROM admins WHERE name=?");
        q.bind(1, name);
        std::optional<Row> found;
        if (q.step()) found = Row{q.integer(0), q.text(1)};
        q.reset();
        return found;
    });
    if (!row) {
        // Without this call an unknown name would be answered sooner than a wrong password.
        hasher.verifyNothing(password);
        return std::nullopt;
    }
    if (!hasher.verify(row->hash, password)) return std::nullopt;
    return Admin{row->id, name};
}

}  // namespace nimbrel::server
