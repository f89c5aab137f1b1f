#!/usr/bin/python3
"""Writes a big index workbook: a title row and ROWS rows of nine columns, mostly unique text
(about 22 MB as .xls with 50,000 rows, its shared strings spread over some 1,800 CONTINUE records).
Usage: make_big_workbook.py OUT [ROWS]. OUT's extension picks the kind: .xls (python3-xlwt), .xlsx
(python3-xlsxwriter), .ods (content.xml written as LibreOffice lays it out: the styles, a repeated
empty run to the sheet's end) or .csv. The same arguments give the same rows, whatever the kind."""
import csv
import random
import sys
import zipfile
from xml.sax.saxutils import escape

WORDS = ("steam engine boiler lathe milling cutter gear clock tool jig fixture spindle chuck collet "
         "valve piston crank flywheel governor injector pump gauge brass steel iron bronze casting "
         "forging riveting soldering brazing welding model locomotive tender wagon track signal "
         "workshop bench vice file scraper tap die thread screw nut bolt washer spring cam").split()
ACCENTED = ["Müller", "Ørsted", "Łukasz", "Gonçalves", "Dvořák", "Šimek", "Αλέξης", "Ñúñez"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]
TITLES = ["Line", "Issue", "Year", "Month", "Page", "Subject", "Author", "Key Word", "Article Title"]


def rows(count):
    rnd = random.Random(20261221)

    def words(n):
        return " ".join(rnd.choice(WORDS) for _ in range(n))

    for r in range(1, count + 1):
        issue = 100 + r // 40
        page = rnd.randint(1, 120) + (0.5 if r % 97 == 0 else 0)
        subject = "%s %d" % (words(5).title(), r)
        name = rnd.choice(ACCENTED) if r % 13 == 0 else words(1).title()
        author = "%s %s. %d" % (name, chr(65 + r % 26), r % 1000)
        key = "%s; %s #%d" % (words(5), words(5), r)
        title = "%s: %s (part %d)" % (words(9).capitalize(), words(14), r)
        yield [r, issue, 1960 + issue // 12, MONTHS[issue % 12], page, subject, author, key, title]


def write_xls(out, count):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Index")
    for c, t in enumerate(TITLES):
        ws.write(0, c, t)
    for r, values in enumerate(rows(count), start=1):
        for c, v in enumerate(values):
            ws.write(r, c, v)
        if r % 1000 == 0:
            wb.get_sheet(0).flush_row_data()
    wb.save(out)


def write_xlsx(out, count):
    import xlsxwriter
    # Shared strings, as the spreadsheet itself writes them.
    wb = xlsxwriter.Workbook(out, {"strings_to_numbers": False,
                                   "strings_to_formulas": False, "strings_to_urls": False})
    ws = wb.add_worksheet("Index")
    ws.write_row(0, 0, TITLES)
    for r, values in enumerate(rows(count), start=1):
        ws.write_row(r, 0, values)
    wb.close()


def number(v):
    return str(int(v)) if float(v).is_integer() else repr(float(v))


def write_ods(out, count):
    def cell(v):
        if isinstance(v, str):
            return ('<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>%s</text:p>'
                    '</table:table-cell>' % escape(v))
        return ('<table:table-cell office:value-type="float" office:value="%s" calcext:value-type="float">'
                '<text:p>%s</text:p></table:table-cell>' % (number(v), number(v)))

    def row(values):
        return ('<table:table-row table:style-name="ro1">%s<table:table-cell table:number-columns-repeated="1015"/>'
                '</table:table-row>' % "".join(cell(v) for v in values))

    head = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" '
            'office:version="1.3"><office:automatic-styles><style:style style:name="ro1" style:family="table-row">'
            '<style:table-row-properties style:row-height="0.178in" fo:break-before="auto" '
            'style:use-optimal-row-height="true"/></style:style></office:automatic-styles><office:body>'
            '<office:spreadsheet><table:table table:name="Index"><table:table-column '
            'table:number-columns-repeated="1024"/>')
    tail = ('<table:table-row table:style-name="ro1" table:number-rows-repeated="%d"><table:table-cell '
            'table:number-columns-repeated="1024"/></table:table-row></table:table></office:spreadsheet>'
            '</office:body></office:document-content>' % (1048576 - count - 1))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet",
                   compress_type=zipfile.ZIP_STORED)
        with z.open("content.xml", "w") as f:
            f.write(head.encode())
            f.write(row(TITLES).encode())
            for values in rows(count):
                f.write(row(values).encode())
            f.write(tail.encode())
        z.writestr("META-INF/manifest.xml", '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
                   'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
                   '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.'
                   'opendocument.spreadsheet"/></manifest:manifest>')


def write_csv(out, count):
    with open(out, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(TITLES)
        for values in rows(count):
            w.writerow([number(v) if not isinstance(v, str) else v for v in values])


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    kind = out.rsplit(".", 1)[-1].lower()
    {"xls": write_xls, "xlsx": write_xlsx, "ods": write_ods, "csv": write_csv}[kind](out, count)


if __name__ == "__main__":
    main()
