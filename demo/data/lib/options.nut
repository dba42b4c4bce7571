// Command-line options of the demo.
//
// The engine hands every "-arg VALUE" of its command line to main as one string. The demo
// reads them as name=value pairs, for example
//     engine -arg frames=300 -arg capture=shot.png -arg sound=off
// and a bare name (-arg autoplay) as a switch set to true.

// The options and their defaults; the type of a default says how a value is read.
DefaultOptions <- {
    frames = 0,        // stop after this many frames (0: play until Escape or the close button)
    capture = "",      // save the last frame as a PNG under /data before quitting
    sound = "on",      // "off": load and play no sound at all
    music = "on",      // "off": sound effects only
    autoplay = false,  // a bare "autoplay": the ship steers and fires by itself
    fullscreen = false // a bare "fullscreen" switches it on
};

// Returns a new table: the defaults, overridden by the name=value strings of args.
function ParseOptions(args) {
    local options = clone DefaultOptions;
    foreach (arg in args) {
        local eq = arg.find("=");
        if (eq == null) {
            options[arg] <- true;
            continue;
        }
        local name = arg.slice(0, eq);
        local value = arg.slice(eq + 1);
        if (name in DefaultOptions && typeof DefaultOptions[name] == "integer")
            value = value.tointeger();
        options[name] <- value;
    }
    return options;
}
