// "survey": delivers the newest survey of a tag as a new survey instance, and stores answers
// with the instance they belong to.

#include "proto/Envelope.h"
#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr std::size_t kMaxAnswers = 100;

}  // namespace

// Picks the survey, records that this account and session received it, and answers with the new
// instance's ID beside the questions. submitAnswers later takes that ID to find out which survey
// the answers are for.
Answer getSurvey(Services& s, const Call& call) {
    const Params p(call.params, {"Tag"});
    const auto tag = *p.text("Tag", 64, true);
    return once(s, call, [&](Connection& c) {
        // Several surveys of a game may share a tag; the highest ID wins, so of 3 and 7 the player
        // gets 7. With no match the job returns before an instance is inserted.
        auto& q = c.query(
            "SELECT id, questions_xml FROM surveys WHERE game_id=? AND tag=? ORDER BY id DESC LIMIT 1");
        q.bind(1, call.game.id).bind(2, tag);
        if (!q.step()) return Answer::fail(404, "No survey is available.");
        const auto surveyId = q.integer(0);
        const std::string questionsXml = q.text(1);
        q.reset();
        // RETURNING hands back the new row's ID from the insert itself, so no second query has to
        // look for it.
        auto& insert = c.query(
            "INSERT INTO survey_instances(survey_id, account_id, session_id, created_at) VALUES(?,?,?,?) "
            "RETURNING id");
        insert.bind(1, surveyId)
            .bind(2, call.session->accountId)
            .bind(3, call.session->id)
            .bind(4, nowSeconds());
        if (!insert.step()) throw StoreError("the survey instance was not stored");
        const auto instanceId = insert.integer(0);
        insert.reset();

        pugi::xml_document questions;
        if (!proto::parseXml(questionsXml, questions)) throw StoreError("stored survey is damaged");
        ResultXml result;
        result.add("SurveyInstanceID", instanceId).add("SurveyID", surveyId);
        result.root().append_copy(questions.document_element());
        return Answer::ok(result.str());
    });
}

// Works in two stages: the whole list is checked and copied into rows before the database is used,
// then one job stores it. A malformed last answer therefore fails the call before the first is
// written.
Answer submitAnswers(Services& s, const Call& call) {
    const Params p(call.params, {"SurveyInstanceID", "Answers"});
    const auto instanceId = *p.integer("SurveyInstanceID", 1, INT32_MAX, true);
    if (!p.has("Answers") || !call.params.at("Answers").is_array())
        throw ParamError("Answers must be a list.");
    const auto& list = call.params.at("Answers");
    // Exactly 100 answers still pass. An empty list passes too; the job then only checks the
    // instance.
    if (list.size() > kMaxAnswers) throw ParamError("Too many answers in one call.");
    struct Row {
        std::string questionId;
        std::string answer;
        int skip;
    };
    std::vector<Row> rows;
    for (const auto& item : list) {
        if (!item.is_object()) throw ParamError("Each answer must be an object.");
        const Params a(item, {"QuestionID", "Answer", "Skip"});
        Row row;
        row.questionId = *a.text("QuestionID", 64, true);
        if (!a.has("Answer")) throw ParamError("Missing parameter Answer.");
        // Numbers and texts both end up as text in one column: 3 and 3.0 become "3", 2.5 becomes
        // "2.5". Null, true, lists and objects are refused.
        const auto& value = item.at("Answer");
        if (value.is_string())
            row.answer = *a.text("Answer", 1024, true);
        else if (value.is_number())
            row.answer = numberText(*a.number("Answer", true));
        else
            throw ParamError("Parameter Answer must be a number or a text.");
        row.skip = static_cast<int>(*a.integer("Skip", 0, 1, true));
        rows.push_back(std::move(row));
    }
    return once(s, call, [&](Connection& c) {
        // Matching the account as well as the ID gives another player's instance the same 404 as
        // one that does not exist.
        auto& inst = c.query("SELECT survey_id FROM survey_instances WHERE id=? AND account_id=?");
        inst.bind(1, instanceId).bind(2, call.session->accountId);
        if (!inst.step()) return Answer::fail(404, "That survey is not open for this player.");
        const auto surveyId = inst.integer(0);
        inst.reset();
        // The loop reads rows without moving from them, so they are intact if the job runs again.
        // An unknown question throws after earlier answers may have been inserted, so the job must
        // run where an exception undoes its changes.
        for (const auto& row : rows) {
            auto& known = c.query("SELECT 1 FROM survey_questions WHERE survey_id=? AND question_id=?");
            known.bind(1, surveyId).bind(2, row.questionId);
            const bool exists = known.step();
            known.reset();
            if (!exists) throw ParamError("An answer names a question the survey does not have.");
            // Rows of one call share its dataHash, while the time is taken anew for each row and
            // may differ slightly.
            c.query(
                 "INSERT INTO survey_answers(instance_id, question_id, answer, skip, answered_at, "
                 "request_hash) VALUES(?,?,?,?,?,?)")
                .bind(1, instanceId)
                .bind(2, row.questionId)
                .bind(3, row.answer)
                .bind(4, row.skip)
                .bind(5, nowMicros())
                .bind(6, call.dataHash)
                .run();
        }
        return Answer::done();
    });
}

}  // namespace nimbrel::server
