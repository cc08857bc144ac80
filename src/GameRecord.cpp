/*
 * Turns one record into JSON by two routes that must agree: ToJson builds a value tree, AppendJson
 * writes text straight onto the caller's string. Both put the actor list under actorsKey beside
 * the other fields and follow the same id rule, so a key added to one route belongs in the other
 * too.
 */
#include "src/GameRecord.h"

#include <utility>

#include "src/Lumora/LMJsonText.h"

namespace nimbrel {

namespace {

std::string actorID(const ActorPosition& a) {
    std::string id(a.name);
    // Variant 3 of a name "abc" gives "abc3". Variant 0 is appended as well, since noVariant is
    // -1.
    if (a.variant != ActorPosition::noVariant) id += std::to_string(a.variant);
    return id;
}

}  // namespace

GameRecord::GameRecord(nlohmann::json fields, std::vector<ActorPosition> actors)
    : fields_(std::move(fields)), actors_(std::move(actors)) {
    // Anything but an object is replaced by an empty one, because ToJson indexes its copy by key,
    // which throws on an array or a number.
    if (!fields_.is_object()) fields_ = nlohmann::json::object();
}

nlohmann::json GameRecord::ToJson() const {
    nlohmann::json positions = nlohmann::json::array();
    auto& list = positions.get_ref<nlohmann::json::array_t&>();
    list.reserve(actors_.size());
    for (const ActorPosition& a : actors_) {
        nlohmann::json entry(nlohmann::json::value_t::object);
        auto& members = entry.get_ref<nlohmann::json::object_t&>();
        members.emplace("ActorID", actorID(a));
        members.emplace("InstanceID", a.instanceID);
        members.emplace("X", a.x);
        members.emplace("Y", a.y);
        // A one-character string, since a bare char would be stored as a number.
        members.emplace("Size", std::string(1, a.size));
        list.push_back(std::move(entry));
    }
    nlohmann::json record = fields_;
    record[std::string(actorsKey)] = std::move(positions);
    return record;
}

void GameRecord::AppendJson(std::string& out) const {
    using namespace LMJsonText;
    // About 70 bytes an actor: one growth step for the list, not one after another.
    out.reserve(out.size() + 64 * fields_.size() + 80 * actors_.size() + 2);
    AppendObjectWith(out, fields_, actorsKey, [this](std::string& text) {
        text += '[';
        bool first = true;
        for (const ActorPosition& a : actors_) {
            // The entry's keys in their sorted order: ActorID, InstanceID, Size, X, Y.
            text += first ? "{\"ActorID\":" : ",{\"ActorID\":";
            first = false;
            // Without a variant the name is written as it stands, which saves building a temporary
            // string.
            if (a.variant == ActorPosition::noVariant) {
                AppendString(text, a.name);
            } else {
                AppendString(text, actorID(a));
            }
            text += ",\"InstanceID\":";
            AppendNumber(text, static_cast<std::int64_t>(a.instanceID));
            text += ",\"Size\":\"";
            text += a.size;
            text += "\",\"X\":";
            AppendNumber(text, a.x);
            text += ",\"Y\":";
            AppendNumber(text, a.y);
            text += '}';
        }
        text += ']';
    });
}

}  // namespace nimbrel
