#pragma once
#include <string>
#include <vector>

// The error screen: the texts of the Error lines that ended the game (the runner's line, the
// call stack, a compile error), drawn with the built-in font on a dark background in the
// game's window. It stays until a key or a mouse button is pressed or the quit event comes
// (the window's close button, Ctrl-C), so that someone who started the game sees why it
// ended. Needs an open window; blocks until then.
void ShowErrorScreen(const std::vector<std::string>& errors);
