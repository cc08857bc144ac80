#pragma once
// The gameplay event log: turns each significant gameplay event into one record and hands it
// to the research server's logging call. Static operations on the state of the current game
// (GameContext::current().eventLog()); the state lives for the whole run (nothing resets it
// between games).
//
// Records carry the game's time stamp Data::curTimestamp and the level time
// (Data::curLevelTime − Data::skipTime) / 1000 as of the last frame. Glide and walk starts are
// held back (isDelayCall) and sent by delayLog once the hold is confirmed.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Clock.h"
#include "engine/physics/PhysicsBody.h"
#include "src/GameRecord.h"
#include "src/LoggedActor.h"
#include "src/Lumora/ILMLogging.h"

namespace nimbrel {

// One record as it is sent.
struct LogEntry {
    double timestamp = 0;  // UTC seconds
    double levelTime = 0;  // seconds of play without pauses
    std::int32_t level = 1;
    std::uint32_t eventID = 0;
    double x = 0, y = 0;  // the raven's position
    std::shared_ptr<const GameRecord> record;
};

// What the events stream hears of a record: once when it is handed to the server client
// (queued, or refused at once with the reason), and once more when the server has taken it.
struct RecordNote {
    enum class Answer { Queued, Refused, Accepted };
    std::uint64_t seq = 0;  // from 1, in the order records are handed over
    Answer answer = Answer::Queued;
    std::string reason;               // why it was refused
    const LogEntry* entry = nullptr;  // the record, with Queued and Refused
};

class Data;

class Logger {
  public:
    Logger() = delete;
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    using Bodies = std::vector<std::shared_ptr<engine::PhysicsBody>>;

    // Builds the record of one event and sends it (or, with isDelayCall, keeps it for
    // delayLog). `energy` is a percentage; `angle` degrees; `difficulty` in [0, 1]; `mates` the
    // multiplier; `actors` every body of the physics space; clickX −2 marks a control button.
    static void logData(std::uint32_t eventID, double windSpeed, double distanceTravelled, double score,
                        double energy, double ravenX, double ravenY, double efficiency, double speed,
                        double angle, std::optional<std::string> birdActivity, double difficulty,
                        std::uint32_t mates, const Bodies& actors, std::optional<std::string> contact = {},
                        std::int32_t contactID = 1, std::optional<std::string> data = {},
                        double clickX = unset, double clickY = unset, bool isDelayCall = false);
    // Sends the record held back by the last delayed call, with the time stamp and level time
    // of now. It stays held: a second call sends it again. Nothing happens when none is held.
    static void delayLog();
    // "S", "M" or "L" by an actor graphic's height on the 768-point stage.
    static std::string calculateSize(double height);

    struct State;
    // The settings of the current game's event log, or of `log`:
    // the millisecond clock that spaces land records (the application's clock);
    static void setClock(const engine::Clock* clock);
    static void setClock(State& log, const engine::Clock* clock);
    // the logging operation records go to; null (the default) is the research-server session's;
    static void setLogging(ILMLogging* logging);
    // who also hears of every record sent and of the server's answer (the events stream); none
    // by default.
    static void setRecordSink(std::function<void(const RecordNote&)> sink);
    static void setRecordSink(State& log, std::function<void(const RecordNote&)> sink);
    // The record as JSON: event id, time stamp, level time, positions and the record.
    static nlohmann::json toJson(const LogEntry& entry);

    // Back to the start-of-run state, hooks included (tests).
    static void reset();

    // The state of one game's event log (what it holds back, its clock, its hooks), reading
    // the time stamps and the tutorial setting from `data`; a game's context holds one.
    static std::shared_ptr<State> makeState(const Data& data);

  private:
    static void send(std::uint32_t eventID, double x, double y, std::shared_ptr<const GameRecord> record);
};

}  // namespace nimbrel
