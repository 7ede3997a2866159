#!/usr/bin/env python3
"""The boot machine's tests: the freestanding archive on a bare x86_64 machine under QEMU
(TCG) must behave exactly as the hosted build does.

- Every image of samples/ and of the test fixtures (tests/data, and ../shared/corpora when it
  is there) is loaded on the machine, which prints its format, size and a hash of its pixels
  and converts it to every format; each line and each written file must equal what the hosted
  bnimg gives. Once on -cpu qemu64 (the baseline) and once on -cpu max (AVX2 and the other
  paths the library picks by CPUID).
- CPU exceptions are reported with their vector, RIP and CR2, and QEMU stops with the fault
  status; a broken store archive stops the boot with a message.

Usage: boot_test.py [--kernels DIR] [--bnimg PATH] [--jobs N]
Prints one line a test and "N passed, N failed" at the end; exit status 1 on any failure.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
RUN = ROOT / "boot" / "run"
FORMATS = ["png", "bmp", "tga", "xcf"]
IMAGE_SUFFIXES = {".png", ".bmp", ".tga", ".xcf"}
CPUS = ["qemu64", "max"]
# The store's write-back leaves through a serial port at about half a megabyte a second under
# TCG: pictures above this many pixels are compared by their line (pixel hash) only, and the
# files are shared out over a few machines running side by side.
CONVERT_LIMIT = 100000
SHARDS = 2
BOOT_TIMEOUT = 600  # seconds; no test comes near it, it only keeps a broken machine from hanging
STATUS_FAULT = 120
STATUS_BOOT_FAILED = 121


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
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
        cmd = [str(RUN), "--no-build", "--work", str(work), "--cpu", cpu, *options]
        if check:
            cmd.append("--check")
        cmd.append(str(store))
        proc = subprocess.run(cmd, input=stdin_text, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, text=True, errors="replace")
        console = proc.stdout.replace("\r\n", "\n").replace("\r", "")
        return proc.returncode, console, proc.stderr, pathlib.Path(work) / "out"

    def boot_raw(self, work, kernel, initrd, append="", timeout=60):
        """QEMU itself, for what boot/run would not hand over (a broken archive)."""
        cmd = ["qemu-system-x86_64", "-machine", "pc", "-accel", "tcg", "-cpu", "qemu64", "-m", "256M",
               "-display", "none", "-monitor", "none", "-no-reboot", "-serial", "stdio",
               "-serial", f"file:{work}/written.cpio", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
               "-kernel", str(kernel), "-initrd", str(initrd)]
        if append:
            cmd += ["-append", append]
        proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, text=True, errors="replace")
        code = proc.returncode
        status = (code - 1) // 2 if code % 2 == 1 else None
        return status, proc.stdout.replace("\r\n", "\n")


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


def hosted_expectation(bnimg, name, path, out_dir):
    """The line the machine must print for the file, and the files it must write, as the
    hosted bnimg makes them."""
    info = subprocess.run([bnimg, "info", str(path)], capture_output=True, text=True)
    if info.returncode != 0:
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

    def one_run(run):
        cpu, shard = run
        began = time.monotonic()
        status, console, errors, out = machine.boot(tmp / f"compare-{cpu}-{shard}", tmp / f"compare-store-{shard}",
                                                    cpu=cpu, check=True, options=["--append", f"convert-limit={CONVERT_LIMIT}"])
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
            passed = status == 0 and "machine check: passed" in console
            ok = ok and passed
            notes.append(f"status {status} in {seconds:.1f} s" + ("" if passed else "\n" + console[-2000:] + errors[-500:]))
        results.check(f"compare on -cpu {cpu}: the machine check passes", ok, "; ".join(notes))
        missing = [l for l in expected_lines if l not in lines]
        extra = [l for l in lines if l not in expected_lines]
        results.check(f"compare on -cpu {cpu}: {len(expected_lines)} lines equal bnimg's", not missing and not extra,
                      "" if not missing and not extra else f"expected, not printed: {missing[:5]}; printed, not expected: {extra[:5]}")
        differ = [n for n, p in expected_files.items() if n not in written or written[n].read_bytes() != p.read_bytes()]
        unexpected = sorted(set(written) - set(expected_files))
        results.check(f"compare on -cpu {cpu}: {len(expected_files)} written files equal bnimg's byte for byte",
                      not differ and not unexpected,
                      "" if not differ and not unexpected else f"differ or missing: {differ[:5]}; not written by bnimg: {unexpected[:5]}")


def test_faults(machine, tmp, results):
    store = tmp / "fault-store"
    store.mkdir()
    (store / "empty.txt").write_text("")
    cases = [
        ("invalid-opcode", r"machine fault: invalid opcode \(vector 6\), error code 0x0, rip 0x[0-9a-f]+, cr2 0x[0-9a-f]+"),
        ("null", r"machine fault: page fault \(vector 14\), error code 0x2, rip 0x[0-9a-f]+, cr2 0x0,"),
        ("divide", r"machine fault: divide error \(vector 0\), error code 0x0, rip 0x[0-9a-f]+"),
        ("general-protection", r"machine fault: general protection \(vector 13\), error code 0x0, rip 0x[0-9a-f]+"),
    ]
    for kind, pattern in cases:
        status, console, _, _ = machine.boot(tmp / f"fault-{kind}", store, cpu="qemu64", check=True,
                                             options=["--append", f"fault={kind}"], timeout=120)
        results.check(f"fault {kind}: reported on COM1, QEMU stopped with the fault status",
                      status == 70 and re.search(pattern, console) is not None, console.strip()[-300:])


def test_broken_archive(machine, tmp, results):
    work = tmp / "broken"
    work.mkdir()
    good = work / "good.cpio"
    src = tmp / "fault-store"
    subprocess.run("find . -type f | cpio -o -H newc --quiet > " + str(good), shell=True, cwd=src, check=True)
    cut = work / "cut.cpio"
    cut.write_bytes(good.read_bytes()[:150])  # the header of the first file, its name cut short
    status, console = machine.boot_raw(work, machine.kernels / "bnboot-check.elf", cut)
    results.check("a cut store archive: the boot stops with a message", status == STATUS_BOOT_FAILED and
                  "boot failed: the store's archive is broken" in console, console.strip()[-200:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernels", default=str(ROOT / "build" / "boot" / "kernel"))
    parser.add_argument("--bnimg", default=str(ROOT / "build" / "hosted" / "tools" / "bnimg"))
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()
    machine = Machine(pathlib.Path(args.kernels))
    results = Results()
    with tempfile.TemporaryDirectory(prefix="bnboot-") as t:
        tmp = pathlib.Path(t)
        test_compare(machine, args.bnimg, args.jobs, tmp, results)
        test_faults(machine, tmp, results)
        test_broken_archive(machine, tmp, results)
    print(f"boot machine: {results.passed} passed, {results.failed} failed")
    return 0 if results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
