/*
 * Checks the INI reader, from the maps it builds to the lookup with a fallback. Each table row
 * runs three ways, fed whole, fed byte by byte and read from a file, and must give the same maps,
 * so the parser's state has to survive a break at any position. When text is fed by hand, finish
 * must follow the last feed, because a last line without a line end counts too. The remaining
 * tests cover unreadable files, the edges of the reading blocks and GetIniValue.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/config.h"
#include "temp_dir.h"

namespace {

using Sections = std::map<std::string, IniSection>;

// Returns the maps by value, since the reader that holds them is gone when the call ends.
Sections Parse(const std::string& text) {
    IniFile ini;
    ini.feed(text.data(), text.size());
    ini.finish();
    return ini.sections();
}

struct IniCase {
    const char* name;
    // A std::string rather than a char pointer, so that a row can hold a NUL byte; that row passes
    // its length, 10, because the text would otherwise end at the NUL. In the 0x7F row the literal
    // is in two parts, or the hex escape would swallow the letters c and d.
    std::string text;
    // A section appears only once an entry is stored in it, so a header alone, or one followed by
    // empty values, expects no section.
    Sections expected;
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }


// A value ends at a second equals sign or at the first byte outside printable ASCII, then loses
// its outer spaces: "k=ab \tcd" gives ab. Keys are stricter: such a byte, or a bracket, makes the
// whole line store nothing. A broken header also ends the section before it, so after "[s]", "a=1"
// and "[t" the line "b=2" is stored nowhere, and entries count again only from the next good
// header. A byte order mark spoils just its own line, but that is often the header.
const IniCase kCases[] = {
    {"empty", "", {}},
    {"simple", "[Engine]\nDataPath=d\n", {{"Engine", {{"DataPath", "d"}}}}},
    {"all three keys", "[Engine]\nCommonPath = common\nDataPath = startup\nMainScript = main\n",
     {{"Engine", {{"CommonPath", "common"}, {"DataPath", "startup"}, {"MainScript", "main"}}}}},
    {"spaces trimmed around key, value and name", "[  Engine  ]\n   k   =   v   \n", {{"Engine", {{"k", "v"}}}}},
    {"inner spaces kept", "[My Section]\nmy key = two words\n", {{"My Section", {{"my key", "two words"}}}}},
    {"lines before the first header are ignored", "k=v\n=x\n[a]\n", {}},
    {"words before the first header are ignored", "some words = x\n[s]\nk=v\n", {{"s", {{"k", "v"}}}}},
    {"byte order mark skips the first header",
     "\xEF\xBB\xBF[Engine]\nDataPath=x\n", {}},
    {"byte order mark, later header still counts",
     "\xEF\xBB\xBF[Engine]\nDataPath=x\n[Engine]\nDataPath=y\n", {{"Engine", {{"DataPath", "y"}}}}},
    {"CR LF line ends", "[Engine]\r\nDataPath=d\r\nMainScript=m\r\n",
     {{"Engine", {{"DataPath", "d"}, {"MainScript", "m"}}}}},
    {"CR alone ends a line", "[s]\rk=v\rk2=v2", {{"s", {{"k", "v"}, {"k2", "v2"}}}}},
    {"blank lines", "\n\n[s]\n\n\nk=v\n\n", {{"s", {{"k", "v"}}}}},
    {"empty value stores nothing", "[Engine]\nDataPath=\nDataPath=   \n", {}},
    {"value cut at a byte from 0x80", "[s]\nk=ab\xC3\xA9z\n", {{"s", {{"k", "ab"}}}}},
    {"value cut at 0x7F", "[s]\nk=ab\x7F" "cd\n", {{"s", {{"k", "ab"}}}}},
    {"value cut at TAB and trimmed", "[s]\nk=ab \tcd\n", {{"s", {{"k", "ab"}}}}},
    {"value cut at a second equals", "[s]\nMainScript=a=b\n", {{"s", {{"MainScript", "a"}}}}},
    {"rest of line after a cut is ignored", "[s]\nk=a=b\nn=1\n", {{"s", {{"k", "a"}, {"n", "1"}}}}},
    {"value may start with brackets", "[s]\nk=[x]\nj=]y[\n", {{"s", {{"k", "[x]"}, {"j", "]y["}}}}},
    {"drive letter, colon and backslashes read whole", "[Engine]\nDataPath=C:\\games\\demo\n",
     {{"Engine", {{"DataPath", "C:\\games\\demo"}}}}},
    {"quotes are ordinary", "[s]\nk=\"a b\"\n", {{"s", {{"k", "\"a b\""}}}}},
    {"last line without newline", "[s]\nk=v", {{"s", {{"k", "v"}}}}},
    {"last line ending in spaces", "[s]\nk=v   ", {{"s", {{"k", "v"}}}}},
    {"key and equals split across lines", "[s]\nkey\n=value\n", {}},
    {"key without equals", "[s]\njustakey\n", {}},
    {"key with bracket", "[s]\nk[1]=v\nk]=v\n", {}},
    {"key with TAB", "[s]\nk\tx=v\n", {}},
    {"key with non-ASCII byte", "[s]\nk\xC3\xA9=v\n", {}},
    {"leading equals", "[s]\n=v\n", {}},
    {"no comment syntax", "[s]\n; note\n# k=v\n;x = 1\n", {{"s", {{"# k", "v"}, {";x", "1"}}}}},
    {"repeated section adds, repeated key replaces", "[s]\na=1\nb=2\n[t]\nc=3\n[s]\na=9\n",
     {{"s", {{"a", "9"}, {"b", "2"}}}, {"t", {{"c", "3"}}}}},
    {"sections are case-sensitive", "[Engine]\nDataPath=a\n[engine]\nDataPath=b\n",
     {{"Engine", {{"DataPath", "a"}}}, {"engine", {{"DataPath", "b"}}}}},
    {"keys are case-sensitive", "[s]\nkey=a\nKEY=b\n", {{"s", {{"key", "a"}, {"KEY", "b"}}}}},
    {"rest of header line ignored", "[s] trailing = junk\nk=v\n", {{"s", {{"k", "v"}}}}},
    {"header without closing bracket is broken", "[s]\na=1\n[t\nb=2\n", {{"s", {{"a", "1"}}}}},
    {"header with equals is broken", "[s]\na=1\n[t=u]\nb=2\n", {{"s", {{"a", "1"}}}}},
    {"header with open bracket is broken", "[s]\na=1\n[t[u]\nb=2\n", {{"s", {{"a", "1"}}}}},
    {"header with TAB is broken", "[s]\na=1\n[t\tu]\nb=2\n", {{"s", {{"a", "1"}}}}},
    {"header with non-ASCII byte is broken", "[s]\na=1\n[t\xC3\xA9]\nb=2\n", {{"s", {{"a", "1"}}}}},
    {"empty header is broken", "[]\nb=2\n", {}},
    {"blank header is broken", "[   ]\nb=2\n", {}},
    {"header cut by a newline is broken", "[\ns]\nb=2\n", {}},
    {"good header after a broken one", "[s\nb=2\n[u]\nc=3\n", {{"u", {{"c", "3"}}}}},
    {"header inside a section line", "[s]\n  [t]\nk=v\n", {{"t", {{"k", "v"}}}}},
    {"control byte at line start skips the line", "[s]\n\x01k=v\nj=w\n", {{"s", {{"j", "w"}}}}},
    {"NUL byte cuts a value", std::string("[s]\nk=a\0b\n", 10), {{"s", {{"k", "a"}}}}},
    {"close bracket at line start skips", "[s]\n]k=v\nj=w\n", {{"s", {{"j", "w"}}}}},
    {"space-only value before newline", "[s]\nk= \n", {}},
    {"equals right after equals", "[s]\nk==v\n", {}},
    {"TAB right after equals", "[s]\nk=\tv\nj=w\n", {{"s", {{"j", "w"}}}}},
    {"spaces and brackets before the first header", " ]x\n [s]\nk=v\n", {{"s", {{"k", "v"}}}}},
    {"open bracket right after open bracket", "[[s]\nk=v\n", {}},
    {"equals right after open bracket", "[=s]\nk=v\n", {}},
    {"TAB right after open bracket", "[\ts]\nk=v\n", {}},
    {"anything after the closing bracket", "[s][t]\nk=v\n[u]]\t\xff\nj=w\n",
     {{"s", {{"k", "v"}}}, {"u", {{"j", "w"}}}}},
    {"anything in a skipped line", "[s]\n]a [b]\t\xff=c\nj=w\n", {{"s", {{"j", "w"}}}}},
};

// The three parameterised tests share this fixture, so the one instantiation below runs each row
// through all of them.
class IniCases : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniCases, ParsesToTheExpectedMaps) { EXPECT_EQ(Parse(GetParam().text), GetParam().expected); }

TEST_P(IniCases, ByteByByteFeedingGivesTheSameMaps) {
    IniFile ini;
    // The reader sees one byte per call, in a variable that is gone by the next, so it must copy
    // what it needs and can't look ahead, not even from a CR to its LF.
    for (char c : GetParam().text) ini.feed(&c, 1);
    ini.finish();
    EXPECT_EQ(ini.sections(), GetParam().expected);
}

TEST_P(IniCases, ReadFromAFileGivesTheSameMaps) {
    testing_support::TempDir dir;
    dir.writeFile("test.ini", GetParam().text);
    // Reading by path needs no finish from the caller; the rows without a final line end prove
    // that the constructor completes the last line.
    EXPECT_EQ(IniFile(dir.at("test.ini")).sections(), GetParam().expected);
}

std::string CaseName(const ::testing::TestParamInfo<IniCase>& info) {
    std::string name;
    // The cast matters because std::isalnum is undefined for a negative char. Rows must keep
    // distinct names after the replacement, as GoogleTest refuses duplicates.
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Ini, IniCases, ::testing::ValuesIn(kCases), CaseName);

TEST(IniFile, MissingOrUnnamedFileGivesNoSections) {
    testing_support::TempDir dir;
    // None of these may throw, and the result can't be told from that of an empty file. The
    // directory is a case of its own: on Linux opening one for reading can succeed and only the
    // read fails.
    EXPECT_TRUE(IniFile("").sections().empty());
    EXPECT_TRUE(IniFile(dir.at("missing.cfg")).sections().empty());
    EXPECT_TRUE(IniFile(dir.path()).sections().empty());  // a directory
}

// The file is read in 1024-byte blocks; an entry straddling a block boundary must survive.
TEST(IniFile, EntriesAcrossBlockBoundariesAreRead) {
    // The key starts at offset 4 + pad, so from 1004 to 1043. The edge at 1024 thus falls in turn
    // on the [t] header line, at each place inside the 16-byte entry (pad 1005 to 1019) and among
    // the spaces before it.
    for (size_t pad = 1000; pad < 1040; ++pad) {
        const std::string text = "[s]\n" + std::string(pad, ' ') + "key = some value\n[t]\nx=y";
        testing_support::TempDir dir;
        dir.writeFile("big.ini", text);
        const Sections expected = {{"s", {{"key", "some value"}}}, {"t", {{"x", "y"}}}};
        EXPECT_EQ(IniFile(dir.at("big.ini")).sections(), expected) << "padding " << pad;
    }
}

TEST(IniFile, CrLfSplitAcrossABlockBoundaryIsOneLineEnd) {
    // The CR is the last byte of the first block, the LF the first byte of the second.
    const std::string value(1017, 'v');
    const std::string text = "[s]\nk=" + value + "\r\nj=w\n";
    // The header line takes 4 bytes, "k=" 2 and the value 1017, which puts the CR at offset 1023.
    // With any other sum the test could pass without a split CR LF, so this guards the set-up.
    ASSERT_EQ(text[1023], '\r');
    testing_support::TempDir dir;
    dir.writeFile("crlf.ini", text);
    const Sections expected = {{"s", {{"k", value}, {"j", "w"}}}};
    EXPECT_EQ(IniFile(dir.at("crlf.ini")).sections(), expected);
}

TEST(IniFile, GetIniValueFindsKeysAndFallsBack) {
    const std::string text = "[Engine]\nDataPath=d\nEmpty= x\n[Other]\nMainScript=m\n";
    IniFile ini;
    ini.feed(text.data(), text.size());
    ini.finish();
    EXPECT_EQ(GetIniValue(ini, "Engine", "DataPath", "def"), "d");
    // Despite its name this key has a value: the space after the equals sign is trimmed and x
    // remains.
    EXPECT_EQ(GetIniValue(ini, "Engine", "Empty", "def"), "x");
    // MainScript exists, but only in [Other]; the lookup stays in the section it was given and
    // falls back.
    EXPECT_EQ(GetIniValue(ini, "Engine", "MainScript", "def"), "def");
    EXPECT_EQ(GetIniValue(ini, "Other", "MainScript", "def"), "m");
    EXPECT_EQ(GetIniValue(ini, "engine", "DataPath", "def"), "def");
    EXPECT_EQ(GetIniValue(ini, "Engine", "datapath", "def"), "def");
    EXPECT_EQ(GetIniValue(ini, "Missing", "DataPath", ""), "");
}

}  // namespace
