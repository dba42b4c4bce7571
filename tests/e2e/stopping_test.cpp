// Ending a game from outside: SIGINT and SIGTERM ask it to quit and stop it when it does not,
// with the runner's Error line, the stack and a normal shut-down; and what it printed
// survives even SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "engine_runner.h"

namespace {

using testing_support::EngineGame;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::WaitUntil;

const char* const kNotice = "Asked the game to quit";

RunOptions Headless() {
    RunOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy"};
    return options;
}

std::vector<std::string> LinesAfterRunGame(const RunResult& run) {
    const std::vector<std::string> lines = run.logLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "Info   : Run game") return std::vector<std::string>(lines.begin() + long(i) + 1, lines.end());
    return {"(no \"Run game\" line)"};
}

// Prints "looping" once it is in the loop, then never reads an event.
const char* const kSpinningGame =
    "function spin() {\n"
    "    while (true) {\n"
    "        try { while (true) {} } catch (e) { print(\"caught \" + e); }\n"
    "    }\n"
    "}\n"
    "function main() {\n"
    "    print(\"looping\");\n"
    "    spin();\n"
    "}\n";

const std::vector<std::string> kInterrupted = {
    "Error  : Error calling 'main' in main script 'game': Unhandled exception: Interrupted",
    "Error  :   at spin (/data/game.nut:3)",
    "Error  :   at main (/data/game.nut:8)",
};

TEST(Stopping, AGameThatReadsNoEventsIsStopped) {
    const struct {
        const char* name;
        std::vector<int> signals;  // after the first, each waits for the engine's notice
    } cases[] = {
        {"two SIGINTs", {SIGINT, SIGINT}},
        {"SIGINT, then SIGTERM", {SIGINT, SIGTERM}},
        {"one SIGTERM and the grace", {SIGTERM}},
        {"one SIGINT and the grace", {SIGINT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineGame game;
        game.writeFile("data/game.nut", kSpinningGame);
        auto engine = game.start({}, Headless());
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(game.at("data/output.txt")) == "looping\n"; }))
            << "the game never got going";
        for (size_t i = 0; i < c.signals.size(); ++i) {
            if (i > 0) {
                // The first has been taken: two signals sent at once could arrive as one.
                ASSERT_TRUE(WaitUntil([&] { return engine->stderrSoFar().find(kNotice) != std::string::npos; }))
                    << engine->stderrSoFar();
            }
            ASSERT_TRUE(engine->signal(c.signals[i]));
        }
        const RunResult run = engine->wait();
        EXPECT_TRUE(run.exitedCleanly()) << "exit " << run.exitCode << " signal " << run.signal;
        EXPECT_EQ(LinesAfterRunGame(run), kInterrupted) << run.log;
        EXPECT_EQ(run.output, "looping\n");  // no try caught it
        EXPECT_NE(run.stderrText.find(kNotice), std::string::npos) << run.stderrText;
    }
}

TEST(Stopping, AGameThatReadsEventsQuitsByItself) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        EngineGame game;
        game.writeFile("data/game.nut",
                       "function main() {\n"
                       "    print(\"looping\");\n"
                       "    while (true) {\n"
                       "        local event;\n"
                       "        while ((event = GetEvent()) != null)\n"
                       "            if (event.type == APP_QUIT_EVENT) { print(\"quit\"); return; }\n"
                       "        Sleep(1);\n"
                       "    }\n"
                       "}\n");
        auto engine = game.start({}, Headless());
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(game.at("data/output.txt")) == "looping\n"; }));
        ASSERT_TRUE(engine->signal(signal));
        const RunResult run = engine->wait();
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_EQ(LinesAfterRunGame(run), std::vector<std::string>{}) << run.log;
        EXPECT_EQ(run.output, "looping\nquit\n");
    }
}

TEST(Stopping, WhatWasPrintedSurvivesSigkill) {
    EngineGame game;
    game.writeFile("data/game.nut",
                   "function main() {\n"
                   "    print(\"before the hang\");\n"
                   "    print(\"still before it\");\n"
                   "    while (true) {}\n"
                   "}\n");
    auto engine = game.start({}, Headless());
    // Without being flushed, the lines would wait in the buffer for an exit that never comes.
    ASSERT_TRUE(WaitUntil([&] {
        return ReadFile(game.at("data/output.txt")) == "before the hang\nstill before it\n";
    })) << ReadFile(game.at("data/output.txt"));
    ASSERT_TRUE(engine->signal(SIGKILL));
    const RunResult run = engine->wait();
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(run.output, "before the hang\nstill before it\n");
}

}  // namespace
