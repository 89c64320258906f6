"""Sound effects and the two music loops, synthesised note by note with sox and
written as mono Ogg Vorbis. sox runs with -R so every run writes the same bytes."""

import os
import subprocess
import tempfile
from dataclasses import dataclass

RATE = 22050
EFFECT_QUALITY = 3  # Vorbis quality: plenty for short effects, small files
MUSIC_QUALITY = 2
ATTACK = 0.004  # seconds; just enough to keep a note's start from clicking


@dataclass(frozen=True)
class Part:
    """One synthesised layer of an effect: when it starts (s), how loud, and the sox
    effects that make it (starting with synth)."""
    start: float
    volume: float
    chain: tuple


def synth(duration, wave, pitch, *after):
    """A sox synth layer; after holds further sox effects (fades, filters)."""
    return ("synth", f"{duration}", wave, f"{pitch}") + tuple(str(a) for a in after)


def decay(duration, wave, pitch, *after):
    """A note that starts at once and dies away over its length."""
    return synth(duration, wave, pitch, "fade", "q", ATTACK, duration, round(duration - ATTACK - 0.001, 4), *after)


def arpeggio(notes, step, length, wave="sine", volume=1.0, start=0.0, *after):
    return [Part(start + i * step, volume, decay(length, wave, n, *after)) for i, n in enumerate(notes)]


EFFECTS = {
    # A crisp tap, the sound of every button.
    "snd/01_click.ogg": [Part(0, 1.0, decay(0.05, "sine", 1900)),
                         Part(0, 0.35, decay(0.02, "whitenoise", 0, "lowpass", 4000))],
    # A popup rising into view.
    "snd/02_popUp.ogg": [Part(0, 1.0, synth(0.16, "sine", "500:1300", "fade", "q", "0.01", 0.16, 0.08)),
                         Part(0.05, 0.4, decay(0.12, "triangle", 1300))],
    # Two sharp alert notes.
    "snd/03_check.ogg": [Part(0, 0.8, decay(0.16, "square", "E5", "lowpass", 3000)),
                         Part(0.14, 0.9, decay(0.32, "square", "B5", "lowpass", 3000))],
    # A fanfare: the arpeggio climbs, then the full chord rings.
    "snd/04_checkmate.ogg": arpeggio(["C5", "E5", "G5"], 0.13, 0.3, "triangle") + [
        Part(0.39, 0.7, decay(1.1, "triangle", "C6")), Part(0.39, 0.6, decay(1.1, "triangle", "G5")),
        Part(0.39, 0.6, decay(1.1, "triangle", "E5")), Part(0.39, 0.5, decay(1.1, "sine", "C4"))],
    # A wondering, falling pair: nobody wins.
    "snd/05_stalemate.ogg": [Part(0, 0.9, decay(0.45, "sine", "G4", "tremolo", 6, 30)),
                             Part(0.32, 0.9, decay(0.7, "sine", "D4", "tremolo", 5, 30))],
    # King and rook set down one after the other.
    "snd/06_castling.ogg": [Part(0, 1.0, decay(0.09, "pluck", "A3")), Part(0, 0.4, decay(0.04, "brownnoise", 0)),
                            Part(0.18, 1.0, decay(0.09, "pluck", "D4")), Part(0.18, 0.4, decay(0.04, "brownnoise", 0))],
    # A tap and a quick swish as the pawn is taken in passing.
    "snd/07_enpassant.ogg": [Part(0, 1.0, decay(0.09, "pluck", "E4")),
                             Part(0.08, 0.5, synth(0.22, "pinknoise", 0, "highpass", 2500, "fade", "q", "0.05", 0.22, 0.15))],
    # A sparkling climb for the pawn that becomes a piece.
    "snd/08_promotion.ogg": [Part(0, 0.7, synth(0.35, "sine", "700:2600", "fade", "q", "0.01", 0.35, 0.1, "tremolo", 18, 40))]
    + arpeggio(["G5", "C6", "E6"], 0.08, 0.4, "sine", 0.6, 0.3),
    # The buzzer when a clock runs out.
    "snd/09_overTime.ogg": [Part(0, 0.8, synth(0.7, "sawtooth", 170, "lowpass", 1800, "tremolo", 9, 60,
                                              "fade", "q", "0.01", 0.7, 0.1))],
    # Picking a piece up.
    "snd/10_select.ogg": [Part(0, 1.0, decay(0.09, "pluck", "A5"))],
    # A wooden piece set down on the board.
    "snd/12_moved.ogg": [Part(0, 1.0, decay(0.12, "pluck", "C3", "lowpass", 1500)),
                         Part(0, 0.5, decay(0.03, "brownnoise", 0, "lowpass", 2000))],
    # A captured piece added to the tally.
    "snd/13_addPiece.ogg": arpeggio(["B5", "E6"], 0.07, 0.25, "sine"),
    # The result panel arriving.
    "snd/14_resultPopUp.ogg": [Part(0, 0.5, synth(0.4, "pinknoise", 0, "bandpass", 1200, 600, "fade", "q", "0.15", 0.4, 0.25)),
                               Part(0.25, 0.8, decay(0.8, "sine", "C6")), Part(0.25, 0.5, decay(0.8, "sine", "G5"))],
    # Class up: a quick major arpeggio to the top.
    "snd/15_upGrade.ogg": arpeggio(["C5", "E5", "G5", "C6", "E6"], 0.08, 0.5, "triangle")
    + [Part(0.32, 0.4, decay(0.8, "sine", "G6"))],
    # Class down: a slow minor fall.
    "snd/16_downGrade.ogg": arpeggio(["G5", "D#5", "C5", "G4"], 0.14, 0.45, "triangle"),
    # The last seconds of a clock.
    "snd/17_timer.ogg": [Part(0, 1.0, decay(0.035, "square", 2200, "lowpass", 5000))],
}

# Music: per voice a wave, a volume and a list of (note or None for a rest, beats).
CALM_BEAT = 60 / 80
CALM_CHORDS = [("A3", "C4", "E4", "A2"), ("F3", "A3", "C4", "F2"), ("C4", "E4", "G4", "C3"), ("G3", "B3", "D4", "G2")]
THINK_BEAT = 60 / 96
THINK_CHORDS = [("D4", "F4", "A4", "D3"), ("A#3", "D4", "F4", "A#2"), ("G3", "A#3", "D4", "G2"), ("A3", "C#4", "E4", "A2")]


def calm_voices():
    """The menu's loop: a slow pad, a gentle broken chord and a quiet bass, 32 beats."""
    pad = [[(chord[i], 8) for chord in CALM_CHORDS] for i in range(3)]
    pattern = (0, 1, 2, 1, 2, 1, 0, 1)
    arp = [(chord[i], 0.5) for chord in CALM_CHORDS for _ in range(2) for i in pattern]
    arp = [(note[:-1] + str(int(note[-1]) + 1), beats) for note, beats in arp]
    bass = [(chord[3], 4) for chord in CALM_CHORDS for _ in range(2)]
    return CALM_BEAT, [("sine", 0.25, 1.6, voice) for voice in pad] + [("pluck", 0.55, 0.0, arp), ("sine", 0.45, 0.6, bass)]


def thinking_voices():
    """The game's loop: a soft, patient ostinato over a low drone, 32 beats."""
    pattern = (0, 2, 1, 2)
    ostinato = [(chord[i], 0.5) for chord in THINK_CHORDS for _ in range(4) for i in pattern]
    answer = []
    for chord in THINK_CHORDS:
        top = chord[2][:-1] + str(int(chord[2][-1]) + 1)
        answer += [(None, 4), (top, 1), (chord[1][:-1] + str(int(chord[1][-1]) + 1), 1), (None, 2)]
    drone = [(chord[3], 8) for chord in THINK_CHORDS]
    pad = [[(chord[i], 8) for chord in THINK_CHORDS] for i in (0, 2)]
    return THINK_BEAT, [("pluck", 0.5, 0.0, ostinato), ("triangle", 0.22, 0.3, answer),
                        ("sine", 0.5, 1.0, drone)] + [("sine", 0.18, 2.0, voice) for voice in pad]


# Each loop with the cut-off (Hz) that takes the edge off the plucked strings.
MUSIC = {"snd/18_main_bgm.ogg": (calm_voices, 2200), "snd/19_play_bgm.ogg": (thinking_voices, 2800)}


def sox(*args):
    subprocess.run(("sox", "-R", "-V1") + tuple(str(a) for a in args), check=True)


def render_part(part, path):
    sox("-n", "-r", RATE, "-c", 1, "-b", 16, path, *part.chain, "pad", part.start)


def mix(paths_and_volumes, path):
    if len(paths_and_volumes) == 1:
        sox(paths_and_volumes[0][0], path, "vol", paths_and_volumes[0][1])
        return
    args = []
    for source, volume in paths_and_volumes:
        args += ["-v", volume, source]
    sox("-m", *args, path)


def effect(parts, out_path, work):
    layers = []
    for i, part in enumerate(parts):
        layer = os.path.join(work, f"part{i}.wav")
        render_part(part, layer)
        layers.append((layer, part.volume))
    mixed = os.path.join(work, "mix.wav")
    mix(layers, mixed)
    sox(mixed, "-C", EFFECT_QUALITY, out_path, "gain", "-n", -1)


def voice(wave, attack, notes, beat, work, name):
    """One line of music: its notes and rests rendered and joined end to end."""
    pieces = []
    for i, (note, beats) in enumerate(notes):
        piece = os.path.join(work, f"{name}_{i}.wav")
        length = beats * beat
        if note is None:
            sox("-n", "-r", RATE, "-c", 1, "-b", 16, piece, "trim", 0, length)
        else:
            sox("-n", "-r", RATE, "-c", 1, "-b", 16, piece, "synth", length, wave, note,
                "fade", "h", round(max(ATTACK, min(attack, length / 3)), 4), length, round(length * 0.35, 4))
        pieces.append(piece)
    joined = os.path.join(work, f"{name}.wav")
    sox(*pieces, joined)
    return joined


def music(voices_fn, cutoff, out_path, work):
    beat, voices = voices_fn()
    layers = [(voice(wave, attack, notes, beat, work, f"v{i}"), volume)
              for i, (wave, volume, attack, notes) in enumerate(voices)]
    length = sum(beats for _, beats in voices[0][3]) * beat
    mixed = os.path.join(work, "music.wav")
    mix(layers, mixed)
    sox(mixed, "-C", MUSIC_QUALITY, out_path, "lowpass", cutoff, "reverb", 40, 50, 70, "trim", 0, length,
        "gain", "-n", -3)


def build(out):
    with tempfile.TemporaryDirectory() as work:
        for path, parts in EFFECTS.items():
            effect(parts, out.path(path), work)
        for path, (voices_fn, cutoff) in MUSIC.items():
            music(voices_fn, cutoff, out.path(path), work)
