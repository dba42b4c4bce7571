// Music and sound effects.
//
// A Sound loaded with streaming = true is decoded from its file while it plays, which suits
// long music; without it the whole file is decoded at once. A SoundEffect is a short sound
// that may play many times over itself: firing it again does not cut the earlier shot off.
// Volumes are percentages.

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

    // Plays the named effect; a muted game has none and plays nothing.
    function play(name) {
        if (name in effects)
            effects[name].play();
    }
}
