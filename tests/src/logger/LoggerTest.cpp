// The gameplay event log: the record's keys and formulas, the event-code rules, actor
// positions, and the held-back glide and walk starts.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Quad.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/Logger.h"
#include "src/PhysicsData.h"

namespace nimbrel {
namespace {

using GC = GameConstants;
using nlohmann::json;

// An actor graphic of a given height, as the actor classes will present themselves.
class TestActor final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    TestActor(Kind kind, int type, int type2, std::string part, int id, bool entered, double height)
        : kind_(kind), type_(type), type2_(type2), part_(std::move(part)), id_(id), entered_(entered) {
        // The container takes its height from this one child, and that height decides the size
        // class in the record.
        addChild(std::make_shared<engine::Quad>(10, height));
    }
    Kind actorKind() const override { return kind_; }
    std::int32_t type() const override { return type_; }
    std::int32_t type2() const override { return type2_; }
    std::string part() const override { return part_; }
    std::int32_t id() const override { return id_; }
    bool hasEntered() const override { return entered_; }

  private:
    Kind kind_;
    int type_, type2_;
    std::string part_;
    int id_;
    bool entered_;
};

// The twenty arguments, with the values of an ordinary flight record.
struct Args {
    std::uint32_t eventID = GC::EVENT_FLAP;
    double wind = 1.5, distance = 1234.2, score = 99.1, energy = 80, ravenX = 180, ravenY = 360;
    // An efficiency of 5000 counts as no reading, so an ordinary record has neither of the two
    // efficiency keys.
    double efficiency = 5000, speed = 30, angle = 12;
    std::optional<std::string> activity = std::string(GC::ACTIVITY_AIR);
    double difficulty = 0.5;
    std::uint32_t mates = 1;
    Logger::Bodies actors;
    std::optional<std::string> contact;
    // Recorded only together with a contact; without one this id leaves no trace.
    std::int32_t contactID = 1;
    std::optional<std::string> data;
    double clickX = Logger::unset, clickY = Logger::unset;
    bool delayed = false;
};

// One record as the session's logging operation was handed it, its data as JSON.
struct Sent {
    double timestamp = 0, levelTime = 0;
    std::int32_t level = 0;
    std::uint32_t eventID = 0;
    double x = 0, y = 0;
    json record;
};

// Takes the place of the session's logging operation and keeps what it was handed.
class RecordingLogging final : public ILMLogging {
  public:
    // Keeps a reference, so the vector must outlive this object. The fixture declares it first for
    // that reason.
    explicit RecordingLogging(std::vector<Sent>& sent) : sent_(sent) {}
    // With an events stream the log passes callbacks that only the stream hears; without one,
    // none (a refusal reaches nobody).
    bool withStream = false;
    // Refuses each record at once, as a logged-out session does.
    std::optional<std::string> refuseWith;
    std::vector<LMSuccessCallback> taken;  // answers the server would give, in order
    // Only LogData is overridden here. The game's records arrive by way of the base class's
    // LogRecord, which hands them on with their data already turned into JSON.
    void LogData(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                 std::optional<std::string> actor, std::optional<double> positionX,
                 std::optional<double> positionY, std::optional<double> positionZ,
                 std::optional<nlohmann::json> data, std::optional<nlohmann::json> subEvents,
                 LMSuccessCallback onSuccess, LMFailureCallback onFailure) override {
        // Every record goes out at level 1 with the raven's position and nothing else.
        EXPECT_EQ(level, 1);
        EXPECT_FALSE(actor.has_value());
        EXPECT_FALSE(positionZ.has_value());
        EXPECT_FALSE(subEvents.has_value());
        // An empty callback converts to false, so this checks that callbacks are passed exactly
        // when a stream is expected.
        EXPECT_EQ(static_cast<bool>(onSuccess), withStream);
        EXPECT_EQ(static_cast<bool>(onFailure), withStream);
        EXPECT_TRUE(positionX && positionY && data);
        // A refused record returns early: it reaches neither the kept records nor the pending
        // answers.
        if (refuseWith) {
            LMErrorEvent e;
            e.type = LMErrorEvent::Type::Refusal;
            e.text = *refuseWith;
            if (onFailure) onFailure(e);
            return;
        }
        // The fallbacks let the test go on after a missing value. A NaN position then fails any
        // later equality check instead of passing by chance.
        sent_.push_back(Sent{timestamp, levelTime, level, static_cast<std::uint32_t>(eventID),
                             positionX.value_or(NAN), positionY.value_or(NAN), data.value_or(json())});
        taken.push_back(std::move(onSuccess));
    }

  private:
    std::vector<Sent>& sent_;
};

class LoggerTest : public ::testing::Test {
  protected:
    // The order of these members matters: the context is built on the application, and the logging
    // object on the vector before it. They are destroyed in reverse.
    engine::Application app{
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>())};
    GameContext context{app};
    GameContext::Scope current{context};
    engine::ManualClock clock{1000};
    Data& data() { return context.data(); }
    std::vector<Sent> sent;
    RecordingLogging logging{sent};

    void SetUp() override {
        // Logger keeps its state in statics, so a held-back start or the time of the last landing
        // would otherwise carry over from the test before.
        Logger::reset();
        Logger::setClock(&clock);
        Logger::setLogging(&logging);
        // The timestamp is in seconds, the two level times in milliseconds. A record's level time
        // is their difference in seconds, here (50000 - 20000) / 1000, so 30.
        data().curTimestamp = 1'767'225'600.25;
        data().curLevelTime = 50'000;
        data().skipTime = 20'000;
    }
    void TearDown() override {
        Logger::reset();
        data().reset();
    }

    // The arguments go by position, and many neighbours are doubles, so two swapped values would
    // compile without complaint. Keep this order in step with logData.
    static void log(const Args& a) {
        Logger::logData(a.eventID, a.wind, a.distance, a.score, a.energy, a.ravenX, a.ravenY, a.efficiency,
                        a.speed, a.angle, a.activity, a.difficulty, a.mates, a.actors, a.contact, a.contactID,
                        a.data, a.clickX, a.clickY, a.delayed);
    }
    // Needs at least one sent record, since back() on an empty vector is undefined. The value is
    // const, so reading a missing key with [] is undefined too; absent keys are tested with
    // contains.
    const json& last() const { return sent.back().record; }
};

TEST_F(LoggerTest, ARecordCarriesTheSnapshotAndTheTimingOfTheLastFrame) {
    data().isTutOn = false;
    Args a;
    a.contact = "Tree2";
    a.contactID = 3;
    a.data = "Type=Ascent";
    a.mates = 3;
    a.angle = -30;
    log(a);
    ASSERT_EQ(sent.size(), 1u);
    const Sent& e = sent[0];
    EXPECT_EQ(e.eventID, GC::EVENT_FLAP);
    EXPECT_DOUBLE_EQ(e.timestamp, 1'767'225'600.25);
    EXPECT_DOUBLE_EQ(e.levelTime, 30);
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.x, 180);
    EXPECT_EQ(e.y, 360);
    // Distance and score are rounded up, 1234.2 to 1235 and 99.1 to 100, the angle of -30 appears
    // as 30, and Mate is one less than the count given. Comparing the whole object also proves
    // that no touch or efficiency key slipped in.
    const json expected = {{"Tutorial", 0},
                           {"Wind", 1.5},
                           {"Distance", 1235},
                           {"Score", 100},
                           {"Energy", 80.0},
                           {"Speed", 30.0},
                           {"Angle", 30.0},
                           {"ContactActorID", "Tree2"},
                           {"ContactInstanceID", 3},
                           {"State", "Air_NotEating"},
                           {"Difficulty", 0.5},
                           {"Mate", 2},
                           {"ActorPositions", json::array()},
                           {"Data", "Type=Ascent"}};
    EXPECT_EQ(e.record, expected);

    data().isTutOn = true;
    Args b;
    b.activity.reset();
    // Negative energy is recorded as zero. The mate count is unsigned, so the subtraction has to
    // be signed for 0 to become -1 and not 4294967295.
    b.energy = -4;
    b.mates = 0;
    log(b);
    EXPECT_EQ(last()["Tutorial"], 1);
    EXPECT_EQ(last()["Energy"], 0.0);
    EXPECT_EQ(last()["Mate"], -1);
    EXPECT_FALSE(last().contains("State"));
    EXPECT_FALSE(last().contains("ContactActorID"));
    EXPECT_FALSE(last().contains("ContactInstanceID"));
    EXPECT_FALSE(last().contains("Data"));
}

TEST_F(LoggerTest, LandRecordsCloserThan75MsAreDropped) {
    struct Case {
        std::vector<double> times;
        std::size_t records;
    };
    // The gap is measured from the last record kept, and exactly 75 ms is enough. In the final
    // case 1150 is only 50 after 1100 and falls out, but 1200 is 100 after it and stays.
    const std::vector<Case> cases = {
        {{1000, 1040}, 1},
        {{1000, 1080}, 2},
        {{1000, 1075}, 2},
        {{1000, 1074.9}, 1},
        {{1000, 1040, 1080}, 2},  // a dropped record does not move the threshold
        {{1000, 1100, 1150, 1200}, 3},
    };
    for (const Case& c : cases) {
        // Clears the last landing time, then installs the clock and logging again for the next
        // case.
        Logger::reset();
        Logger::setClock(&clock);
        Logger::setLogging(&logging);
        sent.clear();
        for (double t : c.times) {
            // Each case starts ten seconds after the one before, its index coming from the
            // element's address. The loop must therefore go by reference: a copy would have an
            // unrelated address.
            clock.set(t + 10'000 * (&c - cases.data()));
            Args a;
            a.eventID = GC::EVENT_LAND;
            log(a);
        }
        EXPECT_EQ(sent.size(), c.records) << "case " << (&c - cases.data());
    }
}

TEST_F(LoggerTest, EndRecordsTakeTheTouchAndTypeOfTheStartTheyClose) {
    for (auto [start, end] : {std::pair{GC::EVENT_GLIDE_START, GC::EVENT_GLIDE_END},
                              std::pair{GC::EVENT_WALK_START, GC::EVENT_WALK_END}}) {
        SCOPED_TRACE(start);
        Args s;
        s.eventID = start;
        s.data = "Type=Descent";
        s.clickX = 700, s.clickY = 500;
        // The start is held back and never confirmed in this test, yet the end still picks up its
        // touch and type. They are remembered when the start is logged, not when it is sent.
        s.delayed = true;
        log(s);

        sent.clear();
        Args e;
        e.eventID = end;
        log(e);  // no data text: the start's touch and type
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(last()["ClickX"], 700.0);
        EXPECT_EQ(last()["ClickY"], 500.0);
        EXPECT_EQ(last()["Data"], "Type=Descent");

        // A touch given with the end wins over the start's, but a type given with the end is
        // ignored.
        e.data = "Type=Level";
        e.clickX = -2, e.clickY = -2;
        log(e);  // its own touch, the start's type
        EXPECT_EQ(last()["ClickX"], -2.0);
        EXPECT_EQ(last()["ClickY"], -2.0);
        EXPECT_EQ(last()["Data"], "Type=Descent");
    }
    // A landing takes the touch of the last start too.
    Args land;
    // For a landing it is the other way round: the start's touch replaces the one given, and the
    // landing's own data text is kept.
    land.eventID = GC::EVENT_LAND;
    land.clickX = 5, land.clickY = 6;
    land.data = "EnergyCost=10";
    log(land);
    EXPECT_EQ(last()["ClickX"], 700.0);
    EXPECT_EQ(last()["ClickY"], 500.0);
    EXPECT_EQ(last()["Data"], "EnergyCost=10");
}

TEST_F(LoggerTest, AnEndBeforeAnyStartCarriesNoTouchAndNoType) {
    Args e;
    e.eventID = GC::EVENT_GLIDE_END;
    // With no start to take a type from, even the type given here is dropped, while the end's own
    // touch is recorded as it came.
    e.data = "Type=Level";
    e.clickX = 40, e.clickY = 50;
    log(e);
    EXPECT_FALSE(last().contains("Data"));
    EXPECT_EQ(last()["ClickX"], 40.0);
}

TEST_F(LoggerTest, EfficiencyMapsToAPercentageAndABox) {
    struct Row {
        double efficiency;
        int percent, box;
    };
    // The best value is 616, and the two sides have different slopes: 56 units down to zero on the
    // left, 28 on the right. So 602 and 623 both give 75, though one is 14 away and the other 7.
    // At 567 the exact result is 12.5, recorded as 12.
    for (const Row& r : std::vector<Row>{{560, 0, 1},
                                         {567, 12, 2},
                                         {588, 50, 3},
                                         {602, 75, 4},
                                         {616, 100, 5},
                                         {623, 75, 6},
                                         {644, 0, 7}}) {
        Args a;
        a.efficiency = r.efficiency;
        log(a);
        EXPECT_EQ(last()["Efficiency"], r.percent) << r.efficiency;
        EXPECT_EQ(last()["EfficiencyBox"], r.box) << r.efficiency;
    }
    Args none;
    none.efficiency = GC::EFFICIENCY_DISABLED;
    log(none);
    EXPECT_FALSE(last().contains("Efficiency"));
    EXPECT_FALSE(last().contains("EfficiencyBox"));
}

TEST_F(LoggerTest, TheTouchIsRecordedOnlyForANonZeroX) {
    struct Case {
        double x, y;
        bool recorded;
    };
    // The x alone decides for both keys: a y of 300 is lost when x is 0. Negative coordinates
    // count as a touch.
    for (const Case& c : std::vector<Case>{
             {0, 300, false}, {Logger::unset, Logger::unset, false}, {-2, -2, true}, {512.5, 384, true}}) {
        Args a;
        a.eventID = GC::EVENT_TOUCH;
        a.clickX = c.x, a.clickY = c.y;
        log(a);
        EXPECT_EQ(last().contains("ClickX"), c.recorded) << c.x;
        EXPECT_EQ(last().contains("ClickY"), c.recorded) << c.x;
        if (c.recorded) {
            EXPECT_EQ(last()["ClickX"], c.x);
            EXPECT_EQ(last()["ClickY"], c.y);
        }
    }
}

TEST_F(LoggerTest, TutorialAndZeroEnergyRecordsDropActivityAndContact) {
    struct Case {
        std::uint32_t event;
        double energy;
        bool kept;
    };
    // Tutorial events lose the fields at any energy. Other events lose them from zero down, and an
    // energy of 1 is enough to keep them.
    const std::vector<Case> cases = {
        {GC::EVENT_TUTORIAL_BUBBLE_SHOW, 100, false},
        {GC::EVENT_TUTORIAL_BUUBLE_HIDE, 100, false},
        {GC::EVENT_TUTORIAL_OBJECTIVE_SUCCESS, 100, false},
        {GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE, 100, false},
        {GC::EVENT_TUTORIAL_REPLAY, 100, false},
        {GC::EVENT_TUTORIAL_SKIP, 100, false},
        {GC::EVENT_CRASH, 0, false},
        {GC::EVENT_LEVEL_END, -3, false},
        {GC::EVENT_CRASH, 1, true},
        {GC::EVENT_LEVEL_START, 100, true},
    };
    for (const Case& c : cases) {
        Args a;
        a.eventID = c.event;
        a.energy = c.energy;
        a.activity = std::string(GC::ACTIVITY_GROUND);
        a.contact = "Tree2";
        log(a);
        SCOPED_TRACE(c.event);
        EXPECT_EQ(last().contains("State"), c.kept);
        EXPECT_EQ(last().contains("ContactActorID"), c.kept);
        EXPECT_EQ(last().contains("ContactInstanceID"), c.kept);
    }
}

TEST_F(LoggerTest, DifficultyIsRoundedUpToTwoDecimals) {
    // 0.123 becomes 12.3 hundredths, which rounds up to 13. Values that already fit two decimals
    // must come out unchanged.
    for (auto [given, recorded] :
         std::vector<std::pair<double, double>>{{0.123, 0.13}, {1, 1}, {0, 0}, {0.5, 0.5}}) {
        Args a;
        a.difficulty = given;
        log(a);
        EXPECT_DOUBLE_EQ(last()["Difficulty"].get<double>(), recorded) << given;
    }
}

TEST_F(LoggerTest, ActorPositionsListEnteredActorsOnly) {
    using K = LoggedActor::Kind;
    // A body without a graphic gets no user data at all, which is how the second body in the list
    // below differs from the raven's.
    auto body = [](std::shared_ptr<engine::DisplayObject> graphic, engine::Point at) {
        auto b = engine::PhysicsBody::create({engine::CircleShape{{0, 0}, 5}});
        if (graphic) b->userData() = BodyUserData{std::move(graphic), {}};
        b->setPosition(at);
        return b;
    };
    auto actor = [](K kind, int type, int type2, std::string part, int id, bool entered, double height) {
        return std::make_shared<TestActor>(kind, type, type2, std::move(part), id, entered, height);
    };
    Args a;
    // Four of the eleven bodies must not be listed: the raven, whose graphic is no LoggedActor,
    // the one without a graphic, the food that has not entered, and the landing part of the tree.
    // An obstacle made of two bodies would otherwise appear twice under the same id.
    a.actors = {
        body(std::make_shared<engine::DisplayObjectContainer>(), {180, 360}),  // the raven
        body(nullptr, {0, 640}),                                               // no graphic
        body(actor(K::Food, 3, 0, "", 7, true, 60), {400, 620}),
        body(actor(K::Food, 5, 0, "", 2, false, 60), {1100, 620}),  // not yet on screen
        body(actor(K::Obstacle, 4, 2, "obstacle", 1, true, 376), {600, 450}),
        body(actor(K::Obstacle, 4, 2, "landing", 1, true, 150), {600, 300}),
        body(actor(K::Obstacle, 0, 1, "obstacle", 4, true, 100), {800, 500}),
        body(actor(K::Obstacle, 3, 5, "obstacle", 2, true, 600), {900, 400}),
        body(actor(K::Thermal, 0, 0, "", 3, true, 424), {500, 300}),
        body(actor(K::Mate, 0, 0, "", 6, true, 200), {300, 600}),
        body(actor(K::Cat, 0, 0, "", 9, true, 300), {350, 610}),
    };
    log(a);
    // Arrays compare in order, so the entries must follow the bodies' order. The names come from
    // kind and type; the second type is added for the tree and the house but not for the
    // billboard.
    const json expected = json::array({
        {{"ActorID", "Mouse"}, {"InstanceID", 7}, {"X", 400.0}, {"Y", 620.0}, {"Size", "S"}},
        {{"ActorID", "Tree2"}, {"InstanceID", 1}, {"X", 600.0}, {"Y", 450.0}, {"Size", "M"}},
        {{"ActorID", "Billboard"}, {"InstanceID", 4}, {"X", 800.0}, {"Y", 500.0}, {"Size", "S"}},
        {{"ActorID", "House5"}, {"InstanceID", 2}, {"X", 900.0}, {"Y", 400.0}, {"Size", "L"}},
        {{"ActorID", "Thermal"}, {"InstanceID", 3}, {"X", 500.0}, {"Y", 300.0}, {"Size", "M"}},
        {{"ActorID", "Mate"}, {"InstanceID", 6}, {"X", 300.0}, {"Y", 600.0}, {"Size", "S"}},
        {{"ActorID", "Cat"}, {"InstanceID", 9}, {"X", 350.0}, {"Y", 610.0}, {"Size", "S"}},
    });
    EXPECT_EQ(last()["ActorPositions"], expected);
}

// Keeps each record's data to write it later, as the session does when it serialises.
class KeepingLogging final : public ILMLogging {
  public:
    void LogData(double, double, std::int32_t, std::int32_t, std::optional<std::string>,
                 std::optional<double>, std::optional<double>, std::optional<double>, std::optional<json>,
                 std::optional<json>, LMSuccessCallback, LMFailureCallback) override {
        // The game is expected to hand over the record object itself. Arriving here would mean its
        // JSON had been built at once.
        ADD_FAILURE() << "the game's records keep their data for later";
    }
    void LogRecord(double, double, std::int32_t, std::int32_t, std::optional<double>, std::optional<double>,
                   std::shared_ptr<const LMRecordData> data, LMSuccessCallback, LMFailureCallback) override {
        // The shared pointer keeps the record alive after the call, so it can be written after the
        // actors have moved.
        kept.push_back(std::move(data));
    }
    std::vector<std::shared_ptr<const LMRecordData>> kept;
};

TEST_F(LoggerTest, ARecordWrittenLaterListsTheActorsWhereTheyWereWhenItWasMade) {
    KeepingLogging keeping;
    Logger::setLogging(&keeping);
    auto body = engine::PhysicsBody::create({engine::CircleShape{{0, 0}, 5}});
    body->userData() =
        BodyUserData{std::make_shared<TestActor>(LoggedActor::Kind::Cat, 0, 0, "", 9, true, 300), {}};
    body->setPosition({350, 610});
    Args a;
    a.actors = {body};
    a.data = "Type=Left";
    a.delayed = true;
    log(a);  // held back until confirmed
    // Moved between logging and confirming: the held record must keep 350, because positions are
    // taken when the record is made, not when it is sent.
    body->setPosition({340, 610});
    Logger::delayLog();
    a.delayed = false;
    log(a);
    // Moved once more before either record is written. If a record read its bodies while writing,
    // both would show 330 and 600.
    body->setPosition({330, 600});
    ASSERT_EQ(keeping.kept.size(), 2u);
    for (const auto& [record, x] : {std::pair{keeping.kept[0], 350.0}, std::pair{keeping.kept[1], 340.0}}) {
        const json value = record->ToJson();
        EXPECT_EQ(
            value["ActorPositions"],
            json::array({{{"ActorID", "Cat"}, {"InstanceID", 9}, {"X", x}, {"Y", 610.0}, {"Size", "S"}}}));
        std::string text;
        record->AppendJson(text);
        // Both ways of writing a kept record must agree, whichever one the session uses.
        EXPECT_EQ(text, value.dump());
    }
}

TEST_F(LoggerTest, SizeClassesSplitTheStageHeightInThirds) {
    // The pairs 253 and 254, 514 and 515 sit on either side of a change of class. A height of zero
    // still gets a class, and there is no upper limit.
    for (auto [height, size] : std::vector<std::pair<double, std::string>>{
             {0, "S"}, {253, "S"}, {254, "M"}, {514, "M"}, {515, "L"}, {2000, "L"}}) {
        EXPECT_EQ(Logger::calculateSize(height), size) << height;
    }
}

TEST_F(LoggerTest, AHeldBackStartIsSentOnlyWhenConfirmed) {
    Args walk;
    walk.eventID = GC::EVENT_WALK_START;
    walk.data = "Type=Right";
    walk.ravenX = 250;
    walk.delayed = true;
    // The values are captured now, though nothing is handed over until delayLog.
    log(walk);
    EXPECT_TRUE(sent.empty());
    // The press turned into a hop: the walk start is never sent.
    Args hop;
    hop.eventID = GC::EVENT_HOP;
    hop.data = "Type=Right";
    log(hop);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].eventID, GC::EVENT_HOP);

    // A new held-back start replaces the old one and is sent with the timing of its confirmation.
    walk.data = "Type=Left";
    walk.ravenX = 260;
    log(walk);
    // Time moves on between holding and confirming. The sent record has the new times, (50300 -
    // 20000) / 1000 being 30.3, but the position of 260 from when it was logged.
    data().curTimestamp += 0.3;
    data().curLevelTime += 300;
    Logger::delayLog();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].eventID, GC::EVENT_WALK_START);
    EXPECT_EQ(sent[1].x, 260);
    EXPECT_DOUBLE_EQ(sent[1].timestamp, 1'767'225'600.55);
    EXPECT_DOUBLE_EQ(sent[1].levelTime, 30.3);
    EXPECT_EQ(sent[1].record["Data"], "Type=Left");
    // It stays held: confirming again sends it again.
    Logger::delayLog();
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].record, sent[1].record);
}

TEST_F(LoggerTest, DelayLogWithNothingHeldSendsNothing) {
    // The reset in SetUp leaves no held record, and confirming must cope with that.
    Logger::delayLog();
    EXPECT_TRUE(sent.empty());
}

TEST_F(LoggerTest, TheEventsStreamHearsEachRecordHandedOverAndTheServersAnswer) {
    std::vector<RecordNote> notes;
    std::vector<json> entries;  // the record of each note that carries one
    // The entry is turned into JSON during the call, so later checks need not read through the
    // note. Both vectors grow together: entries[i] belongs to notes[i], and is null for an answer.
    Logger::setRecordSink([&](const RecordNote& n) {
        notes.push_back(n);
        entries.push_back(n.entry ? Logger::toJson(*n.entry) : json());
    });
    // Must go with the sink: from here on the log passes callbacks, and the recorder's own checks
    // expect them.
    logging.withStream = true;
    Args a;
    a.data = "Type=Stall";
    log(a);
    a.delayed = true;
    a.eventID = GC::EVENT_GLIDE_START;
    log(a);  // held back: not in the stream yet
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].seq, 1u);
    EXPECT_EQ(notes[0].answer, RecordNote::Answer::Queued);
    // This reference lasts only until the next note, because a growing vector may move its
    // elements. It is not used after delayLog below.
    const json& line = entries[0];
    EXPECT_EQ(line["event"], GC::EVENT_FLAP);
    EXPECT_DOUBLE_EQ(line["timestamp"].get<double>(), 1'767'225'600.25);
    EXPECT_DOUBLE_EQ(line["levelTime"].get<double>(), 30);
    EXPECT_EQ(line["x"], 180.0);
    EXPECT_EQ(line["y"], 360.0);
    EXPECT_EQ(line["record"], sent[0].record);
    Logger::delayLog();
    ASSERT_EQ(notes.size(), 2u);
    // The held start gets its note, and number 2, only when it is confirmed.
    EXPECT_EQ(notes[1].seq, 2u);

    // The server's answers arrive later, each naming its record.
    ASSERT_EQ(logging.taken.size(), 2u);
    // Answered in reverse on purpose: each callback must name its own record and not the oldest
    // one waiting. An answer carries the number but no entry.
    logging.taken[1]();
    logging.taken[0]();
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[2].seq, 2u);
    EXPECT_EQ(notes[2].answer, RecordNote::Answer::Accepted);
    EXPECT_EQ(notes[2].entry, nullptr);
    EXPECT_EQ(notes[3].seq, 1u);

    // A record the client refuses at once is marked so, with the reason, and never answered.
    logging.refuseWith = "logging is off";
    a.delayed = false;
    log(a);
    // One note more than before, so a refused record is not also announced as queued. Its note
    // carries the entry as well, since no earlier note did.
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[4].answer, RecordNote::Answer::Refused);
    EXPECT_EQ(notes[4].reason, "logging is off");
    EXPECT_EQ(entries[4]["event"], GC::EVENT_GLIDE_START);
}

}  // namespace
}  // namespace nimbrel
