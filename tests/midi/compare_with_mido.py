#!/usr/bin/env python3
"""Reads every Standard MIDI File of the openttd-openmsx package with mididump
and with mido, and compares format, track count, time base and the time of
every note on (within 1 ms). Exit 77 (skipped) when the package is missing.

    compare_with_mido.py MIDIDUMP.exe WINE-EXEC"""
import glob
import os
import sys

import mido

from windows_tool import run_windows_tool, windows_path

SONGS = "/usr/share/games/openttd/baseset/openmsx"


def mido_note_ons(path):
    song = mido.MidiFile(path)
    now = 0.0
    times = []
    for message in song:  # merged tracks, times in seconds by the tempo map
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            times.append(now * 1000.0)
    return song, times


def main():
    dump, wine = sys.argv[1], sys.argv[2]
    songs = sorted(glob.glob(os.path.join(SONGS, "*.mid")))
    if not songs:
        print("openttd-openmsx is not installed: skipped")
        return 77
    failures = 0
    for path in songs:
        run = run_windows_tool([wine, dump, windows_path(path)])
        name = os.path.basename(path)
        if run.returncode != 0:
            print(f"{name}: mididump failed with exit code {run.returncode:#x}: "
                  f"{run.stderr.decode(errors='replace')}")
            failures += 1
            continue
        lines = run.stdout.decode("utf-8").splitlines()
        head = dict(line.split("=", 1) for line in lines[:6])
        events = [line.split(" ") for line in lines[6:]]
        ours = [int(e[0]) for e in events if e[2] == "17"]
        song, theirs = mido_note_ons(path)
        problems = []
        if int(head["Format"]) != song.type:
            problems.append(f"format {head['Format']} != {song.type}")
        if int(head["Tracks"]) != len(song.tracks):
            problems.append(f"tracks {head['Tracks']} != {len(song.tracks)}")
        if int(head["Timebase"]) != song.ticks_per_beat:
            problems.append(f"time base {head['Timebase']} != {song.ticks_per_beat}")
        if len(ours) != len(theirs):
            problems.append(f"{len(ours)} note ons, mido {len(theirs)}")
        else:
            for i, (a, b) in enumerate(zip(ours, theirs)):
                if abs(a - b) > 1.0:
                    problems.append(f"note on {i} at {a} ms, mido {b:.3f} ms")
                    break
        if problems:
            failures += 1
            print(f"{name}: " + "; ".join(problems))
        else:
            print(f"{name}: {len(ours)} note ons agree")
    print(f"{len(songs) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
