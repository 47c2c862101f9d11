#!/usr/bin/env python3
"""Writes a nodelist for the BinkleyTerm-style benchmark outbound (bench/gen_bso.py).

    gen_nodelist.py BSO_ROOT FOLDER [LINES]      default: 40000 lines

FOLDER receives NODELIST.003, a list in the distribution format (FTS-5000) of exactly
LINES lines: a first line with its CRC, then Zone, Host and node lines, CR LF each, and
the end-of-file byte. It lists the node of nine in ten of the outbound's destinations
(a point's boss node for a point), so the rest are in no list, and fills the nets of the
outbound's zones and further nets with other nodes up to LINES, as a real list holds many
more systems than one queue. Every so often a node is a Hub, Pvt, Hold or Down. FOLDER
also receives listed.txt: how many of the outbound's destinations have a node in the
list. The seed is fixed, so a list is the same wherever it is made.
"""

import binascii
import json
import os
import random
import sys

SEED = 5000
LISTED = 0.9
FILLER_NET_NODES = 150


def read_queue(bso_root):
    """The destinations of the outbound as (zone, net, node, point)."""
    with open(os.path.join(bso_root, "expected.json"), encoding="utf-8") as f:
        expected = json.load(f)
    queue = []
    for record in expected:
        zone, rest = record["address"].split(":")
        net, rest = rest.split("/")
        node, point = rest.split(".")
        queue.append((int(zone), int(net), int(node), int(point)))
    return queue


def keyword(index):
    for every, word in ((97, "Down"), (53, "Hold"), (29, "Pvt"), (101, "Hub")):
        if index % every == 0:
            return word
    return ""


def node_line(number, index):
    return (f"{keyword(index)},{number},A_Bulletin_Board_{index},Some_City_{index % 500},"
            f"Sysop_Name_{index},-Unpublished-,300,CM,XA,IBN,INA:bbs{index}.example.org")


def plan(queue, lines, rng):
    """{zone: {net: set of nodes}}: the queue's listed nodes, then filler up to `lines`."""
    nets = {}
    for zone, net, node, _ in queue:
        nets.setdefault(zone, {}).setdefault(net, set())
    bosses = {(zone, net, node) for zone, net, node, _ in queue}
    listed = set(rng.sample(sorted(bosses), int(len(bosses) * LISTED)))
    for zone, net, node in listed:
        nets[zone][net].add(node)

    def count():
        # The first line, then per zone its Zone line and per net its Host line and nodes.
        return 1 + sum(1 + sum(1 + len(nodes) for nodes in zone_nets.values())
                       for zone_nets in nets.values())

    # Other nodes of the queue's nets, about as many as the queue has there.
    for zone in sorted(nets):
        for net in sorted(nets[zone]):
            for _ in range(len(nets[zone][net])):
                node = rng.randint(1, 65535)
                if (zone, net, node) not in bosses:
                    nets[zone][net].add(node)
    if count() > lines:
        sys.exit(f"{lines} lines are too few for this outbound's {len(listed)} listed nodes")
    # Further nets, a zone at a time, until the list has its lines.
    zone, net = 1, 1000
    while count() < lines:
        nets.setdefault(zone, {})
        room = lines - count() - 1  # after the net's Host line
        if room < 0:
            break  # a new zone's line was the last
        nets[zone][net] = set(range(1, min(FILLER_NET_NODES, room) + 1))
        zone = zone % 4 + 1
        net += 1 if zone == 1 else 0
    return nets, listed


def main():
    if not 3 <= len(sys.argv) <= 4:
        sys.exit(f"usage: {sys.argv[0]} BSO_ROOT FOLDER [LINES]")
    bso_root, folder = sys.argv[1], sys.argv[2]
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 40_000
    rng = random.Random(SEED)
    queue = read_queue(bso_root)
    nets, listed = plan(queue, lines, rng)
    body = []
    index = 0
    for zone in sorted(nets):
        body.append(f"Zone,{zone},Zone_{zone}_Coordinator,Somewhere,Zed_{zone},-Unpublished-,300,CM")
        for net in sorted(nets[zone]):
            body.append(f"Host,{net},Net_{net}_Host,A_City,Host_{net},-Unpublished-,300,CM")
            for node in sorted(nets[zone][net]):
                index += 1
                body.append(node_line(node, index))
    text = "".join(line + "\r\n" for line in body).encode("ascii")
    crc = binascii.crc_hqx(text, 0)
    first = f";A Benchmark Nodelist for Friday, January 3, 2025 -- Day number 003 : {crc:05d}\r\n"
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "NODELIST.003"), "wb") as f:
        f.write(first.encode("ascii") + text + b"\x1a")
    if 1 + len(body) != lines:
        sys.exit(f"made {1 + len(body)} lines, not {lines}")
    in_list = sum(1 for zone, net, node, _ in queue if (zone, net, node) in listed)
    with open(os.path.join(folder, "listed.txt"), "w", encoding="utf-8") as f:
        f.write(f"{in_list}\n")


if __name__ == "__main__":
    main()
