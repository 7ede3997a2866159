"""The C++ run-time on the boot machine.

- The C++ probes (tests/crt/freestanding/cxx: throw and catch by type and by base, rethrow, a try
  in a destructor during unwinding, pointer catches, the standard exceptions, dynamic_cast,
  typeid, a forced unwind) run as a kernel's session, as g++ compiles them and in clang's
  set-jump model; their lines must equal the same probes' lines over this machine's C++ library.
- Lua compiled as C++ (its errors thrown and caught as C++ exceptions) passes the C runtime
  scripts as the C build does, and a console session with errors of every kind, memory
  exhaustion among them, keeps coming back to the prompt.

boot_test.py imports this module and runs tests() with the rest.
"""
import concurrent.futures
import os
import pathlib
import shutil
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
RUN = ROOT / "boot" / "run"
PROBES = ROOT / "tests" / "crt" / "freestanding" / "cxx"
TIMEOUT = 600


def boot(kernel, work, store, cpu="qemu64", options=()):
    cmd = [str(RUN), "--no-build", "--kernel", str(kernel), "--work", str(work), "--cpu", cpu, *options, str(store)]
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=TIMEOUT, text=True, errors="replace")
    return proc.returncode, proc.stdout.replace("\r\n", "\n").replace("\r", ""), proc.stderr


def expected_probe_lines(tmp):
    """The probes over this machine's compiler and C++ library."""
    exe = tmp / "probes-hosted"
    subprocess.run(["c++", "-std=c++17", "-O2", "-no-pie", "-Wno-exceptions", "-I", str(PROBES),
                    str(PROBES / "probes.cpp"), str(PROBES / "host_main.cpp"), "-o", str(exe)],
                   check=True, capture_output=True)
    return subprocess.run([str(exe)], capture_output=True, text=True, check=True).stdout


def first_difference(got, want):
    for i, (a, b) in enumerate(zip(got.splitlines() + ["<end>"], want.splitlines() + ["<end>"])):
        if a != b:
            return f"line {i + 1}: machine {a!r}, expected {b!r}"
    return ""


def test_probes(kernels, tmp, results):
    want = expected_probe_lines(tmp)
    store = tmp / "empty-store"
    store.mkdir()
    runs = [("bnboot-cxx.elf", "as g++ compiles them", "qemu64"), ("bnboot-cxx.elf", "as g++ compiles them", "max"),
            ("bnboot-cxx-sjlj.elf", "in clang's set-jump model", "qemu64")]
    for kernel, how, cpu in runs:
        name = f"C++ probes {how}, -cpu {cpu}: the lines of this machine's C++ library"
        if not (kernels / kernel).is_file():
            results.skip(name, "clang++ is not installed, so the set-jump kernel is not built")
            continue
        status, console, errors = boot(kernels / kernel, tmp / f"{kernel}-{cpu}", store, cpu=cpu)
        same = status == 0 and console == want
        results.check(name, same, f"{len(want.splitlines())} lines" if same else
                      f"status {status}; {first_difference(console, want)} {errors[-300:]}")


def test_lua_scripts(kernels, lua_hosted, jobs, boot_test, tmp, results):
    scripts = boot_test.CRT_SCRIPTS

    def hosted(script):
        folder = tmp / f"hosted-{script}"
        folder.mkdir()
        shutil.copyfile(boot_test.LUA_SCRIPTS / f"{script}.lua", folder / f"{script}.lua")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C"}
        proc = subprocess.run([lua_hosted, f"{script}.lua"], cwd=folder, env=env, capture_output=True, text=True)
        return proc.returncode, proc.stdout + proc.stderr

    def booted(script):
        store = tmp / f"store-{script}"
        store.mkdir()
        return boot(kernels / "bnboot-cxx-lua.elf", tmp / f"run-{script}", store,
                    options=["--script", str(boot_test.LUA_SCRIPTS / f"{script}.lua")])

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        expected = list(pool.map(hosted, scripts))
        outcomes = list(pool.map(booted, scripts))
    for script, (want_status, want), (status, console, errors) in zip(scripts, expected, outcomes):
        same = status == 0 and want_status == 0 and console == want
        results.check(f"Lua as C++, {script}.lua: as on the build machine", same,
                      f"{len(want.splitlines())} lines" if same else
                      f"status {status}; {first_difference(console, want)} {errors[-300:]}")


def test_lua_console(kernels, boot_test, tmp, results):
    class CxxSession(boot_test.Session):
        def __init__(self, work, store, options=()):
            cmd = [str(RUN), "--no-build", "--kernel", str(kernels / "bnboot-cxx-lua.elf"), "--work", str(work),
                   "--cpu", "qemu64", *options, str(store)]
            self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.text = ""
            self.seen = 0

    store = boot_test.session_store(tmp, "cxx-console-store", {"broken.png": boot_test.broken_png()})
    s = CxxSession(tmp / "cxx-console", store, options=["--heap", "24M"])
    banner = s.expect("> ")
    results.check("Lua as C++, console: the banner and the prompt", banner is not None and
                  "BrennicLua Desktop For BrennicBoot" in banner, repr(banner))
    cases = [
        ("an expression's value", "1 + 1", "2\n"),
        ("a Lua error: its message, the prompt again", 'error("boom")', "boom"),
        ("a runtime error", "print(nil .. 1)", "attempt to concatenate a nil value"),
        ("a syntax error", "x = = 1", "unexpected symbol near '='"),
        ("pcall catches, the value comes back", 'print(pcall(error, {code = 7}))', "false\ttable: "),
        ("errors nested in protected calls",
         'print(pcall(function() local ok, e = pcall(error, "inner") error(e .. " outer") end))',
         "false\tstdin:1: inner outer\n"),
        ("an error in a coroutine", 'print(coroutine.resume(coroutine.create(function() error("in co") end)))',
         "false\tstdin:1: in co\n"),
        ("an error from the image library", 'image.load("nothing.png")', "cannot read 'nothing.png': no such file"),
        ("a refused file", 'print(pcall(image.load, "broken.png"))',
         "false\t'broken.png': png: zlib: compression method not deflate at byte 33\n"),
        ("the image library after the errors", 'print(image.info("ball.png"))', "png\t80\t40\n"),
        ("memory exhausted: a Lua error", 't = {} for i = 1, 1e6 do t[i] = string.rep("x", 1 << 16) .. i end',
         "not enough memory"),
        ("memory back after the error", 't = nil collectgarbage() print("recovered", collectgarbage("count") < 1024)',
         "recovered\ttrue\n"),
    ]
    for name, line, wanted in cases:
        got = s.run(line)
        results.check(f"Lua as C++, console: {name}", got is not None and wanted in got, repr(got))
    s.send("exit\r")
    code = s.finish()
    results.check("Lua as C++, console: exit ends the session", code == 0, f"status {code}")


def tests(machine, results, lua_hosted, jobs, boot_test):
    """(name, run(tmp)) for boot_test.py's list."""
    kernels = machine.kernels
    lua_kernel = (kernels / "bnboot-cxx-lua.elf").is_file()

    def lua_or_skip(name, run):
        def go(tmp):
            if lua_kernel:
                run(tmp)
            else:
                results.skip(name, "the Lua kernel compiled as C++ is not built (no Lua source; see build/boot/build.log)")
        return go

    return [
        ("cxx_probes", lambda tmp: test_probes(kernels, tmp, results)),
        ("cxx_lua_scripts", lua_or_skip("cxx_lua_scripts",
                                        lambda tmp: test_lua_scripts(kernels, lua_hosted, jobs, boot_test, tmp, results))),
        ("cxx_lua_console", lua_or_skip("cxx_lua_console", lambda tmp: test_lua_console(kernels, boot_test, tmp, results))),
    ]
