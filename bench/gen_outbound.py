#!/usr/bin/env python3
"""Builds a reproducible D'Bridge outbound tree for the benchmarks.

    gen_outbound.py ROOT KIND        KIND: typical | full | huge

ROOT receives:
  drive-c/DB/OUT   the Xmail outbound directory (TOLX C:\\DB\\OUT)
  drive-c/DB/PKT   the netmail packet outbound directory (TOLP C:\\DB\\PKT)
  drive-c/BBS      where the bulletins go (OUTDIR C:\\BBS)
  TOLVANE.CFG      own address 2:250/12.0
  expected.txt     the per-destination summary the tree must give, in the format that
                   bench/pipeline.sh prints, computed here from what was generated
  queued.txt       the number of queued files and their total size

Queued files use the two well-formed name shapes, node form (N-00Q01R.00A) and point
form (H-POINT.01A), flavours A, I, N, C and H; several files of one destination are
spread over flavours and both directories so that the merge has work to do. The other
names are what else lies in a busy outbound: mail bundles, packets, file requests,
flow-control files and long host names that are not 8.3. Queued files are sparse (their
sizes cost no disk), others are empty, and every file time is set from the seed, so a
tree is the same wherever it is built. Times are whole even seconds, as DOS stores them.
"""

import os
import random
import sys
import time

OWN = (2, 250, 12)
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
XMAIL_PREFIXES = "AINCH"
NETMAIL_PREFIXES = "INCH"

# kind: (seed, queued in OUT, queued in PKT, destinations, other names in OUT, in PKT)
KINDS = {
    "typical": (1991, 35, 15, 30, 20, 5),
    "full": (1992, 380, 131, 220, 100, 20),
    "huge": (1993, 500, 10, 250, 99_500, 0),
}

FIRST_TIME = 1_704_067_200  # 2024-01-01 00:00:00 UTC
YEAR_SECONDS = 365 * 24 * 3600


def base36(value):
    return DIGITS[value // 1296] + DIGITS[value // 36 % 36] + DIGITS[value % 36]


def make_destinations(rng, count):
    """Mostly nodes in a few zones and nets, and some points of the own system."""
    destinations = set()
    while len(destinations) < count:
        if rng.random() < 0.15:
            destinations.add(OWN + (rng.randint(1, 999),))
        else:
            zone = rng.choice((1, 2, 2, 2, 3, 4))
            net = rng.choice((250, 251, 254, 280, 292, 301, 5020, 6078))
            destinations.add((zone, net, rng.randint(1, 9999), 0))
    return sorted(destinations)


def queued_name(prefix, address):
    zone, net, node, point = address
    if point:
        return f"{prefix}-POINT.{base36(point)}"
    return f"{prefix}-{base36(zone)}{base36(net)}.{base36(node)}"


def pick_queued(rng, destinations, count, prefixes, used):
    """`count` distinct (destination, prefix) pairs for one directory."""
    picked = []
    while len(picked) < count:
        address = rng.choice(destinations)
        prefix = rng.choice(prefixes)
        if (address, prefix) in used:
            continue
        used.add((address, prefix))
        picked.append((address, prefix))
    return picked


def other_name(rng, index):
    """A name that is no queued file: its second character is never '-'."""
    roll = rng.random()
    hexa = f"{rng.getrandbits(32):08X}"
    if roll < 0.55:
        day = rng.choice(("MO", "TU", "WE", "TH", "FR", "SA", "SU"))
        return f"{hexa}.{day}{index % 10}"
    if roll < 0.75:
        return f"{hexa}.PKT"
    if roll < 0.85:
        return f"{hexa}.REQ"
    if roll < 0.90:
        return f"{hexa}.BSY"
    return f"held file {index:06d} from an old session.tmp"


def write_file(path, size, when):
    with open(path, "wb") as f:
        if size:
            f.truncate(size)
    os.utime(path, (when, when))


def summary_line(address, record):
    netmail = "".join(p for p in "HNCI" if p in record["netmail"]) or "-"
    xmail = "".join(p for p in "HNCI" if p in record["xmail"]) or "-"
    flag_a = "A" if record["a"] else "-"
    latest = time.strftime("%Y-%m-%d %H:%M", time.gmtime(record["latest"]))
    zone, net, node, point = address
    return f"{zone}:{net}/{node}.{point} {netmail} {xmail} {flag_a} {record['size']} {latest}"


def generate(root, kind):
    seed, in_out, in_pkt, destination_count, others_out, others_pkt = KINDS[kind]
    rng = random.Random(seed)
    drive = os.path.join(root, "drive-c")
    dirs = {"OUT": os.path.join(drive, "DB", "OUT"), "PKT": os.path.join(drive, "DB", "PKT")}
    for path in list(dirs.values()) + [os.path.join(drive, "BBS")]:
        os.makedirs(path)

    destinations = make_destinations(rng, destination_count)
    used = set()
    queued = [("OUT", a, p) for a, p in pick_queued(rng, destinations, in_out, XMAIL_PREFIXES, used)]
    used = set()  # a flavour may come again for the same destination in the other directory
    queued += [("PKT", a, p) for a, p in pick_queued(rng, destinations, in_pkt, NETMAIL_PREFIXES, used)]

    summary = {}
    total = 0
    for where, address, prefix in queued:
        size = rng.randint(200, 900_000)
        when = FIRST_TIME + 2 * rng.randrange(YEAR_SECONDS // 2)
        write_file(os.path.join(dirs[where], queued_name(prefix, address)), size, when)
        record = summary.setdefault(address, {"netmail": set(), "xmail": set(), "a": False,
                                              "size": 0, "latest": 0})
        if prefix == "A":
            record["a"] = record["a"] or where == "OUT"
        else:
            record["xmail" if where == "OUT" else "netmail"].add(prefix)
        record["size"] += size
        record["latest"] = max(record["latest"], when)
        total += size

    for where, count in (("OUT", others_out), ("PKT", others_pkt)):
        names = set()
        while len(names) < count:
            names.add(other_name(rng, len(names)))
        for name in sorted(names):
            write_file(os.path.join(dirs[where], name), 0, FIRST_TIME + rng.randrange(YEAR_SECONDS))

    with open(os.path.join(root, "TOLVANE.CFG"), "w", newline="\r\n") as f:
        f.write(f"MYZONE {OWN[0]}\nMYNET {OWN[1]}\nMYNODE {OWN[2]}\nMYPOINT 0\n"
                "TOLX C:\\DB\\OUT\nTOLP C:\\DB\\PKT\nOUTDIR C:\\BBS\n")
    with open(os.path.join(root, "expected.txt"), "w") as f:
        for address in sorted(summary):
            f.write(summary_line(address, summary[address]) + "\n")
    with open(os.path.join(root, "queued.txt"), "w") as f:
        f.write(f"{len(queued)} {total}\n")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in KINDS:
        sys.exit(f"usage: {sys.argv[0]} ROOT {'|'.join(KINDS)}")
    root, kind = sys.argv[1], sys.argv[2]
    if os.path.exists(root):
        sys.exit(f"{root} exists already; remove it first")
    generate(root, kind)


if __name__ == "__main__":
    main()
