#!/usr/bin/env python3
"""Makes the overlay's fifteen alarm waves (resources/waves/157.wav, 159.wav ... 172.wav).

Run from anywhere:   python3 tools/make-waves.py [output-dir]
(default output-dir: resources/waves next to this script's folder). Needs Python 3 (standard library
only) and espeak-ng for the spoken "Incoming". The output is byte-identical on every run on the
same espeak-ng: all noise comes from fixed seeds.

Every wave is written in the exact format the program ships (channels, rate, bits, data bytes in
FORMATS below) with a plain 44-byte PCM header. Each sound starts and ends on silence through a short
raised-cosine fade, and is normalised to a -3 dBFS peak so it carries over a game without clipping.
8-bit waves are unsigned (128 is silence), 16-bit waves signed little-endian.
"""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

# wave number: (channels, rate, bits, data bytes)
FORMATS = {
    157: (2, 22050, 16, 5148),   # fallback click
    159: (1, 11000, 8, 3540),    # Anvil
    160: (1, 11000, 8, 40380),   # Beam
    161: (1, 22050, 8, 30968),   # Bell
    162: (1, 22050, 8, 17909),   # Bighit
    163: (1, 22050, 8, 16012),   # C&C
    164: (1, 11025, 8, 6493),    # Incoming
    165: (1, 22050, 16, 40808),  # Dissonnt
    166: (1, 8000, 8, 42028),    # Jing
    167: (1, 22050, 16, 37382),  # Mario
    168: (2, 11025, 8, 54210),   # Quest
    169: (1, 22050, 8, 12540),   # Restart
    170: (2, 22050, 8, 25428),   # Samuri
    171: (1, 21276, 16, 52996),  # Sheep
    172: (1, 22050, 8, 44625),   # Space
}

PEAK = 10 ** (-3 / 20)
TAU = 2 * math.pi


def frames_of(wave_id):
    channels, _, bits, data_bytes = FORMATS[wave_id]
    return data_bytes // (channels * bits // 8)


# ---------------------------------------------------------------- building blocks

def decay(t, tau):
    return math.exp(-t / tau)


def fade(sig, rate, in_s=0.003, out_s=0.02):
    """Raised-cosine fade in and out, so the first and the last sample are exactly silence."""
    n = len(sig)
    nin = max(2, int(in_s * rate))
    nout = max(2, int(out_s * rate))
    out = list(sig)
    for i in range(min(nin, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / nin)
    for i in range(min(nout, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / nout)
    return out


def mix(*sigs):
    n = max(len(s) for s in sigs)
    out = [0.0] * n
    for s in sigs:
        for i, v in enumerate(s):
            out[i] += v
    return out


def scale(sig, k):
    return [v * k for v in sig]


def partials(n, rate, parts, start=0.0):
    """Sum of decaying sines: parts is a list of (frequency, amplitude, decay seconds)."""
    out = [0.0] * n
    for f, a, tau in parts:
        if f >= rate / 2:
            continue
        for i in range(n):
            t = i / rate - start
            if t >= 0:
                out[i] += a * math.sin(TAU * f * t) * math.exp(-t / tau)
    return out


def osc(n, rate, freq, harmonics=(1.0,), phase=0.0):
    """Oscillator with a time-varying frequency freq(t) and a fixed harmonic recipe; partials above
    the Nyquist frequency are left out, so nothing aliases."""
    out = [0.0] * n
    ph = phase
    nyq = rate / 2
    for i in range(n):
        f = freq(i / rate)
        v = 0.0
        for k, a in enumerate(harmonics, 1):
            if a and k * f < nyq:
                v += a * math.sin(k * ph)
        out[i] = v
        ph += TAU * f / rate
    return out


class Biquad:
    """Second-order filter after the audio EQ cookbook."""

    def __init__(self, kind, f, q, rate):
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.rate = rate
        self.kind = kind
        self.set(f, q)

    def set(self, f, q):
        w = TAU * min(f, self.rate * 0.45) / self.rate
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2 * q)
        if self.kind == "lp":
            b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        elif self.kind == "hp":
            b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        else:  # band-pass, 0 dB peak
            b0, b1, b2 = alpha, 0.0, -alpha
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
        self.b = (b0 / a0, b1 / a0, b2 / a0)
        self.a = (a1 / a0, a2 / a0)

    def __call__(self, x):
        b0, b1, b2 = self.b
        a1, a2 = self.a
        y = b0 * x + b1 * self.x1 + b2 * self.x2 - a1 * self.y1 - a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def filtered(sig, kind, f, q, rate):
    flt = Biquad(kind, f, q, rate)
    return [flt(v) for v in sig]


def noise(n, seed):
    rnd = random.Random(seed)
    return [rnd.uniform(-1.0, 1.0) for _ in range(n)]


def echo(sig, rate, delay_s, feedback, wet):
    d = int(delay_s * rate)
    buf = [0.0] * d
    out = []
    for i, v in enumerate(sig):
        delayed = buf[i % d]
        buf[i % d] = v + delayed * feedback
        out.append(v + wet * delayed)
    return out


def note_freq(name):
    """'A4' -> 440 Hz, sharps as 'C#5'."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]] + (1 if name[1] == "#" else 0)
    octave = int(name[-1])
    return 440.0 * 2 ** ((semis + 12 * (octave - 4)) / 12)


# ---------------------------------------------------------------- the sounds

def click(rate, n):
    # A short dry tick: two high partials that die within a few milliseconds.
    tick = partials(n, rate, [(2200, 1.0, 0.006), (3500, 0.6, 0.004), (5200, 0.3, 0.003)])
    hiss = filtered(noise(n, 157), "hp", 3000, 0.7, rate)
    body = [tick[i] + 0.4 * hiss[i] * decay(i / rate, 0.002) for i in range(n)]
    return fade(body, rate, 0.0008, 0.012)


def anvil(rate, n):
    # Hammer on steel: bright inharmonic partials with a short metallic rasp at the strike.
    ring = partials(n, rate, [(1210, 1.0, 0.16), (2790, 0.55, 0.09), (3930, 0.4, 0.06),
                              (4870, 0.2, 0.04), (1680, 0.25, 0.12)])
    strike = filtered(noise(n, 159), "bp", 3200, 1.2, rate)
    sig = [ring[i] + 1.4 * strike[i] * decay(i / rate, 0.006) for i in range(n)]
    return fade(sig, rate, 0.001, 0.03)


def beam(rate, n):
    # A charging beam: two slightly detuned voices glide up two octaves, shimmer, then fade.
    length = n / rate

    def freq(t):
        glide = min(t / 2.6, 1.0)
        return 260 * 4 ** (glide * glide * (3 - 2 * glide)) * (1 + 0.012 * math.sin(TAU * 6 * t))

    a = osc(n, rate, freq, (1.0, 0.35, 0.15))
    b = osc(n, rate, lambda t: freq(t) * 1.006, (1.0, 0.35, 0.15), phase=1.0)
    sig = []
    for i in range(n):
        t = i / rate
        shimmer = 0.8 + 0.2 * math.sin(TAU * 11 * t)
        swell = min(t / 0.15, 1.0) * (1.0 if t < length - 0.7 else (length - t) / 0.7)
        sig.append((a[i] + b[i]) * shimmer * swell)
    return fade(sig, rate, 0.01, 0.05)


def bell(rate, n):
    # A small church bell on G5 with the usual hum, prime, minor tierce, quint and nominal.
    base = 392.0
    ratios = [(0.5, 0.35, 1.3), (1.0, 0.55, 0.9), (1.183, 0.5, 0.8), (1.506, 0.25, 0.55),
              (2.0, 0.9, 0.7), (2.514, 0.3, 0.35), (2.662, 0.2, 0.3), (3.011, 0.18, 0.22),
              (4.166, 0.1, 0.12)]
    sig = partials(n, rate, [(base * r, a, tau) for r, a, tau in ratios])
    clang = filtered(noise(n, 161), "bp", 2500, 2.0, rate)
    sig = [sig[i] + 0.3 * clang[i] * decay(i / rate, 0.004) for i in range(n)]
    return fade(sig, rate, 0.002, 0.15)


def bighit(rate, n):
    # A heavy impact: a falling low thump, a crack of noise, slightly driven for weight.
    def freq(t):
        return 42 + 130 * math.exp(-t / 0.07)

    thump = osc(n, rate, freq, (1.0, 0.3))
    crack = filtered(noise(n, 162), "lp", 2200, 0.8, rate)
    sig = []
    for i in range(n):
        t = i / rate
        v = 1.3 * thump[i] * decay(t, 0.28) + 1.2 * crack[i] * decay(t, 0.035)
        sig.append(math.tanh(1.8 * v))
    return fade(sig, rate, 0.002, 0.12)


def cnc(rate, n):
    # A console alert: a rising two-tone beep, twice, then a held third tone.
    soft_square = (1.0, 0.0, 0.3, 0.0, 0.15, 0.0, 0.07)
    seq = [(0.00, 0.11, 880), (0.13, 0.11, 1175), (0.28, 0.11, 880), (0.41, 0.11, 1175),
           (0.56, 0.16, 1397)]
    out = [0.0] * n
    for start, dur, f in seq:
        i0 = int(start * rate)
        m = min(int(dur * rate), n - i0)
        tone = fade(osc(m, rate, lambda t, f=f: f, soft_square), rate, 0.004, 0.012)
        for i, v in enumerate(tone):
            out[i0 + i] += v
    return fade(out, rate, 0.002, 0.01)


def incoming(rate, n):
    # The spoken word, pitched low and band-limited like a radio call.
    target = n / rate - 0.02
    speech = None
    for speed in range(170, 400, 10):
        speech, src_rate = speak("Incoming!", speed)
        if len(speech) / src_rate <= target:
            break
    # Down to the wave's rate by linear interpolation behind a low-pass (espeak-ng gives 22050 Hz).
    speech = filtered(filtered(speech, "lp", rate * 0.42, 0.7, src_rate), "lp", rate * 0.42, 0.7,
                      src_rate)
    step = src_rate / rate
    m = min(n, int(len(speech) / step))
    res = []
    for i in range(m):
        x = i * step
        j = int(x)
        k = min(j + 1, len(speech) - 1)
        res.append(speech[j] + (speech[k] - speech[j]) * (x - j))
    res = filtered(filtered(res, "hp", 280, 0.7, rate), "lp", 3600, 0.7, rate)
    peak = max(abs(v) for v in res) or 1.0
    res = [math.tanh(2.2 * v / peak) for v in res]
    lead = (n - len(res)) // 3
    out = [0.0] * lead + res
    out += [0.0] * (n - len(out))
    return fade(out, rate, 0.003, 0.02)


def speak(text, speed):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "speech.wav")
        subprocess.run(["espeak-ng", "-v", "en-us", "-p", "35", "-s", str(speed), "-w", path, text],
                       check=True)
        with wave.open(path, "rb") as w:
            rate = w.getframerate()
            raw = w.readframes(w.getnframes())
    samples = [v / 32768.0 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)]
    # Trim the silence espeak-ng leaves around the word.
    loud = [i for i, v in enumerate(samples) if abs(v) > 0.01]
    return samples[max(0, loud[0] - 40):loud[-1] + 40], rate


def dissonant(rate, n):
    # A brass stab on a tritone cluster whose brightness closes quickly.
    notes = [note_freq(x) for x in ("C4", "F#4", "B4", "C#5")]
    out = [0.0] * n
    for j, f0 in enumerate(notes):
        ph = 0.37 * j
        for i in range(n):
            t = i / rate
            f = f0 * (1 + 0.003 * math.sin(TAU * (5 + j) * t))
            ph += TAU * f / rate
            v = 0.0
            for k in range(1, 16):
                if k * f >= rate / 2:
                    break
                v += math.sin(k * ph) / k * math.exp(-t * k / 0.5)
            out[i] += v * decay(t, 0.45)
    sig = [math.tanh(1.5 * v) for v in out]
    return fade(sig, rate, 0.004, 0.12)


def jing(rate, n):
    # A large gong: a low fundamental that slides up a little as it rings, slow beating between
    # paired partials, and a long decay.
    parts = [(1.0, 1.0, 2.6), (1.007, 0.6, 2.4), (1.51, 0.35, 1.6), (2.02, 0.5, 1.8),
             (2.03, 0.3, 1.5), (2.93, 0.25, 1.0), (3.78, 0.15, 0.7), (5.1, 0.1, 0.45),
             (6.7, 0.06, 0.3)]
    base = 178.0
    out = [0.0] * n
    for r, a, tau in parts:
        ph = 0.0
        for i in range(n):
            t = i / rate
            f = base * r * (1 + 0.035 * (1 - math.exp(-t / 0.35)))
            if f >= rate / 2:
                break
            ph += TAU * f / rate
            out[i] += a * math.sin(ph) * math.exp(-t / tau)
    # A padded mallet: soft onset over about 12 ms.
    sig = [out[i] * min(1.0, i / (0.012 * rate)) for i in range(n)]
    return fade(sig, rate, 0.005, 0.5)


def coin(rate, n):
    # A quick bright arpeggio of D major up to a held top D, on a narrow pulse wave.
    pulse = tuple(math.sin(math.pi * k * 0.25) / k for k in range(1, 14))
    seq = [("D6", 0.055), ("F#6", 0.055), ("A6", 0.055), ("D7", None)]
    out = []
    for name, dur in seq:
        f = note_freq(name)
        m = (n - len(out)) if dur is None else int(dur * rate)
        tone = osc(m, rate, lambda t, f=f: f * (1 + (0.004 * math.sin(TAU * 7 * t) if dur is None
                                                      else 0.0)), pulse)
        env = [decay(i / rate, 0.32) if dur is None else 1.0 for i in range(m)]
        out += fade([tone[i] * env[i] for i in range(m)], rate, 0.002, 0.004)
    return fade(out, rate, 0.002, 0.06)


def brass(m, rate, f, swell=0.03, tail=0.05):
    """A short brass note whose brightness follows its swell."""
    out = []
    ph = 0.0
    for i in range(m):
        t = i / rate
        env = min(1.0, t / swell) * (1.0 if t < m / rate - tail else max(0.0, (m / rate - t) / tail))
        ph += TAU * f * (1 + 0.004 * math.sin(TAU * 5.5 * t)) / rate
        bright = 0.3 + 0.7 * env
        v = 0.0
        for k in range(1, 12):
            if k * f >= rate / 2:
                break
            v += math.sin(k * ph) * (bright ** (k - 1)) / k
        out.append(v * env)
    return out


def quest(rate, n):
    # A short fanfare: a rising call, a turn, then a held major chord spread across the stereo.
    melody = [("G4", 0.13), ("C5", 0.13), ("E5", 0.13), ("G5", 0.32), ("E5", 0.12), ("G5", 0.12)]
    left = [0.0] * n
    right = [0.0] * n
    pos = 0
    for name, dur in melody:
        m = int(dur * rate)
        tone = brass(m, rate, note_freq(name))
        for i, v in enumerate(tone):
            left[pos + i] += v
            right[pos + i] += v
        pos += m
    rest = n - pos
    chord = [("C5", 0.9, 0.1), ("E5", 0.55, 0.9), ("G5", 0.45, 0.2), ("C6", 0.8, 0.6),
             ("C4", 0.5, 0.5)]
    for name, gain, pan in chord:
        tone = brass(rest, rate, note_freq(name), swell=0.05, tail=0.9)
        for i, v in enumerate(tone):
            left[pos + i] += v * gain * (1 - pan) * 1.4
            right[pos + i] += v * gain * pan * 1.4
    return fade(left, rate, 0.003, 0.1), fade(right, rate, 0.003, 0.1)


def restart(rate, n):
    # A quick upward marimba run that lands on the octave.
    out = [0.0] * n
    for j, name in enumerate(("G5", "C6", "E6", "G6")):
        f = note_freq(name)
        start = 0.075 * j
        last = j == 3
        tone = partials(n, rate, [(f, 1.0, 0.22 if last else 0.12), (f * 3.93, 0.25, 0.02),
                                  (f * 2.0, 0.15, 0.08)], start=start)
        for i in range(n):
            out[i] += tone[i]
    return fade(out, rate, 0.002, 0.06)


def swish(rate, n):
    # A blade through the air from left to right, then a faint ring of the steel.
    src = noise(n, 170)
    flt = Biquad("bp", 800, 2.5, rate)
    length = n / rate
    left = []
    right = []
    ring = partials(n, rate, [(3150, 0.22, 0.12), (4720, 0.15, 0.09), (6180, 0.1, 0.07)],
                    start=0.2)
    for i in range(n):
        t = i / rate
        x = t / length
        if i % 16 == 0:
            flt.set(700 + 4200 * math.sin(math.pi * min(1.0, x * 1.25)) ** 2, 2.5)
        env = math.sin(math.pi * min(1.0, x * 1.3)) ** 3
        v = 2.2 * flt(src[i]) * env + ring[i]
        pan = min(1.0, x * 1.4)
        left.append(v * math.cos(pan * math.pi / 2))
        right.append(v * math.sin(pan * math.pi / 2))
    return fade(left, rate, 0.003, 0.05), fade(right, rate, 0.003, 0.05)


def sheep(rate, n):
    # "Mbaa-a-a": a buzzy voice with the quaver of a bleat, through the formants of an open "a",
    # opening from a closed "m".
    length = n / rate
    quaver = 7.5

    def f0(t):
        contour = 330 + 40 * math.sin(math.pi * min(1.0, t / length) * 0.8) - 60 * max(0.0, t - 0.9)
        return contour * (1 + 0.045 * math.sin(TAU * quaver * t))

    saw = osc(n, rate, f0, tuple(1.0 / k for k in range(1, 40)))
    breath = noise(n, 171)
    formants = [(Biquad("bp", 780, 6, rate), 1.0), (Biquad("bp", 1250, 7, rate), 0.7),
                (Biquad("bp", 2600, 9, rate), 0.35), (Biquad("bp", 3400, 10, rate), 0.15)]
    nasal = Biquad("lp", 400, 0.9, rate)
    out = []
    for i in range(n):
        t = i / rate
        src = saw[i] + 0.15 * breath[i]
        open_ = min(1.0, max(0.0, (t - 0.04) / 0.08))
        voiced = sum(g * f(src) for f, g in formants)
        v = open_ * voiced * 3 + (1 - open_) * nasal(src) * 0.6
        trem = 1 - 0.35 * (0.5 + 0.5 * math.sin(TAU * quaver * t + 1.0))
        env = min(1.0, t / 0.04) * (1.0 if t < length - 0.3 else (length - t) / 0.3)
        out.append(v * trem * env)
    return fade(out, rate, 0.004, 0.05)


def space(rate, n):
    # A spacey FM sweep falling from high to low, echoing into the distance.
    length = n / rate

    def fc(t):
        return 1500 * (180 / 1500) ** min(1.0, t / 1.3)

    out = []
    ph_c = ph_m = 0.0
    for i in range(n):
        t = i / rate
        f = fc(t)
        ph_m += TAU * f * 1.5 / rate
        ph_c += TAU * f / rate
        index = 2.5 * math.exp(-t / 0.8)
        env = min(1.0, t / 0.03) * (1.0 if t < 1.2 else math.exp(-(t - 1.2) / 0.25))
        out.append(math.sin(ph_c + index * math.sin(ph_m)) * env)
    out = echo(out, rate, 0.19, 0.45, 0.6)
    fall = [out[i] * (1.0 if i / rate < length - 0.4 else (length - i / rate) / 0.4)
            for i in range(n)]
    return fade(fall, rate, 0.003, 0.05)


MAKERS = {
    157: click, 159: anvil, 160: beam, 161: bell, 162: bighit, 163: cnc, 164: incoming,
    165: dissonant, 166: jing, 167: coin, 168: quest, 169: restart, 170: swish, 171: sheep,
    172: space,
}


# ---------------------------------------------------------------- writing

def normalise(chans):
    peak = max(abs(v) for ch in chans for v in ch) or 1.0
    return [[v * PEAK / peak for v in ch] for ch in chans]


def encode(wave_id, chans):
    channels, rate, bits, data_bytes = FORMATS[wave_id]
    n = frames_of(wave_id)
    assert len(chans) == channels and all(len(ch) == n for ch in chans), wave_id
    if bits == 8:
        data = bytes(max(1, min(255, int(round(128 + 127 * ch[i]))))
                     for i in range(n) for ch in chans)
    else:
        data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(32767 * ch[i])))))
                        for i in range(n) for ch in chans)
    assert len(data) <= data_bytes
    # The table's byte count may leave part of a frame (never here, but keep it silent if so).
    data += (b"\x80" if bits == 8 else b"\x00") * (data_bytes - len(data))
    pad = b"\x00" if data_bytes % 2 else b""
    block = channels * bits // 8
    header = b"RIFF" + struct.pack("<I", 36 + data_bytes + len(pad)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits)
    header += b"data" + struct.pack("<I", data_bytes)
    return header + data + pad


def make(wave_id):
    channels, rate, _, _ = FORMATS[wave_id]
    sig = MAKERS[wave_id](rate, frames_of(wave_id))
    chans = list(sig) if isinstance(sig, tuple) else [sig] * channels
    return encode(wave_id, normalise(chans))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "waves")
    os.makedirs(out_dir, exist_ok=True)
    for wave_id in sorted(FORMATS):
        path = os.path.join(out_dir, "%d.wav" % wave_id)
        with open(path, "wb") as f:
            f.write(make(wave_id))
        print(path)


if __name__ == "__main__":
    main()
