/*
 * Writes small engine.cfg texts into a temporary directory, reads them with ReadEngineConfig and
 * compares the fields with the expected ones. Rows whose keys are absent or not recognised expect
 * the defaults "common", "data" and "game", so the table fixes both the defaults and the
 * strictness of the syntax. Each row runs as a separate test with a directory of its own.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "temp_dir.h"

namespace {

struct ConfigCase {
    const char* name;
    const char* text;  // null: no file at all
    const char* commonPath;
    const char* dataPath;
    const char* mainScript;
    // Rows that leave this out expect false, so they also check that the error screen is off by
    // default.
    bool errorScreen = false;
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }


// Matching is exact: "[engine]" and "datapath" are ignored. A value ends at a second equals sign,
// so "MainScript=a=b" gives "a", while the colon and backslashes of a Windows path are kept.
// ErrorScreen turns on for 1 but not for "yes".
const ConfigCase kCases[] = {
    {"no file", nullptr, "common", "data", "game"},
    {"empty file", "", "common", "data", "game"},
    {"all three", "[Engine]\nCommonPath = c\nDataPath = startup\nMainScript = main\n", "c", "startup", "main"},
    {"empty value keeps default", "[Engine]\nDataPath=\n", "common", "data", "game"},
    {"lower-case section ignored", "[engine]\nDataPath=x\n", "common", "data", "game"},
    {"lower-case key ignored", "[Engine]\ndatapath=x\n", "common", "data", "game"},
    {"only first section consulted", "[Engine]\nDataPath=a\n[engine]\nDataPath=b\n", "common", "a", "game"},
    {"byte order mark hides the section", "\xEF\xBB\xBF[Engine]\nDataPath=x\n", "common", "data", "game"},
    {"second equals cuts", "[Engine]\nMainScript=a=b\n", "common", "data", "a"},
    {"windows path read whole", "[Engine]\nDataPath=C:\\g\\d\n", "common", "C:\\g\\d", "game"},
    {"other keys ignored", "[Engine]\nFoo=bar\n[Other]\nDataPath=z\n", "common", "data", "game"},
    {"error screen on", "[Engine]\nErrorScreen = 1\n", "common", "data", "game", true},
    {"error screen off", "[Engine]\nErrorScreen=0\n", "common", "data", "game", false},
    {"error screen only for 1", "[Engine]\nErrorScreen=yes\n", "common", "data", "game", false},
    {"error screen in another section", "[Other]\nErrorScreen=1\n", "common", "data", "game", false},
};

class ConfigCases : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigCases, ReadsTheThreeKeys) {
    const ConfigCase& c = GetParam();
    testing_support::TempDir dir;
    // With a null text the file is never created, so ReadEngineConfig gets a path that does not
    // exist and must still return the defaults.
    if (c.text) dir.writeFile("engine.cfg", c.text);
    const EngineConfig config = ReadEngineConfig(dir.at("engine.cfg"));
    EXPECT_EQ(config.commonPath, c.commonPath);
    EXPECT_EQ(config.dataPath, c.dataPath);
    EXPECT_EQ(config.mainScript, c.mainScript);
    EXPECT_EQ(config.errorScreen, c.errorScreen);
    // Script arguments do not come from the file: no row, whatever its text, may add one.
    EXPECT_TRUE(config.scriptArgs.empty());
}

INSTANTIATE_TEST_SUITE_P(EngineConfig, ConfigCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) {
                             std::string name;
                             // Characters a GoogleTest name may not contain become underscores, so
                             // row names must still differ after that: "error screen only for 1"
                             // becomes "error_screen_only_for_1".
                             for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                             return name;
                         });

}  // namespace
