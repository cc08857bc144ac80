#pragma once
// The events stream (--events-out): one JSON line for each gameplay record the game hands to
// the research-server client, and one more line when the server's answer is known, so the file
// tells what the game sent from what the server took:
//
//   {"seq":1,"answer":"queued","event":7,"timestamp":...,"levelTime":...,"level":1,"x":...,"y":...,"record":{...}}
//   {"seq":1,"answer":"accepted"}
//   {"seq":2,"answer":"refused","reason":"...","event":...,"record":{...}}   never sent (logging off)
//   {"seq":3,"answer":"unsent"}             at the end of the run: kept for the player's next login
//   {"answer":"accepted","earlierRun":true,"event":...,"record":{...}}   left by an earlier run
//
// A record is in the server's hands exactly when its "queued" line has an "accepted" line of
// the same seq (in this file, or as an earlier-run line of a later run's file).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "src/Logger.h"

namespace nimbrel {

class EventsStream final {
  public:
    // Throws std::runtime_error when the file cannot be written.
    explicit EventsStream(const std::filesystem::path& file);
    EventsStream(const EventsStream&) = delete;
    EventsStream& operator=(const EventsStream&) = delete;

    void note(const RecordNote& note);
    // A record of an earlier run that the server has now taken, with the parameters it carried.
    void earlierRecordTaken(const nlohmann::json& params);
    // The end of the run: an "unsent" line for each record still waiting.
    void finish();

  private:
    void write(const nlohmann::json& line);
    std::ofstream out_;
    std::set<std::uint64_t> waiting_;
};

}  // namespace nimbrel
