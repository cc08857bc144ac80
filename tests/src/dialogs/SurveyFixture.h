#pragma once
// The survey dialogs on the headless overlay, with the login flow's research server behind
// them: surveys are written into the server's database as a researcher adds them, fetched
// through the session, and the answers read back from the database.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dialogs/LoginFlowFixture.h"
#include "server/Admin.h"
#include "server/Store.h"

namespace nimbrel::testing {

class SurveyFixture : public LoginFlowFixture {
  protected:
    using Row = std::tuple<std::string, std::string, int>;  // question id, answer, skip

    void addSurvey(const std::string& xml) {
        const auto db =
            server::Store::open((dir / "research.sqlite").string(), server::Store::Mode::MustExist);
        server::addSurvey(*db, DeploymentSettings::DEFAULT_GAME_ID, xml, "");
    }
    // The survey of `tag` as the server hands it out (needs a login).
    LMXmlElement fetch(const std::string& tag) {
        std::optional<LMXmlElement> survey;
        LMSession::GetSessionObject().Survey().GetSurvey(
            tag, [&](const LMXmlElement& e) { survey = e; },
            [&](const LMErrorEvent& e) { ADD_FAILURE() << "GetSurvey failed: " << e.toString(); });
        stepUntil([&] { return survey.has_value(); });
        return survey.value_or(LMXmlElement{});
    }
    // Every stored answer, in the order it arrived.
    std::vector<Row> storedAnswers() {
        const auto db =
            server::Store::open((dir / "research.sqlite").string(), server::Store::Mode::MustExist);
        return db->read([](server::Connection& c) {
            std::vector<Row> rows;
            auto& q = c.query("SELECT question_id, answer, skip FROM survey_answers ORDER BY id");
            while (q.step())
                rows.emplace_back(q.text(0), q.text(1), static_cast<int>(q.integer(2)));
            q.reset();
            return rows;
        });
    }
    // Waits until the queue has sent everything.
    void settle() {
        stepUntil([] { return !LMSession::GetSessionObject().HasQueuedRequests(); });
        for (int i = 0; i < 5; ++i)
            app->stepFrame();
    }

    // A finger pressing and lifting at `local` in `object`'s space (on the overlay).
    void tap(const engine::DisplayObject& object, engine::Point local) {
        const engine::Point at = object.localToGlobal(local);
        platform->push(engine::PlatformEvent::touch(1, engine::TouchPhase::Began, at));
        platform->push(engine::PlatformEvent::touch(1, engine::TouchPhase::Ended, at));
        app->stepFrame();
    }
    // A press in the middle of `object`.
    void tap(const engine::DisplayObject& object) {
        const auto r = object.bounds(&object);
        tap(object, {r.x + r.width / 2, r.y + r.height / 2});
    }
    void touch(engine::TouchPhase phase, const engine::DisplayObject& space, engine::Point local) {
        platform->push(engine::PlatformEvent::touch(1, phase, space.localToGlobal(local)));
        app->stepFrame();
    }
};

}  // namespace nimbrel::testing
