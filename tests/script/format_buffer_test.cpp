// The growing printf buffer behind print output and script error messages.
#include <gtest/gtest.h>
#include <cstdarg>
#include <string>
#include "script/format_buffer.h"

namespace {

std::string Format(FormatBuffer& buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = buffer.format(format, args);
    va_end(args);
    return std::string(text, buffer.length());
}

TEST(FormatBuffer, StartsSmallAndDoublesUntilTheTextFits) {
    FormatBuffer buffer(256);
    EXPECT_EQ(buffer.capacity(), 0u);  // nothing allocated before first use
    EXPECT_EQ(Format(buffer, "%s-%d", "a", 7), "a-7");
    EXPECT_EQ(buffer.capacity(), 256u);

    // exactly the size does not fit (the terminator needs a byte): one doubling
    std::string exact(256, 'x');
    EXPECT_EQ(Format(buffer, "%s", exact.c_str()), exact);
    EXPECT_EQ(buffer.capacity(), 512u);

    std::string big(10 * 1024 * 1024, 'y');
    EXPECT_EQ(Format(buffer, "%s", big.c_str()), big);
    EXPECT_EQ(buffer.capacity(), 16u * 1024 * 1024);

    // never shrinks
    EXPECT_EQ(Format(buffer, "%s", "short"), "short");
    EXPECT_EQ(buffer.capacity(), 16u * 1024 * 1024);
}

TEST(FormatBuffer, TextOneByteShortOfTheSizeFitsWithoutGrowing) {
    FormatBuffer buffer(512);
    std::string text(511, 'z');
    EXPECT_EQ(Format(buffer, "%s", text.c_str()), text);
    EXPECT_EQ(buffer.capacity(), 512u);
}

}  // namespace
