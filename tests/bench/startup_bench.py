#!/usr/bin/env python3
"""Times the program's start against a bare process start under Wine, as a user launches it.

./dev bench runs it in the bench prefix, whose drive T: is the build's bin folder, with a
display. Every program is launched from here with `wine`, as a user starts it. The program is
timed until it prints its interface's address, which the bridge host does once the page and its
functions are in place. The floors are programs of ours that exit as soon as they have started,
timed to their end: bare_start.exe, a console program, and bare_window.exe, which also loads
user32 as every program with a window does. Under Wine user32 brings up the display driver,
which costs a windowed program about a tenth of a second before its first line runs; the ratio
that counts is against bare_window.exe. Each figure is the best of seven runs, so that other work
on the machine counts as little as it can.

Given the prefix's Downloads folder, it first fills it as a used PC's is: forty installers of
3 MB and three thousand small files, which the start-up clean-up of old copies looks through.
"""
import os
import signal
import subprocess
import sys
import time

RUNS = 7


def fill_downloads(folder):
    marker = os.path.join(folder, "setup-39.exe")
    if os.path.exists(marker):
        return
    os.makedirs(folder, exist_ok=True)
    block = os.urandom(1 << 20)
    for i in range(40):
        with open(os.path.join(folder, f"setup-{i}.exe"), "wb") as f:
            f.write(b"MZ" + block[2:] + block + block)
    for d in range(30):
        sub = os.path.join(folder, f"folder-{d}")
        os.makedirs(sub, exist_ok=True)
        for j in range(100):
            with open(os.path.join(sub, f"file-{j}.txt"), "wb") as f:
                f.write(b"x" * 100)


def bare(exe):
    start = time.monotonic()
    done = subprocess.run(["wine", "T:\\" + exe], stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - start if done.returncode == 0 else None


def page_ready():
    start = time.monotonic()
    program = subprocess.Popen(["wine", "T:\\Tessarune.exe"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = program.stdout.readline()
    ready = time.monotonic() - start
    # The Windows process is this very process under Wine: killing it ends the program and
    # frees its single-instance claim for the next run.
    program.send_signal(signal.SIGKILL)
    program.wait()
    program.stdout.close()
    return ready if line.startswith(b"http://") else None


def main():
    if len(sys.argv) > 1:
        fill_downloads(sys.argv[1])
    console, window, ready = [], [], []
    for _ in range(RUNS):
        console.append(bare("bare_start.exe"))
        window.append(bare("bare_window.exe"))
        ready.append(page_ready())
        time.sleep(0.3)  # the ended copy's leftovers go before the next start
    if None in console or None in window or None in ready:
        print("start-up: a program did not start, or did not print its address")
        return 1
    page = min(ready)
    print(f"bare console program (wine bare_start.exe): {min(console):.3f} s")
    print(f"bare window program (wine bare_window.exe): {min(window):.3f} s")
    print(f"page ready (wine Tessarune.exe prints its address): {page:.3f} s")
    print(f"ratio against the console program: {page / min(console):.2f}")
    print(f"ratio against the window program: {page / min(window):.2f} (goal: at most 2.5)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
