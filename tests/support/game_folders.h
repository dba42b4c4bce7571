#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine_runner.h"

// Folders of small games run by the real engine. Each folder is a game directory; these
// files of it have a meaning for the runner:
//   checks.nut           appended to the shared check harness to make game.nut; the run must
//                        end with "done N checks, 0 failed" and print no FAIL line
//   expected_output.txt  output.txt must equal it
//   expected_log.txt     each line must start some line of engine.log, in this order
//   args.txt, env.txt    command-line arguments and "NAME=value" environment entries
// Unless expected_log.txt names it, no "Exception caught" line may end the run.
namespace testing_support {

// The text split at newlines (a final newline adds no empty line).
std::vector<std::string> SplitLines(const std::string& text);

// Names of the sub-folders of dir, sorted (for INSTANTIATE_TEST_SUITE_P).
std::vector<std::string> GameFolderNames(const std::filesystem::path& dir);

// Copies the folder into data/ of the start directory, making game.nut from the harness and
// checks.nut when the folder has one.
void InstallGameFolder(const EngineGame& game, const std::filesystem::path& folder,
                       const std::string& harnessPath);

// Runs the installed game with the folder's args.txt and env.txt (plus extraEnv) and checks
// the outcome against the folder's expectations with GoogleTest assertions.
void RunGameFolder(const EngineGame& game, const std::filesystem::path& folder,
                   const std::vector<std::string>& extraEnv = {});

}  // namespace testing_support
