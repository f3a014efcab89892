#!/usr/bin/env python3
"""Time for a bracketed paste of N lines at a pseudo-terminal, from the paste to the prompt after
its last line. Each line is a built-in echo, so the figure is the shell's own cost per line.

    bench/paste_lines.py [shell] [N ...]   (defaults: build/vorn; 1000 25000 100000 200000)
"""
import os
import pty
import select
import sys
import time


def run(shell, count):
    pid, master = pty.fork()
    if pid == 0:
        os.execve(shell, [shell], {"PATH": "/usr/bin:/bin", "TERM": "dumb"})
    seen = bytearray()

    def wait_for(text, deadline=3600):
        end = time.monotonic() + deadline
        while text not in seen:
            ready, _, _ = select.select([master], [], [], max(0, end - time.monotonic()))
            if not ready:
                raise TimeoutError(text)
            seen.extend(os.read(master, 65536))

    wait_for(b"$ ")
    paste = b"\x1b[200~" + b"echo x\r" * count + b"echo pasted-end\r\x1b[201~"
    # The terminal takes what room it has and no more: a write that waited for room would wait
    # on a shell that waits for its echo to be read.
    os.set_blocking(master, False)
    start = time.monotonic()
    sent = 0
    while sent < len(paste) or b"pasted-end\r\n" not in seen:
        writable = [master] if sent < len(paste) else []
        ready, can_write, _ = select.select([master], writable, [])
        if ready:
            try:
                seen.extend(os.read(master, 65536))
            except BlockingIOError:
                pass
            # Only the tail can hold the mark: keep the buffer small.
            del seen[:-64]
        if can_write:
            try:
                sent += os.write(master, paste[sent:sent + 4096])
            except BlockingIOError:
                pass
    elapsed = time.monotonic() - start
    os.set_blocking(master, True)
    # Ctrl-D at the prompt ends the shell; whatever it still prints is read until it has.
    wait_for(b"$ ")
    os.write(master, b"\x04")
    while True:
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    os.close(master)
    return elapsed


def main():
    shell = sys.argv[1] if len(sys.argv) > 1 else "build/vorn"
    counts = [int(n) for n in sys.argv[2:]] or [1000, 25000, 100000, 200000]
    for count in counts:
        elapsed = run(shell, count)
        print(f"{count:>7} pasted lines: {elapsed:8.2f} s  ({elapsed / count * 1e6:7.1f} us a line)")


if __name__ == "__main__":
    main()
