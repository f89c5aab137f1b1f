#!/usr/bin/python3
"""Dumps the first worksheet of a workbook as read by xlrd, an independent reader: the cell texts of
columns 0 to 8, separated by 0x1F, rows separated by 0x1E. Numbers as their shortest text."""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    texts = []
    for c in range(9):
        if c >= sheet.ncols:
            texts.append("")
            continue
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT:
            texts.append(cell.value)
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            v = cell.value
            texts.append(str(int(v)) if v.is_integer() and abs(v) < 1e15 else repr(v))
        else:
            texts.append("")
    rows.append("\x1f".join(texts))
sys.stdout.buffer.write("\x1e".join(rows).encode("utf-8"))
