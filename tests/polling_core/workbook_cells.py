#!/usr/bin/env python3
"""A workbook's cells as a reader nobody here wrote (Debian's openpyxl) sees them, one per line:
"sheets<TAB>A|B", "Sheet!A1<TAB>value" (a formula's written value), "Sheet!A1=<TAB>formula",
"Sheet!A1#<TAB>fill colour", "Sheet!freeze<TAB>A2", "Sheet!filter<TAB>A1:N7".

Usage: workbook_cells.py WORKBOOK"""
import sys

import openpyxl
from openpyxl.utils.escape import unescape


def text(value):
    if isinstance(value, float) and value.is_integer():
        value = int(value)
    return unescape(value) if isinstance(value, str) else repr(value)


def main(path):
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    print("sheets\t" + "|".join(formulas.sheetnames))
    for sheet in formulas.worksheets:
        written = values[sheet.title]
        print(f"{sheet.title}!freeze\t{sheet.freeze_panes or ''}")
        print(f"{sheet.title}!filter\t{sheet.auto_filter.ref or ''}")
        for row in sheet.iter_rows():
            for cell in row:
                key = f"{sheet.title}!{cell.coordinate}"
                if cell.data_type == "f":
                    print(f"{key}=\t{cell.value}")
                value = written[cell.coordinate].value
                if value is not None:
                    print(f"{key}\t{text(value)}")
                if cell.fill.fill_type == "solid":
                    print(f"{key}#\t{cell.fill.fgColor.rgb}")


if __name__ == "__main__":
    main(sys.argv[1])
