/*
 * Keeps typed values in a sorted map that is filled from the JSON file once, at construction, and
 * written back whole by flush(). Getters and setters touch only the map, so a change that is not
 * flushed is lost with the object. The typed getters all go through get() and treat a value of
 * another type like a missing one. Flushing runs in a fixed order: write a temporary file, sync
 * it, rename it over the old one, sync the folder, then have the data folder persisted.
 */
#include "engine/store/LocalStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/DataPersistence.h"

namespace engine {

LocalStore::LocalStore(std::filesystem::path dir, std::string name)
    : file_(std::move(dir) / (name + ".json")) {
    load();
}

void LocalStore::load() {
    std::ifstream in(file_, std::ios::binary);
    // A file that exists but cannot be opened also ends here, with an empty store and no message.
    if (!in) return;  // a new store
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    try {
        const auto doc = nlohmann::json::parse(text.str());
        if (!doc.is_object()) throw std::runtime_error("not an object");
        for (const auto& [key, v] : doc.items()) {
            if (v.is_boolean())
                values_[key] = v.get<bool>();
            else if (v.is_number())
                values_[key] = v.get<double>();
            else if (v.is_string())
                values_[key] = v.get<std::string>();
            // Other kinds are not ours; they are dropped on the next flush.
        }
    } catch (const std::exception& e) {
        values_.clear();
        std::filesystem::path aside = file_;
        aside += ".corrupt";
        std::error_code ec;
        // The error_code overload keeps a failed rename from throwing out of the constructor.
        std::filesystem::rename(file_, aside, ec);
        std::cerr << "store: " << file_.string() << " could not be read (" << e.what() << "); kept it as "
                  << aside.string() << " and started empty\n";
    }
}

bool LocalStore::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::optional<StoreValue> LocalStore::get(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> LocalStore::getBool(std::string_view key) const {
    const auto v = get(key);
    return v && std::holds_alternative<bool>(*v) ? std::optional<bool>(std::get<bool>(*v)) : std::nullopt;
}

std::optional<double> LocalStore::getNumber(std::string_view key) const {
    const auto v = get(key);
    return v && std::holds_alternative<double>(*v) ? std::optional<double>(std::get<double>(*v))
                                                   : std::nullopt;
}

std::optional<std::string> LocalStore::getString(std::string_view key) const {
    const auto v = get(key);
    return v && std::holds_alternative<std::string>(*v)
               ? std::optional<std::string>(std::get<std::string>(*v))
               : std::nullopt;
}

void LocalStore::set(std::string key, StoreValue value) {
    values_.insert_or_assign(std::move(key), std::move(value));
}

void LocalStore::remove(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

bool LocalStore::flush() {
    nlohmann::json doc = nlohmann::json::object();
    // The visitor hands JSON the value's own type, so load() sees the same kind again.
    for (const auto& [key, v] : values_)
        std::visit([&, k = key](const auto& x) { doc[k] = x; }, v);
    const std::string text = doc.dump(2) + "\n";

    const auto fail = [this](const char* what) {
        std::cerr << "store: cannot " << what << " " << file_.string() << ": " << std::strerror(errno)
                  << '\n';
        return false;
    };
    // A failure to create the folder is not checked here; it shows up when the temporary file is
    // opened.
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::filesystem::path tmp = file_;
    tmp += ".tmp";
    // Truncation discards what an interrupted flush left behind; a newly created file is readable
    // and writable by its owner only.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("write");
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take only part of the text: if it takes 4 of 10 bytes, the next round writes
        // the remaining 6 from offset 4.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Must come before the rename; otherwise a power cut could leave the final name on contents
    // that never reached the disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("sync");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), file_.c_str()) != 0) return fail("replace");
    // Make the rename itself durable.
    const int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened does not make the flush
    // fail.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // Called after the rename so that the new file is what gets persisted. Its failures do not
    // change the result; dataPersistenceError() reports them.
    persistDataFolder();
    return true;
}

}  // namespace engine
