#!/usr/bin/env python3
"""Writes the example worlds in worlds/ and checks that each behaves as meant.

The files are in the program's own format: five header lines, the title line
and one map row per world row, padded to the world's width, every line ended
by CR LF. Run from anywhere: python3 scripts/make-worlds.py
"""

import pathlib
import random

WORLDS = pathlib.Path(__file__).resolve().parent.parent / "worlds"


def parse_rle(text):
    """The live cells (x, y) of a pattern in run-length form ("b" dead, "o" alive, "$" new row)."""
    cells = set()
    x = y = 0
    count = ""
    for ch in text:
        if ch.isdigit():
            count += ch
            continue
        run = int(count) if count else 1
        count = ""
        if ch == "b":
            x += run
        elif ch == "o":
            cells.update((x + i, y) for i in range(run))
            x += run
        elif ch == "$":
            y += run
            x = 0
        elif ch == "!":
            break
    return cells


def parse_rows(rows):
    """The live cells of a pattern drawn as rows of "*" and ".": (x, y) from 0."""
    return {(x, y) for y, row in enumerate(rows) for x, ch in enumerate(row) if ch == "*"}


def shifted(cells, dx, dy):
    return {(x + dx, y + dy) for x, y in cells}


def step(cells, w, h):
    """One generation of B3/S23 on a w x h torus."""
    counts = {}
    for x, y in cells:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if dx or dy:
                    key = ((x + dx) % w, (y + dy) % h)
                    counts[key] = counts.get(key, 0) + 1
    return {c for c, n in counts.items() if n == 3 or (n == 2 and c in cells)}


def run(cells, w, h, generations):
    for _ in range(generations):
        cells = step(cells, w, h)
    return cells


def world_text(w, h, cells, delay, style):
    """The file as the program writes it; cells are (x, y) from 0."""
    lines = [
        f"{w}\t: World size X",
        f"{h}\t: World size Y",
        "0\t: Generation",
        f"{delay}\t: Step delay",
        f"{style}\t: Drawing mode",
        "The world itself:",
    ]
    for y in range(h):
        lines.append("".join("*" if (x, y) in cells else " " for x in range(w)))
    return "".join(line + "\r\n" for line in lines)


def cell_size(w, h):
    """The square cell size the program picks on its 640 x 480 screen."""
    return min(639 // w, 471 // h)


def write(name, w, h, cells, delay, style):
    assert all(0 <= x < w and 0 <= y < h for x, y in cells), name
    assert w * h < 65528 and cell_size(w, h) > 0, name
    (WORLDS / name).write_bytes(world_text(w, h, cells, delay, style).encode("ascii"))
    print(f"{name}: {w} x {h}, cells of {cell_size(w, h)} px, {len(cells)} live")


GOSPER_GUN = parse_rle(
    "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4bobo$"
    "10bo5bo7bo$11bo3bo$12b2o!"
)
EATER = parse_rle("2o$obo$2bo$2b2o!")


def glider_gun():
    # The gun in the top-left corner; an eater far down the glider lane takes
    # every glider, so the stream never wraps round into the gun.
    w, h = 80, 60
    cells = shifted(GOSPER_GUN, 2, 2) | shifted(EATER, 62, 48)
    later = run(cells, w, h, 300)
    assert run(later, w, h, 30) == later, "gun and eater must settle to period 30"
    write("glider-gun.wld", w, h, cells, 50, "Block")


def oscillators():
    w, h = 64, 48
    blinker = parse_rows(["***"])
    toad = parse_rows([".***", "***."])
    beacon = parse_rows(["**..", "**..", "..**", "..**"])
    pulsar = parse_rows([
        "..***...***..",
        ".............",
        "*....*.*....*",
        "*....*.*....*",
        "*....*.*....*",
        "..***...***..",
        ".............",
        "..***...***..",
        "*....*.*....*",
        "*....*.*....*",
        "*....*.*....*",
        ".............",
        "..***...***..",
    ])
    # A row of ten cells becomes the pentadecathlon within a few generations.
    pentadecathlon = parse_rows(["**********"])
    parts = [shifted(blinker, 6, 6), shifted(toad, 16, 6), shifted(beacon, 27, 5),
             shifted(pulsar, 43, 4), shifted(pentadecathlon, 24, 32)]
    cells = set().union(*parts)
    # Periods 2, 2, 2, 3 and 15: the whole world repeats every 30 generations,
    # and each oscillator runs as it would alone.
    settled = run(cells, w, h, 60)
    assert run(settled, w, h, 30) == settled, "the world must repeat every 30 generations"
    alone = set().union(*(run(part, w, h, 60) for part in parts))
    assert settled == alone, "the oscillators must not touch"
    write("oscillators.wld", w, h, settled, 200, "Block")


def acorn():
    # Seven cells that take thousands of generations to settle on an open
    # plane; on this torus their debris reaches every part of the screen and
    # is still busy after thousands of generations.
    w, h = 120, 90
    cells = shifted(parse_rows([".*.....", "...*...", "**..***"]), 57, 43)
    later = cells
    reached = set()  # the 10 x 10 squares that live cells have been in
    for _ in range(20):
        later = run(later, w, h, 100)
        reached |= {(x // 10, y // 10) for x, y in later}
    assert len(reached) >= 100 and len(later) > 300, "the acorn must spread"
    # A short delay, so the growth can be watched: at 0 it is over within seconds.
    write("acorn.wld", w, h, cells, 20, "Block")


def soup():
    # Every cell alive with probability one half, from a fixed seed so the
    # file is the same every time; cells of 4 pixels fill the screen.
    w, h = 159, 117
    rng = random.Random(1970)
    cells = {(x, y) for y in range(h) for x in range(w) if rng.random() < 0.5}
    write("soup.wld", w, h, cells, 20, "Block")


if __name__ == "__main__":
    WORLDS.mkdir(exist_ok=True)
    glider_gun()
    oscillators()
    acorn()
    soup()
