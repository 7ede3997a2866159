"""The boot machine's screen: a script draws a table of pictures and placements with the
screen module; QEMU's dump of the screen must equal, pixel for pixel, what the hosted drawing
code (tests/codec/draw/replay) gives for the same framebuffer, and --screenshot must leave it as
PNG."""
import pathlib
import shutil
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
REPLAY = ROOT / "build" / "hosted" / "tests" / "codec" / "draw" / "bn_draw_replay"
PICTURES = ["ball.png", "plasma.png", "badge.tga", "cloud.bmp", "layers.xcf"]

# Every mode, scaled up and down, clipped at every edge, over what earlier lines drew.
OPS = """show plasma.png
show ball.png fill
clear 30 60 90
draw plasma.png 10 10
draw ball.png -20 -10
draw badge.tga 500 5 300 200 stretch
draw cloud.bmp 1000 700 100 100 fit
draw plasma.png -50 300 200 120 fill
draw ball.png 600 400 10 7 stretch
draw layers.xcf 0 500 400 268 tile
draw badge.tga 300 250 200 200 centre
draw plasma.png 700 -40 400 120 center
draw cloud.bmp 200 600 37 300 fit
"""


def screen_pixels(ppm):
    """The RGB bytes of a binary PPM, and its size."""
    data = ppm.read_bytes()
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while data[end:end + 1].isdigit():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    return (fields[0], fields[1]), data[at + 1:]


def test_screen(machine, tmp, results):
    if not REPLAY.is_file():
        results.skip("screen", f"{REPLAY} is not built")
        return
    store = tmp / "store"
    store.mkdir()
    for name in PICTURES:
        shutil.copy(ROOT / "samples" / name, store / name)
    shutil.copy(ROOT / "boot" / "tests" / "lua" / "screen_ops.lua", store / "screen_ops.lua")
    (store / "ops.txt").write_text(OPS)
    for cpu, size in [("qemu64", "1024x768"), ("max", "800x600")]:
        work = tmp / f"work-{cpu}"
        shot = tmp / f"shot-{cpu}.png"
        status, console, err, _ = machine.boot(work, store, cpu=cpu, options=(
            "--script", str(store / "screen_ops.lua"), "--screen", size, "--screenshot", str(shot)))
        name = f"screen {size} on {cpu}"
        want_size = tuple(int(v) for v in size.split("x"))
        if not results.check(f"{name}: the script ran", status == 0 and console.split() == [str(v) for v in want_size],
                             console + err):
            continue
        dump = work / "screen.ppm"
        if not results.check(f"{name}: the screen was dumped", dump.is_file() and shot.is_file(), err):
            continue
        want = tmp / f"want-{cpu}.ppm"
        subprocess.run([str(REPLAY), str(store / "ops.txt"), str(store), *size.split("x"), str(want)], check=True)
        (got_size, got), (_, expected) = screen_pixels(dump), screen_pixels(want)
        differ = sum(1 for i in range(0, min(len(got), len(expected)), 3) if got[i:i + 3] != expected[i:i + 3])
        results.check(f"{name}: the dump equals the hosted drawing", got_size == want_size and got == expected,
                      f"size {got_size}, {differ} pixels differ")
    # No screen asked for: the module says so.
    work = tmp / "work-none"
    (store / "none.lua").write_text("print(pcall(screen.size))\n")
    status, console, err, _ = machine.boot(work, store, options=("--script", str(store / "none.lua"), "--screen", "none"))
    results.check("screen=none: screen calls are errors that say why",
                  status == 0 and "no screen" in console, console + err)
