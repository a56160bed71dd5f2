#!/usr/bin/env python3
"""Writes every real song (the openttd-openmsx package, and the .mid files of
../shared/data when present) as the flat format-0 file that plug-ins receive
and reads it back with midicsv: the same note ons at the same times (within
1 ms). A copy of each song with a loop point added (made here with mido) is
written with two loops and a fade in the file: the loop repeats, the fade
lowers every channel volume and the file ends with all sound off. Exit 77
(skipped) when there is no song.

    flat_round_trip.py MIDIDUMP.exe MIDIFLAT.exe WINE-EXEC DATA-DIR"""
import glob
import math
import os
import sys
import tempfile

import mido

from windows_tool import run_windows_tool, windows_path

SONGS = "/usr/share/games/openttd/baseset/openmsx"
NOTE_ON = 17
LOOP_POINT = 23
LOOPS = 2
FADE = 3000


def run_tool(command):
    """Runs a tool; on failure stops with its exit code and what it wrote to
    stderr (a tool of ours, Wine starting it, or midicsv)."""
    run = run_windows_tool(command)
    if run.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit {run.returncode}: "
                 f"{run.stderr.decode('utf-8', 'replace').strip()}")
    return run


def dump(wine, tool, path):
    """mididump's header and events: (time ms, kind, hex bytes)."""
    run = run_tool([wine, tool, windows_path(path)])
    lines = run.stdout.decode("utf-8").splitlines()
    head = dict(line.split("=", 1) for line in lines[:6])
    events = []
    for line in lines[6:]:
        parts = line.split(" ")
        events.append((int(parts[0]), int(parts[2]), parts[3] if len(parts) > 3 else ""))
    return head, events


def flat(wine, tool, path, out, loops, fade, flags):
    run_tool([wine, tool, windows_path(path), windows_path(out), str(loops), str(fade), str(flags),
              "0"])
    rows = run_tool(["midicsv", out]).stdout.decode("latin-1").splitlines()
    rows = [[field.strip() for field in row.split(",")] for row in rows]
    header = next(r for r in rows if r[2] == "Header")
    division = int(header[5])
    tempos = [r for r in rows if r[2] == "Tempo"]
    events = [(int(r[1]) * 500.0 / division, r) for r in rows if r[0] == "1"]
    return header, tempos, events


def note_ons_read(events):
    return [ms for ms, r in events if r[2] == "Note_on_c" and int(r[5]) > 0]


def expected_note_ons(head, events, loops, fade):
    """The note ons of the passes the flat file holds, cut where the fade ends."""
    loop_index = next((i for i, e in enumerate(events) if e[1] == LOOP_POINT), -1)
    if loop_index < 0:
        return [t for t, kind, _ in events if kind == NOTE_ON], None
    length = int(head["Length"])
    loop_length = length - int(head["Loop"])
    passes = loops + 1 + fade // loop_length
    fade_start = length + (loops - 1) * loop_length
    times = []
    for p in range(passes):
        for t, kind, _ in events[(0 if p == 0 else loop_index):]:
            t += p * loop_length
            if t >= fade_start + fade:
                return times, fade_start
            if kind == NOTE_ON:
                times.append(t)
    return times, fade_start


def with_loop_point(path, out):
    """A copy with controller 111 at the first note on after 40 % of the song."""
    song = mido.MidiFile(path)
    ends = []
    for track in song.tracks:
        now = 0
        for message in track:
            now += message.time
            if message.type == "note_on" and message.velocity > 0:
                ends.append(now)
    ends.sort()
    tick = ends[int(len(ends) * 0.4)]
    track = song.tracks[-1]
    absolute, now = [], 0
    for message in track:
        now += message.time
        absolute.append((now, message))
    absolute.append((tick, mido.Message("control_change", channel=0, control=111, value=0)))
    absolute.sort(key=lambda item: (item[0], item[1].is_meta and item[1].type == "end_of_track"))
    track.clear()
    last = 0
    for now, message in absolute:
        track.append(message.copy(time=now - last))
        last = now
    song.save(out)


def compare(name, ours, theirs):
    if len(ours) != len(theirs):
        return f"{name}: {len(theirs)} note ons read back, {len(ours)} expected"
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if abs(a - b) > 1.0:
            return f"{name}: note on {i} at {b:.3f} ms, expected {a} ms"
    return None


def check_fade(name, events, fade_start):
    """Every volume from 100 ms into the fade lies under the fade's curve; the
    file ends with all sound off."""
    for ms, r in events:
        if r[2] == "Control_c" and r[4] == "7" and ms >= fade_start + 100:
            j = min(ms - fade_start, FADE)
            if int(r[5]) > 127 * math.sqrt((FADE - j + 1) / FADE) + 1:
                return f"{name}: volume {r[5]} at {ms:.0f} ms above the fade"
    tail = [r for _, r in events if r[2] != "End_track"][-1]
    if not (tail[2] == "Control_c" and tail[4] == "120"):
        return f"{name}: the file does not end with all sound off"
    return None


def main():
    dump_tool, flat_tool, wine, data = sys.argv[1:5]
    songs = sorted(glob.glob(os.path.join(SONGS, "*.mid")))
    shared = sorted(glob.glob(os.path.join(data, "**", "*.mid"), recursive=True))
    if not shared:
        print(f"no shared MIDI songs in {data}: their cases are skipped")
    songs += shared
    if not songs:
        print("no real MIDI songs: skipped")
        return 77
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for path in songs:
            name = os.path.basename(path)
            out = os.path.join(work, "flat.mid")
            head, events = dump(wine, dump_tool, path)
            header, tempos, read = flat(wine, flat_tool, path, out, 1, 0, 0)
            problems = []
            if header[3] != "0" or header[4] != "1" or len(tempos) != 1 or tempos[0][3] != "500000":
                problems.append(f"{name}: not one format-0 track at 500000 us: {header} {tempos}")
            ours, _ = expected_note_ons(head, events, 1, 0)
            problems.append(compare(name, ours, note_ons_read(read)))

            looped = os.path.join(work, "looped.mid")
            with_loop_point(path, looped)
            head, events = dump(wine, dump_tool, looped)
            _, _, read = flat(wine, flat_tool, looped, out, LOOPS, FADE, 1)
            ours, fade_start = expected_note_ons(head, events, LOOPS, FADE)
            if fade_start is None:
                problems.append(f"{name}: the added loop point was not found")
            else:
                problems.append(compare(name + " looped", ours, note_ons_read(read)))
                problems.append(check_fade(name + " looped", read, fade_start))
            problems = [p for p in problems if p]
            if problems:
                failures += 1
                print("; ".join(problems))
            else:
                print(f"{name}: {len(ours)} note ons of the looped copy agree")
    print(f"{len(songs) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
