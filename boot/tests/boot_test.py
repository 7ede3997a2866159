#!/usr/bin/env python3
"""The boot machine's tests: the freestanding archive on a bare x86_64 machine under QEMU
(TCG) must behave exactly as the hosted build does.

- Every image of samples/ and of the test fixtures (tests/data, and ../shared/corpora when it
  is there) is loaded on the machine, which prints its format, size and a hash of its pixels
  and converts it to every format; each line and each written file must equal what the hosted
  bnimg gives. Once on -cpu qemu64 (the baseline) and once on -cpu max (AVX2 and the other
  paths the library picks by CPUID).
- CPU exceptions are reported with their vector, RIP and CR2, and QEMU stops with the fault
  status.
- The store's transport (transport_tests.py): the input in, the session's files out however
  the session ends, names the store refuses.

Usage: boot_test.py [--kernels DIR] [--bnimg PATH] [--jobs N]
Prints one line a test and "N passed, N failed, N skipped" at the end; exit status 1 on any failure.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The test modules beside this file import it by name for the shared machinery (Machine,
# Session, fixtures): the same module object, also when it runs as the program.
sys.modules.setdefault("boot_test", sys.modules[__name__])
import cxx_tests  # noqa: E402
import reasons_tests  # noqa: E402  (needs the alias above)
import screen_tests  # noqa: E402
import transport_tests  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
RUN = ROOT / "boot" / "run"
FORMATS = ["png", "bmp", "tga", "xcf"]
IMAGE_SUFFIXES = {".png", ".bmp", ".tga", ".xcf"}
CPUS = ["qemu64", "max"]
# Pictures above this many pixels would be compared by their line (pixel hash) only; the
# journal carries the written files out at memory speed, so every picture of the fixtures is
# converted (the largest, a photo of a million pixels, among them). The files are shared out
# over a few machines running side by side.
CONVERT_LIMIT = 16000000
SHARDS = 2
BOOT_TIMEOUT = 600  # seconds; no test comes near it, it only keeps a broken machine from hanging
STATUS_FAULT = 120
STATUS_BOOT_FAILED = 121


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def skip(self, name, why):
        self.skipped += 1
        print(f"  skip {name}: {why}")
        sys.stdout.flush()

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            detail = detail.strip().splitlines()[0] if detail.strip() else ""
            print(f"  ok   {name}" + (f": {detail}" if detail else ""))
        else:
            self.failed += 1
            print(f"  FAIL {name}" + (f": {detail}" if detail else ""))
        sys.stdout.flush()
        return ok


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def pam_pixels(path):
    data = path.read_bytes()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    return data[end:]


class Machine:
    """Boots a kernel through boot/run with a store folder; returns the status, the console
    text (line ends as \\n) and the folder of the written files."""

    def __init__(self, kernels):
        self.kernels = kernels

    def boot(self, work, store, cpu="max", options=(), check=False, stdin_text=None, timeout=BOOT_TIMEOUT):
        kernel = self.kernels / ("bnboot-check.elf" if check else "bnboot.elf")
        cmd = [str(RUN), "--no-build", "--kernel", str(kernel), "--work", str(work), "--cpu", cpu, *options, str(store)]
        proc = subprocess.run(cmd, input=stdin_text, stdin=None if stdin_text is not None else subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, text=True,
                              errors="replace")
        console = proc.stdout.replace("\r\n", "\n").replace("\r", "")
        return proc.returncode, console, proc.stderr, pathlib.Path(work) / "out"

    def boot_raw(self, work, kernel, initrd, append="", timeout=60):
        """QEMU itself, for what boot/run would not hand over (a broken store pack)."""
        cmd = ["qemu-system-x86_64", "-machine", "pc", "-accel", "tcg", "-cpu", "qemu64", "-m", "256M",
               "-display", "none", "-monitor", "none", "-no-reboot", "-serial", "stdio",
               "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
               "-device", "ib700", "-action", "watchdog=inject-nmi",
               "-kernel", str(kernel), "-initrd", str(initrd)]
        if append:
            cmd += ["-append", append]
        proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, text=True, errors="replace")
        code = proc.returncode
        status = (code - 1) // 2 if code % 2 == 1 else None
        return status, proc.stdout.replace("\r\n", "\n")


class Session:
    """An interactive console: waits for what the machine prints before it types, since input
    sent while the firmware boots is lost."""

    def __init__(self, machine, work, store, options=(), cpu="qemu64"):
        cmd = [str(RUN), "--no-build", "--kernel", str(machine.kernels / "bnboot.elf"), "--work", str(work),
               "--cpu", cpu, *options, str(store)]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.text = ""
        self.seen = 0  # how much of text the last expect consumed

    def expect(self, wanted, timeout=120):
        """The output up to and including wanted; None when it does not come."""
        deadline = time.monotonic() + timeout
        while wanted not in self.text[self.seen:]:
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                return None
        end = self.text.index(wanted, self.seen) + len(wanted)
        got, self.seen = self.text[self.seen:end], end
        return got

    def _read(self, timeout):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            return False
        chunk = os.read(self.proc.stdout.fileno(), 65536)
        if not chunk:
            return False
        self.text += chunk.decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "")
        return True

    def send(self, keys):
        self.proc.stdin.write(keys.encode())
        self.proc.stdin.flush()

    def run(self, line, prompt="> "):
        """Types line and Enter; returns what it printed after the echoed line, up to the next
        prompt (without it)."""
        self.send(line + "\r")
        got = self.expect(prompt)
        return None if got is None else got[:-len(prompt)].split("\n", 1)[-1]

    def finish(self, timeout=120):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
        while self._read(0.1):
            pass
        return code


def fixture_files():
    """(store name, path) of every image file the comparison takes."""
    sources = [("samples", ROOT / "samples"), ("data", ROOT / "tests" / "data")]
    corpora = ROOT.parent / "shared" / "corpora"
    if corpora.is_dir():
        sources.append(("corpora", corpora))
    else:
        print("  note: ../shared/corpora is not here; the comparison takes samples/ and tests/data only")
    files = []
    for prefix, folder in sources:
        for path in sorted(folder.rglob("*")):
            if path.is_file() and path.suffix.lower() in IMAGE_SUFFIXES:
                files.append((f"{prefix}/{path.relative_to(folder).as_posix()}", path))
    return files


def bnimg_reason(stderr, path):
    """The reader's or writer's reason in bnimg's line for path, without bnimg's note on the
    simulated host's budget; None when the line gives no such reason."""
    m = re.match(re.escape(f"bnimg: {path}: ") + r"((png|bmp|tga|xcf): .*?)( \(the simulated host's budget.*)?$",
                 stderr.strip())
    return m.group(1) if m else None


def hosted_expectation(bnimg, name, path, out_dir):
    """The line the machine must print for the file, and the files it must write, as the
    hosted bnimg makes them."""
    info = subprocess.run([bnimg, "info", str(path)], capture_output=True, text=True)
    if info.returncode != 0:
        # "bnimg: FILE: png: IDAT: CRC mismatch at byte 8231" when the reader said why: the
        # machine must give the same reason; "... recognised as png but could not be decoded"
        # when it did not; no format when none was recognised.
        reason = bnimg_reason(info.stderr, path)
        if reason is not None:
            return f"{name}: refused: {reason}", {}
        m = re.search(r"recognised as (\w+)", info.stderr)
        return f"{name}: {m.group(1) if m else 'none'} refused", {}
    fmt, size = info.stdout.strip().rsplit(" ", 2)[-2:]
    pam = out_dir / (name.replace("/", "__") + ".pam")
    subprocess.run([bnimg, "convert", str(path), str(pam)], check=True, capture_output=True)
    line = f"{name}: {fmt} {size} {fnv1a64(pam_pixels(pam)):016x}"
    pam.unlink()
    outputs = {}
    width, height = map(int, size.split("x"))
    for f in FORMATS if width * height <= CONVERT_LIMIT else []:
        target = out_dir / (name.replace("/", "__") + "." + f)
        if subprocess.run([bnimg, "convert", "--format", f, str(path), str(target)], capture_output=True).returncode == 0:
            outputs[f"{name}.{f}"] = target
    return line, outputs


def test_compare(machine, bnimg, jobs, tmp, results):
    files = fixture_files()
    expected_dir = tmp / "compare-expected"
    expected_dir.mkdir()
    shards = [files[i::SHARDS] for i in range(SHARDS)]
    for i, shard in enumerate(shards):
        for name, path in shard:
            target = tmp / f"compare-store-{i}" / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(path, target)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        expected = list(pool.map(lambda f: hosted_expectation(bnimg, f[0], f[1], expected_dir), files))
    print(f"  note: bnimg's lines and files for {len(files)} images made in {time.monotonic() - started:.1f} s")
    expected_lines = [line for line, _ in expected]
    expected_files = {k: v for _, outputs in expected for k, v in outputs.items()}

    use_lua = (machine.kernels / "bnboot.elf").is_file()
    if use_lua:
        for shard in range(SHARDS):
            (tmp / f"compare-store-{shard}" / "convert-limit.txt").write_text(str(CONVERT_LIMIT))
    else:
        print("  note: no Lua kernel: the comparison runs in the machine check kernel")

    def one_run(run):
        cpu, shard = run
        began = time.monotonic()
        if use_lua:
            options = ["--script", str(LUA_SCRIPTS / "compare.lua")]
        else:
            options = ["--append", f"convert-limit={CONVERT_LIMIT}"]
        status, console, errors, out = machine.boot(tmp / f"compare-{cpu}-{shard}", tmp / f"compare-store-{shard}",
                                                    cpu=cpu, check=not use_lua, options=options)
        return status, console, errors, out, time.monotonic() - began

    runs = [(cpu, shard) for cpu in CPUS for shard in range(SHARDS)]
    with concurrent.futures.ThreadPoolExecutor(min(jobs, len(runs))) as pool:
        outcomes = dict(zip(runs, pool.map(one_run, runs)))
    names = {name for name, _ in files}
    for cpu in CPUS:
        lines, written, ok, notes = [], {}, True, []
        for shard in range(SHARDS):
            status, console, errors, out, seconds = outcomes[(cpu, shard)]
            lines += [l for l in console.splitlines() if l.split(": ", 1)[0] in names]
            written.update({p.relative_to(out).as_posix(): p for p in out.rglob("*") if p.is_file()})
            passed = status == 0 and ("compare: done" if use_lua else "machine check: passed") in console
            ok = ok and passed
            notes.append(f"status {status} in {seconds:.1f} s" + ("" if passed else "\n" + console[-2000:] + errors[-500:]))
        results.check(f"compare on -cpu {cpu}: every file went through" + (" image.* in Lua" if use_lua else " the machine check"),
                      ok, "; ".join(notes))
        missing = [l for l in expected_lines if l not in lines]
        extra = [l for l in lines if l not in expected_lines]
        results.check(f"compare on -cpu {cpu}: {len(expected_lines)} lines equal bnimg's", not missing and not extra,
                      "" if not missing and not extra else f"expected, not printed: {missing[:5]}; printed, not expected: {extra[:5]}")
        differ = [n for n, p in expected_files.items() if n not in written or written[n].read_bytes() != p.read_bytes()]
        unexpected = sorted(set(written) - set(expected_files))
        results.check(f"compare on -cpu {cpu}: {len(expected_files)} written files equal bnimg's byte for byte",
                      not differ and not unexpected,
                      "" if not differ and not unexpected else f"differ or missing: {differ[:5]}; not written by bnimg: {unexpected[:5]}")


def test_host_side(machine, tmp, results):
    """The host's allocator, address sets, options and line editor (boot/tests/host_test.cpp),
    and the store's records, names, journal, pack and output folder (boot/tests/store_test.cpp),
    built for this machine under the sanitizers: each of their lines is a check."""
    for program, part in [("boot-host-test", "host side"), ("boot-store-test", "store, host side")]:
        proc = subprocess.run([str(machine.kernels / program)], capture_output=True, text=True, timeout=600)
        lines = [l for l in proc.stdout.splitlines() if l.startswith(("  ok", "  FAIL"))]
        for line in lines:
            results.check(f"{part}: " + line[7:], line.startswith("  ok"))
        results.check(f"{part}: the unit test ran clean", proc.returncode == 0 and lines, proc.stderr[-1500:])


def test_machine_check(machine, tmp, results):
    """The library sees the table and the map, the probe heap carves only free memory, files
    go through the file layer both ways; at the smallest and a large memory (RAM above 4 GiB
    in the map, mapped through page directories the kernel adds)."""
    runs = [("qemu64", "256M"), ("max", "256M"), ("qemu64", "6G")]

    def one(run):
        cpu, memory = run
        return machine.boot(tmp / f"check-{cpu}-{memory}", ROOT / "samples", cpu=cpu, check=True,
                            options=["--memory", memory])

    with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
        outcomes = list(pool.map(one, runs))
    for (cpu, memory), (status, console, errors, _) in zip(runs, outcomes):
        ranges = re.search(r"memory map: (\d+) ranges up to ([0-9a-f]{16}),", console)
        high = memory != "6G" or (ranges is not None and int(ranges.group(2), 16) > 4 << 30)
        results.check(f"machine check on -cpu {cpu} with {memory}: table, map, probe heap, file layer",
                      status == 0 and "machine check: passed" in console and high, console.strip()[-600:] + errors[-300:])
    # The vector state: none beyond SSE on the baseline; AVX state on (and AVX2 run) on max.
    qemu64, maximal = outcomes[0][1], outcomes[1][1]
    cpu_max = re.search(r"cpu: xcr0 ([0-9a-f]{16}),(.*)", maximal)
    results.check("-cpu max: AVX state enabled in XCR0, an AVX2 instruction runs",
                  cpu_max is not None and int(cpu_max.group(1), 16) & 7 == 7 and " avx2" in cpu_max.group(2),
                  cpu_max.group(0) if cpu_max else maximal[-300:])
    results.check("-cpu qemu64: SSE only, no AVX state", re.search(r"cpu: xcr0 0{16},\n", qemu64) is not None,
                  qemu64.splitlines()[0] if qemu64 else "")


def test_faults(machine, tmp, results):
    store = tmp / "fault-store"
    store.mkdir()
    (store / "empty.txt").write_text("")
    cases = [
        ("invalid-opcode", r"machine fault: invalid opcode \(vector 6\), error code 0x0, rip 0x[0-9a-f]+, cr2 0x[0-9a-f]+"),
        ("null", r"machine fault: page fault \(vector 14\), error code 0x2, rip 0x[0-9a-f]+, cr2 0x0,"),
        ("divide", r"machine fault: divide error \(vector 0\), error code 0x0, rip 0x[0-9a-f]+"),
        ("general-protection", r"machine fault: general protection \(vector 13\), error code 0x0, rip 0x[0-9a-f]+"),
        ("stack-overflow", r"machine fault: page fault \(vector 14\), error code 0x2, rip 0x[0-9a-f]+, cr2 0x[0-9a-f]+, rsp 0x[0-9a-f]+"),
        ("abort", r"system halted: the library stopped the machine \(abort\) at rip 0x[0-9a-f]+"),
    ]
    for kind, pattern in cases:
        status, console, _, _ = machine.boot(tmp / f"fault-{kind}", store, cpu="qemu64", check=True,
                                             options=["--append", f"fault={kind}"], timeout=120)
        results.check(f"fault {kind}: reported on COM1, QEMU stopped with the fault status",
                      status == 70 and re.search(pattern, console) is not None, console.strip()[-300:])


LUA_SCRIPTS = ROOT / "boot" / "tests" / "lua"
CRT_SCRIPTS = ["numbers", "strings", "math", "files", "time"]


def test_crt_scripts(machine, lua_hosted, jobs, tmp, results):
    """Each script prints the same on the machine as on Lua over this machine's C library."""
    def hosted(script):
        folder = tmp / f"hosted-{script}"
        folder.mkdir()
        shutil.copyfile(LUA_SCRIPTS / f"{script}.lua", folder / f"{script}.lua")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C"}
        proc = subprocess.run([lua_hosted, f"{script}.lua"], cwd=folder, env=env, capture_output=True, text=True)
        return proc.returncode, proc.stdout + proc.stderr

    def booted(run):
        script, cpu = run
        store = tmp / f"crt-store-{script}-{cpu}"
        store.mkdir()
        return machine.boot(tmp / f"crt-{script}-{cpu}", store, cpu=cpu,
                            options=["--script", str(LUA_SCRIPTS / f"{script}.lua")])

    runs = [(script, cpu) for script in CRT_SCRIPTS for cpu in CPUS]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        expected = dict(zip(CRT_SCRIPTS, pool.map(hosted, CRT_SCRIPTS)))
        outcomes = dict(zip(runs, pool.map(booted, runs)))
    for script, cpu in runs:
        want_status, want = expected[script]
        status, console, errors, _ = outcomes[(script, cpu)]
        same = status == 0 and want_status == 0 and console == want
        detail = f"{len(want.splitlines())} lines"
        if not same:
            diff = [f"line {i + 1}: machine {a!r}, hosted {b!r}" for i, (a, b) in
                    enumerate(zip(console.splitlines() + ["<end>"] * 1000, want.splitlines() + ["<end>"])) if a != b]
            detail = f"status {status} (hosted {want_status}); " + "; ".join(diff[:4]) + errors[-300:]
        results.check(f"C runtime through Lua, {script}.lua on -cpu {cpu}: as on the build machine", same, detail)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def broken_png():
    """A PNG whose IDAT data is not zlib: recognised, then refused."""
    chunk = png_chunk
    ihdr = struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"not zlib at all") + chunk(b"IEND", b"")


def huge_png(width, height):
    """A valid PNG of a large black picture that compresses to little."""
    chunk = png_chunk
    row = b"\x00" + b"\x00" * (width * 4)
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def session_store(tmp, name, extra=None):
    store = tmp / name
    store.mkdir()
    for path in (ROOT / "samples").iterdir():
        shutil.copyfile(path, store / path.name)
    for file_name, data in (extra or {}).items():
        (store / file_name).write_bytes(data if isinstance(data, bytes) else data.encode())
    return store


def test_console(machine, tmp, results):
    """The prompt as a person uses it: banner, index.lua, expressions, statements over several
    lines, line editing, dofile, help, errors of every kind with the prompt coming back, exit."""
    store = session_store(tmp, "console-store", {
        "index.lua": 'print("index.lua ran")\n',
        "hello.lua": 'greeting = "hello from a file"\nprint(greeting)\n',
        "broken.png": broken_png(),
    })
    s = Session(machine, tmp / "console", store)
    banner = s.expect("> ")
    results.check("console: the banner, then index.lua, then the prompt", banner is not None and banner.endswith(
        "BrennicLua Desktop For BrennicBoot\ntype Lua code at the BrennicBoot prompt and press Enter\n"
        "type exit or press Esc on an empty prompt to leave\nautoruns index.lua if it is present\n"
        'use dofile("name.lua") to run files from disk\n\n'
        "help() shows the image library and the keys; Ctrl-C stops running code, Ctrl-] x leaves QEMU\n\n"
        "index.lua ran\n> "), repr(banner))
    cases = [
        ("an expression's value is printed", "1 + 1", "2\n"),
        ("several values", 'return 1, "two", nil', "1\ttwo\tnil\n"),
        ("the image library", 'print(image.info("ball.png"))', "png\t80\t40\n"),
        ("dofile over the store", 'dofile("hello.lua")', "hello from a file\n"),
        ("help()", "help()", "Embedded Version:: BrennicLua 0.2\n\n"),
        ("backspace takes characters back", "prinx\x08t('edi\x7fited')", "edited\n"),
        ("a function key's sequence is swallowed", "\x1b[15~print('still here')", "still here\n"),
        ("a Lua error: its message, the prompt again", 'error("boom")', "boom"),
        ("a runtime error", "print(nil .. 1)", "attempt to concatenate a nil value"),
        ("a syntax error", "x = = 1", "unexpected symbol near '='"),
        ("a file the codec refuses: info says why", 'print(image.info("broken.png"))',
         "nil\t'broken.png': png: zlib: compression method not deflate at byte 33\n"),
        ("a file the codec refuses: load raises", 'image.load("broken.png")',
         "'broken.png': png: zlib: compression method not deflate at byte 33"),
        ("a missing file", 'image.load("nothing.png")', "cannot read 'nothing.png': no such file"),
        ("an unknown format", 'image.convert("ball.png", "ball.jpeg")', "cannot tell the image format of 'ball.jpeg'"),
        ("a pixel outside the picture", 'image.load("ball.png"):pixel(80, 0)', "pixel (80, 0) is outside the 80x40 image"),
        ("pixels and sizes", 'img = image.load("cloud.bmp") print(img.width, img.height, img:pixel(0, 0))', "64\t48\t"),
        ("image.list", "print(#image.list(), image.list()[1])", "8\tbadge.tga\n"),
        ("convert and save", 'print(image.convert("ball.png", "made.bmp"), image.save(img, "cloud.tga"))', "true\ttrue\n"),
    ]
    for name, line, wanted in cases:
        got = s.run(line)
        results.check(f"console: {name}", got is not None and wanted in got, repr(got))
    more = s.run("for i = 1, 3 do", prompt=">> ")
    more = more is not None and s.run('io.write(i, " ")', prompt=">> ") is not None and s.run("end")
    results.check("console: a statement over several lines", more is not None and more.endswith("1 2 3 \n"), repr(more))
    s.send("exit\r")
    code = s.finish()
    out = tmp / "console" / "out"
    results.check("console: exit ends the session, the stored files leave the machine", code == 0 and
                  sorted(p.name for p in out.iterdir()) == ["cloud.tga", "made.bmp"], f"status {code}")


def test_escape_ends_input(machine, tmp, results):
    s = Session(machine, tmp / "escape", session_store(tmp, "escape-store"))
    ready = s.expect("> ")
    s.send("\x1b")
    code = s.finish()
    results.check("console: Esc on an empty line ends the session", ready is not None and code == 0, f"status {code}")


def test_store_full(machine, tmp, results):
    s = Session(machine, tmp / "full", session_store(tmp, "full-store"), options=["--store", "512K"])
    s.expect("> ")
    full = s.run('n = 0 repeat n = n + 1 f = io.open("fill" .. n .. ".bin", "wb") f:write(string.rep("y", 65536)) '
                 'r, e, c = f:close() until not r print(1 < n, r, e, c)')
    refused = s.run('print(pcall(image.convert, "plasma.png", "plasma-big.bmp"))')
    after = s.run('for i = 1, n - 1 do os.remove("fill" .. i .. ".bin") end print(io.open("fill1.bin"), image.convert("plasma.png", "plasma.bmp"))')
    s.send("exit\r")
    code = s.finish()
    out = tmp / "full" / "out"
    results.check("store full: the write-back fails with an i/o error, the prompt comes back",
                  full is not None and "true\tnil\ti/o error\t5" in full, repr(full))
    results.check("store full: a conversion is refused as a Lua error", refused is not None and
                  "false\t'plasma-big.bmp' could not be written as bmp" in refused, repr(refused))
    results.check("store full: room made again is used, the session ends normally",
                  after is not None and "nil\ttrue" in after and code == 0 and
                  sorted(p.name for p in out.iterdir()) == ["plasma.bmp"], f"{after!r}, status {code}")


def test_memory_exhausted(machine, tmp, results):
    store = session_store(tmp, "memory-store", {"huge.png": huge_png(3000, 3000)})
    s = Session(machine, tmp / "memory", store, options=["--heap", "24M"])
    s.expect("> ")
    lua = s.run('t = {} for i = 1, 1e6 do t[i] = string.rep("x", 1 << 16) .. i end')
    back = s.run('t = nil collectgarbage() print("recovered", collectgarbage("count") < 1024)')
    codec = s.run('print(pcall(image.load, "huge.png"))')
    still = s.run('print(image.info("ball.png"))')
    s.send("exit\r")
    code = s.finish()
    results.check("memory exhausted in Lua: a Lua error, the prompt comes back",
                  lua is not None and "not enough memory" in lua and back is not None and "recovered\ttrue" in back,
                  f"{lua!r} {back!r}")
    results.check("memory exhausted in the codec: a picture larger than the heap is refused, nothing halts",
                  codec is not None and "false\t'huge.png': png: allocation refused: " in codec
                  and still is not None and "png\t80\t40" in still and code == 0, f"{codec!r} {still!r}, status {code}")


def test_scripts(machine, tmp, results):
    """./run boot --script: the script's output, its status, its stored files in out/."""
    cases = [
        ("ends normally, stores a file", 'image.convert("ball.png", "ball.tga") print("converted")', 0, "converted\n", ["ball.tga"]),
        ("raises an error", 'print("before") error("scripted failure")', 1, "scripted failure", []),
        ("os.exit with a status", 'io.open("kept.txt", "w"):write("k"):close() os.exit(3)', 3, "", ["kept.txt"]),
    ]
    for name, code, want_status, want_text, want_files in cases:
        folder = tmp / ("script-" + name.replace(" ", "-").replace(",", ""))
        folder.mkdir()
        script = folder / "job.lua"
        script.write_text(code + "\n")
        status, console, errors, out = machine.boot(folder / "work", ROOT / "samples", cpu="qemu64", options=["--script", str(script)])
        files = sorted(p.name for p in out.iterdir()) if out.is_dir() else []
        results.check(f"script mode: {name}", status == want_status and want_text in console and files == want_files,
                      f"status {status}, files {files}, console {console[-300:]!r} {errors[-200:]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernels", default=str(ROOT / "build" / "boot" / "kernel"))
    parser.add_argument("--bnimg", default=str(ROOT / "build" / "hosted" / "tools" / "bnimg"))
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--only", help="run only the tests whose function name contains this")
    args = parser.parse_args()
    machine = Machine(pathlib.Path(args.kernels))
    results = Results()
    lua_hosted = str(machine.kernels / "lua-hosted")
    tests = [
        ("host_side", lambda tmp: test_host_side(machine, tmp, results)),
        ("compare", lambda tmp: test_compare(machine, args.bnimg, args.jobs, tmp, results)),
        ("machine_check", lambda tmp: test_machine_check(machine, tmp, results)),
        ("faults", lambda tmp: test_faults(machine, tmp, results)),
    ]
    tests += transport_tests.tests(machine, results)
    lua_tests = [
        ("crt_scripts", lambda tmp: test_crt_scripts(machine, lua_hosted, args.jobs, tmp, results)),
        ("console", lambda tmp: test_console(machine, tmp, results)),
        ("escape_ends_input", lambda tmp: test_escape_ends_input(machine, tmp, results)),
        ("store_full", lambda tmp: test_store_full(machine, tmp, results)),
        ("memory_exhausted", lambda tmp: test_memory_exhausted(machine, tmp, results)),
        ("scripts", lambda tmp: test_scripts(machine, tmp, results)),
        ("screen", lambda tmp: screen_tests.test_screen(machine, tmp, results)),
        *reasons_tests.lua_tests(machine, args.bnimg, results),
    ]
    tests += cxx_tests.tests(machine, results, lua_hosted, args.jobs, sys.modules[__name__])
    import console_tests  # beside this file; it uses this module's helpers
    lua_tests += [(name, lambda tmp, test=test: test(machine, tmp, results)) for name, test in console_tests.TESTS]
    lua_tests += transport_tests.lua_tests(machine, results)
    if (machine.kernels / "bnboot.elf").is_file():
        tests += lua_tests
    else:
        missing = ROOT / "build" / "boot" / "lua-missing.txt"
        why = f"it does not link: the C runtime lacks {missing.read_text().strip()}" if missing.is_file() else "see build/boot/build.log"
        for name, _ in lua_tests:
            if args.only is None or args.only in name:
                results.skip(name, f"the Lua kernel is not built; {why}")
    with tempfile.TemporaryDirectory(prefix="bnboot-") as t:
        for name, run in tests:
            if args.only is None or args.only in name:
                folder = pathlib.Path(t) / name
                folder.mkdir()
                try:
                    run(folder)
                except Exception as e:  # a broken test or machine is a failure, never a crash of the stage
                    results.check(f"{name}: ran to its end", False, f"{type(e).__name__}: {e}")
    print(f"boot machine: {results.passed} passed, {results.failed} failed, {results.skipped} skipped")
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
