#include "core/emergency_exit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace {

std::string g_record;  // the file the child process appends to

void Append(const char* text) {
    if (std::FILE* f = std::fopen(g_record.c_str(), "a")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

void FlushA(void*) { Append("a "); }
void FlushB(void*) { Append("b "); }
void FlushGone(void*) { Append("gone "); }
void FlushData(void* data) { Append(static_cast<const char*>(data)); }

// The flushes registered at that moment run, newest first, and nothing else: no exit
// handler, no destructor, whatever code is asked for.
TEST(EmergencyExit, RunsTheRegisteredFlushesAndEndsWithTheCode) {
    testing_support::TempDir dir;
    g_record = dir.at("record");
    EXPECT_EXIT(
        {
            std::atexit([] { Append("atexit "); });
            EmergencyFlush a(FlushA, nullptr);
            { EmergencyFlush gone(FlushGone, nullptr); }
            EmergencyFlush b(FlushB, nullptr);
            { EmergencyFlush alsoGone(FlushGone, nullptr); }
            static char text[] = "data ";
            EmergencyFlush withData(FlushData, text);
            EndProcessNow(3);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(testing_support::ReadFile(g_record), "data b a ");
}

}  // namespace
