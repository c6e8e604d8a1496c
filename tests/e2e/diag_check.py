#!/usr/bin/env python3
"""Runs one diagnostic run of quorl and judges its printed lines.

  diag_check.py QUORL SECONDS MODE [--realtime] [--png=A,B...] [--allow=REGEX] [-- RUN ARGUMENTS...]

quorl runs under a time limit with an empty data folder, no display and, unless
--realtime, in lockstep. Exit 0 only when quorl exited 0, no line has
"FAILED:", no sanitizer reported anything and the mode's expected lines and
numbers hold; otherwise the first failing line or reason is printed. --allow
lets through the "FAILED:" lines that the run provokes on purpose (a regular
expression matched against the text after "FAILED: "); the check itself then
asks for them.

--png draws through SDL's offscreen driver and expects those screenshots in
the runner's folder: each is deleted first, then must decode at the window's
size and not be one flat colour. They are copied to the test output folder. The mode "silent" expects an unknown mode:
no line at all, stopped by the time limit.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

OUT_DIR = "/tmp/quorl_test"
WINDOW = (1280, 720)
WEAPON_IDS = ["karn7", "wasp", "bulwark", "longreach", "breaker", "p5", "halberd", "tern", "sabre", "moth", "badger",
              "ox", "vigil", "rivet", "anvil", "hornet"]
SANITIZER = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:")


def fail(msg):
    print("CHECK FAILED: " + msg)
    sys.exit(1)


def need(lines, pattern, what=None):
    rx = re.compile(pattern)
    for l in lines:
        m = rx.search(l)
        if m:
            return m
    fail("no line matches %r%s" % (pattern, " (" + what + ")" if what else ""))


def actors(lines):
    m = need(lines, r"^TEST actors: ")
    out = []
    for e in re.finditer(r"\[t(\d+) ([LBR]) k(-?\d+) d(-?\d+) hp(-?\d+) pos\(([^,]+),([^,]+),([^)]+)\)\]", m.string):
        pos = [float(v) for v in e.group(6, 7, 8)]
        if not all(math.isfinite(v) for v in pos):
            fail("a position is not finite: " + e.group(0))
        out.append({"ctl": e.group(2), "k": int(e.group(3)), "pos": pos})
    return out


def count(acts, ctl):
    return sum(1 for a in acts if a["ctl"] == ctl)


def check_codes(lines, args):
    rows = [l for l in lines if l.startswith("TEST code ")]
    if len(rows) != 3:
        fail("%d code lines, not 3" % len(rows))
    for l in rows:
        m = re.match(r"TEST code (\S+) -> \S+ -> \[(\S+), (\d+)\]   with port: \S+ -> \[(\S+), (\d+)\]$", l)
        if not m or m.group(2) != m.group(1) or m.group(4) != m.group(1) or m.group(3) != "24565" or m.group(5) != "30000":
            fail(l)
    need(lines, r"^TEST bad code -> \[\] \[\]$")


def check_voice(lines, args):
    m = need(lines, r"^TEST voice codec: bytes=482 rate=12000 max_err=([0-9.]+)$")
    if abs(float(m.group(1)) - 0.0126) > 0.0006:
        fail(m.group(0))


def check_menu(lines, args):
    need(lines, r"^TEST no game\. net status: ")


def check_play(lines, args):
    need(lines, r"^MATCH map=freight net=off$")
    m = need(lines, r"^TEST state=(\S+) .* nav=(-?\d+) ")
    if m.group(1) != "play" or int(m.group(2)) <= 0:
        fail(m.group(0))
    a = actors(lines)
    if count(a, "L") != 1 or count(a, "B") != 9:
        fail("%d L and %d B, not 1 and 9" % (count(a, "L"), count(a, "B")))


def check_spectate(lines, args):
    a = actors(lines)
    if count(a, "B") != 10 or count(a, "L") != 0:
        fail("%d B and %d L, not 10 and 0" % (count(a, "B"), count(a, "L")))


def check_split(lines, args):
    a = actors(lines)
    if count(a, "L") != 2:
        fail("%d L, not 2" % count(a, "L"))


def check_touch(lines, args):
    need(lines, r"^TEST state=")
    actors(lines)


def check_full(lines, args):
    need(lines, r"^TEST [0-9.]+ END winner_team=")
    need(lines, r"^TEST [0-9.]+ returned to menu: screen=main$")
    need(lines, r"^PILLARS ")


def check_moves(lines, args):
    for l in lines:
        for e in re.finditer(r"pos=\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\) \(expect ([xyz]) ([<>~]) ?([-0-9.]+)\)", l):
            v = {"x": float(e.group(1)), "y": float(e.group(2)), "z": float(e.group(3))}[e.group(4)]
            want = float(e.group(6))
            ok = {"<": v < want, ">": v > want, "~": abs(v - want) < 0.35}[e.group(5)]
            if not ok:
                fail(l)
    need(lines, r"slide active=true")
    need(lines, r"after dive stance=2 ")
    need(lines, r"reloaded: mag=")
    need(lines, r"switched to ")
    need(lines, r"grenades in flight=[1-9]")
    need(lines, r"streak used=\[true, true, true\] turrets=[1-9]\d* strikes=[1-9]")


def check_weapons(lines, args):
    rows = [l for l in lines if re.match(r"^TEST [0-9.]+ \S+ +(auto|semi|burst|pump|bolt) +rpm=", l)]
    ids = WEAPON_IDS
    if len(rows) != 16:
        fail("%d weapon lines, not 16" % len(rows))
    for wid, l in zip(ids, rows):
        m = re.match(r"^TEST [0-9.]+ (\S+) +(\S+) +rpm= *(\d+)  held 2s -> +(\d+) shots   6 taps -> (\d+) shots   "
                     r"mag (\d+)/(\d+) ", l)
        if not m or m.group(1) != wid:
            fail(l)
        mode, rpm, held, taps, full = m.group(2), int(m.group(3)), int(m.group(4)), int(m.group(5)), int(m.group(7))
        if mode in ("semi", "pump", "bolt"):
            if held != 1 or taps < 1 or taps > 6:
                fail(l)
        elif mode == "auto":
            want = min(rpm * 2 / 60, full)
            if abs(held - want) > 1 or taps < 6:
                fail(l)
        elif mode == "burst":
            # Holding fire repeats three-round bursts, a new one about every 0.43 s.
            if held % 3 != 0 or not 12 <= held <= 18 or taps % 3 != 0 or taps < 3:
                fail(l)


def check_ammo(lines, args):
    need(lines, r"after the kill: drops=[1-9]\d* at \(")
    need(lines, r"popups=.*\+\d+ AMMO")
    need(lines, r"drop from a full player: drops=\d+, gain for the player = (\[[0-9, ]*\]|-)$")
    a = actors(lines)
    if not a or a[0]["ctl"] != "L" or a[0]["k"] != 1:
        fail("the player has no kill: %r" % (a[:1],))


def check_client_bad(lines, args):
    need(lines, r"^TEST no game\. net status: \S")


def role_lines(lines, role):
    rows = [l for l in lines if re.match(r"^TEST [0-9.]+ %s: kills=" % role, l)]
    if not rows:
        fail("no %s: lines" % role)
    for l in rows:
        m = re.search(r" rtt=(-?\d+)ms ", l)
        if not m or int(m.group(1)) < 0:
            fail(l)
    return rows


def check_hostapp(lines, args):
    need(lines, r"^TEST host_game -> ''$")
    need(lines, r"^SERVER join: .* humans=1$")
    need(lines, r"^MATCH map=\S+ net=client$")
    role_lines(lines, "play")


def check_shooter(lines, args):
    need(lines, r"^MATCH map=\S+ net=client$")
    rows = role_lines(lines, "shooter")
    if not any(int(re.search(r" shots=(\d+)", l).group(1)) > 0 for l in rows):
        fail("the shooter never fired: " + rows[-1])


def check_runner(lines, args):
    need(lines, r"^MATCH map=\S+ net=client$")
    m = need(lines, r"^TEST state=(\S+) ")
    if m.group(1) != "play":
        fail(m.group(0))


def check_padsim(lines, args):
    need(lines, r"stick\+L3: speed=[0-9.]+ sprinting=true device=pad$")
    need(lines, r"B tap: slide=true stance=1$")
    m = need(lines, r"right stick \+ triggers: yaw change=(-?[0-9.]+) \(expect negative\) shots=(\d+) ads=([0-9.]+)$")
    if float(m.group(1)) >= 0 or int(m.group(2)) <= 0 or float(m.group(3)) < 0.9:
        fail(m.group(0))
    need(lines, r"B hold: stance=2 \(2=prone\)$")
    need(lines, r"Y: weapon=(?!karn7$)\S+$")
    need(lines, r"pause opened menu: screen=pause paused=true mouse_mode=0$")


def check_kbmsim(lines, args):
    need(lines, r"W\+Shift: speed=[0-9.]+ sprinting=true device=kbm$")
    need(lines, r"C tap: slide=true stance=1$")
    m = need(lines, r"mouse: yaw change=(-?[0-9.]+) pitch=(-?[0-9.]+) shots=(\d+) ads=([0-9.]+)$")
    if float(m.group(1)) >= 0 or int(m.group(3)) <= 0:
        fail(m.group(0))
    need(lines, r"R: reloading=true$")
    for l in lines:
        if re.search(r"R: reloading=false$", l):
            fail(l)
    # One Ctrl tap goes prone; a jump from prone stands up.
    need(lines, r"Ctrl: stance=2 \(2=prone\)$")
    need(lines, r"Space: stance=0$")
    need(lines, r"pause opened menu: screen=pause paused=true mouse_mode=0$")


def check_touchsim(lines, args):
    need(lines, r"touch visible=true size=\(1280\.00, 720\.00\) u=1\.00$")
    m = need(lines, r"stick: move=\(([-0-9.]+), ([-0-9.]+)\) sprint=true speed=([0-9.]+)$")
    if float(m.group(2)) < 0.99 or float(m.group(3)) <= 0:
        fail(m.group(0))
    need(lines, r"crouch button while sprinting -> slide=true stance=1$")
    m = need(lines, r"look drag 100px right: yaw change=(-?[0-9.]+) rad")
    if float(m.group(1)) >= 0:
        fail(m.group(0))
    m = need(lines, r"fire held: shots=(\d+) fire=true$")
    if int(m.group(1)) <= 0:
        fail(m.group(0))
    need(lines, r"ads toggle: ads=true ads_amt=[0-9.]+ stance=\d fire=false$")
    need(lines, r"pause button opened menu: screen=pause paused=true$")


def check_touchpc(lines, args):
    # The clicks made up from the touches fire nothing; the empty-screen
    # touch turns the view.
    m = need(lines, r"empty-screen touch on a PC: fire=false c_fire=false shots=0 move=\([^)]*\) yaw change=(-?[0-9.]+) "
                    r"last_device=touch pc_mode=false$")
    if float(m.group(1)) >= 0:
        fail(m.group(0))
    need(lines, r"jump button: fire=false shots=0 vy=")
    m = need(lines, r"stick: move=\(([-0-9.]+), ([-0-9.]+)\) speed=([0-9.]+) fire=false shots=0$")
    if float(m.group(2)) < 0.5 or float(m.group(3)) <= 0:
        fail(m.group(0))
    m = need(lines, r"fire button: fire=true shots=(\d+)$")
    if int(m.group(1)) <= 0:
        fail(m.group(0))
    need(lines, r"released: fire=false$")


def check_hudshots(lines, args):
    # Every button but the microphone (no voice) and, on a PC, the left FIRE:
    # the USE button the run raises is among them.
    m = need(lines, r"hud: touch visible=true pc=(true|false) buttons=(\d+)$")
    if int(m.group(2)) != 17 - 1 - (1 if m.group(1) == "true" else 0):
        fail(m.group(0))
    # JUMP from (1198, 414) on the 1280 x 720 overlay, dragged by (-140, -60)
    # and made bigger once; saved, and laid out again where it was left.
    need(lines, r"editor: jump moved to \(1058\.00, 354\.00\) r=46\.2 saved=\[0\.82")
    need(lines, r"after re-layout: jump at \(1058\.00, 354\.00\)$")
    need(lines, r"custom pick -> loadout .*longreach.* \(cls 3\)$")
    need(lines, r"preset pair -> loadout .*wasp")


def arg_value(args, key, default=None):
    for a in args:
        if a.startswith("--" + key + "="):
            return a.split("=", 1)[1]
    return default


def check_mapcheck(lines, args):
    arena = arg_value(args, "map", "freight")
    for l in lines:
        if l.startswith("MAPCHECK bad spawn"):
            fail(l)
    m = need(lines, r"^MAPCHECK (\S+) nav=(\d+) total=(\d+) upper=(\d+) top=(-?[0-9.]+) path=(\d+) "
                    r"door_dist=([0-9.]+) bad_spawns=(\d+)$")
    nav, total, path = int(m.group(2)), int(m.group(3)), int(m.group(6))
    if m.group(1) != arena or nav <= 0 or total < nav or path <= 0 or int(m.group(8)) != 0:
        fail(m.group(0))
    # The door prompt reaches 2.4 m: a bot or player must stand that near.
    if float(m.group(7)) >= 2.4:
        fail(m.group(0))
    a = need(lines, r"^MAPCHECK (\S+) after \d+s: bots moved (\d+)/(\d+) kills=\d+ fell=(\d+)$")
    moved, bots = int(a.group(2)), int(a.group(3))
    if a.group(1) != arena or bots <= 0 or moved * 3 < bots * 2 or int(a.group(4)) != 0:
        fail(a.group(0))


def check_guns(lines, args):
    only = arg_value(args, "only")
    rows = [l for l in lines if l.startswith("GUN ")]
    if only is None:
        want = WEAPON_IDS
    else:
        want = [w for w in only.split(",") if w in WEAPON_IDS]
        skipped = [w for w in only.split(",") if w and w not in WEAPON_IDS]
        for w in skipped:
            need(lines, r"^GUN skipped unknown weapon id: %s$" % re.escape(w))
        rows = [l for l in rows if not l.startswith("GUN skipped ")]
    if len(rows) != len(want):
        fail("%d GUN lines, not %d" % (len(rows), len(want)))
    for wid, l in zip(want, rows):
        m = re.match(r"^GUN (\S+) tris=(\d+)$", l)
        if not m or m.group(1) != wid or int(m.group(2)) <= 0:
            fail(l)


def check_rig_skip(lines, args):
    need(lines, r"^RIG skipped: first-person arms model not available$")


def check_arena(lines, args):
    need(lines, r"^TEST [0-9.]+ renderer=\S+ quality=\d ultra=(true|false)$")
    for v in (arg_value(args, "only") or "").split(","):
        if v:
            need(lines, r"^TEST [0-9.]+ view %s fps=\d+$" % re.escape(v))


def check_mapshots(lines, args):
    need(lines, r"^TEST state=")


def check_backrooms(lines, args):
    given = arg_value(args, "levels")
    ids = [i.strip() for i in given.split(",")] if given is not None else None
    rows = []
    for l in lines:
        m = re.match(r"^TEST [0-9.]+ (lv_\S+) '[^']*': chunks=(\d+) points=(\d+) pos=\(([^)]*)\) floor=(\S+) "
                     r"lum=([0-9.]+) ents=(\d+)$", l)
        if m:
            rows.append(m)
            if int(m.group(2)) <= 0 or m.group(5) != "true":
                fail(l)
    if not rows:
        fail("no view lines")
    need(lines, r"^TEST [0-9.]+ entered: in_backrooms=true level=0$")
    last = [l for l in lines if l.startswith("TEST ") and re.match(r"^TEST [0-9.]+ ", l)][-1]
    if not re.match(r"^TEST [0-9.]+ left: in_backrooms=false y=", last):
        fail("the run does not end with the leaving line: " + last)
    if ids is None:
        return
    bad = [i for i in ids if not i or not re.fullmatch(r"[0-9a-z!]+", i) or
           any(re.search(r"FAILED: unknown level '%s'$" % re.escape(i), l) for l in lines)]
    for i in bad:
        need(lines, r"^TEST [0-9.]+ FAILED: unknown level '%s'$" % re.escape(i))
    want = [i for i in ids if i not in bad]
    names = ["lv_" + ("run" if i == "!" else i) for i in want]
    for m in rows:
        if not any(m.group(1) == n or m.group(1).startswith(n + "_") for n in names):
            fail("toured a level not asked for: " + m.group(0))
    for n in names:
        if not any(m.group(1) == n for m in rows):
            fail("no view line " + n)


def check_brsub(lines, args):
    heights = [
        (r"subway: first flight down -> landing at x=[-0-9.]+ y=([-0-9.]+) \(expect about -4\)$", -4.0),
        (r"subway: second flight down -> x=[-0-9.]+ y=([-0-9.]+) \(expect about -8\)$", -8.0),
        (r"subway: on the tracks x=[-0-9.]+ z=[-0-9.]+ y=([-0-9.]+) \(expect about -9\), chunks=[1-9]\d*$", -9.0),
        (r"rail: up the stairs -> x=[-0-9.]+ y=([-0-9.]+) \(expect about 7\.9\), sun=", 7.9),
        (r"rail: down onto the deck z=[-0-9.]+ y=([-0-9.]+) \(expect about 7\.0\)$", 7.0),
    ]
    for rx, want in heights:
        m = need(lines, rx)
        if abs(float(m.group(1)) - want) > 0.5:
            fail(m.string)
    need(lines, r"rail: walked the viaduct to x=[-0-9.]+ y=[-0-9.]+, chunks=[1-9]\d*$")


def check_brlogic(lines, args):
    builds = [l for l in lines if re.match(r"^TEST [0-9.]+ level \S+: first build \d+ ms$", l)]
    if len(builds) != 19:
        fail("%d first-build lines, not 19" % len(builds))
    only = arg_value(args, "only")
    if only == "7":
        need(lines, r"level 3: elevator '[^']+' \| generator '[^']+' \| then '[^']*' -> level (?!3$)\S+$")
    elif only == "12":
        need(lines, r"level 188: stood at the glass [0-9.]+ s -> level 0 \(")
    elif only == "13":
        m = need(lines, r"hound: caught ([0-9.]+) s after it appeared \(")
        if float(m.group(1)) > 20.0:
            fail(m.string)
    elif only == "15":
        m = need(lines, r"level !: stood still, caught after ([0-9.]+) s \('[^']*'\), corridor \d+ cells$")
        if float(m.group(1)) > 25.0:
            fail(m.string)


def check_brents(lines, args):
    rows = [re.match(r"^TEST [0-9.]+ posed: \[(.*)\]$", l) for l in lines]
    rows = [m.group(1).split(", ") for m in rows if m]
    kinds = [k for r in rows for k in r]
    if len(rows) != 3 or len(set(kinds)) != 18 or any(len(r) != 6 for r in rows):
        fail("posed rows: %r" % rows)


def check_br_elsewhere(lines, args):
    need(lines, r"^TEST [0-9.]+ FAILED: mode brsub is laid out for freight \(map=%s\)$" % re.escape(arg_value(args, "map")))
    for l in lines:
        if re.match(r"^TEST [0-9.]+ subway:", l):
            fail("the walk ran elsewhere: " + l)


def png_size_and_flat(path):
    """(width, height, one flat colour, top and bottom halves alike) of an
    8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                fail("%s: colour type %d depth %d" % (path, ctype, depth))
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    first = None
    flat = True
    halves = [zlib.crc32(b""), zlib.crc32(b"")]
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if flat:
            px = bytes(line[:3])
            if first is None:
                first = px
            for x in range(0, stride, bpp * 7):
                if bytes(line[x:x + 3]) != first:
                    flat = False
                    break
        half = 0 if y < h // 2 else 1
        halves[half] = zlib.crc32(bytes(line), halves[half])
        prev = line
    return w, h, flat, halves[0] == halves[1]


def check_pngs(names, check):
    out = os.environ.get("QUORL_TEST_OUTPUT") or os.path.join(os.getcwd(), "test_output")
    os.makedirs(out, exist_ok=True)
    for n in names:
        path = os.path.join(OUT_DIR, n + ".png")
        if not os.path.isfile(path):
            fail("no screenshot " + path)
        shutil.copyfile(path, os.path.join(out, "e2e_diag_%s_%s.png" % (check, n)))
        w, h, flat, same_halves = png_size_and_flat(path)
        if (w, h) != WINDOW:
            fail("%s is %dx%d, not %dx%d" % (path, w, h, WINDOW[0], WINDOW[1]))
        if flat:
            fail(path + " is one flat colour")
        # Two local players: each half shows its own view.
        if check == "split" and same_halves:
            fail(path + ": the two halves are the same")


CHECKS = {
    "touchsim": check_touchsim, "touchpc": check_touchpc, "hudshots": check_hudshots,
    "mapcheck": check_mapcheck, "guns": check_guns, "rig_skip": check_rig_skip, "arena": check_arena,
    "mapshots": check_mapshots,
    "padsim": check_padsim, "kbmsim": check_kbmsim,
    "hostapp": check_hostapp, "shooter": check_shooter, "runner": check_runner,
    "codes": check_codes, "voice": check_voice, "menu": check_menu, "play": check_play, "spectate": check_spectate,
    "split": check_split, "touch": check_touch, "full": check_full, "moves": check_moves, "weapons": check_weapons,
    "ammo": check_ammo, "client_bad": check_client_bad,
    "br_elsewhere": check_br_elsewhere, "backrooms": check_backrooms, "brsub": check_brsub, "brlogic": check_brlogic, "brents": check_brents,
}


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        i = argv.index("--")
        argv, extra = argv[:i], argv[i + 1:]
    realtime = "--realtime" in argv
    pngs = []
    allow = None
    for a in argv:
        if a.startswith("--png="):
            pngs = [n for n in a.split("=", 1)[1].split(",") if n]
        if a.startswith("--allow="):
            allow = re.compile(a.split("=", 1)[1])
    argv = [a for a in argv if a != "--realtime" and not a.startswith("--png=") and not a.startswith("--allow=")]
    quorl, seconds, check = argv[0], float(argv[1]), argv[2]
    mode = {"client_bad": "client", "silent": "nonesuch", "shooter": "client", "runner": "client",
            "rig_skip": "rig", "br_elsewhere": "brsub"}.get(check, check)
    if check in ("shooter", "runner"):
        extra = ["--role=" + check] + extra
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    if not realtime:
        env["QUORL_LOCKSTEP"] = "1"
    if pngs:
        env["SDL_VIDEODRIVER"] = "offscreen"
        # The GL driver unloads itself at exit, leaving leak stacks that name
        # no module to suppress; the same modes run leak-checked headless.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        for n in pngs:
            try:
                os.unlink(os.path.join(OUT_DIR, n + ".png"))
            except FileNotFoundError:
                pass
    else:
        env.pop("SDL_VIDEODRIVER", None)
    with tempfile.TemporaryDirectory() as data:
        env["XDG_DATA_HOME"] = data
        env["HOME"] = data
        try:
            p = subprocess.run([quorl, "--test=" + mode] + extra, env=env, capture_output=True, text=True,
                               errors="replace", timeout=seconds)
            out, err, code, timed_out = p.stdout, p.stderr, p.returncode, False
        except subprocess.TimeoutExpired as e:
            out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
            err, code, timed_out = "", None, True
    lines = out.splitlines()
    if check == "silent":
        if not timed_out:
            fail("an unknown mode ended by itself (exit %s)" % code)
        if lines:
            fail("an unknown mode printed: " + lines[0])
        print("CHECK OK")
        return
    if timed_out:
        fail("quorl did not end within %g s" % seconds)
    for l in err.splitlines():
        if SANITIZER.search(l):
            fail("sanitizer: " + l)
    if code != 0:
        fail("quorl exited %d" % code)
    for l in lines:
        if "FAILED:" in l and not (allow and allow.fullmatch(l.split("FAILED: ", 1)[-1])):
            fail(l)
    CHECKS[check](lines, extra)
    check_pngs(pngs, check)
    print("CHECK OK")


if __name__ == "__main__":
    main()
