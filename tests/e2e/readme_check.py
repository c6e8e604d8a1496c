#!/usr/bin/env python3
"""Checks README.md against the program it describes.

  readme_check.py server  QUORL FACTS README   the public-match command, run as written
  readme_check.py options QUORL FACTS README   settings keys, server options and defaults

Both run servers, so ctest starts them inside the private network namespace.
Prints "README OK" when every check holds, else one "README FAIL: ..." line
per fault."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

faults = []


def fail(text):
    faults.append(text)
    print("README FAIL: " + text, flush=True)


def server_lines(quorl, args, want=3, limit=30.0):
    """Starts a dedicated server, returns (stdout lines, stderr lines, exit code
    or None while it still ran) once it printed `want` lines or ended."""
    home = tempfile.mkdtemp(prefix="quorl_readme_")
    env = dict(os.environ, XDG_DATA_HOME=home)
    out = tempfile.TemporaryFile(mode="w+")
    err = tempfile.TemporaryFile(mode="w+")
    p = subprocess.Popen([quorl] + args, stdout=out, stderr=err, env=env, start_new_session=True)
    end = time.monotonic() + limit
    code = None
    while time.monotonic() < end:
        code = p.poll()
        out.seek(0)
        if code is not None or len(out.read().splitlines()) >= want:
            break
        time.sleep(0.1)
    if code is None:
        os.killpg(p.pid, signal.SIGINT)
        try:
            p.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
    out.seek(0)
    err.seek(0)
    return out.read().splitlines(), err.read().splitlines(), code


def ready_fields(line):
    m = re.match(r"SERVER ready on UDP port (\d+)  -  map (\S+), mode (\S+), bots (on|off), 60 Hz$", line)
    return m.groups() if m else None


def check_server(quorl, facts, readme):
    cmds = re.findall(r'^    make run ARGS="(--server [^"]+)"', readme, re.M)
    if not cmds:
        return fail("no public-match command (make run ARGS=\"--server ...\") in the README")
    args = cmds[0].split()
    lines, errs, code = server_lines(quorl, args)
    if code is not None:
        return fail("the README's server command ended with %s: %s" % (code, " / ".join(errs)))
    prefixes = ["SERVER ready on UDP port ", "SERVER room code(s): ", "SERVER telemetry folder: "]
    if len(lines) < 3 or any(not lines[i].startswith(prefixes[i]) for i in range(3)):
        return fail("the server's start-up lines differ: %r" % lines)
    for p in prefixes:
        if p.rstrip(": ") not in readme:
            fail("the README does not name the line %r" % p.rstrip(": "))
    fields = ready_fields(lines[0])
    if not fields:
        return fail("unexpected ready line %r" % lines[0])
    port = fields[0]
    codes = [c.strip() for c in lines[1][len(prefixes[1]):].split(",") if c.strip()]
    if not codes:
        return fail("no room code printed")
    local = False
    for c in codes:
        r = subprocess.run([facts, "room", c], capture_output=True, text=True)
        m = re.match(r"ROOM (\S+) (\d+) local=(yes|no)", r.stdout)
        if not m:
            fail("room code %s does not decode" % c)
            continue
        if m.group(2) != port:
            fail("room code %s names port %s, the server listens on %s" % (c, m.group(2), port))
        local = local or m.group(3) == "yes"
    if not local:
        fail("no room code names an address of this machine: %s" % codes)


def check_options(quorl, facts, readme):
    # settings keys named in the README
    m = re.search(r"The keys of settings\.cfg include ([^.]+)\.", readme.replace("\n", " "))
    if not m:
        fail("the README names no settings keys")
    else:
        keys = set(subprocess.run([facts, "keys"], capture_output=True, text=True).stdout.split())
        named = re.findall(r"`([a-z_]+)`", m.group(1))
        if not named:
            fail("the settings sentence names no keys")
        for k in named:
            if k not in keys:
                fail("the README names the setting %r, which the program does not have" % k)
    # the server options block: "    --key=default   description"
    opts = dict(re.findall(r"^    --([a-z-]+)=(\S*)\s{2,}.*$", readme, re.M))
    for k in ["port", "map", "mode", "bots", "skill", "min-players", "public-ip", "upnp"]:
        if k not in opts:
            fail("the server option --%s is not listed" % k)
    if any(k not in opts for k in ["port", "map", "mode", "bots"]):
        return
    # defaults: a bare server shows them
    lines, errs, code = server_lines(quorl, ["--server"], want=1)
    f = ready_fields(lines[0]) if lines else None
    if not f:
        return fail("a bare server printed %r %r" % (lines, errs))
    bots_default = "off" if opts["bots"] == "0" else "on"
    if f != (opts["port"], opts["map"], opts["mode"], bots_default):
        fail("defaults differ: the README says port %s, map %s, mode %s, bots %s; the server %s" %
             (opts["port"], opts["map"], opts["mode"], bots_default, f))
    # each option changes what the README says it changes
    def other(key, choices):
        line = re.search(r"^    --%s=\S*\s{2,}(.*)$" % key, readme, re.M).group(1)
        for c in re.findall(r"[a-z]+", line):
            if c in choices and c != opts[key]:
                return c
        return None
    mode = other("mode", {"tdm", "ffa", "gun"})
    amap = other("map", {"freight", "checkpoint", "rooftop", "crusher", "junction", "ferry"})
    port = str(int(opts["port"]) + 101)
    if not mode or not amap:
        return fail("the README lists no other mode or map")
    lines, errs, code = server_lines(quorl, ["--server", "--port=" + port, "--map=" + amap, "--mode=" + mode, "--bots=0"], want=1)
    f = ready_fields(lines[0]) if lines else None
    if f != (port, amap, mode, "off"):
        fail("--port, --map, --mode and --bots=0 gave %r" % (lines[:1] + errs))
    # the bad port line the README quotes
    m = re.search(r'"(SERVER failed to start: the port must be[^"]*?)…"', readme.replace("\n", " "))
    if not m:
        return fail("the README quotes no bad-port line")
    lines, errs, code = server_lines(quorl, ["--server", "--port=abc"], want=99, limit=20)
    if code != 1 or not any(e.startswith(m.group(1)) for e in errs):
        fail("a bad port gave exit %s and %r, not the README's line" % (code, errs))


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("server", "options"):
        print(__doc__)
        return 2
    what, quorl, facts, path = sys.argv[1:]
    with open(path, encoding="utf-8") as f:
        readme = f.read()
    (check_server if what == "server" else check_options)(quorl, facts, readme)
    print("README OK" if not faults else "README %d fault(s)" % len(faults))
    return 0 if not faults else 1


if __name__ == "__main__":
    sys.exit(main())
