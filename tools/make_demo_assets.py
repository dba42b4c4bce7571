#!/usr/bin/env python3
"""Writes the demo game's images and sounds, so that no binary file lives in the repository.

    python3 tools/make_demo_assets.py DEMO_DIR

creates, below DEMO_DIR:
    common/system/window_icon.png   32 x 32 window icon
    data/gfx/sprites.png            the sprite sheet (layout below, mirrored in data/lib/sprites.nut)
    data/sfx/music.wav              a synthesized loop, streamed by the game
    data/sfx/shoot.wav, hit.wav, explode.wav, lose.wav   sound effects

Only the standard library is used (zlib and struct for PNG, wave for WAV). The output is the
same on every run; a file whose bytes are unchanged is only touched, not rewritten.

Sprite sheet layout (256 x 32 pixels, RGBA):
    (0, 0) .. (31, 31)    player ship; its cockpit is a solid 8 x 8 block of PLAYER_CORE
    (32, 0) and (64, 0)   enemy, two animation frames, 32 x 32
    (96, 0)               explosion, 32 x 32
    (128, 0)              bullet, 4 x 12
    (136, 0)              star pickup, 12 x 12
(Text is drawn with the engine's built-in font.)
"""
import math
import os
import random
import struct
import sys
import wave
import zlib

# Colours that the end-to-end test looks for in a captured frame.
PLAYER_CORE = (64, 200, 255, 255)

class Image:
    """An RGBA pixel buffer with the few drawing operations the assets need."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray(width * height * 4)  # transparent black

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 4
            self.pixels[i:i + 4] = bytes(colour)

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, colour)

    def disc(self, cx, cy, r, colour):
        for yy in range(int(cy - r), int(cy + r) + 1):
            for xx in range(int(cx - r), int(cx + r) + 1):
                if (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r:
                    self.set(xx, yy, colour)

    def triangle(self, a, b, c, colour):
        """Fills the pixels whose centres lie inside the triangle a, b, c."""
        xs, ys = [p[0] for p in (a, b, c)], [p[1] for p in (a, b, c)]

        def edge(p, q, x, y):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

        area = edge(a, b, c[0], c[1])
        for yy in range(int(min(ys)), int(max(ys)) + 1):
            for xx in range(int(min(xs)), int(max(xs)) + 1):
                px, py = xx + 0.5, yy + 0.5
                w = (edge(b, c, px, py), edge(c, a, px, py), edge(a, b, px, py))
                if all(e * area >= 0 for e in w):
                    self.set(xx, yy, colour)

    def png(self):
        rows = b"".join(b"\x00" + bytes(self.pixels[y * self.width * 4:(y + 1) * self.width * 4])
                        for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def draw_ship(img, ox, oy):
    hull = (40, 120, 200, 255)
    wing = (230, 230, 240, 255)
    img.triangle((ox + 16, oy + 1), (ox + 2, oy + 30), (ox + 30, oy + 30), wing)
    img.triangle((ox + 16, oy + 4), (ox + 7, oy + 28), (ox + 25, oy + 28), hull)
    img.rect(ox + 12, oy + 14, 8, 8, PLAYER_CORE)  # cockpit: the colour the test looks for
    img.rect(ox + 10, oy + 29, 4, 3, (255, 160, 40, 255))  # engine flames
    img.rect(ox + 18, oy + 29, 4, 3, (255, 160, 40, 255))


def draw_enemy(img, ox, oy, frame):
    body = (200, 60, 80, 255)
    eye = (255, 240, 120, 255)
    img.disc(ox + 15.5, oy + 14.5, 11, body)
    for i in range(4):  # legs, moved between the two frames
        x = ox + 5 + i * 7 + (1 if frame else -1) * (1 if i % 2 else -1)
        img.rect(x, oy + 24, 3, 7, body)
    img.rect(ox + 9, oy + 10, 5, 5, eye)
    img.rect(ox + 18, oy + 10, 5, 5, eye)
    img.rect(ox + 11 + frame, oy + 12, 2, 2, (0, 0, 0, 255))
    img.rect(ox + 20 + frame, oy + 12, 2, 2, (0, 0, 0, 255))


def draw_explosion(img, ox, oy):
    rng = random.Random(7)
    for r, colour in ((15, (255, 90, 20, 160)), (10, (255, 180, 40, 220)), (5, (255, 255, 200, 255))):
        img.disc(ox + 15.5, oy + 15.5, r, colour)
    for _ in range(40):  # a few darker specks so the burst is not a flat disc
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(4, 14)
        img.set(ox + 16 + int(d * math.cos(a)), oy + 16 + int(d * math.sin(a)), (120, 30, 10, 255))


def sprite_sheet():
    img = Image(256, 32)
    draw_ship(img, 0, 0)
    draw_enemy(img, 32, 0, 0)
    draw_enemy(img, 64, 0, 1)
    draw_explosion(img, 96, 0)
    img.rect(128, 0, 4, 12, (255, 255, 160, 255))  # bullet
    img.rect(129, 1, 2, 10, (255, 255, 255, 255))
    img.triangle((142, 0), (136, 11), (148, 11), (255, 220, 0, 255))  # star pickup
    img.triangle((142, 12), (136, 3), (148, 3), (255, 220, 0, 255))
    return img


def window_icon():
    img = Image(32, 32)
    img.disc(15.5, 15.5, 15.5, (20, 20, 40, 255))
    draw_ship(img, 0, 0)
    return img


RATE = 22050


def wav_bytes(samples):
    """16-bit mono WAV of samples in -1 .. 1, through the wave module."""
    import io
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))
    return out.getvalue()


def envelope(i, n, attack=0.01, release=0.3):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (n - i) / (release * RATE)) if release > 0 else 1.0
    return a * r


def tone(freq, seconds, volume=0.3, shape="square"):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        phase = (i * freq / RATE) % 1.0
        if shape == "square":
            s = 1.0 if phase < 0.5 else -1.0
        elif shape == "triangle":
            s = 4 * abs(phase - 0.5) - 1
        else:
            s = math.sin(2 * math.pi * phase)
        out.append(s * volume * envelope(i, n, 0.005, min(0.1, seconds / 2)))
    return out


def music():
    """Four bars of bass and arpeggio at 120 beats a minute, 8 seconds, seamless when looped."""
    beat = 0.5
    chords = [(110.0, (220.0, 261.6, 329.6)), (87.3, (174.6, 220.0, 261.6)),
              (98.0, (196.0, 246.9, 293.7)), (82.4, (164.8, 207.7, 246.9))]
    total = int(len(chords) * 4 * beat * RATE)
    mix = [0.0] * total
    pos = 0
    for bass, arp in chords:
        for b in range(4):
            for i, s in enumerate(tone(bass, beat, 0.22, "triangle")):
                mix[pos + i] += s
            for k in range(4):  # sixteenth notes up and down the chord
                note = arp[(b + k) % 3] * (2 if k == 3 else 1)
                start = pos + int(k * beat / 4 * RATE)
                for i, s in enumerate(tone(note, beat / 4, 0.08, "square")):
                    if start + i < total:
                        mix[start + i] += s
            pos += int(beat * RATE)
    return mix


def sweep(f0, f1, seconds, volume, noise=0.0, seed=1):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, phase = [], 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase = (phase + f / RATE) % 1.0
        s = (1.0 if phase < 0.5 else -1.0) * (1 - noise) + rng.uniform(-1, 1) * noise
        out.append(s * volume * envelope(i, n, 0.002, seconds * 0.8))
    return out


def outputs():
    return {
        "common/system/window_icon.png": window_icon().png(),
        "data/gfx/sprites.png": sprite_sheet().png(),
        "data/sfx/music.wav": wav_bytes(music()),
        "data/sfx/shoot.wav": wav_bytes(sweep(1400, 500, 0.12, 0.25)),
        "data/sfx/hit.wav": wav_bytes(sweep(300, 80, 0.25, 0.35, noise=0.5, seed=2)),
        "data/sfx/explode.wav": wav_bytes(sweep(180, 40, 0.5, 0.4, noise=0.8, seed=3)),
        "data/sfx/lose.wav": wav_bytes(sweep(400, 60, 0.9, 0.3)),
    }


def main(argv):
    if len(argv) != 2:
        print("usage: make_demo_assets.py DEMO_DIR", file=sys.stderr)
        return 2
    root = argv[1]
    for relative, data in outputs().items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    os.utime(path)  # up to date for the build, bytes untouched
                    continue
        except OSError:
            pass
        # Written beside and renamed over, so that a build running at the same time (or a
        # test copying demo/) never sees half a file.
        temporary = "%s.%d.tmp" % (path, os.getpid())
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
        print("wrote " + path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
