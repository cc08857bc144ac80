/*
 * Ties the login dialog, message dialog and connection widget to one session, store and vault, and
 * puts surveys on the same overlay. SetSurvey copies the questions, GetNextSurveyQuestion makes a
 * dialog for the next one, and its answer returns through surveyAnswered, which submits it at
 * once. Survey ids travel with each dialog, so a late answer still reaches the survey it belongs
 * to.
 */
#include "src/Lumora/Dialogs/LumoraDialogsImpl.h"

#include <iostream>

#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Lumora/Dialogs/McSurveyMultipleChoice.h"
#include "src/Lumora/Dialogs/McSurveySingleChoice.h"
#include "src/Lumora/Dialogs/McxSurveySlider.h"
#include "src/Lumora/ILMSession.h"
#include "src/Lumora/LM.h"
#include "src/Lumora/LMError.h"

namespace nimbrel {

// The vault falls back to none() when the caller gives none, so later code asks available()
// instead of testing for null.
LumoraDialogsImpl::LumoraDialogsImpl(Services s)
    : overlay_(s.overlay),
      session_(s.session),
      store_(s.dataDir, std::string(LMDlgLogin::STORE_NAME)),
      vault_(s.vault ? std::move(s.vault) : engine::CredentialVault::none()),
      widget_(s.overlay,
              [this] {
                  // "Not You": the remembered login is forgotten.
                  store_.set("username", std::string());
                  store_.remove("password");
                  store_.flush();
                  // This key must match the one LMDlgLogin saves under, or the forgotten password
                  // would be filled in again.
                  if (vault_->available()) vault_->erase("password");
              }),
      message_(s.overlay) {
    if (!vault_->available())
        std::cerr << "nimbrel: no protected credential storage is reachable here; the user name is "
                     "remembered, the password is not\n";
    wait_ = std::make_shared<engine::FrameAnimation>(
        s.overlay, engine::FrameAnimation::loadFrames(Assets::directory() / "ui", "McWaitAnim_"));
    wait_->play();
    // Built after wait_, since the login dialog takes its own copy of that pointer.
    login_ = std::make_unique<LMDlgLogin>(LMDlgLogin::Services{s.overlay, s.session, widget_, store_, *vault_,
                                                               s.random, wait_, std::move(s.openUrl)});
    session_.SetDialogCallbacks([] {},
                                [this](const LMErrorEvent&) {
                                    if (auto handler = failed_) handler(session_.LastHTTPStatus());
                                });
}

LumoraDialogsImpl::~LumoraDialogsImpl() {
    // The callback captures this object and the session is only borrowed, so it must be cleared
    // before the members go.
    session_.SetDialogCallbacks({}, {});
    if (wait_) wait_->removeFromParent();
    for (const auto& clip : {login_->MC(), message_.MC(), widget_.MC()})
        clip->removeFromParent();
}

// Starts a survey from its first question and discards answers still waiting from the one before.
// The questions are copied, so the caller's document need not outlive this call.
void LumoraDialogsImpl::SetSurvey(const pugi::xml_node& survey) {
    surveyInstanceID_ =
        engine::toInt32(engine::toNumber(survey.child("SurveyInstanceID").text().as_string()));
    surveyID_ = engine::toInt32(engine::toNumber(survey.child("SurveyID").text().as_string()));
    // The entries in questions_ are handles into this document; resetting it makes them stale, so
    // both are emptied together.
    questionsDoc_.reset();
    questions_.clear();
    for (const auto& q : survey.child("Questions").children())
        if (q.type() == pugi::node_element) questions_.push_back(questionsDoc_.append_copy(q));
    answers_ = nlohmann::json::array();
    nextQuestion_ = 0;
}

std::shared_ptr<engine::OverlayClip> LumoraDialogsImpl::GetNextSurveyQuestion(SurveyCloseHandler onClose) {
    // Null means the survey is finished: with two questions, the third call returns it.
    if (static_cast<std::size_t>(nextQuestion_) >= questions_.size()) return nullptr;
    // The index moves on before the type is checked, so a question that throws below is passed
    // over by the next call.
    const pugi::xml_node question = questions_[static_cast<std::size_t>(nextQuestion_++)];
    // Only the exact value "0" forbids skipping; a missing attribute allows it.
    const bool canSkip = std::string_view(question.attribute("CanClose").as_string()) != "0";
    const std::string_view type = question.attribute("Type").as_string();

    std::shared_ptr<McSurveyDialog> dialog;
    if (type == LM::SurveyType_SingleChoice) {
        auto d = std::make_shared<McSurveySingleChoice>(overlay_);
        d->setQuestion(question, canSkip);
        dialog = d;
    } else if (type == LM::SurveyType_MultipleChoice) {
        auto d = std::make_shared<McSurveyMultipleChoice>(overlay_);
        d->setQuestion(question, canSkip);
        dialog = d;
    } else if (type == LM::SurveyType_Slider) {
        auto d = std::make_shared<McxSurveySlider>(overlay_);
        d->setQuestion(question, canSkip);
        dialog = d;
    } else {
        throw LMError(std::string(LMError::MSG_InvalidSurveyType) + " : " + std::string(type));
    }
    // Each dialog answers for the survey it was made from, even if another one started since.
    const std::weak_ptr<bool> alive = alive_;
    dialog->onAnswer([this, alive, instance = surveyInstanceID_, survey = surveyID_,
                      onClose = std::move(onClose)](const nlohmann::json& answer, bool answered) {
        if (!alive.expired()) surveyAnswered(answer, answered, instance, survey, onClose);
    });
    return dialog;
}

void LumoraDialogsImpl::surveyAnswered(const nlohmann::json& answer, bool answered, std::int32_t instanceID,
                                       std::int32_t surveyID, const SurveyCloseHandler& onClose) {
    // If instance 8 was loaded while a dialog of instance 7 was open, that answer goes straight to
    // 7 and the answers waiting for 8 stay untouched.
    if (instanceID == surveyInstanceID_) {
        answers_.push_back(answer);
        SubmitSurveyAnswers();
    } else {
        session_.Survey().SubmitAnswers(instanceID, nlohmann::json::array({answer}));
    }
    // Runs after the submission. The answer must hold a string QuestionID, or this line throws.
    if (onClose) onClose(answered, instanceID, surveyID, answer.at("QuestionID").get<std::string>());
}

void LumoraDialogsImpl::SubmitSurveyAnswers(LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    // The list is emptied before the request goes out, so no answer is sent twice; a failed
    // request does not put them back. With nothing waiting, an empty array is still submitted.
    nlohmann::json answers = std::exchange(answers_, nlohmann::json::array());
    session_.Survey().SubmitAnswers(surveyInstanceID_, answers, std::move(onSuccess), std::move(onFailure));
}

}  // namespace nimbrel
