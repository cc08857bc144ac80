#pragma once
// A small persistent key-value store opened by name: one JSON file `<dir>/<name>.json`.
//
// Changes live in memory until flush(), which writes a temporary file, syncs it to disk and
// renames it over the old one, so a crash leaves either the old or the new contents, never a
// torn file. A file that cannot be parsed is moved aside to `<name>.json.corrupt` and the store
// starts empty; that is said once on stderr.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using StoreValue = std::variant<bool, double, std::string>;

class LocalStore {
  public:
    LocalStore(std::filesystem::path dir, std::string name);

    bool has(std::string_view key) const;
    std::optional<StoreValue> get(std::string_view key) const;
    // The value when it has that type, else nullopt.
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<double> getNumber(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;

    void set(std::string key, StoreValue value);
    void remove(std::string_view key);

    // Writes everything to disk. Returns false (and says why on stderr) when it could not.
    bool flush();

    const std::filesystem::path& file() const { return file_; }

  private:
    void load();
    std::filesystem::path file_;
    std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace engine
