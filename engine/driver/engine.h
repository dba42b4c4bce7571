#pragma once
#include <functional>
#include <vector>
#include "core/log.h"
#include "script/host.h"

// One step of start-up that has a shut-down: started in table order, stopped in reverse.
struct Subsystem {
    const char* name;  // in "Initialize <name>" and "Could not initialize <name>"
    std::function<bool(Log* log)> start;
    std::function<void()> stop;
};

// The one owner of the engine's start and stop. start() writes the start-up lines and starts
// the subsystems in order (video, audio, input, script), ending at the first that fails;
// stop() stops those that started, in reverse order, and then quits SDL, which every
// SDL-based subsystem has stopped using by then; runGame() is the rest of the start-up
// sequence and the game. stop() runs exactly once, whichever way the process ends:
//   - main calls it after the game (or a failed start), before returning;
//   - anything that calls exit() meanwhile reaches it through an atexit handler, in the same
//     order, with exit()'s own code;
//   - a lost display ends the process at once instead (graphics/x11_errors.h): every step
//     of the shut-down would wait on the dead connection.
class Engine {
public:
    // The engine's own subsystems.
    explicit Engine(Log* log);
    // Any subsystems, for tests of the sequence itself.
    Engine(Log* log, std::vector<Subsystem> subsystems);
    ~Engine();  // stops what still runs
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The banner, "Initialize filesystem", "Initialize system", then each subsystem. False
    // after a subsystem failed (its Error line written); later ones are not started.
    bool start();
    // Configuration, command line, directories, "Enter game directory" and "Run game".
    void runGame(int argc, const char* const* argv);
    // Stops what started, last first, then quits SDL. Later calls do nothing.
    void stop();

    ScriptHost& script() { return script_; }

private:
    Log* log_;
    ScriptHost script_;
    std::vector<Subsystem> subsystems_;
    size_t started_ = 0;    // subsystems_[0 .. started_) are running
    bool running_ = false;  // between start() and stop()
};
