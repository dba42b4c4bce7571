// The engine's start and stop sequence with recording subsystems: what starts, what stops,
// in which order and how often, whether main ends normally, a start fails or exit() is
// called from anywhere in between.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/engine.h"
#include "temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Appends each event to a file at once, so that a child process ended by exit() leaves the
// whole record behind.
class Recorder {
public:
    explicit Recorder(std::string path) : path_(std::move(path)) {}
    void add(const std::string& event) const {
        if (std::FILE* f = std::fopen(path_.c_str(), "a")) {
            std::fputs((event + " ").c_str(), f);
            std::fclose(f);
        }
    }
    std::string events() const { return ReadFile(path_); }

private:
    std::string path_;
};

// Subsystems named a, b, c...; the one named failing answers false; exitDuring calls
// exit(exitCode) inside that one's start.
std::vector<Subsystem> Recording(const Recorder& r, const std::vector<const char*>& names,
                                 const std::string& failing = "", const std::string& exitDuring = "",
                                 int exitCode = 0) {
    std::vector<Subsystem> list;
    for (const char* name : names) {
        const std::string n = name;
        list.push_back({name,
                        [&r, n, failing, exitDuring, exitCode](Log*) {
                            r.add("start:" + n);
                            if (n == exitDuring) std::exit(exitCode);
                            return n != failing;
                        },
                        [&r, n] { r.add("stop:" + n); }});
    }
    return list;
}

struct EngineSequence : testing::Test {
    TempDir dir;
    Recorder record{dir.at("events")};
    Log log;
    void SetUp() override { log.open(dir.at("engine.log")); }
};

TEST_F(EngineSequence, StopsWhatStartedLastFirstAndOnlyOnce) {
    const struct {
        const char* failing;
        const char* events;
        const char* lastLog;
    } cases[] = {
        {"", "start:a start:b start:c stop:c stop:b stop:a ", "Info   : Initialize c\n"},
        {"b", "start:a start:b stop:a ", "Error  : Could not initialize b\n"},
        {"a", "start:a ", "Error  : Could not initialize a\n"},
    };
    for (const auto& c : cases) {
        std::remove(dir.at("events").c_str());
        log.open(dir.at("engine.log"));
        {
            Engine engine(&log, Recording(record, {"a", "b", "c"}, c.failing));
            EXPECT_EQ(engine.start(), *c.failing == '\0');
            engine.stop();
            engine.stop();  // nothing more
        }  // nor when it goes
        EXPECT_EQ(record.events(), c.events) << "failing " << c.failing;
        const std::string text = ReadFile(dir.at("engine.log"));
        EXPECT_EQ(text.substr(text.size() - std::string(c.lastLog).size()), c.lastLog);
    }
}

TEST_F(EngineSequence, LogsTheStartUpLinesInOrder) {
    Engine engine(&log, Recording(record, {"video", "audio"}));
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(ReadFile(dir.at("engine.log")),
              "Info   : Orvane Engine 2.0.0\n"
              "Info   : Initialize filesystem\n"
              "Info   : Initialize system\n"
              "Info   : Initialize video\n"
              "Info   : Initialize audio\n");
}

TEST_F(EngineSequence, TheEngineGoingStopsItToo) {
    { Engine engine(&log, Recording(record, {"a", "b"})); engine.start(); }
    EXPECT_EQ(record.events(), "start:a start:b stop:b stop:a ");
}

// exit() from the game, or from inside a start routine: the exit handler stops what started,
// in the same order, and the exit code is exit()'s own.
TEST_F(EngineSequence, ExitFromAnywhereStopsInTheSameOrder) {
    const struct {
        const char* exitDuring;  // "" for an exit() after start-up
        int code;
        const char* events;
    } cases[] = {
        {"", 0, "start:a start:b start:c game stop:c stop:b stop:a "},
        {"", 3, "start:a start:b start:c game stop:c stop:b stop:a "},
        {"c", 0, "start:a start:b start:c stop:b stop:a "},
        {"a", 5, "start:a "},
    };
    for (const auto& c : cases) {
        std::remove(dir.at("events").c_str());
        EXPECT_EXIT(
            {
                Engine engine(&log, Recording(record, {"a", "b", "c"}, "", c.exitDuring, c.code));
                engine.start();
                record.add("game");
                std::exit(c.code);
            },
            testing::ExitedWithCode(c.code), "");
        EXPECT_EQ(record.events(), c.events) << "exit during '" << c.exitDuring << "'";
    }
}

}  // namespace
