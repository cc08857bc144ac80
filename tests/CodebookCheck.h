#pragma once
// A check shared by the tests that play games: the records a game handed over (lines of its
// events stream) are all described by the codebook of records, content/codebook.json.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace nimbrel::testing_codebook {

using json = nlohmann::json;

// Every record handed over is described by the codebook of records (content/codebook.json): its
// event id, each key of its record and of its actor entries, and each key of its data text among
// those listed for its event.
inline ::testing::AssertionResult describedByCodebook(const std::vector<json>& records) {
    std::ifstream in(NIMBREL_CODEBOOK);
    const json book = json::parse(in, nullptr, false);
    if (book.is_discarded()) return ::testing::AssertionFailure() << "the codebook cannot be read";
    const auto keysOf = [&](const char* section) {
        std::set<std::string> keys;
        for (const json& f : book[section])
            keys.insert(f["key"].get<std::string>());
        return keys;
    };
    const auto recordKeys = keysOf("record");
    const auto actorKeys = keysOf("actor_position");
    std::map<std::uint32_t, std::set<std::string>> dataKeys;
    for (const json& e : book["events"])
        dataKeys[e["id"].get<std::uint32_t>()] = e["data"].get<std::set<std::string>>();
    for (const json& line : records) {
        const auto id = line["event"].get<std::uint32_t>();
        const auto event = dataKeys.find(id);
        if (event == dataKeys.end())
            return ::testing::AssertionFailure() << "event " << id << " is not in it";
        for (const auto& [key, value] : line["record"].items()) {
            if (!recordKeys.count(key))
                return ::testing::AssertionFailure()
                       << "record key " << key << " of event " << id << " is not in it";
            if (key == "ActorPositions")
                for (const json& actor : value)
                    for (const auto& [actorKey, ignored] : actor.items())
                        if (!actorKeys.count(actorKey))
                            return ::testing::AssertionFailure()
                                   << "actor key " << actorKey << " is not in it";
        }
        const std::string text = line["record"].value("Data", "");
        for (std::size_t at = 0; at < text.size();) {
            const auto end = std::min(text.find('|', at), text.size());
            const std::string key = text.substr(at, text.find('=', at) - at);
            if (!event->second.count(key))
                return ::testing::AssertionFailure()
                       << "data key " << key << " of event " << id << " is not listed for it: " << text;
            at = end + 1;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace nimbrel::testing_codebook
