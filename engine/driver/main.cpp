// The engine's entry: opens the log (its Error lines also go to stderr), starts the
// subsystems in their fixed order, runs the game and stops everything again before returning
// (driver/engine.h). The exit code is always 0.
#include <cstdio>

#include "core/log.h"
#include "driver/engine.h"

int main(int argc, char* argv[]) {
    Log log;
    log.open("engine.log");
    log.setMaxLevel(Debug);
    log.copyErrorsTo(stderr);  // someone at a terminal sees why a game failed
    Engine engine(&log);
    if (engine.start()) engine.runGame(argc, argv);
    engine.stop();
    return 0;
}
