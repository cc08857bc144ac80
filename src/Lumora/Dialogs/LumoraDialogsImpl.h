#pragma once
// The dialog set: made once, it holds the login dialog, the message dialog, the connection
// widget, the wait animation and the login memory store, hands every failed request's status
// to the failed-call handler, and puts a survey's questions one at a time.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/store/CredentialVault.h"
#include "engine/store/LocalStore.h"
#include "src/Lumora/Dialogs/ILMDialogs.h"
#include "src/Lumora/Dialogs/LMDlgConnWidget.h"
#include "src/Lumora/Dialogs/LMDlgLogin.h"
#include "src/Lumora/Dialogs/LMDlgMessage.h"

namespace nimbrel {

class LumoraDialogsImpl final : public ILMDialogs {
  public:
    struct Services {
        engine::NativeOverlay& overlay;
        ILMSession& session;
        engine::Random& random;
        std::filesystem::path dataDir;  // where the login memory store lives
        std::unique_ptr<engine::CredentialVault> vault;
        std::function<void(const std::string&)> openUrl;
    };
    explicit LumoraDialogsImpl(Services s);
    ~LumoraDialogsImpl() override;

    LMDlgLogin& LoginDialog() override { return *login_; }
    LMDlgMessage& MessageDialog() override { return message_; }
    LMDlgConnWidget& ConnectionWidget() override { return widget_; }
    std::shared_ptr<engine::FrameAnimation> WaitAnim() const override { return wait_; }
    void FailedAPICall(std::function<void(int)> handler) override { failed_ = std::move(handler); }

    void SetSurvey(const pugi::xml_node& survey) override;
    std::shared_ptr<engine::OverlayClip> GetNextSurveyQuestion(SurveyCloseHandler onClose) override;
    void SubmitSurveyAnswers(LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;

    std::int32_t surveyInstanceID() const { return surveyInstanceID_; }
    std::int32_t surveyID() const { return surveyID_; }
    std::size_t surveyQuestionCount() const { return questions_.size(); }

    engine::LocalStore& store() { return store_; }
    engine::CredentialVault& vault() { return *vault_; }

  private:
    void surveyAnswered(const nlohmann::json& answer, bool answered, std::int32_t instanceID,
                        std::int32_t surveyID, const SurveyCloseHandler& onClose);

    engine::NativeOverlay& overlay_;
    ILMSession& session_;
    engine::LocalStore store_;
    std::unique_ptr<engine::CredentialVault> vault_;
    LMDlgConnWidget widget_;
    LMDlgMessage message_;
    std::unique_ptr<LMDlgLogin> login_;
    std::shared_ptr<engine::FrameAnimation> wait_;
    std::function<void(int)> failed_;

    // The survey being put.
    std::int32_t surveyInstanceID_ = 0;
    std::int32_t surveyID_ = 0;
    pugi::xml_document questionsDoc_;        // copies of the questions
    std::vector<pugi::xml_node> questions_;  // in document order
    std::int32_t nextQuestion_ = 0;
    nlohmann::json answers_ = nlohmann::json::array();  // waiting to be sent
    // Survey dialogs may outlive the dialog set; their answers then go nowhere.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbrel
