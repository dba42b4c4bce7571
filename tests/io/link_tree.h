#pragma once
#include <string>

#include "temp_dir.h"

// A tree full of symbolic links and the files around it that no link may reach:
//
//   outside.txt          "secret"       outside/secret.txt  "secret"
//   outside/victim.txt   "victim"       outside/dir/        (empty)
//   root/                the tree's directory:
//     file.txt "inside", sub/inner.txt "inner", sub/deeper/deep.txt "deep", empty/
//     to_file -> file.txt                  to_sub -> sub
//     sub/up_file -> ../file.txt           sub/back -> ..
//     chain1 -> chain2 -> chain3 -> file.txt
//     link_1 -> link_2 -> ... -> link_40 -> file.txt   (40 links: the most one path may use)
//     link_0 -> link_1                                  (41: one too many)
//     to_outside_dir -> ../outside         to_outside_file -> ../outside.txt
//     to_outside_abs -> <tmp>/outside      to_inside_abs -> <tmp>/root/file.txt
//     to_slash -> /                        sub/up_out -> ../../outside.txt
//     sub/back2 -> ../..                   chain_out -> to_outside_file
//     loop_a -> loop_b -> loop_a           self -> self
//     dangling -> missing.txt              dangling_out -> ../nothing.txt
//     dangling_abs -> <tmp>/outside/made.txt
// Links into the tree are allowed; every other link here leads out (or nowhere).
class LinkTree {
public:
    LinkTree();
    const std::string& root() const { return root_; }
    std::string at(const std::string& relative) const { return tmp_.at(relative); }
    // Everything outside the root that a link of the fixture could reach: the names and
    // contents under outside/, outside.txt, and whether nothing.txt exists. Compare it before
    // and after to show nothing there was changed, made or removed.
    std::string outsideState() const;

private:
    testing_support::TempDir tmp_;
    std::string root_;
};

// The target of a symbolic link, or "" when the path is not one.
std::string LinkTarget(const std::string& path);
bool IsLink(const std::string& path);
