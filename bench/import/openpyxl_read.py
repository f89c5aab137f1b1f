#!/usr/bin/python3
"""The reference figure for the .xlsx reader: Python's openpyxl (python3-openpyxl) in read-only mode reading
every cell of the first worksheet's columns A to I. Prints the median of 5 readings, each in a process of its
own (its peak memory beside it). Usage: openpyxl_read.py WORKBOOK.xlsx [REPETITIONS]"""
import resource
import statistics
import subprocess
import sys
import time


def read(path):
    import openpyxl
    start = time.perf_counter()
    wb = openpyxl.load_workbook(path, read_only=True, data_only=True)
    ws = wb.worksheets[0]
    total = 0
    for row in ws.iter_rows(max_col=9, values_only=True):
        for v in row:
            if v is not None:
                total += len(str(v))
    wb.close()
    elapsed = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print("%f %f %d" % (elapsed, peak, total))


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "--child":
        read(sys.argv[1])
        return
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    runs = []
    for _ in range(reps):
        out = subprocess.run([sys.executable, __file__, sys.argv[1], "--child"], check=True, capture_output=True,
                             text=True).stdout.split()
        runs.append((float(out[0]), float(out[1]), int(out[2])))
    print("openpyxl read-only, %s: median %.0f ms, peak %.0f MB, %d characters" %
          (sys.argv[1], statistics.median(r[0] for r in runs) * 1000, max(r[1] for r in runs), runs[0][2]))


if __name__ == "__main__":
    main()
