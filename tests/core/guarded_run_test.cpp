/*
 * Checks what RunGuarded logs when the function it runs throws. LogOf gives each run a new log
 * file and returns the file's text, so the tests compare whole lines with prefix and newline, and
 * getting a text back at all shows that the exception went no further.
 */
#include "core/guarded_run.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/out_of_memory.h"
#include "temp_dir.h"

namespace {

struct TextlessException : std::exception {
    const char* what() const noexcept override { return ""; }
};

std::string LogOf(const std::function<void()>& run) {
    testing_support::TempDir dir;
    Log log;
    log.open(dir.at("engine.log"));
    RunGuarded(&log, run);
    return testing_support::ReadFile(dir.at("engine.log"));
}

TEST(RunGuarded, NormalRunLogsNothing) {
    bool ran = false;
    EXPECT_EQ(LogOf([&] { ran = true; }), "");
    EXPECT_TRUE(ran);
}

TEST(RunGuarded, StandardExceptionIsLoggedWithItsText) {
    // The %s must come out as it went in; used as a format string, the text would be altered
    // there.
    EXPECT_EQ(LogOf([] { throw std::runtime_error("boom 50%s"); }), "Error  : Exception caught: boom 50%s\n");
}

TEST(RunGuarded, OutOfMemoryIsAStandardAllocationFailure) {
    EXPECT_EQ(LogOf([] { throw OutOfMemory(); }), "Error  : Exception caught: Out of memory\n");
    try {
        throw OutOfMemory();
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "Out of memory");
    }
}

TEST(RunGuarded, ExceptionWithoutTextGivesNA) {
    EXPECT_EQ(LogOf([] { throw TextlessException(); }), "Error  : Exception caught: N/A\n");
}

TEST(RunGuarded, AnyOtherExceptionIsUnknown) {
    // Neither an int nor a string literal derives from std::exception, so even the thrown text is
    // not logged.
    EXPECT_EQ(LogOf([] { throw 42; }), "Error  : Unknown exception caught\n");
    EXPECT_EQ(LogOf([] { throw "text"; }), "Error  : Unknown exception caught\n");
}

}  // namespace
