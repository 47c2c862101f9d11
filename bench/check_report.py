#!/usr/bin/env python3
"""Checks the rows of a plain bulletin against the generator's expected summary.

    check_report.py Tolvane.Asc expected.txt

Both are brought to the summary form "2:250/100.0 N HC - 1234 2024-01-04 22:10";
exits 1 and shows the first difference when they disagree.
"""

import re
import sys

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
ROW = re.compile(r"^ *(-?\d+:-?\d+/-?\d+\.-?\d+) *((?:[HNCI-] ){4})  ((?:[HNCI-] ){4})  ([A-]) "
                 r" +(-?\d+)   (\d\d)-(\w{3})-(\d+) (\d\d:\d\d)$")


def letters(cells):
    found = "".join(c for c in cells.split() if c != "-")
    return found or "-"


def report_rows(path):
    with open(path, "rb") as f:
        text = f.read().decode("cp437")
    rows = []
    for line in text.split("\r\n"):
        match = ROW.match(line)
        if match:
            address, netmail, xmail, flag_a, size, day, month, year, hhmm = match.groups()
            month_number = MONTHS.index(month) + 1
            rows.append(f"{address} {letters(netmail)} {letters(xmail)} {flag_a} {size} "
                        f"{year}-{month_number:02d}-{day} {hhmm}")
    return rows


def main():
    got = report_rows(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        want = f.read().splitlines()
    if got != want:
        for index, (g, w) in enumerate(zip(got, want)):
            if g != w:
                sys.exit(f"row {index + 1}: bulletin has '{g}', expected '{w}'")
        sys.exit(f"bulletin has {len(got)} rows, expected {len(want)}")
    print(f"   bulletin rows agree with the expected summary ({len(got)} destinations)")


if __name__ == "__main__":
    main()
