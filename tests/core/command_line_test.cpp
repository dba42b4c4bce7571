/*
 * Runs ApplyCommandLine over a table of argument vectors and compares the resulting EngineConfig
 * field by field. Apply fills the path and script fields with "cfg-" values first, so a row can
 * tell a field the options set from one they left alone. The suite is instantiated from kCases,
 * and each row becomes its own test, named after the row's text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"

namespace {

EngineConfig Apply(const std::vector<const char*>& args) {
    // The "cfg-" values stand for settings made before the command line is read. Options override
    // them, and a row that expects "cfg-data" proves that dataPath was not touched.
    EngineConfig config;
    config.commonPath = "cfg-common";
    config.dataPath = "cfg-data";
    config.mainScript = "cfg-main";
    ApplyCommandLine(static_cast<int>(args.size()), args.data(), config);
    return config;
}

using Args = std::vector<std::string>;

struct CommandLineCase {
    const char* name;
    std::vector<const char*> argv;  // argv[0] included
    const char* commonPath;
    const char* dataPath;
    const char* mainScript;
    Args scriptArgs;
    // No row sets this, so each case checks that the arguments leave errorScreen false.
    bool errorScreen = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }


// An option consumes the argument after it, whatever that looks like. With {"e", "-data", "-main",
// "m"}, dataPath becomes "-main", the walk goes on at "m", which is a stray word, and mainScript
// stays "cfg-main".
const CommandLineCase kCases[] = {
    {"no arguments", {"engine"}, "cfg-common", "cfg-data", "cfg-main", {}},
    {"data, args and main together",
     {"engine", "-data", "g1", "-arg", "1", "-arg", "two words", "-main", "start"},
     "cfg-common", "g1", "start", {"1", "two words"}},
    {"all options", {"e", "-common", "c", "-data", "d", "-main", "m"}, "c", "d", "m", {}},
    {"option as last argument is ignored", {"e", "-data"}, "cfg-common", "cfg-data", "cfg-main", {}},
    {"arg takes an option name as its value", {"e", "-arg", "-data", "word"},
     "cfg-common", "cfg-data", "cfg-main", {"-data"}},
    {"later value wins", {"e", "-main", "a", "-main", "b"}, "cfg-common", "cfg-data", "b", {}},
    {"case-sensitive names", {"e", "-Data", "x", "-MAIN", "y"}, "cfg-common", "cfg-data", "cfg-main", {}},
    {"no long or joined forms", {"e", "--data", "x", "-data=y", "-dat", "z"},
     "cfg-common", "cfg-data", "cfg-main", {}},
    {"empty value taken literally", {"e", "-common", "", "-arg", ""}, "", "cfg-data", "cfg-main", {""}},
    {"value starting with a dash", {"e", "-data", "-x"}, "cfg-common", "-x", "cfg-main", {}},
    {"argv[0] is walked too", {"-data", "zero"}, "cfg-common", "zero", "cfg-main", {}},
    {"argv[0] as option with the value skipped", {"-arg", "-main", "m"}, "cfg-common", "cfg-data", "cfg-main",
     {"-main"}},
    {"stray words ignored", {"e", "hello", "-data", "d", "world"}, "cfg-common", "d", "cfg-main", {}},
    {"arg repeated in order", {"e", "-arg", "a", "-arg", "b", "-arg", "c"}, "cfg-common", "cfg-data", "cfg-main",
     {"a", "b", "c"}},
    {"option value is never an option", {"e", "-data", "-main", "m"}, "cfg-common", "-main", "cfg-main", {}},
};

class CommandLineCases : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineCases, SetsTheFields) {
    const CommandLineCase& c = GetParam();
    const EngineConfig config = Apply(c.argv);
    EXPECT_EQ(config.commonPath, c.commonPath);
    EXPECT_EQ(config.dataPath, c.dataPath);
    EXPECT_EQ(config.mainScript, c.mainScript);
    EXPECT_EQ(config.scriptArgs, c.scriptArgs);
    EXPECT_EQ(config.errorScreen, c.errorScreen);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique within the suite: "argv[0] is walked too"
                             // becomes "argv_0__is_walked_too". Two rows that differ only in
                             // punctuation would collide.
                             for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                             return name;
                         });

}  // namespace
