/*
 * Builds a JSON record for each gameplay event and passes it to the logging client, working on the
 * current game's State. logData applies the rules tied to event codes, fills the fields, takes a
 * snapshot of the actors, and then either calls send or parks the record in pending for delayLog.
 * Start events leave their touch point and data in the State, where later end and land events pick
 * them up, so the order of calls matters. With a sink set, send also reports how the client
 * received the record and, later, that it was accepted.
 */
#include "src/Logger.h"

#include <cmath>
#include <optional>

#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/Lumora/LMErrorEvent.h"
#include "src/Lumora/LMSession.h"
#include "src/PhysicsData.h"

namespace nimbrel {

namespace {

using GC = GameConstants;

// Holds no time stamp or level time: send reads those when the record goes out.
struct Pending {
    std::uint32_t eventID;
    double x, y;
    std::shared_ptr<const GameRecord> record;
};

}  // namespace

struct Logger::State {
    const Data* data = nullptr;
    // Time in milliseconds of the last land event that was let through.
    double landThreshold = 0;
    // Touch point of the latest glide or walk start; NaN until there is one, which keeps the click
    // fields out of the record.
    double lastTouchX = Logger::unset, lastTouchY = Logger::unset;
    std::optional<std::string> lastFlightType;
    std::optional<Pending> pending;
    const engine::Clock* clock = nullptr;
    ILMLogging* logging = nullptr;
    std::function<void(const RecordNote&)> sink;
    // Number of the last record announced to a sink; it stands still while no sink is set.
    std::uint64_t sequence = 0;
};

namespace {

using State = Logger::State;

// The current game's event log.
State& state() {
    return GameContext::current().eventLog();
}

bool isTutorialEvent(std::uint32_t id) {
    return id == GC::EVENT_TUTORIAL_BUBBLE_SHOW || id == GC::EVENT_TUTORIAL_BUUBLE_HIDE ||
           id == GC::EVENT_TUTORIAL_OBJECTIVE_SUCCESS || id == GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE ||
           id == GC::EVENT_TUTORIAL_REPLAY || id == GC::EVENT_TUTORIAL_SKIP;
}

double nowMs() {
    const State& s = state();
    // Without a clock the level time stands in, also in milliseconds.
    return s.clock ? s.clock->nowMs() : s.data->curLevelTime;
}

// One entry of ActorPositions, or none for a body that is not listed.
std::optional<ActorPosition> actorEntry(const engine::PhysicsBody& body) {
    const BodyUserData* data = PhysicsData::userData(body);
    if (!data || !data->graphic) return std::nullopt;
    const LoggedActor* actor = data->actor;
    // An actor that has not yet come onto the screen is left out of the list.
    if (!actor || !actor->hasEntered()) return std::nullopt;
    const std::int32_t type = actor->type();
    ActorPosition entry;
    switch (actor->actorKind()) {
        case LoggedActor::Kind::Food:
            // The type indexes the name table, so one outside the table drops the actor before the
            // lookup.
            if (type < 0 || type >= static_cast<std::int32_t>(GC::ACTOR_FOOD.size())) return std::nullopt;
            entry.name = GC::ACTOR_FOOD[type];
            break;
        case LoggedActor::Kind::Obstacle:
            if (actor->part() == "landing") return std::nullopt;
            if (type < 0 || type >= static_cast<std::int32_t>(GC::ACTOR_OBSTACLES.size()))
                return std::nullopt;
            entry.name = GC::ACTOR_OBSTACLES[type];
            if (type != 0) entry.variant = actor->type2();  // billboards have one variant
            // Takes the single letter of the result. Food, mates and cats are not measured and
            // keep the default 'S'.
            entry.size = Logger::calculateSize(data->graphic->height())[0];
            break;
        case LoggedActor::Kind::Mate:
            entry.name = GC::ACTOR_MATE;
            break;
        case LoggedActor::Kind::Thermal:
            entry.name = GC::ACTOR_THERMAL;
            entry.size = Logger::calculateSize(data->graphic->height())[0];
            break;
        case LoggedActor::Kind::Cat:
            entry.name = GC::ACTOR_CAT;
            break;
    }
    const engine::Point p = body.position();
    entry.instanceID = actor->id();
    entry.x = p.x;
    entry.y = p.y;
    return entry;
}

// A whole number as an integer in the record; anything else (NaN, huge values) as it is.
nlohmann::json whole(double v) {
    // The cast cuts off any fraction, so callers round first. The limit lies just under 2^53, up
    // to which a double holds whole numbers exactly.
    if (std::isfinite(v) && std::abs(v) < 9e15) return static_cast<std::int64_t>(v);
    return v;
}

}  // namespace

std::string Logger::calculateSize(double height) {
    // Height 200 is a share of 0.26 and gives S, 384 is 0.5 and gives M, 600 is 0.78 and gives L.
    const double share = height / 768;
    if (share < 0.33) return "S";
    if (share < 0.67) return "M";
    return "L";
}

void Logger::logData(std::uint32_t eventID, double windSpeed, double distanceTravelled, double score,
                     double energy, double ravenX, double ravenY, double efficiency, double speed,
                     double angle, std::optional<std::string> birdActivity, double difficulty,
                     std::uint32_t mates, const Bodies& actors, std::optional<std::string> contact,
                     std::int32_t contactID, std::optional<std::string> data, double clickX, double clickY,
                     bool isDelayCall) {
    State& s = state();
    // Event-code rules.
    if (eventID == GC::EVENT_LAND) {
        const double now = nowMs();
        // A dropped landing does not move the threshold. After one at 1000 ms, a landing at 1050
        // is dropped, but one at 1080 passes because it is 80 ms after the first.
        if (now - s.landThreshold < 75) return;
        s.landThreshold = now;
    }
    if (eventID == GC::EVENT_GLIDE_START || eventID == GC::EVENT_WALK_START) {
        // Remembered even for a delayed call, so the matching end event finds these values whether
        // or not delayLog ever sends the start.
        s.lastTouchX = clickX, s.lastTouchY = clickY, s.lastFlightType = data;
    }
    if (eventID == GC::EVENT_GLIDE_END || eventID == GC::EVENT_WALK_END) {
        // The data passed with an end event just decides whose click counts: without it, the
        // start's touch point is used. The next line then replaces it with the start's own data,
        // so this test must come first.
        if (!data) clickX = s.lastTouchX, clickY = s.lastTouchY;
        data = s.lastFlightType;
    }
    if (eventID == GC::EVENT_LAND) clickX = s.lastTouchX, clickY = s.lastTouchY;
    // Tutorial events, and events at zero energy or below, carry no State and no contact fields.
    if (isTutorialEvent(eventID) || energy <= 0) birdActivity.reset(), contact.reset();

    nlohmann::json record = nlohmann::json::object();
    record["Tutorial"] = s.data->isTutOn ? 1 : 0;
    record["Wind"] = windSpeed;
    record["Distance"] = whole(std::ceil(distanceTravelled));
    record["Score"] = whole(std::ceil(score));
    record["Energy"] = energy < 0 ? 0.0 : energy;
    // 5000 means there is no efficiency to report, and both keys are left out.
    if (efficiency != 5000) {
        // Rises from 0 at 560 to 100 at 616, then falls twice as fast to 0 at 644: 588 and 630
        // both give 50. Inputs outside 560 to 644 give negative values, which are not clamped.
        record["Efficiency"] = whole(efficiency <= 616 ? std::floor((efficiency - 560) / 56 * 100)
                                                       : std::floor((644 - efficiency) / 28 * 100));
        // Steps of 14 with 567 as the start of box 2: 560 gives 1, 567 gives 2 and 588 gives 3.
        record["EfficiencyBox"] = whole(std::floor((efficiency - 567) / 14) + 2);
    }
    record["Speed"] = speed;
    record["Angle"] = -angle;
    if (contact) {
        record["ContactActorID"] = *contact;
        record["ContactInstanceID"] = contactID;
    }
    if (birdActivity) record["State"] = *birdActivity;
    // Rounds up to two decimals: 0.123 becomes 0.13.
    record["Difficulty"] = std::ceil(difficulty * 100) / 100;
    // Widened to a signed type before the subtraction, so 0 mates gives -1 and does not wrap round
    // to a huge number.
    record["Mate"] = static_cast<std::int64_t>(mates) - 1;
    // NaN and 0 both mean no click. The control-button mark of -2 passes and is recorded.
    if (!std::isnan(clickX) && clickX != 0) {
        record["ClickX"] = clickX;
        record["ClickY"] = clickY;
    }
    if (data) record["Data"] = *data;
    // The actors as they are now, as plain values: their JSON is made when the record is
    // serialised. One allocation for the list, not a growth step after another.
    std::vector<ActorPosition> positions;
    positions.reserve(actors.size());
    for (const auto& body : actors) {
        if (!body) continue;
        // Bodies without a listed actor yield nothing, so the list can be shorter than the
        // reserved size.
        if (auto entry = actorEntry(*body)) positions.push_back(*entry);
    }
    auto made = std::make_shared<const GameRecord>(std::move(record), std::move(positions));

    if (isDelayCall) {
        // Replaces a record still held from an earlier delayed call; there is room for one.
        s.pending = Pending{eventID, ravenX, ravenY, std::move(made)};
        return;
    }
    send(eventID, ravenX, ravenY, std::move(made));
}

void Logger::delayLog() {
    const State& s = state();
    if (s.pending) send(s.pending->eventID, s.pending->x, s.pending->y, s.pending->record);
}

// The record is shared, never copied: it is not changed once made.
void Logger::send(std::uint32_t eventID, double x, double y, std::shared_ptr<const GameRecord> record) {
    State& s = state();
    const Data& d = *s.data;
    // The times are read here, so a delayed record has the times of its sending but the positions
    // and fields of its event. A level time of 65000 with 5000 skipped gives 60 seconds.
    LogEntry entry{d.curTimestamp, (d.curLevelTime - d.skipTime) / 1000, 1, eventID, x, y, std::move(record)};
    // A logging operation set through setLogging takes precedence over the session's own.
    ILMLogging& logging = s.logging ? *s.logging : LMSession::GetSessionObject().Logging();
    // Level 1, no actor name, no z position, no sub-events, and for the game no callbacks: a
    // refused call (not logged in, logging disabled) drops the record without telling it.
    if (!s.sink) {
        logging.LogRecord(entry.timestamp, entry.levelTime, entry.level,
                          static_cast<std::int32_t>(entry.eventID), entry.x, entry.y,
                          std::move(entry.record));
        return;
    }
    // The events stream hears whether the client refused the record at once, and later whether
    // the server took it.
    const std::uint64_t seq = ++s.sequence;
    // A refusal comes at once, inside LogData; a later failure is the transport's.
    auto refusal = std::make_shared<std::optional<std::string>>();
    // The record pointer is copied here, not moved, because the sink below still reads it through
    // entry.
    logging.LogRecord(
        entry.timestamp, entry.levelTime, entry.level, static_cast<std::int32_t>(entry.eventID), entry.x,
        entry.y, entry.record,
        // The answer can come while another game's context is current: it goes to this one's.
        [seq, weak = std::weak_ptr<State>(GameContext::current().eventLogHandle())] {
            // The weak pointer does not keep a finished game's log alive: if the log is gone, or
            // its sink has been cleared, the answer is dropped.
            const auto log = weak.lock();
            if (log && log->sink) log->sink(RecordNote{seq, RecordNote::Answer::Accepted, {}, nullptr});
        },
        [refusal](const LMErrorEvent& e) {
            // Failures of another type are not passed on to the sink.
            if (e.type == LMErrorEvent::Type::Refusal) *refusal = e.text;
        });
    // The sink is looked up again after the call. It gets the address of a local entry, so it must
    // copy whatever it wants to keep.
    if (const auto& sink = state().sink)
        sink(RecordNote{seq, *refusal ? RecordNote::Answer::Refused : RecordNote::Answer::Queued,
                        refusal->value_or(std::string()), &entry});
}

void Logger::setClock(const engine::Clock* clock) {
    setClock(state(), clock);
}

// Takes the log explicitly, so a game's log can be set up while another game is current.
void Logger::setClock(State& log, const engine::Clock* clock) {
    log.clock = clock;
}

void Logger::setLogging(ILMLogging* logging) {
    state().logging = logging;
}

void Logger::setRecordSink(std::function<void(const RecordNote&)> sink) {
    setRecordSink(state(), std::move(sink));
}

void Logger::setRecordSink(State& log, std::function<void(const RecordNote&)> sink) {
    log.sink = std::move(sink);
}

// An entry without a record gets a JSON null under "record".
nlohmann::json Logger::toJson(const LogEntry& e) {
    return nlohmann::json{{"event", e.eventID},
                          {"timestamp", e.timestamp},
                          {"levelTime", e.levelTime},
                          {"level", e.level},
                          {"x", e.x},
                          {"y", e.y},
                          {"record", e.record ? e.record->ToJson() : nlohmann::json()}};
}

void Logger::reset() {
    State& s = state();
    const Data* data = s.data;
    // Assigned in place, so handles to this State stay valid. The data pointer is put back because
    // logData and send read it without a null check; numbering starts again from 1.
    s = State();
    s.data = data;
}

std::shared_ptr<Logger::State> Logger::makeState(const Data& data) {
    auto log = std::make_shared<State>();
    // Keeps just the address, so the Data must outlive the log.
    log->data = &data;
    return log;
}

}  // namespace nimbrel
