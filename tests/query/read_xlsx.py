#!/usr/bin/env python3
"""Prints a workbook as the export tests read it: one JSON object with the sheets' names, the
first sheet's frozen cell, whether each title cell is bold, each column's width, and every cell
as [type, value] (type "n" number, "s" text, "f" formula, "" empty)."""
import json
import sys

import openpyxl
from openpyxl.utils.escape import unescape


def cell(c):
    if c.value is None:
        return ["", None]
    if c.data_type == "f":
        return ["f", str(c.value)]
    if isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
        return ["n", c.value]
    # The writer escapes a CR as _x000D_, as the format has it; the reader leaves that to us.
    return ["s", unescape(str(c.value))]


book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = [[cell(c) for c in row] for row in sheet.iter_rows()]
widths = {}
for letter, dim in sheet.column_dimensions.items():
    widths[letter] = dim.width
json.dump({
    "sheets": book.sheetnames,
    "freeze": sheet.freeze_panes,
    "bold": [bool(c.font and c.font.b) for c in next(sheet.iter_rows(max_row=1))],
    "widths": widths,
    "rows": rows,
}, sys.stdout, ensure_ascii=False)
