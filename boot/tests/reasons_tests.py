"""The boot console says why: a file the library refuses gets the reader's or writer's reason in
the words bnimg prints for the same file; names the library cannot use as image files, and
pixels outside the picture, are named as given; and exit leaves the files as C's exit does.

Used by boot_test.py, which lists these tests with its own.
"""
import re
import struct
import subprocess

import boot_test as bt

HEAP = "24M"  # the machine's heap and bnimg's budget alike: a 3000 x 3000 picture fits neither
CONSOLE_NAME = "cannot {} '{}': it is the name of a console stream, not of a file"
LONG_NAME = "cannot {} '{}': the name is longer than 240 bytes"


def png_chunks(data):
    """(offset, type, length) of each chunk of a PNG file."""
    at, chunks = 8, []
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.append((at, kind, length))
        at += 12 + length
    return chunks


def broken_files():
    """Store name -> bytes: one fault of each kind the readers and writers tell."""
    samples = bt.ROOT / "samples"
    plasma = (samples / "plasma.png").read_bytes()
    idat = next(at for at, kind, _ in png_chunks(plasma) if kind == b"IDAT")
    crc = bytearray(plasma)
    crc[idat + 8 + 100] ^= 0x40  # a byte of the image data: the chunk's CRC no longer holds
    bmp = bytearray((samples / "cloud.bmp").read_bytes())
    bmp[28:30] = struct.pack("<H", 3)  # a bit count no BMP has
    return {
        "crc.png": bytes(crc),
        "cut.png": plasma[:len(plasma) // 2],
        "huge.png": bt.huge_png(3000, 3000),
        "bad.bmp": bytes(bmp),
        "cut.tga": (samples / "badge.tga").read_bytes()[:700],
        "cut.xcf": (samples / "layers.xcf").read_bytes()[:600],
        "wide.png": bt.huge_png(65536, 1),  # reads; cannot become a TGA
    }


def bnimg_reasons(bnimg, folder, files):
    """What bnimg says of each broken file (info), and of wide.png written as TGA (convert)."""
    for name, data in files.items():
        (folder / name).write_bytes(data)
    reasons = {}
    for name in files:
        if name == "wide.png":
            continue
        path = folder / name
        info = subprocess.run([bnimg, "--memory", HEAP, "info", str(path)], capture_output=True, text=True)
        reasons[name] = bt.bnimg_reason(info.stderr, path)
    target = folder / "wide.tga"
    convert = subprocess.run([bnimg, "--memory", HEAP, "convert", str(folder / "wide.png"), str(target)],
                             capture_output=True, text=True)
    reasons["wide.tga"] = bt.bnimg_reason(convert.stderr, target)
    return reasons


HEAP_NOTE = r" \(the machine's heap holds \d+ bytes, about \d+ of them free\)"


def test_reasons(machine, bnimg, tmp, results):
    files = broken_files()
    expected_dir = tmp / "bnimg"
    expected_dir.mkdir()
    reasons = bnimg_reasons(bnimg, expected_dir, files)
    for name, reason in reasons.items():
        results.check(f"reasons: bnimg gives a reason for {name}", reason is not None, repr(reason))
    store = bt.session_store(tmp, "reasons-store", dict(files, **{"notes.txt": b"no picture at all\n"}))
    s = bt.Session(machine, tmp / "reasons", store, options=["--heap", HEAP])
    s.expect("> ")
    for name in [n for n in files if n != "wide.png"]:
        reason = reasons[name] or "<none>"
        note = HEAP_NOTE if "allocation refused" in reason else ""
        said = f"'{name}': {re.escape(reason)}{note}"
        info = s.run(f'print(image.info("{name}"))')
        load = s.run(f'print(pcall(image.load, "{name}"))')
        results.check(f"reasons: image.info of {name} says what bnimg says: {reason}",
                      info is not None and re.fullmatch(f"nil\t{said}\n", info) is not None, repr(info))
        results.check(f"reasons: image.load of {name} raises the same reason",
                      load is not None and re.fullmatch(f"false\t{said}\n", load) is not None, repr(load))
    wide = s.run('print(pcall(image.convert, "wide.png", "wide.tga"))')
    results.check(f"reasons: a TGA too wide to write says what bnimg says: {reasons['wide.tga']}",
                  wide == f"false\t'wide.tga': {reasons['wide.tga']}\n", repr(wide))
    # Right after a refusal, a file no reader takes: not that refusal again, but what it is.
    s.run('print(image.info("crc.png"))')
    none = s.run('print(image.info("notes.txt"))')
    results.check("reasons: a file that is no image, after a refused one, says so",
                  none == "nil\t'notes.txt' is not an image (PNG, BMP, TGA or XCF)\n", repr(none))
    still = s.run('print(image.info("ball.png"))')
    s.send("exit\r")
    code = s.finish()
    results.check("reasons: the session goes on and ends normally", still == "png\t80\t40\n" and code == 0,
                  f"{still!r}, status {code}")


def test_names_and_values(machine, tmp, results):
    """Reserved stream names and names the file layer cannot keep are refused as image file
    names, before anything is read or written; values in messages are the ones given."""
    long_name = "n" * 237 + ".png"  # 241 bytes
    s = bt.Session(machine, tmp / "names", bt.session_store(tmp, "names-store"))
    s.expect("> ")
    s.run('img = image.load("ball.png")')
    cases = [
        ("info of the console's output", 'print(image.info("__bnfs_stdout"))',
         "nil\t" + CONSOLE_NAME.format("read", "__bnfs_stdout") + "\n"),
        ("load of the console's input", 'print(pcall(image.load, "__bnfs_stdin"))',
         "false\t" + CONSOLE_NAME.format("read", "__bnfs_stdin") + "\n"),
        ("convert from the console's input", 'print(pcall(image.convert, "__bnfs_stdin", "x.png"))',
         "false\t" + CONSOLE_NAME.format("read", "__bnfs_stdin") + "\n"),
        ("convert onto the console's output: nothing dumped", 'print(pcall(image.convert, "ball.png", "__bnfs_stdout"))',
         "false\t" + CONSOLE_NAME.format("write", "__bnfs_stdout") + "\n"),
        ("save onto the console's errors", 'print(pcall(image.save, img, "__bnfs_stderr", "png"))',
         "false\t" + CONSOLE_NAME.format("write", "__bnfs_stderr") + "\n"),
        ("save under a 241-byte name", 'print(pcall(image.save, img, string.rep("n", 237) .. ".png"))',
         "false\t" + LONG_NAME.format("write", long_name) + "\n"),
        ("info of a 241-byte name", 'print(image.info(string.rep("n", 237) .. ".png"))',
         "nil\t" + LONG_NAME.format("read", long_name) + "\n"),
        ("load of a 241-byte name", 'print(pcall(image.load, string.rep("n", 237) .. ".png"))',
         "false\t" + LONG_NAME.format("read", long_name) + "\n"),
        ("save under a 240-byte name works", 'print(image.save(img, string.rep("n", 236) .. ".png"))', "true\n"),
        ("a pixel at 2^32 is named as given", "print(pcall(img.pixel, img, 2^32, 0))",
         "false\tpixel (4294967296, 0) is outside the 80x40 image\n"),
        ("a pixel at 2^40 below the top", "print(pcall(img.pixel, img, -1, 2^40))",
         "false\tpixel (-1, 1099511627776) is outside the 80x40 image\n"),
        ("the picture's own size in its name", "print(img)", "image 80x40\n"),
    ]
    for name, line, wanted in cases:
        got = s.run(line)
        results.check(f"names: {name}", got == wanted, repr(got))
    s.send("exit\r")
    code = s.finish()
    out = tmp / "names" / "out"
    written = sorted(p.name for p in out.iterdir()) if out.is_dir() else []
    results.check("names: only the 240-byte name was stored", code == 0 and written == ["n" * 236 + ".png"],
                  f"status {code}, {[len(n) for n in written]}")


def test_exit_keeps_files(machine, tmp, results):
    """os.exit closes the files the script left open, as C's exit does; a "w" open empties a
    file even when nothing is written."""
    folder = tmp / "exit"
    folder.mkdir()
    script = folder / "job.lua"
    script.write_text(
        'io.open("ball.png", "w"):close()\n'
        'local f = assert(io.open("open.txt", "w"))\n'
        'f:write("kept")\n'
        'local t = io.tmpfile()\n'
        't:write("temporary")\n'
        't:flush()\n'
        'os.exit(0)\n')
    status, console, errors, out = machine.boot(folder / "work", bt.ROOT / "samples", cpu="qemu64",
                                                options=["--script", str(script)])
    files = {p.name: p.read_bytes() for p in out.iterdir()} if out.is_dir() else {}
    results.check("exit: os.exit(0) with a file open stores it; a temporary file goes",
                  status == 0 and files.get("open.txt") == b"kept" and sorted(files) == ["ball.png", "open.txt"],
                  f"status {status}, files {sorted(files)}, {console[-300:]!r} {errors[-200:]}")
    results.check('exit: io.open(existing, "w"):close() empties the file', files.get("ball.png") == b"",
                  f"ball.png: {len(files.get('ball.png', b'?'))} bytes")


def lua_tests(machine, bnimg, results):
    """(name, run(tmp)) of each test here; they need the Lua kernel."""
    return [
        ("reasons", lambda tmp: test_reasons(machine, bnimg, tmp, results)),
        ("names_and_values", lambda tmp: test_names_and_values(machine, tmp, results)),
        ("exit_keeps_files", lambda tmp: test_exit_keeps_files(machine, tmp, results)),
    ]
