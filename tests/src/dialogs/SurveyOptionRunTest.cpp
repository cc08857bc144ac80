// nimbrel --survey TAG: the real program, headless, on its built-in research server, puts a
// researcher's survey after the login and then goes on to the title screen.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "engine/gfx/Bitmap.h"
#include "server/Admin.h"
#include "server/Store.h"
#include "src/DeploymentSettings.h"

namespace nimbrel::testing {
namespace {

struct SurveyOptionRun : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-survey-run-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path data = dir / "data";
    std::string output;

    void SetUp() override { std::filesystem::create_directories(data); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The built-in server's database with the game and a survey in it, as a researcher makes
    // it with nimbrel-server add-survey.
    void addSurvey(const std::string& xml) {
        const auto db =
            server::Store::open((data / "research.sqlite").string(), server::Store::Mode::CreateIfMissing);
        server::addGame(*db, DeploymentSettings::DEFAULT_GAME_ID, DeploymentSettings::DEFAULT_GAME_KEY, "",
                        {}, true);
        server::addSurvey(*db, DeploymentSettings::DEFAULT_GAME_ID, xml, "");
    }
    int run(const std::string& arguments, const std::string& script) {
        std::ofstream(dir / "run.script") << script;
        const std::string command = std::string(NIMBREL_BINARY) + " --headless --data-dir " + data.string() +
                                    " --screenshot-dir " + (dir / "shots").string() + " --script " +
                                    (dir / "run.script").string() + " " + arguments + " 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::array<char, 4096> buffer{};
        while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
            output += buffer.data();
        const int raw = pclose(pipe.release());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::vector<std::tuple<std::string, std::string, int>> storedAnswers() {
        const auto db =
            server::Store::open((data / "research.sqlite").string(), server::Store::Mode::MustExist);
        return db->read([](server::Connection& c) {
            std::vector<std::tuple<std::string, std::string, int>> rows;
            auto& q = c.query("SELECT question_id, answer, skip FROM survey_answers ORDER BY id");
            while (q.step())
                rows.emplace_back(q.text(0), q.text(1), static_cast<int>(q.integer(2)));
            q.reset();
            return rows;
        });
    }
};

std::string sliderQuestion(const std::string& id) {
    return "<Question ID='" + id +
           "' Type='Slider'><Prompt>How windy was it?</Prompt><MinValue>1</MinValue><MaxValue>5</MaxValue>"
           "<MinValueText>Calm</MinValueText><MaxValueText>Stormy</MaxValueText></Question>";
}

TEST_F(SurveyOptionRun, PutsTheSurveyAfterLoginAndGoesOnToTheTitle) {
    addSurvey("<Survey Tag='after-play'><Questions>" + sliderQuestion("wind") + sliderQuestion("rain") +
              "</Questions></Survey>");
    // On the 1024 x 768 screen a slider question sits centred at its own size: its scale runs
    // along y 433, value 5 at x 802; Submit is centred at (632, 557), Skip at (392, 557).
    const int status = run("--survey after-play",
                           "at 2500 type rook\n"
                           "at 2600 key enter\n"
                           "at 2700 type secret-pw\n"  // logged in when loading completes
                           "at 9000 screenshot wind\n"
                           "at 9100 touch began 802 433\n"
                           "at 9150 touch ended 802 433\n"
                           "at 9300 touch began 632 557\n"
                           "at 9350 touch ended 632 557\n"
                           "at 9600 touch began 392 557\n"
                           "at 9650 touch ended 392 557\n"
                           "at 11000 screenshot title\n"
                           "at 11500 quit\n");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("nimbrel: survey \"after-play\" done: 1 answered, 1 skipped"), std::string::npos)
        << output;
    EXPECT_EQ(storedAnswers(),
              (std::vector<std::tuple<std::string, std::string, int>>{{"wind", "5", 0}, {"rain", "0", 1}}));
    // The question is drawn over the dimmed game; afterwards the title screen's sky shows.
    const auto question = engine::Bitmap::load(dir / "shots" / "wind.png");
    const auto dimmed = question.pixel(20, 20);
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 120)
        << int(dimmed.r) << "," << int(dimmed.g) << "," << int(dimmed.b);
    const auto title = engine::Bitmap::load(dir / "shots" / "title.png");
    const auto sky = title.pixel(512, 20);
    EXPECT_GT(sky.b, 150) << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
}

}  // namespace
}  // namespace nimbrel::testing
