// A game's context: what the design's process-wide accessors reach is the current context's.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "ingame/RecordingLogging.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LMSession.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {
namespace {

// One complete game without a window or drawing. The context is built from the application, so
// `app` has to stay declared before it: members are constructed in order and destroyed in reverse.
struct Headless {
    engine::Application app{
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>())};
    GameContext context{app};
};

TEST(GameContext, TheAccessorsReachTheCurrentContextAndAScopeRestoresTheOneBefore) {
    EXPECT_EQ(GameContext::currentOrNull(), nullptr);
    EXPECT_THROW(GameContext::current(), std::logic_error);
    EXPECT_THROW(SoundManager::getInstance(), std::logic_error);

    Headless first, second;
    // From here until the scope ends, the static accessors resolve to the first game. The
    // references taken next are compared by address, to tell the same object from an equal one.
    const GameContext::Scope outer(first.context);
    SoundManager& firstSounds = SoundManager::getInstance();
    ILMSession& firstSession = LMSession::GetSessionObject();
    EXPECT_EQ(&firstSounds, &first.context.soundManager());
    {
        // Nesting a second scope switches the accessors without touching the first game. The
        // closing brace destroys `inner`, and the checks after it show that the first game's own
        // objects come back, not new ones.
        const GameContext::Scope inner(second.context);
        EXPECT_EQ(&GameContext::current(), &second.context);
        EXPECT_NE(&SoundManager::getInstance(), &firstSounds);
        EXPECT_NE(&LMSession::GetSessionObject(), &firstSession);
        EXPECT_FALSE(LMDialogs::IsAttached());
        // A session attaches to the current context's application only.
        EXPECT_THROW(LMSession::Attach(first.app, 1000), std::logic_error);
    }
    EXPECT_EQ(&GameContext::current(), &first.context);
    EXPECT_EQ(&SoundManager::getInstance(), &firstSounds);
    EXPECT_EQ(&LMSession::GetSessionObject(), &firstSession);
    // No dialogs were attached in this test, so asking for them throws instead of creating some.
    EXPECT_THROW(LMDialogs::GetDialogs(), std::logic_error);
}

TEST(GameContext, EachGameHasItsOwnStateAndItsRecordsGoToItsOwnLog) {
    Headless first, second;
    // These values differ from the defaults, so a second game that still reads true and 0 cannot
    // be sharing this data.
    first.context.data().isTutOn = false;
    first.context.data().curLevelTime = 5000;
    first.context.data().billboardCount = 3;
    EXPECT_TRUE(second.context.data().isTutOn);
    EXPECT_EQ(second.context.data().billboardCount, 0);

    // Each game's log, set while its context is current, hears only that game's records, which
    // carry that game's state.
    std::optional<testing::RecordingLogging> firstLog, secondLog;
    // Takes the log as an empty optional because the recorder has to be constructed while the
    // right context is current. `emplace` does that inside the scope, and one flap record is then
    // sent through it.
    const auto logIn = [](GameContext& context, std::optional<testing::RecordingLogging>& log) {
        const GameContext::Scope current(context);
        Logger::setClock(&context.clock());
        log.emplace();
        Logger::logData(GameConstants::EVENT_FLAP, 0, 10, 0, 50, 180, 360, 5000, 3, 0, std::nullopt, 0, 1,
                        {});
    };
    logIn(first.context, firstLog);
    logIn(second.context, secondLog);
    ASSERT_EQ(firstLog->records.size(), 1u);
    ASSERT_EQ(secondLog->records.size(), 1u);
    // The flag comes from the game's data, not from the `logData` arguments, which are the same
    // for both games: first has `isTutOn` false and gives 0, second kept true and gives 1.
    EXPECT_EQ(firstLog->records[0]["Tutorial"], 0);
    EXPECT_EQ(secondLog->records[0]["Tutorial"], 1);
    // Each recorder is destroyed under the context it was made in. Left to the end of the test,
    // both would be destroyed with no context current.
    for (auto* game : {&first, &second}) {
        const GameContext::Scope current(game->context);
        (game == &first ? firstLog : secondLog).reset();
    }
}

}  // namespace
}  // namespace nimbrel
