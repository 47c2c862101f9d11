#!/usr/bin/env python3
"""Builds a reproducible BinkleyTerm-style outbound (BSO) for the benchmarks.

    gen_bso.py ROOT [DESTINATIONS [REFERENCED [BOXED BOX_FILES]]]
                                        defaults: 10000 100000, no boxes

ROOT receives:
  outb, outb.001, outb.003   the outbound of zone 2 (the base) and of zones 1 and 3, with
                             netmail packets, flow files, points' folders (NNNNnnnn.pnt),
                             control files (.bsy .try .hld .req) and the echomail bundles
  files/00 .. files/99       the file attaches that flow files name
  bbs                        where the bulletins go
  boxes/tmail, boxes/brake   with BOXED: the file box roots binkd's configuration names,
  boxes/node/NNNNN           and the boxes its node lines name (see below)
  binkd.cfg                  with BOXED: binkd's configuration of all of it
  boxes.txt                  with BOXED: the floor's list of box roots and node boxes
  TOLVANE.CFG                own address 2:250/12.0, "BSO 2 ROOT/outb" (with BOXED:
                             "BINKD ROOT/binkd.cfg"), OUTDIR ROOT/bbs
  expected.json              what the outbound holds, computed here from what was written:
                             per destination its flavours, its bytes, files and latest time
  queued.txt                 the floor's answer: queued items looked at and their bytes

Every destination is distinct, every referenced file is named by exactly one flow-file
line and exists, so a program that looks at each referenced file once looks at each of
them once per destination too. Lines already sent ("~") name files that are not looked
at. Flow files name files by absolute host paths, as binkd and hpt on Linux write them;
most end their lines with LF, some with CR LF. Packets and referenced files are sparse
(their sizes cost no disk) and every time comes from the seed, so a tree is the same
wherever it is built (but for the absolute paths in its flow files).

With BOXED, that many of the destinations also have a file box, BOX_FILES files in all
(each box at least one): a T-Mail box under the filebox root, by its short name where the
address fits it or its long name, either of them marked hold or not; a box of The Brake!
under the brakebox root, of any flavour; or a box that a node line names, of any
flavour. A box's files are packets, echomail bundles and other files (TICs, archives).
The outbound is made first and from its own seed, so it is the same with boxes or without.
"""

import json
import os
import random
import sys

OWN = (2, 250, 12)
SEED = 2027
FIRST_TIME = 1_704_067_200  # 2024-01-01 00:00:00 UTC
YEAR_SECONDS = 365 * 24 * 3600
WEEKDAYS = ("su", "mo", "tu", "we", "th", "fr", "sa")
# Extension letter: flavour letter of the bulletin (Direct shows as D in the crash cell).
PACKET_FLAVOURS = {"i": "I", "c": "C", "d": "D", "o": "N", "h": "H"}
FLOW_FLAVOURS = {"i": "I", "c": "C", "d": "D", "f": "N", "h": "H"}
ZONE_FOLDERS = {2: "outb", 1: "outb.001", 3: "outb.003"}


def make_destinations(rng, count):
    """Nodes of three zones and points; distinct, in no particular order."""
    seen = set()
    destinations = []
    while len(destinations) < count:
        zone = rng.choice((2, 2, 2, 2, 2, 2, 1, 3))
        net = rng.choice((250, 251, 254, 280, 292, 301, 5020, 6078, 40000))
        node = rng.randint(1, 65535)
        point = rng.randint(1, 999) if rng.random() < 0.1 else 0
        address = (zone, net, node, point)
        if address not in seen:
            seen.add(address)
            destinations.append(address)
    return destinations


def folder_of(root, address):
    """The folder of a destination's entries and the eight hex digits of their names."""
    zone, net, node, point = address
    base = os.path.join(root, ZONE_FOLDERS[zone])
    if point:
        return os.path.join(base, f"{net:04x}{node:04x}.pnt"), f"{point:08x}"
    return base, f"{net:04x}{node:04x}"


def write_file(path, size, when):
    with open(path, "wb") as f:
        if size:
            f.truncate(size)
    os.utime(path, (when, when))


def random_time(rng):
    return FIRST_TIME + rng.randrange(YEAR_SECONDS)


def share_out(rng, destinations, referenced):
    """How many referenced files each destination gets: `referenced` in all."""
    counts = [0] * destinations
    for _ in range(referenced):
        counts[rng.randrange(destinations)] += 1
    return counts


class Tree:
    def __init__(self, root, rng):
        self.root = root
        self.rng = rng
        self.serial = 0
        self.summary = {}
        self.queued = 0
        self.bytes = 0

    def record(self, address):
        return self.summary.setdefault(address, {
            "netmail": set(), "xmail": set(), "fileAttach": False, "size": 0, "files": 0,
            "latest": 0})

    def add_item(self, address, size, when):
        record = self.record(address)
        record["size"] += size
        record["files"] += 1
        record["latest"] = max(record["latest"], when)
        self.queued += 1
        self.bytes += size

    def referenced_file(self, address):
        """A new file for a flow file: most are echomail bundles, the rest attaches."""
        self.serial += 1
        size = self.rng.randint(1024, 2 * 1024 * 1024)
        when = random_time(self.rng)
        if self.rng.random() < 0.7:
            folder = os.path.join(self.root, ZONE_FOLDERS[address[0]])
            day = self.rng.choice(WEEKDAYS)
            name = f"{self.serial:08x}.{day}{self.rng.choice('0123456789abcdefghijklmnopqrstuvwxyz')}"
            attach = False
        else:
            folder = os.path.join(self.root, "files", f"{self.serial % 100:02d}")
            name = f"file{self.serial:06d}.zip"
            attach = True
        path = os.path.join(folder, name)
        write_file(path, size, when)
        self.add_item(address, size, when)
        if attach:
            self.record(address)["fileAttach"] = True
        return path

    def flow_line(self, path):
        prefix = self.rng.choice(("^", "^", "^", "#", "#", "", "@", "-"))
        return prefix + path

    def write_flow(self, path, lines):
        ending = "\r\n" if self.rng.random() < 0.1 else "\n"
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write("".join(line + ending for line in lines))
        os.utime(path, (random_time(self.rng),) * 2)

    def destination(self, address, count):
        folder, stem = folder_of(self.root, address)
        os.makedirs(folder, exist_ok=True)
        rng = self.rng
        record = self.record(address)
        if count == 0 or rng.random() < 0.6:
            letter = rng.choice("iicddoooohh")
            size = rng.randint(200, 50_000)
            when = random_time(rng)
            write_file(os.path.join(folder, f"{stem}.{letter}ut"), size, when)
            self.add_item(address, size, when)
            record["netmail"].add(PACKET_FLAVOURS[letter])
        flows = rng.sample("icdfh", 2 if count > 1 and rng.random() < 0.2 else 1)
        lines = {letter: [] for letter in flows}
        for index in range(count):
            lines[flows[index % len(flows)]].append(self.flow_line(self.referenced_file(address)))
        for letter in flows:
            if not lines[letter] and count > 0:
                continue
            if rng.random() < 0.05:
                lines[letter].insert(0, f"~{self.root}/files/sent{self.serial:06d}.zip")
            self.write_flow(os.path.join(folder, f"{stem}.{letter}lo"), lines[letter])
            record["xmail"].add(FLOW_FLAVOURS[letter])
        self.control_files(address, folder, stem)

    def control_files(self, address, folder, stem):
        roll = self.rng.random()
        when = random_time(self.rng)
        if roll < 0.02:
            path, text = f"{stem}.bsy", f"{self.rng.randint(100, 99999)}\n"
        elif roll < 0.05:
            path, text = f"{stem}.try", "\x02\x00\x01\x00\x0fConnect refused"
        elif roll < 0.06:
            path, text = f"{stem}.hld", f"{when + YEAR_SECONDS}\n"
        elif roll < 0.07:
            # A request is no file to send, but its time is one of the row's times.
            path, text = f"{stem}.req", "FILES\r\n"
            record = self.record(address)
            record["latest"] = max(record["latest"], when)
        else:
            return
        with open(os.path.join(folder, path), "w", encoding="latin-1", newline="") as f:
            f.write(text)
        os.utime(os.path.join(folder, path), (when, when))


BOX_FLAVOURS = {"immediate": "I", "crash": "C", "direct": "D", "normal": "N", "hold": "H"}
NODE_BOX_LETTERS = {"i": "I", "c": "C", "d": "D", "-": "N", "h": "H"}
BASE32 = "0123456789ABCDEFGHIJKLMNOPQRSTUV"


def base32(value, digits):
    text = ""
    for _ in range(digits):
        text = BASE32[value % 32] + text
        value //= 32
    return text


class Boxes:
    """File boxes for some of the tree's destinations, with their own random numbers."""

    def __init__(self, tree, rng):
        self.tree = tree
        self.rng = rng
        self.root = os.path.join(tree.root, "boxes")
        self.node_lines = []
        self.serial = 0

    def folder(self, address):
        """A box for `address`: its folder and the flavour letter of its files."""
        zone, net, node, point = address
        roll = self.rng.random()
        if roll < 0.1:
            letter = self.rng.choice(sorted(NODE_BOX_LETTERS))
            folder = os.path.join(self.root, "node", f"{len(self.node_lines):05d}")
            self.node_lines.append(f"node {zone}:{net}/{node}.{point}@fidonet - - {letter} {folder}")
            return folder, NODE_BOX_LETTERS[letter]
        if roll < 0.3:
            flavour = self.rng.choice(sorted(BOX_FLAVOURS))
            written = flavour.capitalize() if self.rng.random() < 0.5 else flavour
            name = f"fidonet.{zone}.{net}.{node}.{point}.{written}"
            return os.path.join(self.root, "brake", name), BOX_FLAVOURS[flavour]
        hold = self.rng.random() < 0.3
        if roll < 0.6 and net < 32768 and node < 32768:
            name = (base32(zone, 2) + base32(net, 3) + base32(node, 3) + "." + base32(point, 2) +
                    ("H" if hold else ""))
        else:
            name = f"{zone}.{net}.{node}.{point}" + (".H" if hold else "")
        return os.path.join(self.root, "tmail", name), "H" if hold else "N"

    def fill(self, address, count):
        folder, flavour = self.folder(address)
        os.makedirs(folder)
        record = self.tree.record(address)
        for _ in range(count):
            self.serial += 1
            roll = self.rng.random()
            if roll < 0.2:
                name, cell = f"{self.serial:08x}.pkt", "netmail"
            elif roll < 0.8:
                day = self.rng.choice(WEEKDAYS)
                name, cell = f"{self.serial:08x}.{day}{self.rng.choice('0123456789')}", "xmail"
            else:
                name, cell = f"f{self.serial:07d}.{self.rng.choice(('tic', 'zip', 'z08'))}", "xmail"
                record["fileAttach"] = True
            size = self.rng.randint(1024, 1024 * 1024)
            when = random_time(self.rng)
            write_file(os.path.join(folder, name), size, when)
            self.tree.add_item(address, size, when)
            record[cell].add(flavour)

    def write(self, destinations, boxed, files):
        for folder in ("tmail", "brake", "node"):
            os.makedirs(os.path.join(self.root, folder))
        chosen = self.rng.sample(destinations, boxed)
        counts = [1] * boxed
        for _ in range(files - boxed):
            counts[self.rng.randrange(boxed)] += 1
        for address, count in zip(chosen, counts):
            self.fill(address, count)
        root = self.tree.root
        with open(os.path.join(root, "binkd.cfg"), "w", encoding="utf-8") as f:
            f.write(f"domain fidonet {root}/outb 2\naddress {OWN[0]}:{OWN[1]}/{OWN[2]}@fidonet\n"
                    f"filebox {self.root}/tmail\nbrakebox {self.root}/brake\n" +
                    "".join(line + "\n" for line in self.node_lines))
        with open(os.path.join(root, "boxes.txt"), "w", encoding="utf-8") as f:
            f.write(f"root {self.root}/tmail\nroot {self.root}/brake\n")
            f.write("".join(f"box {line.split()[-1]}\n" for line in self.node_lines))


def address_text(address):
    zone, net, node, point = address
    return f"{zone}:{net}/{node}.{point}"


def generate(root, destination_count, referenced, boxed=0, box_files=0):
    rng = random.Random(SEED)
    for folder in list(ZONE_FOLDERS.values()) + ["bbs"]:
        os.makedirs(os.path.join(root, folder))
    for index in range(100):
        os.makedirs(os.path.join(root, "files", f"{index:02d}"))
    tree = Tree(root, rng)
    destinations = make_destinations(rng, destination_count)
    for address, count in zip(destinations, share_out(rng, destination_count, referenced)):
        tree.destination(address, count)
    queues = f"BSO 2 {root}/outb"
    if boxed:
        Boxes(tree, random.Random(SEED + 1)).write(destinations, boxed, box_files)
        queues = f"BINKD {root}/binkd.cfg"

    with open(os.path.join(root, "TOLVANE.CFG"), "w", newline="\r\n") as f:
        f.write(f"MYZONE {OWN[0]}\nMYNET {OWN[1]}\nMYNODE {OWN[2]}\nMYPOINT 0\n"
                f"{queues}\nOUTDIR {root}/bbs\n")
    expected = []
    for address in sorted(tree.summary):
        record = tree.summary[address]
        expected.append({"address": address_text(address),
                         "netmail": sorted(record["netmail"]), "xmail": sorted(record["xmail"]),
                         "fileAttach": record["fileAttach"], "size": record["size"],
                         "files": record["files"], "latest": record["latest"]})
    with open(os.path.join(root, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, indent=0)
    with open(os.path.join(root, "queued.txt"), "w", encoding="utf-8") as f:
        f.write(f"{tree.queued} {tree.bytes}\n")


def main():
    if len(sys.argv) not in (2, 3, 4, 6):
        sys.exit(f"usage: {sys.argv[0]} ROOT [DESTINATIONS [REFERENCED [BOXED BOX_FILES]]]")
    root = os.path.abspath(sys.argv[1])
    destinations = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000
    referenced = int(sys.argv[3]) if len(sys.argv) > 3 else 100_000
    boxed, box_files = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (0, 0)
    if not 0 <= boxed <= destinations or (boxed and box_files < boxed):
        sys.exit("BOXED must be at most DESTINATIONS, and BOX_FILES at least BOXED")
    if os.path.exists(root):
        sys.exit(f"{root} exists already; remove it first")
    generate(root, destinations, referenced, boxed, box_files)


if __name__ == "__main__":
    main()
