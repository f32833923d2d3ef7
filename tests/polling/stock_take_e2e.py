#!/usr/bin/env python3
"""The stock-take compared with an article list, by the real polling fed by terminal_sim, its
workbook read back with Debian's openpyxl.

Usage: stock_take_e2e.py POLLING TERMINAL_SIM
Prints one line per row and "N passed, N failed"; exits 1 on any failure."""
import io
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
from wine_polling_e2e import WORKED_EXAMPLE, config_bytes  # noqa: E402

import openpyxl  # noqa: E402

# Semicolons, a BOM, a decimal comma, an EAN that lost its leading zero in a spreadsheet, a
# case of 12 and an alias. "EK-Preis" is no cost column's name: rows go by their difference.
LIST = ("\ufeffArt.-Nr.;EAN;Bezeichnung;Menge;EK-Preis;VPE\r\n"
        "A1;4006381333931;Äpfel;30;2,50;1\r\n"
        "A1;14006381333938;Äpfel Karton;0;2,50;12\r\n"
        "P1;36000291452;Birnen;10;1,00;1\r\n"
        "F1;96385074;Feigen;5;3,00;1\r\n").encode("utf-8")
FIRST = b"04006381333931;2;x;y;01/02/2027;10:20\r\n14006381333938;1;x;y;01/02/2027;10:21\r\n"
SECOND = b"036000291452;4;x;y;01/02/2027;11:00\r\n9999999999994;1;x;y;01/02/2027;11:05\r\n"
THIRD = b"036000291452;6;x;y;02/02/2027;09:00\r\n"
KILLED = None  # a polling started, then killed while it waits for the terminal


def workbook_list():
    """The list as a spreadsheet saves it: barcodes as numbers, the UPC's leading zero lost."""
    book = openpyxl.Workbook()
    sheet = book.active
    for row in LIST.decode("utf-8").lstrip("\ufeff").splitlines():
        sheet.append([float(c.replace(",", ".")) if c.replace(",", "").isdigit() and "," in c
                      else int(c) if c.isdigit() else c for c in row.split(";")])
    data = io.BytesIO()
    book.save(data)
    return data.getvalue()

# (name, options lines, deliveries, (list name, list bytes), something standing under the
#  workbook's name, the workbook expected, {sheet: {(row, column): value}})
ROWS = [
    ("three appended deliveries compared as one; a case counts 12", b"", [FIRST, SECOND, THIRD],
     ("list.csv", LIST), False,
     "OUTPUT stock-take.xlsx",
     {"Summary": {(5, 2): 3, (8, 2): 3, (18, 2): 1},
      "Comparison": {(2, 1): "short", (2, 3): "A1", (2, 6): 14, (2, 7): -16, (3, 1): "not counted",
                     (3, 3): "F1", (3, 7): -5, (4, 1): "exact", (4, 3): "P1", (4, 6): 10},
      "Unknown codes": {(2, 1): "9999999999994"}}),
    ("polling killed between deliveries: the stock-take goes on", b"", [FIRST, KILLED, SECOND],
     ("list.csv", LIST), False, "OUTPUT stock-take.xlsx",
     {"Summary": {(5, 2): 2}, "Comparison": {(2, 3): "A1", (2, 6): 14, (3, 3): "P1", (3, 6): 4}}),
    ("a partial count: the article not scanned left out", b"PartialCount=1\r\n", [FIRST, SECOND],
     ("list.csv", LIST), False, "OUTPUT stock-take.xlsx",
     {"Summary": {(3, 2): "partial"},
      "Comparison": {(2, 3): "A1", (3, 3): "P1", (3, 7): -6, (4, 1): "not counted", (4, 3): "F1",
                     (4, 6): None, (4, 7): None}}),
    ("a list saved by a spreadsheet as .xlsx", b"", [FIRST], ("list.xlsx", workbook_list()), False,
     "OUTPUT stock-take.xlsx",
     {"Summary": {(18, 2): 1}, "Comparison": {(2, 3): "A1", (2, 6): 14, (3, 3): "P1", (4, 3): "F1"}}),
    ("the same delivery again, its records delivered before: counted once", b"SkipRepeated=1\r\n",
     [FIRST, FIRST], ("list.csv", LIST), False, "OUTPUT stock-take.xlsx",
     {"Summary": {(5, 2): 1}, "Comparison": {(2, 3): "A1", (2, 6): 14}}),
    ("a damaged list: the delivery converted, the Summary says why", b"", [FIRST],
     ("list.csv", b"\x00\x01PK\x03\x04"), False, "OUTPUT stock-take.xlsx", {"Summary": {(1, 1): "List"}}),
    ("the workbook's name taken: written beside it", b"", [FIRST], ("list.csv", LIST), True,
     "OUTPUT stock-take (2).xlsx", {"Comparison": {(2, 3): "A1"}}),
]


def killed_while_waiting(polling, folder, env):
    """Starts polling and kills it once its marker stands; the stale marker goes too, as the
    terminal side has not come."""
    marker = os.path.join(folder, "~1~")
    process = subprocess.Popen([polling], cwd=folder, env=env)
    deadline = time.monotonic() + 60
    while not os.path.exists(marker) and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    process.kill()
    process.wait(timeout=30)
    if not os.path.exists(marker):
        return ["polling never waited for a delivery"]
    os.remove(marker)
    return []


def run(polling, terminal_sim, folder, options, deliveries, list_name):
    paths = []
    for number, delivery in enumerate(deliveries):
        path = os.path.join(folder, f"delivery{number}.bin")
        if delivery is not KILLED:
            with open(path, "wb") as f:
                f.write(delivery)
        paths.append(None if delivery is KILLED else path)
    with open(os.path.join(folder, "orvwizard.opt"), "wb") as f:
        f.write(b"StayOnline=0\r\nNewFileEachDelivery=0\r\n" + options +
                b"ArticleList=" + os.path.join(folder, list_name).encode() + b"\r\n")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    problems = []
    for path in paths:
        if path is None:
            problems += killed_while_waiting(polling, folder, env)
            continue
        sim = subprocess.Popen([terminal_sim, "--folder", folder, "--from", path, "--timeout-ms", "30000"])
        status = subprocess.run([polling], cwd=folder, env=env, timeout=60).returncode
        sim.wait(timeout=30)
        if status != 0:
            problems.append(f"polling ended with {status}")
    return problems


def main():
    polling, terminal_sim = (os.path.abspath(p) for p in sys.argv[1:3])
    failed = 0
    for name, options, deliveries, (list_name, list_bytes), taken, workbook, cells in ROWS:
        with tempfile.TemporaryDirectory(prefix="stock-take-") as folder:
            with open(os.path.join(folder, "orvwizard.cfg"), "wb") as f:
                f.write(config_bytes(dict(WORKED_EXAMPLE, ExistingFilePolicy="2")))
            with open(os.path.join(folder, list_name), "wb") as f:
                f.write(list_bytes)
            if taken:
                os.mkdir(os.path.join(folder, "OUTPUT stock-take.xlsx"))
            problems = run(polling, terminal_sim, folder, options, deliveries, list_name)
            with open(os.path.join(folder, "OUTPUT.TXT"), "rb") as f:
                # Each record once, and an end-of-file line per delivery: a whole repeat adds none.
                distinct = {bytes(d) for d in deliveries if d is not KILLED}
                if f.read().count(b"\r\n") != sum(d.count(b"\r\n") + 1 for d in distinct):
                    problems.append("the output lacks records")
            path = os.path.join(folder, workbook)
            if not os.path.isfile(path):
                problems.append(f"no {workbook}: {os.listdir(folder)}")
            else:
                book = openpyxl.load_workbook(path)
                for sheet, expected in cells.items():
                    for (row, column), value in expected.items():
                        found = book[sheet].cell(row, column).value
                        if found != value:
                            problems.append(f"{sheet} row {row} column {column}: {found!r}, expected {value!r}")
        failed += bool(problems)
        print(("FAIL " if problems else "ok   ") + name)
        for problem in problems:
            print("     " + problem)
    print(f"{len(ROWS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
