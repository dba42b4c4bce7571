#include "driver/engine.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/config.h"
#include "core/guarded_run.h"
#include "core/stop_signals.h"
#include "core/ticks.h"
#include "driver/error_screen.h"
#include "graphics/video.h"
#include "input/input.h"
#include "io/paths.h"

namespace {

constexpr const char* kVersion = "2.0.0";

// How long a game has to take the quit request a signal makes before it is stopped.
constexpr std::chrono::seconds kStopGrace{3};
constexpr const char* kStopNotice =
    "Asked the game to quit: it is stopped if it has not taken the request in 3 seconds, or "
    "at the next Ctrl-C\n";

// The engine between start() and stop(), for the exit handler.
Engine* g_running = nullptr;

void StopAtExit() {
    if (g_running) g_running->stop();
}

// Installed once per process, before the first subsystem starts. It is only the safety net:
// handlers that libraries register later run before it, which is why main stops the engine
// itself instead of leaving it to exit().
void InstallExitHandler() {
    static const bool installed = std::atexit(StopAtExit) == 0;
    (void)installed;
}

}  // namespace

Engine::Engine(Log* log)
    : Engine(log, {
          {"video", InitVideo, ShutdownVideo},
          {"audio", InitAudio, ShutdownAudio},
          {"input", InitInput, ShutdownInput},
          {"script", [this](Log* l) { return InitScript(script_, l); },
           [this] { ShutdownScript(script_); }},
      }) {}

Engine::Engine(Log* log, std::vector<Subsystem> subsystems)
    : log_(log), subsystems_(std::move(subsystems)) {}

Engine::~Engine() { stop(); }

bool Engine::start() {
    LogMessage(log_) << "Orvane Engine " << kVersion;
    // The engine gives SIGINT and SIGTERM their meaning itself (runGame), so SDL must not
    // take them when its events start.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);

    LogMessage(log_) << "Initialize filesystem";
    EngineDir();  // fetched now, before anything can change the current directory

    LogMessage(log_) << "Initialize system";
    std::srand(GetSystemTicks());

    InstallExitHandler();
    g_running = this;
    running_ = true;
    for (const Subsystem& subsystem : subsystems_) {
        LogMessage(log_) << "Initialize " << subsystem.name;
        if (!subsystem.start(log_)) {
            LogMessage(log_, Error) << "Could not initialize " << subsystem.name;
            return false;
        }
        ++started_;
    }
    return true;
}

void Engine::runGame(int argc, const char* const* argv) {
    // SIGINT and SIGTERM ask the game to quit, and stop it if it does not
    // (core/stop_signals.h). Only while the game runs: the VM is open throughout.
    uint64_t quitsTakenBefore = 0;  // used on the watch's thread only
    std::atomic<bool> stoppedBySignal{false};
    StopSignalWatch stopWatch(
        StopActions{[&] {
                        quitsTakenBefore = QuitEventsTaken();
                        RequestQuit();
                        std::fputs(kStopNotice, stderr);
                    },
                    [&] { return QuitEventsTaken() > quitsTakenBefore; },
                    [&] {
                        stoppedBySignal = true;
                        InterruptScript(script_);
                    }},
        kStopGrace);

    LogMessage(log_) << "Load configuration";
    EngineConfig config = ReadEngineConfig("engine.cfg");

    LogMessage(log_) << "Process command line options";
    ApplyCommandLine(argc, argv, config);
    SetCommonDir(config.commonPath);
    SetDataDir(config.dataPath);

    LogMessage(log_) << "Enter game directory";
    // The configured string itself, relative to the start directory, not DataDir.
    if (!EnterDirectory(config.dataPath)) {
        LogMessage(log_, Error) << "Could not enter game directory '" << config.dataPath << "'";
        return;
    }

    LogMessage(log_) << "Run game";
    const size_t errorsBefore = log_ ? log_->errors().size() : 0;
    RunGuarded(log_, [&] { RunMainScript(script_, config.mainScript, config.scriptArgs, log_); });

    // Every Error line after "Run game" tells why the game ended. One that was stopped by a
    // signal is not held up: someone asked it to end.
    if (config.errorScreen && log_ && log_->errors().size() > errorsBefore && !stoppedBySignal) {
        const std::vector<std::string> errors(log_->errors().begin() + long(errorsBefore), log_->errors().end());
        try {
            ShowErrorScreen(errors);
        } catch (const std::bad_alloc&) {
            // no memory left to draw it: the log has it all
        }
    }
}

void Engine::stop() {
    if (!running_) return;
    running_ = false;  // first, so that an exit() from a shut-down routine stops nothing twice
    while (started_ > 0) subsystems_[--started_].stop();
    // Once, by its owner: after the window, the GL context and every SDL-based subsystem are
    // gone (a failed start may have left some of SDL up: this takes it down too).
    SDL_Quit();
    if (g_running == this) g_running = nullptr;
}
