// The sq runner: `sq -c OUT.cnut FILE.nut` compiles to a closure stream and `sq OUT.cnut` runs
// it exactly like the source, error reports included.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The status is the exit code, or -1 if the process did not exit normally.
struct Result {
  int status;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class SqRunner : public ::testing::Test {
 protected:
  fs::path tmp;
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    tmp = fs::temp_directory_path() / ("sqser_cli_" + std::to_string(getpid()));
    fs::create_directories(tmp);
  }
  void TearDown() override { fs::remove_all(tmp); }

  // Runs sq with args from dir.
  Result Sq(const fs::path& dir, const std::string& args) {
    // Paths are quoted here, but args goes in as it is, so callers quote their own paths. Each
    // call overwrites the out and err files, which is why they are read back at once.
    std::string cmd = "cd '" + dir.string() + "' && '" SQSER_SQ_BINARY "' " + args + " >'" + (tmp / "out").string() +
                      "' 2>'" + (tmp / "err").string() + "'";
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(tmp / "out"), Slurp(tmp / "err")};
  }
};

TEST_F(SqRunner, CompiledFilesRunLikeTheirSource) {
  const char* scripts[] = {"errors/err_call.nut", "coroutines/gen_basic.nut", "classes/class_inherit.nut",
                           "functions/closure_capture.nut"};
  for (const char* rel : scripts) {
    fs::path script = fs::path(SQSER_CONFORMANCE_DIR) / rel;
    fs::path dir = script.parent_path();
    fs::path cnut = tmp / "out.cnut";
    std::string name = script.filename().string();
    // Both the compile and the direct run use the bare file name from the script's own folder, so
    // the source name in error reports is the same and stderr can be compared exactly.
    Result c = Sq(dir, "-c '" + cnut.string() + "' " + name);
    ASSERT_EQ(c.status, 0) << rel << ": " << c.err;
    EXPECT_EQ(c.out, "");
    Result fromsource = Sq(dir, name);
    Result compiled = Sq(dir, "'" + cnut.string() + "'");
    EXPECT_EQ(compiled.status, fromsource.status) << rel;
    EXPECT_EQ(compiled.out, fromsource.out) << rel;
    EXPECT_EQ(compiled.err, fromsource.err) << rel;
  }
}

TEST_F(SqRunner, ErrorsAreReportedAndLeaveNoOutput) {
  // The temporary stream closes at the end of the statement, so the file is complete before sq
  // starts.
  std::ofstream(tmp / "bad.nut") << "local x = ;\n";
  std::ofstream(tmp / "good.nut") << "print(\"hi\");\n";
  Result r = Sq(tmp, "-c bad.cnut bad.nut");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(tmp / "bad.cnut"));

  ASSERT_EQ(Sq(tmp, "-c good.cnut good.nut").status, 0);
  std::string bytes = Slurp(tmp / "good.cnut");
  // Half of a valid file keeps its beginning intact, so the reader fails by running out of bytes.
  std::ofstream(tmp / "cut.cnut", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  r = Sq(tmp, "cut.cnut");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read closure: truncated stream"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  // The uncut file still runs, which ties the failure above to the cut.
  EXPECT_EQ(Sq(tmp, "good.cnut").out, "hi");
  EXPECT_EQ(Sq(tmp, "-c only.cnut").status, 2);  // usage
}

}  // namespace
