// The engine's entry: opens the log, starts the subsystems in a fixed order, reads the
// configuration and the command line, enters the game directory and runs the game.
// Every shut-down routine is registered with atexit right after its start succeeded, so
// at exit only what started is stopped, in reverse order. The exit code is always 0.
#include <cstdlib>

#include "audio/audio.h"
#include "core/config.h"
#include "core/guarded_run.h"
#include "core/log.h"
#include "core/ticks.h"
#include "graphics/video.h"
#include "input/input.h"
#include "io/paths.h"
#include "script/host.h"

namespace {

constexpr const char* kVersion = "2.0.0";

ScriptHost g_script;
bool StartScript(Log* log) { return InitScript(g_script, log); }
void StopScript() { ShutdownScript(g_script); }

struct Subsystem {
    const char* name;  // in "Initialize <name>" and "Could not initialize <name>"
    bool (*start)(Log* log);
    void (*shutdown)();
};

// Started in this order.
const Subsystem kSubsystems[] = {
    {"video", InitVideo, ShutdownVideo},
    {"audio", InitAudio, ShutdownAudio},
    {"input", InitInput, ShutdownInput},
    {"script", StartScript, StopScript},
};

bool StartSubsystems(Log* log) {
    for (const Subsystem& subsystem : kSubsystems) {
        LogMessage(log) << "Initialize " << subsystem.name;
        if (!subsystem.start(log)) {
            LogMessage(log, Error) << "Could not initialize " << subsystem.name;
            return false;
        }
        std::atexit(subsystem.shutdown);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    Log log;
    log.open("engine.log");
    log.setMaxLevel(Debug);
    LogMessage(&log) << "Orvane Engine " << kVersion;

    LogMessage(&log) << "Initialize filesystem";
    EngineDir();  // fetched now, before anything can change the current directory

    LogMessage(&log) << "Initialize system";
    std::srand(GetSystemTicks());

    if (!StartSubsystems(&log)) return 0;

    LogMessage(&log) << "Load configuration";
    EngineConfig config = ReadEngineConfig("engine.cfg");

    LogMessage(&log) << "Process command line options";
    ApplyCommandLine(argc, argv, config);
    SetCommonDir(config.commonPath);
    SetDataDir(config.dataPath);

    LogMessage(&log) << "Enter game directory";
    // The configured string itself, relative to the start directory, not DataDir.
    if (!EnterDirectory(config.dataPath)) {
        LogMessage(&log, Error) << "Could not enter game directory '" << config.dataPath << "'";
        return 0;
    }

    LogMessage(&log) << "Run game";
    RunGuarded(&log, [&] { RunMainScript(g_script, config.mainScript, config.scriptArgs, &log); });
    return 0;
}
