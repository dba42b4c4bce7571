// Star Defender: the demo game of Orvane 2.0.
//
// Enemies drift down the screen; shoot them before they reach the ground. Arrow keys (or A
// and D, or a gamepad or joystick) move, Space (or a pad's button) fires, Return starts a new
// game after the last life is lost, Escape or the window's close button quits. Catch the
// falling stars for a bonus. The best score and its player's name, asked for when it is
// made, are kept in /data/highscore.json.
//
// The engine has no frame loop of its own: main opens the window and runs the game loop
// itself (read input, move, draw, ShowFrame, wait for the next frame). main receives the
// "-arg" values of the command line; lib/options.nut lists the ones the demo knows
// (-arg autoplay lets the game play itself).

// Scripts are split into files under data/lib; RequireScript runs each one once (later
// calls with the same name return at once), whether it is source (.nut) or compiled (.nutc).
RequireScript("lib/options");
RequireScript("lib/sprites");
RequireScript("lib/highscore");
RequireScript("lib/sounds");
RequireScript("lib/controls");
RequireScript("lib/entities");

FrameMilliseconds <- 16;   // about 60 frames a second

// Text is drawn with fonts: here the engine's built-in one (Font.GetDefault) at three pixel
// sizes; Font.Load("fonts/x.ttf", size) would load a TrueType or OpenType file instead.
// DrawText draws each glyph from textures the engine keeps, so text costs about as much
// as sprites; getTextWidth measures a text, for centring it.
Fonts <- { hud = null, title = null, hint = null };

function LoadFonts() {
    Fonts.hud = Font.GetDefault(16);
    Fonts.title = Font.GetDefault(64);
    Fonts.hint = Font.GetDefault(20);
}

// The still part of the scene: a night sky fading to black, hills and the ground.
function DrawBackground() {
    local sky = CreateColor(10, 14, 40), night = BLACK;
    DrawRect(Rect(0, 0, ScreenWidth, GroundY), night, night, sky, sky);
    local hill = CreateColor(16, 28, 30);
    for (local x = -40; x < ScreenWidth; x += 120)
        DrawTriangle(x, GroundY, x + 70, GroundY - 50 - (x / 3) % 40, x + 140, GroundY, hill);
    DrawRect(Rect(0, GroundY, ScreenWidth, ScreenHeight - GroundY), CreateColor(30, 60, 30));
    DrawLine(0, GroundY, ScreenWidth - 1, GroundY, GREEN);
}

// The background is drawn once, at the start, into a texture that is the render target
// meanwhile; every frame then draws that one texture instead of all of its parts. A driver
// without render targets gets null: the parts are then drawn every frame.
function MakeBackground() {
    local background = Texture(Canvas(ScreenWidth, ScreenHeight));
    try {
        SetRenderTarget(background);
    } catch (error) {
        return null;
    }
    DrawBackground();
    SetRenderTarget(null);   // back to the frame
    return background;
}

// A camera shake when a life is lost: the scene (not the bar) is drawn through a translation
// that jitters for a few frames and dies away.
class Camera {
    frames = 0;
    x = 0;
    y = 0;
    function shake() { frames = 18; }
    function update() {
        x = y = 0;
        if (frames > 0) {
            frames--;
            local reach = frames / 3 + 1;
            x = RandomInt(-reach, reach);
            y = RandomInt(-reach, reach);
        }
    }
}

// Draws a text centred across the window, its top at y.
function DrawCentred(font, text, y, color) {
    DrawText(font, text, (ScreenWidth - font.getTextWidth(text)) / 2, y, color);
}

// Everything that changes while playing; a new game starts with a new one.
class GameState {
    player = null;
    bullets = null;
    enemies = null;
    explosions = null;
    bonuses = null;
    camera = null;
    score = 0;
    lives = 3;
    frame = 0;
    over = false;

    constructor() {
        player = Player();
        bullets = [];
        enemies = [];
        explosions = [];
        bonuses = [];
        camera = Camera();
    }

    // Harder as the score grows: enemies come more often and fall faster.
    function level() { return score / 100; }
}

// Moves every item of list one frame on and drops those whose update() says they are gone.
function UpdateAll(list) {
    for (local i = list.len() - 1; i >= 0; i--)
        if (!list[i].update())
            list.remove(i);
}

function LoseLife(game, sounds, controls) {
    game.lives--;
    sounds.play("hit");
    controls.shake();
    game.camera.shake();
    if (game.lives <= 0) {
        game.over = true;
        sounds.play("lose");
        sounds.stopMusic();
    }
}

// One frame of play.
function UpdateGame(game, controls, sounds, stars) {
    stars.update();
    game.camera.update();
    UpdateAll(game.explosions);
    if (game.over)
        return;
    game.frame++;
    game.player.update(controls, game.bullets, sounds);
    UpdateAll(game.bullets);

    local spawnEvery = 90 - game.level() * 8;
    if (game.frame % (spawnEvery < 25 ? 25 : spawnEvery) == 0)
        game.enemies.append(Enemy(game.level()));
    if (game.frame % 600 == 300)
        game.bonuses.append(BonusStar());

    local playerBox = game.player.hitBox();
    for (local i = game.enemies.len() - 1; i >= 0; i--) {
        local enemy = game.enemies[i];
        if (!enemy.update()) {               // reached the ground
            game.enemies.remove(i);
            LoseLife(game, sounds, controls);
            continue;
        }
        local box = enemy.hitBox();
        for (local j = game.bullets.len() - 1; j >= 0; j--) {
            if (box.intersects(game.bullets[j].hitBox())) {
                game.bullets.remove(j);
                enemy.flash = 6;
                enemy.health--;
                break;
            }
        }
        if (enemy.health <= 0) {
            game.enemies.remove(i);
            game.explosions.append(Explosion(enemy.x + 16, enemy.y.tointeger() + 16));
            game.score += 10;
            sounds.play("explode", 100, PanAt(enemy.x + 16));   // heard where it blew up
        } else if (game.player.invulnerable == 0 && box.intersects(playerBox)) {
            game.enemies.remove(i);
            game.explosions.append(Explosion(game.player.x + 16, game.player.y + 16));
            game.player.invulnerable = 120;
            LoseLife(game, sounds, controls);
        }
    }

    for (local i = game.bonuses.len() - 1; i >= 0; i--) {
        local bonus = game.bonuses[i];
        if (!bonus.update()) {
            game.bonuses.remove(i);
        } else if (bonus.hitBox().intersects(playerBox)) {
            game.bonuses.remove(i);
            game.score += 50;
            sounds.play("shoot");
        }
    }
}

// The heads-up display: a bar with a colour gradient, score, best score and lives.
function DrawHud(game, record, icon) {
    // DrawRect takes the colours of the top-left, top-right, bottom-right and bottom-left
    // corners and shades between them.
    local top = CreateColor(20, 30, 80), bottom = CreateColor(10, 10, 30);
    DrawRect(Rect(0, 0, ScreenWidth, 28), top, top, bottom, bottom);
    DrawLine(0, 28, ScreenWidth - 1, 28, CreateColor(80, 120, 255));
    DrawImage(icon, 4, 0);                    // a whole texture, at its own size
    DrawText(Fonts.hud, "SCORE " + format("%06d", game.score), 44, 5);
    local best = record.best > game.score ? format("%06d", record.best) + " " + record.name
                                          : format("%06d", game.score);
    DrawText(Fonts.hud, "BEST " + best, 250, 5, YELLOW);
    local lives = "LIVES";
    DrawText(Fonts.hud, lives, ScreenWidth - 90 - Fonts.hud.getTextWidth(lives), 5);
    for (local i = 0; i < game.lives; i++) {  // one small ship of triangles per life
        local x = ScreenWidth - 24 - i * 22;
        DrawTriangle(x + 8, 6, x, 22, x + 16, 22, CreateColor(230, 230, 240), CreateColor(40, 120, 200),
                     CreateColor(40, 120, 200));
    }
}

// Drawn in groups that share a texture or kind of primitive (background, stars, the sheet's
// sprites, the bar), so that each group goes to the graphics card as one batch.
function DrawGame(game, record, icon, stars, naming, background) {
    // Everything below the bar goes through the camera's translation; a translation, like
    // any transform, costs no batching.
    PushTransform();
    Translate(game.camera.x, game.camera.y);
    if (background)
        DrawImage(background, 0, 0);
    else
        DrawBackground();
    stars.draw();
    foreach (list in [game.bonuses, game.enemies, game.bullets])
        foreach (item in list)
            item.draw();
    if (!game.over)
        game.player.draw();
    // Explosions glow: additive blending adds their light to what lies below them.
    SetBlendMode(BLEND_ADD);
    foreach (explosion in game.explosions)
        explosion.draw();
    SetBlendMode(BLEND_ALPHA);
    PopTransform();
    DrawHud(game, record, icon);
    if (game.frame < 150 && !game.over) {
        // The title for the first seconds of a game, fading out: the alpha of the colour.
        local alpha = game.frame < 90 ? 255 : 255 - (game.frame - 90) * 4;
        DrawCentred(Fonts.title, "Star Defender", 150, CreateColor(120, 200, 255, alpha));
        DrawCentred(Fonts.hint, "Arrows move, Space fires", 235, CreateColor(255, 255, 255, alpha));
    }
    if (game.over) {
        DrawCentred(Fonts.title, "GAME OVER", 150, RED);
        DrawCentred(Fonts.hint, "Score " + game.score, 235, YELLOW);
        if (naming != null)
            naming.draw(Fonts.hint, 280);
        else
            DrawCentred(Fonts.hint, "Press Return to play again", 270, WHITE);
    }
}

function main(...) {
    local options = ParseOptions(vargv);

    OpenWindow(ScreenWidth, ScreenHeight, options.fullscreen);   // also sets the window icon
    // The game draws in 640 x 480 pixels whatever the window's size: a fullscreen window on a
    // larger screen shows them scaled by a whole factor, centred on black. A driver without
    // render targets cannot scale: the game then draws in window pixels.
    local scaled = true;
    try {
        SetFrameSize(ScreenWidth, ScreenHeight);
    } catch (error) {
        scaled = false;
    }
    SetWindowTitle("Orvane Demo - Star Defender");
    LoadSprites();
    LoadFonts();
    // A Canvas is an image in memory; a Texture made from it can be drawn.
    local icon = Texture(Canvas.Load("/common/system/window_icon.png"));
    local background = MakeBackground();

    local sounds = SoundBank(options);
    local controls = Controls();
    local stars = StarField(120);
    local record = LoadHighScore();
    print("high score: " + record.best);
    print("best player: " + record.name);

    local game = GameState();
    local naming = null;   // a NameEntry while the player types the name of a new best score
    local frames = 0;
    sounds.startMusic();
    while (true) {
        local frameStart = GetTicks();
        controls.update();
        if (options.autoplay)
            AutoPilot(controls, game);
        if (naming != null) {
            if (naming.update(controls)) {   // Return: the name is done, the next game waits
                record.name = naming.name;
                SaveHighScore(record);
                naming = null;
            }
        } else if (game.over && controls.restart) {
            game = GameState();
            sounds.startMusic();
        }
        local wasOver = game.over;
        UpdateGame(game, controls, sounds, stars);
        if (game.over && !wasOver && game.score > record.best) {
            // Kept at once; the name follows once it is typed (nobody types in autoplay).
            record.best = game.score;
            record.name = options.autoplay ? "AUTOPILOT" : "";
            SaveHighScore(record);
            if (!options.autoplay)
                naming = NameEntry();
        }
        DrawGame(game, record, icon, stars, naming, background);
        frames++;

        local last = controls.quit || frames == options.frames;
        if (last && options.capture != "") {
            // CloneFrame copies the frame being drawn (before ShowFrame) into a Canvas.
            CloneFrame().save(options.capture);
        }
        ShowFrame();   // presents the frame and clears the next one to black
        if (last)
            break;

        local spent = GetTicks() - frameStart;
        if (spent < FrameMilliseconds)
            Sleep(FrameMilliseconds - spent);
    }

    // A game quit mid-play, or while its player typed a name, still keeps a new best score.
    if (naming != null) {
        record.name = naming.finish();
        SaveHighScore(record);
    } else if (game.score > record.best) {
        record.best = game.score;
        record.name = options.autoplay ? "AUTOPILOT" : "PLAYER";
        SaveHighScore(record);
    }
    sounds.stopMusic();

    // A summary for output.txt; the end-to-end test reads these lines.
    local core = Sprites.playerCore;
    print("frames: " + frames);
    print("score: " + game.score);
    print("high score: " + record.best);
    print("player: " + game.player.x + " " + game.player.y);
    print("player drawn: " + (game.player.drawn && !game.over ? "yes" : "no"));
    // Where the core was drawn in the last frame, the camera's shake included.
    print("player core: " + (game.player.x + core.x + game.camera.x) + " " +
          (game.player.y + core.y + game.camera.y) + " " + core.size);
    print("frame scaled: " + (scaled ? "yes" : "no"));
    print("background drawn once: " + (background ? "yes" : "no"));
    print("sound: " + (options.sound == "off" ? "off" : "on"));
    print("scripts: " + GetLoadedScripts().len());
    print("bye");
}
