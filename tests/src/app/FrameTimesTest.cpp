// `--frame-times`: a header, then one line per frame with its end, its length and whether the
// loading screen was up; lengths add up to the ends, and an unwritable file is refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/app/FrameTimes.h"

namespace nimbrel {
namespace {

TEST(FrameTimes, WritesOneLinePerFrameWithItsLengthAndTheLoadingFlag) {
    const auto file = std::filesystem::temp_directory_path() / "nimbrel-frame-times-test.txt";
    {
        int frame = 0;
        FrameTimes times(file, [&frame] { return frame < 2; });
        for (; frame < 4; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            times.frameEnded();
        }
    }
    std::ifstream in(file);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "# end_ms frame_ms loading");
    std::vector<int> loading;
    double sum = 0, lastEnd = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double end = 0, ms = 0;
        int flag = -1;
        ASSERT_TRUE(fields >> end >> ms >> flag) << line;
        EXPECT_GE(ms, 2.0) << "each frame slept at least 2 ms";
        EXPECT_GE(end, lastEnd);
        sum += ms;
        lastEnd = end;
        loading.push_back(flag);
    }
    EXPECT_EQ(loading, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_NEAR(sum, lastEnd, 0.01) << "each length runs from the previous end";
    std::filesystem::remove(file);
}

TEST(FrameTimes, AFileThatCannotBeWrittenIsRefusedByName) {
    try {
        FrameTimes times("/nonexistent-folder/frames.txt", {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/frames.txt"), std::string::npos);
    }
}

}  // namespace
}  // namespace nimbrel
