/*
 * Builds one temporary tree before the first test, makes its engine folder the current directory
 * and removes the tree after the last test. Root and Outside read the shared tree, so call them
 * only while tests run.
 */
#include "sandbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "io/paths.h"
#include "temp_dir.h"

namespace {

std::unique_ptr<testing_support::TempDir> g_root;

class SandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_root = std::make_unique<testing_support::TempDir>();
        g_root->writeFile("outside.txt", "secret");
        g_root->writeFile("engine/engine.cfg", "[Engine]\n");
        g_root->writeFile("engine/data/gfx/a.png", "png");
        g_root->makeDir("engine/common/system");
        // The engine directory does not follow later changes of the current directory, so this
        // must come before EngineDir is first used.
        ASSERT_EQ(chdir(g_root->at("engine").c_str()), 0);
        ASSERT_EQ(EngineDir(), g_root->at("engine"));
        SetCommonDir("common");
        SetDataDir("data");
    }
    void TearDown() override {
        // Leave the tree before removing it.
        ASSERT_EQ(chdir("/"), 0);
        g_root.reset();
    }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);

}  // namespace

namespace sandbox {

const std::string& Root() { return g_root->path(); }
std::string Outside() { return g_root->at("outside.txt"); }

}  // namespace sandbox
