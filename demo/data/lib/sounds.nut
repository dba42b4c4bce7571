// Music and sound effects.
//
// A Sound loaded with streaming = true is decoded from its file while it plays, which suits
// long music; without it the whole file is decoded at once. A SoundEffect is a short sound
// that may play many times over itself: firing it again does not cut the earlier shot off.
// Volumes and pitches are percentages (pitch 200 plays an octave higher and twice as fast),
// pan runs from -100 (left) to 100 (right).

class SoundBank {
    music = null;      // Sound, or null when music is off
    effects = null;    // name -> SoundEffect

    constructor(options) {
        effects = {};
        if (options.sound == "off")
            return;
        if (options.music != "off") {
            music = Sound.Load("sfx/music.wav", true);
            music.repeat = true;
            music.volume = 50;
        }
        foreach (name in ["shoot", "hit", "explode", "lose"]) {
            local effect = SoundEffect.Load("sfx/" + name + ".wav");
            effect.volume = 80;
            effects[name] <- effect;
        }
    }

    function startMusic() {
        if (music != null && !music.isPlaying())
            music.play();
    }

    function stopMusic() {
        if (music != null) {
            music.stop();
            music.reset();   // back to the beginning for the next game
        }
    }

    // Plays the named effect at a pitch and pan; a muted game has none and plays nothing.
    // Pitch and pan belong to the effect: they change its playbacks still sounding too.
    function play(name, pitch = 100, pan = 0) {
        if (!(name in effects))
            return;
        local effect = effects[name];
        effect.pitch = pitch;
        effect.pan = pan;
        effect.play();
    }
}

// The pan of a sound made at x: the left edge of the window -100, the right edge 100.
function PanAt(x) {
    local pan = (x - ScreenWidth / 2) * 100 / (ScreenWidth / 2);
    return pan < -100 ? -100 : (pan > 100 ? 100 : pan);
}
