#!/usr/bin/python3
"""Writes a big index workbook: a title row and ROWS rows of nine columns, mostly unique text
(about 22 MB with 50,000 rows, its shared strings spread over some 1,800 CONTINUE records).
Usage: make_big_workbook.py OUT.xls [ROWS]. The same arguments give the same bytes."""
import random
import sys

import xlwt

WORDS = ("steam engine boiler lathe milling cutter gear clock tool jig fixture spindle chuck collet "
         "valve piston crank flywheel governor injector pump gauge brass steel iron bronze casting "
         "forging riveting soldering brazing welding model locomotive tender wagon track signal "
         "workshop bench vice file scraper tap die thread screw nut bolt washer spring cam").split()
ACCENTED = ["Müller", "Ørsted", "Łukasz", "Gonçalves", "Dvořák", "Šimek", "Αλέξης", "Ñúñez"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]


def main():
    out = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    rnd = random.Random(20261221)
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Index")
    for c, t in enumerate(["Line", "Issue", "Year", "Month", "Page", "Subject", "Author", "Key Word",
                           "Article Title"]):
        ws.write(0, c, t)

    def words(n):
        return " ".join(rnd.choice(WORDS) for _ in range(n))

    for r in range(1, rows + 1):
        issue = 100 + r // 40
        ws.write(r, 0, r)
        ws.write(r, 1, issue)
        ws.write(r, 2, 1960 + issue // 12)
        ws.write(r, 3, MONTHS[issue % 12])
        ws.write(r, 4, rnd.randint(1, 120) + (0.5 if r % 97 == 0 else 0))
        ws.write(r, 5, "%s %d" % (words(5).title(), r))
        name = rnd.choice(ACCENTED) if r % 13 == 0 else words(1).title()
        ws.write(r, 6, "%s %s. %d" % (name, chr(65 + r % 26), r % 1000))
        ws.write(r, 7, "%s; %s #%d" % (words(5), words(5), r))
        ws.write(r, 8, "%s: %s (part %d)" % (words(9).capitalize(), words(14), r))
        if r % 1000 == 0:
            wb.get_sheet(0).flush_row_data()
    wb.save(out)


if __name__ == "__main__":
    main()
