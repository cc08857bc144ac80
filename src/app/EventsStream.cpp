/*
 * Writes record notes as JSON lines and tracks in waiting_ the sequence numbers that are queued
 * but not yet accepted. note() adds and removes them, and finish() turns what is left into closing
 * lines. Records of an earlier run bypass the set, having no number in this one.
 */
#include "src/app/EventsStream.h"

#include <stdexcept>

namespace nimbrel {

EventsStream::EventsStream(const std::filesystem::path& file) : out_(file, std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the events file " + file.string());
}

void EventsStream::note(const RecordNote& note) {
    nlohmann::json line = {{"seq", note.seq}};
    switch (note.answer) {
        case RecordNote::Answer::Queued:
            line["answer"] = "queued";
            waiting_.insert(note.seq);
            break;
        case RecordNote::Answer::Refused:
            // A refused record never enters waiting_, so finish() adds no second line for it.
            line["answer"] = "refused";
            line["reason"] = note.reason;
            break;
        case RecordNote::Answer::Accepted:
            line["answer"] = "accepted";
            waiting_.erase(note.seq);
            break;
    }
    // update() merges the entry's fields into the same object, replacing any key already there.
    if (note.entry) line.update(Logger::toJson(*note.entry));
    write(line);
}

void EventsStream::earlierRecordTaken(const nlohmann::json& params) {
    // Its time stamp is the one the server got (already on the server's clock).
    nlohmann::json line = {{"answer", "accepted"},
                           {"earlierRun", true},
                           {"event", params.value("EventID", 0)},
                           {"serverTimestamp", params.value("Timestamp", 0.0)},
                           {"levelTime", params.value("LevelTime", 0.0)},
                           {"level", params.value("Level", 0)}};
    // An absent position leaves its key out, while an absent number above is written as 0.
    if (params.contains("PositionX")) line["x"] = params["PositionX"];
    if (params.contains("PositionY")) line["y"] = params["PositionY"];
    if (params.contains("Data")) line["record"] = params["Data"];
    write(line);
}

void EventsStream::finish() {
    // With 1 and 2 queued and only 1 accepted, this writes one line, for 2.
    for (const std::uint64_t seq : waiting_)
        write({{"seq", seq}, {"answer", "unsent"}});
    waiting_.clear();
}

void EventsStream::write(const nlohmann::json& line) {
    // Flushing each line keeps those already written if the run dies.
    out_ << line.dump() << '\n' << std::flush;
}

}  // namespace nimbrel
