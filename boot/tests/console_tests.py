"""The console as a person at a terminal and a pipe feeding it see it: Ctrl-C, QEMU's Ctrl-] x,
the line editor's keys and completion through a real pseudo-terminal (boot/run must see a
terminal there), piped input byte for byte, help, every way out, and script mode's arguments and
line ends. boot_test.py lists these tests and runs them with the others."""
import concurrent.futures
import os
import pathlib
import select
import subprocess
import time

import boot_test as bt

INTERRUPTED = "interrupted!"


class PtySession:
    """boot/run on a pseudo-terminal: standard input and output are a terminal, so QEMU gets
    the keys raw (Ctrl-C included) and its escape key (Ctrl-]). Waits for what the machine prints
    before it types, as a person does."""

    def __init__(self, machine, work, store, options=(), cpu="qemu64"):
        master, slave = os.openpty()
        cmd = [str(bt.RUN), "--no-build", "--kernel", str(machine.kernels / "bnboot.elf"), "--work", str(work),
               "--cpu", cpu, *options, str(store)]
        self.proc = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        self.fd = master
        self.raw = b""
        self.text = ""
        self.seen = 0

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # the terminal's other side closed: everything has ended
            return False
        if not chunk:
            return False
        self.raw += chunk
        self.text = self.raw.decode("utf-8", "replace").replace("\r", "")
        return True

    def expect(self, wanted, timeout=120):
        deadline = time.monotonic() + timeout
        while wanted not in self.text[self.seen:]:
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                return None
        end = self.text.index(wanted, self.seen) + len(wanted)
        got, self.seen = self.text[self.seen:end], end
        return got

    def send(self, keys):
        os.write(self.fd, keys.encode() if isinstance(keys, str) else keys)

    def run(self, keys, prompt="> "):
        """Types keys and Enter; what was printed after the echoed line, up to the next prompt."""
        self.send(keys + "\r")
        got = self.expect(prompt)
        return None if got is None else got[:-len(prompt)].split("\n", 1)[-1]

    def finish(self, timeout=120):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
        while self._read(0.2):
            pass
        os.close(self.fd)
        return code


def test_interrupt(machine, tmp, results):
    """Ctrl-C stops a running chunk (the session goes on), drops the line at the prompt and a
    statement being continued, stops io.read; typing ahead while a chunk runs loses nothing;
    Ctrl-] x leaves QEMU."""
    s = PtySession(machine, tmp / "interrupt", bt.session_store(tmp, "interrupt-store"))
    ready = s.expect("> ")
    s.send("while true do end\r")
    time.sleep(1.5)
    s.send("\x03")
    loop = s.expect("> ")
    after = s.run("print(6 * 7)")
    results.check("Ctrl-C: a running loop stops with interrupted! and a traceback, the prompt comes back",
                  ready is not None and loop is not None and INTERRUPTED in loop and "stack traceback:" in loop
                  and after == "42\n", f"{loop!r} {after!r}")

    s.send("print('dropped')\x03")
    dropped = s.expect("> ")
    kept = s.run("print('kept')")
    s.send("for i = 1, 2 do\r")
    more = s.expect(">> ")
    s.send("\x03")
    statement = s.expect("> ")
    fresh = s.run("print('fresh')")
    results.check("Ctrl-C at the prompt drops the line, at >> the whole statement; a new prompt each time",
                  dropped is not None and dropped.endswith("^C\n> ") and "dropped\n" not in dropped.split("^C")[-1]
                  and kept == "kept\n" and more is not None and statement is not None and fresh == "fresh\n",
                  f"{dropped!r} {kept!r} {statement!r} {fresh!r}")

    s.send("for i = 1, 3e6 do end print('busy done')\rprint('typed ahead')\r")
    busy = s.expect("> ")
    ahead = s.expect("> ")
    results.check("typed ahead while a chunk runs: nothing lost", busy is not None and "busy done" in busy and
                  ahead is not None and "typed ahead\n" in ahead, f"{busy!r} {ahead!r}")

    s.send("line = io.read()\r")
    time.sleep(1)
    s.send("\x03")
    read = s.expect("> ")
    results.check("Ctrl-C in io.read: the read ends, the chunk is interrupted", read is not None and
                  INTERRUPTED in read and "io.read" in read, repr(read))

    s.send("\x1dx")
    code = s.finish()
    results.check("Ctrl-] x leaves QEMU; boot/run says so and exits 130", code == 130 and
                  "left with Ctrl-] x" in s.text, f"status {code}: {s.text[-300:]!r}")


def test_keys(machine, tmp, results):
    """Each editing key through the terminal gives the line it should."""
    s = PtySession(machine, tmp / "keys", bt.session_store(tmp, "keys-store"))
    s.expect("> ")
    s.run("print('from history')")
    left, home, end, delete, up = "\x1b[D", "\x1b[H", "\x1b[F", "\x1b[3~", "\x1b[A"
    cases = [
        ("Up recalls the last line", up, "from history\n"),
        ("Left, then typing inserts there", "print(12)" + left + left + "3", "132\n"),
        ("Home", '("home")' + home + "print", "home\n"),
        ("End", "rint(5" + home + "p" + end + ")", "5\n"),
        ("Delete", "print(1x2)" + left * 3 + delete, "12\n"),
        ("Ctrl-U", "garbage\x15print(7)", "7\n"),
        ("Ctrl-K", "print(8)junk" + left * 4 + "\x0b", "8\n"),
        ("Ctrl-W", "print(9) oops\x17", "9\n"),
        ("Ctrl-A and Ctrl-E", "rint(10\x01p\x05)", "10\n"),
        ("Left over a UTF-8 character", "print('é')" + left * 3 + "x", "xé\n"),
        ("Tab completes a table's field", "string.fo\t('%d', 11)", "11\n"),
        ("Tab completes a global", "ima\t.info('ball.png')", "png\t80\t40\n"),
    ]
    for name, keys, wanted in cases:
        got = s.run(keys)
        results.check(f"keys on a terminal: {name}", got == wanted, repr(got))
    s.send("image.\t")
    listed = s.expect("> image.")
    got = s.run("info('ball.png')")
    results.check("keys on a terminal: Tab on image. lists the library's calls",
                  listed is not None and "convert  info  list  load  save" in listed and got == "png\t80\t40\n",
                  f"{listed!r} {got!r}")
    s.send("exit\r")
    code = s.finish()
    results.check("keys on a terminal: exit ends the session with status 0", code == 0, f"status {code}")


def piped(machine, work, store, data, options=(), timeout=600):
    cmd = [str(bt.RUN), "--no-build", "--kernel", str(machine.kernels / "bnboot.elf"), "--work", str(work),
           "--cpu", "qemu64", *options, *[str(f) for f in store]]
    proc = subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


def test_pipe(machine, tmp, results):
    """Input from a pipe, byte for byte: the first byte, tabs in a string, a broken escape
    sequence, a 100 KB line, a last line without its line feed; help; LF line ends; the
    session ends with the input."""
    big = "".join(chr(ord("a") + i % 26) for i in range(100000))
    data = ('print(1+1)\nprint(("x\ty"):byte(2))\nprint(1)\x1b[12\rprint(2)\r\n'
            f's = "{big}" print(#s, s:sub(-3))\nhelp()\nhelp\nprint("last")').encode()
    code, out, err = piped(machine, tmp / "pipe", [bt.ROOT / "samples"], data)
    text = out.decode("utf-8", "replace")
    lines = [l for l in text.split("\n")]
    results.check("piped input: the first byte is kept", "> print(1+1)\n2\n" in text, text[:800])
    results.check("piped input: a tab inside a string is kept", "\n9\n" in text, text[-500:])
    results.check("piped input: a broken escape sequence, then Enter: both lines run", "\n1\n" in text and "\n2\n" in text)
    results.check("piped input: a 100 KB line runs whole", f"100000\t{big[-3:]}" in lines)
    results.check("help() and help: the library's text, then the image calls, the keys, how to leave",
                  text.count("Embedded Version:: BrennicLua 0.2\n\n") == 2 and text.count("image.convert(src, dst") == 2
                  and "Ctrl-C stops the running code" in text and "Leave: exit, quit" in text)
    results.check("piped input: a last line without its line feed runs, the input's end ends the session",
                  "last" in lines and code == 0, f"status {code} {err[-300:]}")
    results.check("piped output: lines end with LF alone", b"\r" not in out and out.count(b"\n") > 10)


def test_exit_forms(machine, tmp, results):
    """Every way out ends the session cleanly: the file left open is closed and stored, status 0."""
    forms = [("exit", "exit\r"), ("exit()", "exit()\r"), ("quit", "quit\r"), ("quit()", "quit()\r"),
             ("Esc on an empty line", "\x1b"), ("Ctrl-D on an empty line", "\x04")]

    def one(form):
        name, keys = form
        folder = tmp / ("exit-" + "".join(c if c.isalnum() else "_" for c in name))
        s = bt.Session(machine, folder, bt.session_store(tmp, folder.name + "-store"))
        ready = s.expect("> ")
        s.run("f = io.open('kept.txt', 'w') f:write('kept')")
        s.send(keys)
        code = s.finish()
        out = folder / "out" / "kept.txt"
        return ready is not None, code, out.read_text() if out.is_file() else None

    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        outcomes = list(pool.map(one, forms))
    for (name, _), (ready, code, kept) in zip(forms, outcomes):
        results.check(f"leaving with {name}: status 0, the open file stored", ready and code == 0 and kept == "kept",
                      f"status {code}, kept.txt {kept!r}")


def test_script(machine, tmp, results):
    """Script mode: arg and ... as lua job.lua FILES would see them, io.read's line limit rung
    with a bell, LF line ends; Ctrl-C ends a script with status 1."""
    folder = tmp / "script-args"
    (folder / "more" / "sub").mkdir(parents=True)
    (folder / "more" / "a.txt").write_text("a")
    (folder / "more" / "sub" / "b.txt").write_text("b")
    script = folder / "job.lua"
    script.write_text('print(arg[0], #arg, table.concat(arg, "|", 1, #arg))\n'
                      'print(select("#", ...), ...)\n'
                      'local l = io.read() print(#l, l:sub(1, 3)) print(io.read())\n')
    code, out, err = piped(machine, folder / "work", [bt.ROOT / "samples" / "ball.png", "--arg", "two words",
                                                      folder / "more"], b"x" * 600 + b"\nabc\n",
                           options=["--script", str(script)])
    text = out.decode("utf-8", "replace")
    results.check("script mode: arg[0] the script, then the FILES by store name and --arg in order; ... the same",
                  "job.lua\t4\tball.png|two words|a.txt|sub/b.txt\n" in text and
                  "4\tball.png\ttwo words\ta.txt\tsub/b.txt\n" in text and code == 0, f"status {code}: {text[:600]!r} {err[-300:]}")
    results.check("script mode: io.read takes 509 bytes of a longer line and rings the bell for the rest",
                  "509\txxx\n" in text and "\x07" in text and "\nabc\n" in text, repr(text[-200:]))
    results.check("script mode: LF line ends in a pipe", b"\r" not in out)

    script = tmp / "spin.lua"
    script.write_text('print("spinning") while true do end\n')
    s = PtySession(machine, tmp / "script-interrupt", bt.ROOT / "samples", options=["--script", str(script)])
    started = s.expect("spinning\n")
    time.sleep(1)
    s.send("\x03")
    code = s.finish()
    results.check("script mode: Ctrl-C ends the script with interrupted! and status 1",
                  started is not None and code == 1 and INTERRUPTED in s.text, f"status {code}: {s.text[-300:]!r}")


TESTS = [
    ("console_interrupt", test_interrupt),
    ("console_keys", test_keys),
    ("console_pipe", test_pipe),
    ("console_exit_forms", test_exit_forms),
    ("console_script", test_script),
]
