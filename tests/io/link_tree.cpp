/*
 * Builds a temporary directory tree of working, looping, dangling and outward symbolic links, and
 * describes the files beside it as text. The constructor writes the plain files first and then the
 * links, so the root directory exists before a link is placed in it. A test can take outsideState
 * before and after an operation and compare the two strings. The free functions inspect a link
 * itself and do not follow it.
 */
#include "link_tree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Link(const std::string& target, const std::string& at) {
    if (symlink(target.c_str(), at.c_str()) != 0) throw std::runtime_error("symlink failed at " + at);
}

}  // namespace

LinkTree::LinkTree() : root_(tmp_.at("root")) {
    tmp_.writeFile("outside.txt", "secret");
    tmp_.writeFile("outside/secret.txt", "secret");
    tmp_.writeFile("outside/victim.txt", "victim");
    tmp_.makeDir("outside/dir");
    tmp_.writeFile("root/file.txt", "inside");
    tmp_.writeFile("root/sub/inner.txt", "inner");
    tmp_.writeFile("root/sub/deeper/deep.txt", "deep");
    tmp_.makeDir("root/empty");
    const std::string r = root_ + "/";
    Link("file.txt", r + "to_file");
    Link("sub", r + "to_sub");
    Link("../file.txt", r + "sub/up_file");
    Link("..", r + "sub/back");
    Link("chain2", r + "chain1");
    Link("chain3", r + "chain2");
    Link("file.txt", r + "chain3");
    // symlink stores its target unchecked, so link_39 may name link_40 before the next line
    // creates it.
    for (int i = 0; i < 40; ++i) Link("link_" + std::to_string(i + 1), r + "link_" + std::to_string(i));
    Link("file.txt", r + "link_40");
    Link("../outside", r + "to_outside_dir");
    Link("../outside.txt", r + "to_outside_file");
    Link(tmp_.at("outside"), r + "to_outside_abs");
    Link(tmp_.at("root/file.txt"), r + "to_inside_abs");
    Link("/", r + "to_slash");
    Link("../../outside.txt", r + "sub/up_out");
    Link("../..", r + "sub/back2");
    Link("to_outside_file", r + "chain_out");
    Link("loop_b", r + "loop_a");
    Link("loop_a", r + "loop_b");
    Link("self", r + "self");
    Link("missing.txt", r + "dangling");
    Link("../nothing.txt", r + "dangling_out");
    Link(tmp_.at("outside/made.txt"), r + "dangling_abs");
}

std::string LinkTree::outsideState() const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.at("outside"))) {
        std::string line = fs::relative(entry.path(), tmp_.path()).string();
        if (entry.is_regular_file()) line += " = " + testing_support::ReadFile(entry.path().string());
        lines.push_back(line);
    }
    // Directory iteration has no fixed order; unsorted, two equal states could give different
    // strings.
    std::sort(lines.begin(), lines.end());
    std::string state = "outside.txt = " + testing_support::ReadFile(tmp_.at("outside.txt")) + "\n";
    for (const std::string& line : lines) state += line + "\n";
    if (testing_support::FileExists(tmp_.at("nothing.txt"))) state += "nothing.txt made\n";
    return state;
}

std::string LinkTarget(const std::string& path) {
    // With an error_code, a missing path or a plain file sets error instead of throwing.
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return error ? std::string() : target.string();
}

bool IsLink(const std::string& path) {
    std::error_code error;
    // symlink_status reads the link itself, so loops and dangling links still count as links. A
    // missing path gives false.
    return fs::is_symlink(fs::symlink_status(path, error));
}
