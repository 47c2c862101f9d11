#!/usr/bin/env python3
"""Checks tolvane's JSON of a generated BinkleyTerm-style outbound against the generator's
expected summary (bench/gen_bso.py).

    check_bso.py QUEUE.json expected.json

Compares each destination's address, flavours, file-attach flag, bytes, files and latest
time; exits 1 and shows the first difference when they disagree.
"""

import datetime
import json
import sys


def summary(destination):
    latest = datetime.datetime.fromisoformat(destination["latest"]).timestamp()
    return {"address": destination["address"], "netmail": sorted(destination["netmail"]),
            "xmail": sorted(destination["xmail"]), "fileAttach": destination["fileAttach"],
            "size": destination["size"], "files": destination["files"], "latest": int(latest)}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        got = [summary(d) for d in json.load(f)["destinations"]]
    with open(sys.argv[2], encoding="utf-8") as f:
        want = json.load(f)
    for index, (g, w) in enumerate(zip(got, want)):
        if g != w:
            sys.exit(f"destination {index + 1}: tolvane has {g}, expected {w}")
    if len(got) != len(want):
        sys.exit(f"tolvane has {len(got)} destinations, expected {len(want)}")
    print(f"   the JSON agrees with the expected summary ({len(got)} destinations)")


if __name__ == "__main__":
    main()
