#pragma once
// The data of a gameplay record whose JSON is made only when the record is serialised: the
// game captures what a record holds as plain values at the moment of the event, and the
// session writes the text when it files the record for the server.

#include <nlohmann/json.hpp>
#include <string>

namespace nimbrel {

class LMRecordData {
  public:
    virtual ~LMRecordData() = default;
    // The data as a JSON value.
    virtual nlohmann::json ToJson() const = 0;
    // Appends the data's JSON text: exactly the bytes of ToJson() dumped compactly, with text
    // that is not valid UTF-8 written with replacement characters.
    virtual void AppendJson(std::string& out) const = 0;
};

}  // namespace nimbrel
