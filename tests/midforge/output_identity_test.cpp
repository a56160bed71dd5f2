// The Windows build converts every command fixture to the same bytes as the
// native build (whose command test leaves its outputs behind).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/midforge/command_cases.h"
#include "tests/midforge/midforge_runner.h"

namespace {

class OutputIdentityTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(OutputIdentityTest, SameBytesAsTheNativeBuild) {
    const CommandCase& c = GetParam();
    const char* folder = getenv("MIDFORGE_NATIVE_OUTPUTS");
    std::string expected = folder ? readFile(joinPath(folder, std::string(c.name) + ".MID")) : "";
    if (expected.empty())
        GTEST_SKIP() << "no native outputs to compare with";
    MidforgeRun run;
    std::string smf = convertWithMidforge(songOf(c), c.switches, &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(smf, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OutputIdentityTest,
                         ::testing::ValuesIn(kCommandCases, kCommandCases + kCommandCaseCount),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             return info.param.name;
                         });

}  // namespace
