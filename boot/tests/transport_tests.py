"""The boot machine's store and how files cross its edge, through boot/run: the input packed
whole (any name, nothing from outside the given folders), names the store refuses failing the
call that makes them, and the session's files in the output folder however the session ended
(normally, killed, stopped by --timeout, interrupted), each whole and dated when stored.
boot_test.py lists these tests with its own.
"""
import os
import pathlib
import re
import signal
import subprocess
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
RUN = ROOT / "boot" / "run"
STATUS_BOOT_FAILED = 121
# A file the killed and stopped sessions write again and again: its number, over and over, so a
# file cut anywhere shows.
PIECE = "%07d\n"
FILE_PIECES = 16384  # 128 KiB a file


def boot(machine, work, inputs, options=(), cwd=None, timeout=600):
    cmd = [str(RUN), "--no-build", "--kernel", str(machine.kernels / "bnboot.elf"), "--work", str(work),
           "--cpu", "qemu64", *options, "--", *[str(i) for i in inputs]]
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                          text=True, errors="replace", cwd=cwd)
    return proc.returncode, proc.stdout.replace("\r\n", "\n"), proc.stderr


def script(folder, text):
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / "job.lua"
    path.write_text(text)
    return path


def files_in(folder):
    folder = pathlib.Path(folder)
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


def writer_script(names, count):
    """Stores file after file (names cycling over `names`), each one its number over and over,
    and says so after each close."""
    return f"""for i = 1, {count} do
  local f = assert(io.open(string.format("w/%03d.bin", i % {names}), "wb"))
  f:write(string.rep(string.format("{PIECE.strip()}\\n", i), {FILE_PIECES}))
  assert(f:close())
  print("stored " .. i)
end
"""


def whole_files(out, names):
    """The written files, each whole: (ok, numbers stored in them, what is wrong)."""
    numbers, wrong = {}, []
    for name, data in files_in(out).items():
        m = re.fullmatch(r"w/(\d{3})\.bin", name)
        first = data[:8].decode(errors="replace")
        whole = m is not None and re.fullmatch(r"\d{7}\n", first) is not None and data == first.encode() * FILE_PIECES
        if not whole or int(first) % names != int(m.group(1)):
            wrong.append(f"{name}: {len(data)} bytes, starting {data[:8]!r}")
            continue
        numbers[name] = int(first)
    return not wrong, numbers, wrong


def qemu_of(pid):
    """QEMU, started by boot/run (through a subshell that becomes it)."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            for child in pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split():
                comm = pathlib.Path(f"/proc/{child}/comm").read_text().strip()
                if comm.startswith("qemu"):
                    return int(child)
        except OSError:
            pass
        time.sleep(0.1)
    return None


class Running:
    """boot/run in a process group of its own, read line by line."""

    def __init__(self, machine, work, store, options=()):
        cmd = [str(RUN), "--no-build", "--kernel", str(machine.kernels / "bnboot.elf"), "--work", str(work),
               "--cpu", "qemu64", *options, str(store)]
        # A shell started with SIGINT ignored (a test run from a background job) cannot trap it:
        # boot/run gets the default disposition it has under a terminal.
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True,
                                     preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        self.lines = []

    def wait_for(self, wanted, timeout=300):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                return False
            self.lines.append(line.decode(errors="replace").rstrip())
            if self.lines[-1] == wanted:
                return True
        return False

    def finish(self, timeout=300):
        try:
            _, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            _, err = self.proc.communicate()
        return self.proc.returncode, err.decode(errors="replace")


def test_broken_pack(machine, tmp, results):
    """A pack cut short (or changed) stops the boot with a message; the machine check kernel
    needs no Lua."""
    src = tmp / "src"
    src.mkdir()
    (src / "some.txt").write_text("some text\n")
    good = tmp / "good.pack"
    subprocess.run([str(machine.kernels / "bnboot-store"), "pack", str(good), str(src)], check=True)
    for name, data in [("cut", good.read_bytes()[:60]), ("changed", good.read_bytes()[:-3] + b"\x01\x00\x00")]:
        bad = tmp / f"{name}.pack"
        bad.write_bytes(data)
        status, console = machine.boot_raw(tmp, machine.kernels / "bnboot-check.elf", bad)
        results.check(f"a {name} store pack: the boot stops with a message", status == STATUS_BOOT_FAILED and
                      "boot failed: the store's input pack is broken" in console, console.strip()[-200:])


def test_qemu_fails(machine, tmp, results):
    """A QEMU that cannot start ends with 1, which is no status of the machine (nor 0 of the
    session): a failure, said."""
    cmd = [str(RUN), "--no-build", "--check", "--kernel", str(machine.kernels / "bnboot-check.elf"), "--work",
           str(tmp / "work"), "--cpu", "no-such-cpu", str(ROOT / "samples")]
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    results.check("a QEMU that cannot start: exit 70, said", proc.returncode == 70 and
                  "QEMU ended without a status from the machine (1)" in proc.stderr, f"status {proc.returncode}: {proc.stderr[-300:]}")


def test_killed(machine, tmp, results):
    """QEMU killed with SIGKILL in the middle of a session: every file stored before is in the
    output folder, whole; the one being written is whole or absent; boot/run says what
    happened."""
    work = tmp / "work"
    (tmp / "input").mkdir()
    job = script(tmp, writer_script(1000, 1000))
    run = Running(machine, work, tmp / "input", ["--script", str(job)])
    started = run.wait_for("stored 25")
    qemu = qemu_of(run.proc.pid)
    if qemu is not None:
        os.kill(qemu, signal.SIGKILL)
    code, err = run.finish()
    ok, numbers, wrong = whole_files(work / "out", 1000)
    printed = max((int(l.split()[1]) for l in run.lines if l.startswith("stored ")), default=0)
    stored_before = all(f"w/{i:03d}.bin" in numbers for i in range(1, printed + 1))
    results.check("killed with SIGKILL: boot/run says so and exits 70", started and qemu is not None and code == 70 and
                  "QEMU was killed (SIGKILL) before the session ended" in err, f"status {code}: {err[-400:]}")
    results.check("killed with SIGKILL: every file stored before it is there, each whole",
                  ok and stored_before and printed >= 25 and len(numbers) in (printed, printed + 1),
                  f"printed {printed}, written {len(numbers)}; {wrong[:3]}")


def test_timeout(machine, tmp, results):
    """A session that replaces files for longer than --timeout, with a journal small enough to
    be compacted again and again: stopped, every file whole, the journal never full."""
    work = tmp / "work"
    (tmp / "input").mkdir()
    job = script(tmp, writer_script(24, 1000000))
    began = time.monotonic()
    code, console, err = boot(machine, work, [tmp / "input"], ["--script", str(job), "--journal", "8M", "--timeout", "20"])
    ok, numbers, wrong = whole_files(work / "out", 24)
    printed = [int(l.split()[1]) for l in console.splitlines() if l.startswith("stored ")]
    last = printed[-1] if printed else 0
    # Each name holds the last number stored under it before the stop (or the one after).
    latest = all(numbers.get(f"w/{n % 24:03d}.bin", 0) >= n for n in range(max(1, last - 23), last + 1))
    results.check("--timeout: boot/run says the machine was stopped and exits 70", code == 70 and
                  "stopped after 20 seconds" in err, f"status {code} after {time.monotonic() - began:.0f} s: {err[-300:]}")
    results.check("--timeout: 24 files replaced through a journal of 8 MiB until the stop: each whole, each its latest",
                  ok and latest and len(numbers) == 24 and last > 200,
                  f"stored {last} times; {len(numbers)} files; {wrong[:3]}")


def test_interrupted(machine, tmp, results):
    """An interrupt to boot/run's process group (what Ctrl-C sent QEMU): the files are kept."""
    work = tmp / "work"
    (tmp / "input").mkdir()
    job = script(tmp, writer_script(1000, 1000))
    run = Running(machine, work, tmp / "input", ["--script", str(job)])
    started = run.wait_for("stored 5")
    os.killpg(run.proc.pid, signal.SIGINT)
    code, err = run.finish()
    ok, numbers, wrong = whole_files(work / "out", 1000)
    results.check("interrupted: boot/run says so, exits 70, and the files stored are kept, whole",
                  started and code == 70 and "interrupted before the session ended" in err and ok and len(numbers) >= 5,
                  f"status {code}, {len(numbers)} files {wrong[:2]}: {err[-300:]}")


HOSTILE = [
    # (what, Lua expression giving the name)
    ("'..' inside", '"sub/../note.txt"'),
    ("'..' alone", '".."'),
    ("'.' alone", '"."'),
    ("'.' inside", '"x/./y.txt"'),
    ("a trailing '/'", '"trail/"'),
    ("an absolute path", '"/etc/evil.txt"'),
    ("an empty component", '"a//b.txt"'),
    ("the empty name", '""'),
    ("a name of 300 bytes", 'string.rep("n", 300)'),
    ("a name of 241 bytes", 'string.rep("n", 241)'),
    ("a folder where a file is", '"plain.txt/inside.txt"'),
    ("a file where a folder is", '"dir"'),
]
REASONS = ["the name has a '..' component", "the name has a '..' component", "the name has a '.' component",
           "the name has a '.' component", "the name ends with '/'", "the name is an absolute path",
           "the name has an empty component ('//')", "the name is empty", "the name is longer than 240 bytes",
           "the name is longer than 240 bytes", "a folder on the way is a file of the store",
           "the store has a folder of that name"]


def test_hostile_names(machine, tmp, results):
    """Every name the store refuses fails io.open for writing (nil, message, 22), os.rename,
    io.output, image.save and image.convert at once, saying why; the session's other files are
    written all the same; nothing leaves the output folder."""
    lines = ['local function show(...) local t = table.pack(...) for i = 1, t.n do t[i] = tostring(t[i]) end '
             'print(table.concat(t, "|")) end',
             'assert(io.open("plain.txt", "w")):write("before"):close()',
             'assert(io.open("dir/inside.txt", "w")):write("inside"):close()']
    for _, expression in HOSTILE:
        lines.append(f'show(io.open({expression}, "w"))')
    lines += [
        'show(os.rename("plain.txt", "sub/../escaped.txt"))',
        'show(pcall(io.output, "../escaped.txt"))',
        'img = image.load("ball.png")',
        'show(pcall(image.save, img, "/tmp/escaped.png"))',
        'show(pcall(image.convert, "ball.png", "up/../../escaped.bmp"))',
        'assert(io.open("x.txt", "w")):write("one"):close()',
        'assert(io.open("./x.txt", "w")):write("two"):close()',
        'show(io.open("./x.txt"):read("a"), io.open("x.txt"):read("a"))',
        'show(os.rename("x.txt", "./x.txt"), io.open("x.txt"):read("a"))',
        'show(image.save(img, "./saved.bmp"), image.convert("ball.png", "./ball.tga"))',
        'assert(io.open("after.txt", "w")):write("after"):close()',
        'print("done")',
    ]
    job = script(tmp, "\n".join(lines) + "\n")
    work = tmp / "work"
    code, console, err = boot(machine, work, [ROOT / "samples"], ["--script", str(job)])
    got = console.splitlines()
    for i, (what, _) in enumerate(HOSTILE):
        line = got[i] if i < len(got) else "<none>"
        parts = line.split("|")
        results.check(f"names: {what}: io.open for writing refused, saying why", len(parts) == 3 and parts[0] == "nil" and
                      parts[1].endswith(": " + REASONS[i]) and parts[2] == "22", line[-120:])
    rest = got[len(HOSTILE):]
    wanted = ["nil|sub/../escaped.txt: the name has a '..' component|22",
              "false|cannot open file '../escaped.txt' (the name has a '..' component)",
              "false|cannot write '/tmp/escaped.png': the name is an absolute path",
              "false|cannot write 'up/../../escaped.bmp': the name has a '..' component",
              "two|two", "true|two", "true|true", "done"]
    results.check("names: os.rename, io.output, image.save and image.convert refuse such names too; ./x.txt is x.txt",
                  rest == wanted, f"{rest} {err[-300:]}")
    out = files_in(work / "out")
    results.check("names: the session's good files are written, nothing else, nothing outside the output folder",
                  code == 0 and sorted(out) == ["after.txt", "ball.tga", "dir/inside.txt", "plain.txt", "saved.bmp", "x.txt"]
                  and out["x.txt"] == b"two" and sorted(os.listdir(work)) == ["arguments", "journal", "out", "store.pack"]
                  and not pathlib.Path("/tmp/escaped.png").exists(), f"status {code}: {sorted(out)}")


def test_input_names(machine, tmp, results):
    """The input goes in whole: a sub-folder whose name holds a line feed (and then a host
    file's absolute path) is one folder, the host file never enters; a link out of the folder
    is left out; TRAILER!!! is an ordinary name; names the store cannot take are refused before
    the boot, named."""
    host = tmp / "host"
    host.mkdir()
    secret = host / "secret.txt"
    secret.write_text("a file of the build machine\n")
    store = tmp / "input"
    evil = pathlib.Path(str(store) + "/evil\n" + str(host))
    evil.mkdir(parents=True)
    (evil / "secret.txt").write_text("inside the folder\n")
    (store / "TRAILER!!!").write_text("trailer\n")
    (store / "zzz.txt").write_text("after the trailer\n")
    os.symlink(secret, store / "link-out.txt")
    job = script(tmp, 'local function shown(s) return (s:gsub("\\n", "\\\\n")) end\n'
                      'for _, name in ipairs(image.list()) do\n'
                      '  local f = io.open(name) local text = f:read("a") f:close()\n'
                      '  print(shown(name) .. " = " .. shown(text))\n'
                      'end\n'
                      'io.open("TRAILER!!!", "w"):write("replaced trailer"):close()\n'
                      'io.open("zzz.txt", "w"):write("replaced zzz"):close()\n')
    work = tmp / "work"
    code, console, err = boot(machine, work, [store], ["--script", str(job)])
    evil_name = "evil\\n" + str(host) + "/secret.txt"
    want = {f"{evil_name} = inside the folder\\n", "TRAILER!!! = trailer\\n", "zzz.txt = after the trailer\\n"}
    listed = set(l for l in console.splitlines() if " = " in l and not l.startswith("job.lua"))
    results.check("input: a folder with a line feed in its name is one folder; the host file its name spells never enters",
                  code == 0 and listed == want and "a file of the build machine" not in console, f"{sorted(listed)} {err[-300:]}")
    results.check("input: a link out of the folder is left out, and said so",
                  "left out" in err and "link-out.txt" in err and "outside" in err, err[-300:])
    out = files_in(work / "out")
    results.check("input: TRAILER!!! and the names after it are ordinary files, written back",
                  out == {"TRAILER!!!": b"replaced trailer", "zzz.txt": b"replaced zzz"}, str(out))
    # Refused before the boot, exit 2, the file named.
    deep = tmp / "deep"
    path = deep
    for _ in range(5):
        path = path / ("d" * 50)
    path.mkdir(parents=True)
    (path / "f.txt").write_text("x")
    (tmp / "other").mkdir()
    (tmp / "other" / "zzz.txt").write_text("another zzz")
    cases = [("a name over 240 bytes", [deep], "the name is longer than 240 bytes"),
             ("two files of one name", [store / "zzz.txt", tmp / "other"], "two inputs would both be 'zzz.txt'"),
             ("a missing file", [tmp / "missing.png"], "no such file")]
    for what, items, message in cases:
        code, console, err = boot(machine, tmp / "refused", items)
        results.check(f"input: {what}: refused before the boot, exit 2, named", code == 2 and message in err and
                      console == "", f"status {code}: {err[-300:]}")


def test_dates_and_out(machine, tmp, results):
    """Files dated when stored (a renamed input keeps its date); --out is kept across sessions
    and nothing the session did not write is touched."""
    store = tmp / "input"
    store.mkdir()
    (store / "old.txt").write_text("from 2001\n")
    os.utime(store / "old.txt", (978307200, 978307200))
    out = tmp / "kept-out"
    out.mkdir()
    (out / "mine.txt").write_text("the user's own")
    first = script(tmp / "one", 'io.open("a.txt", "w"):write("a"):close() os.rename("old.txt", "renamed.txt")\n')
    began = time.time()
    code1, _, err1 = boot(machine, tmp / "work1", [store], ["--script", str(first), "--out", str(out)])
    ended = time.time()
    second = script(tmp / "two", 'io.open("b.txt", "w"):write("b"):close()\n')
    code2, _, err2 = boot(machine, tmp / "work2", [store], ["--script", str(second), "--out", str(out)])
    files = files_in(out)
    results.check("--out: kept across sessions, the user's file untouched", code1 == 0 and code2 == 0 and files == {
        "mine.txt": b"the user's own", "a.txt": b"a", "renamed.txt": b"from 2001\n", "b.txt": b"b"},
        f"{sorted(files)} {err1[-200:]} {err2[-200:]}")
    stamp = (out / "a.txt").stat().st_mtime
    results.check("dates: a stored file is dated when it was stored; a renamed input keeps its date",
                  began - 2 <= stamp <= ended + 2 and (out / "renamed.txt").stat().st_mtime == 978307200,
                  f"a.txt {stamp - began:+.0f} s from the start, renamed.txt {(out / 'renamed.txt').stat().st_mtime}")


def test_relative_paths(machine, tmp, results):
    """boot/run and ./run boot take relative paths (files, --script, --out, --work) from the
    directory they are started in."""
    here = tmp / "here"
    (here / "pics").mkdir(parents=True)
    (here / "pics" / "ball.png").write_bytes((ROOT / "samples" / "ball.png").read_bytes())
    script(here, 'print(image.info("ball.png")) image.convert("ball.png", "ball.bmp")\n')
    for i, (name, command) in enumerate([("boot/run", [str(RUN)]), ("./run boot", [str(ROOT / "run"), "boot"])]):
        cmd = command + ["--no-build", "--kernel", str(machine.kernels / "bnboot.elf"), "--cpu", "qemu64",
                         "--script", "job.lua", "--work", f"work{i}", "--out", f"out{i}", "pics"]
        proc = subprocess.run(cmd, cwd=here, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        results.check(f"{name}: relative paths (files, --script, --out, --work) from the caller's directory",
                      proc.returncode == 0 and "png\t80\t40" in proc.stdout and (here / f"out{i}" / "ball.bmp").is_file()
                      and (here / f"work{i}" / "store.pack").is_file(), f"status {proc.returncode}: {proc.stderr[-300:]}")


def test_journal_room(machine, tmp, results):
    """The journal carries what the store holds: a file that would not fit in it is refused
    at its close (the others kept); replacing one file a hundred times never fills it."""
    (tmp / "input").mkdir()
    job = script(tmp, 'local mb = string.rep("m", 700 * 1024)\n'
                      'print(io.open("first.bin", "wb"):write(mb):close())\n'
                      'print(io.open("second.bin", "wb"):write(mb):close())\n'
                      'for i = 1, 100 do assert(io.open("again.txt", "w"):write(string.rep(i .. ",", 30000)):close()) end\n'
                      'print("replaced")\n')
    work = tmp / "work"
    code, console, err = boot(machine, work, [tmp / "input"], ["--script", str(job), "--journal", "2M"])
    out = files_in(work / "out")
    results.check("journal room: a file it cannot carry is refused at close, the others kept; replacing never fills it",
                  code == 0 and console.splitlines() == ["true", "nil\ti/o error\t5", "replaced"] and
                  sorted(out) == ["again.txt", "first.bin"] and out["again.txt"] == b"100," * 30000,
                  f"status {code}: {console[-300:]} {err[-300:]}")


def tests(machine, results):
    """(name, run(tmp)) of the tests that need no Lua kernel."""
    return [
        ("broken_pack", lambda tmp: test_broken_pack(machine, tmp, results)),
        ("qemu_fails", lambda tmp: test_qemu_fails(machine, tmp, results)),
    ]


def lua_tests(machine, results):
    return [
        ("store_killed", lambda tmp: test_killed(machine, tmp, results)),
        ("store_timeout", lambda tmp: test_timeout(machine, tmp, results)),
        ("store_interrupted", lambda tmp: test_interrupted(machine, tmp, results)),
        ("store_hostile_names", lambda tmp: test_hostile_names(machine, tmp, results)),
        ("store_input_names", lambda tmp: test_input_names(machine, tmp, results)),
        ("store_dates_and_out", lambda tmp: test_dates_and_out(machine, tmp, results)),
        ("store_relative_paths", lambda tmp: test_relative_paths(machine, tmp, results)),
        ("store_journal_room", lambda tmp: test_journal_room(machine, tmp, results)),
    ]
