#include "core/background_flush.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "temp_dir.h"

using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// Waits until the file holds exactly text; the limit is only against a hang.
bool FileBecomes(const std::string& path, const std::string& text) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(path) != text) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct BackgroundFlushFixture : ::testing::Test {
    TempDir dir;
    std::string path = dir.at("output.txt");
    std::FILE* file = nullptr;
    char buffer[1 << 16];
    void SetUp() override {
        file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::setvbuf(file, buffer, _IOFBF, sizeof buffer);  // nothing reaches the file by itself
    }
    void TearDown() override {
        if (file) std::fclose(file);
    }
};

TEST_F(BackgroundFlushFixture, WhatWasWrittenReachesTheFileWhileItStaysOpen) {
    BackgroundFlush flush(file, std::chrono::milliseconds(2));
    std::fputs("first\n", file);
    flush.written();
    EXPECT_TRUE(FileBecomes(path, "first\n"));
    // A burst shares flushes; every line of it arrives.
    std::string expected = "first\n";
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        std::fputs(line.c_str(), file);
        flush.written();
        expected += line;
    }
    EXPECT_TRUE(FileBecomes(path, expected));
    std::fputs("later\n", file);
    flush.written();
    EXPECT_TRUE(FileBecomes(path, expected + "later\n"));
}

TEST_F(BackgroundFlushFixture, GoingFlushesTheRestAtOnce) {
    {
        // The delay is never waited out: stopping ends it.
        BackgroundFlush flush(file, std::chrono::hours(1));
        std::fputs("pending\n", file);
        flush.written();
        std::fputs("not announced\n", file);
    }
    EXPECT_EQ(ReadFile(path), "pending\nnot announced\n");
}

}  // namespace
