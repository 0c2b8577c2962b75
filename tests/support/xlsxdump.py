#!/usr/bin/env python3
"""Prints what a spreadsheet program reads from an .xlsx as JSON: sheets in order, their cells
with values and formats, merges, column widths, row heights, page set-up, breaks and pictures."""
import json
import re
import sys
import zipfile

import openpyxl


def side(border):
    return border.style or ""


def pictures(path, sheet_number):
    """The anchors of a sheet's pictures, read from its drawing part (openpyxl drops pictures when
    no imaging library is installed)."""
    name = "xl/drawings/drawing%d.xml" % sheet_number
    with zipfile.ZipFile(path) as z:
        if name not in z.namelist():
            return []
        xml = z.read(name).decode("utf-8")
    found = []
    for anchor in re.findall(r"<xdr:from>(.*?)</xdr:from>.*?<a:ext cx=\"(\d+)\" cy=\"(\d+)\"", xml, re.S):
        frm, cx, cy = anchor
        value = {k: int(re.search(r"<xdr:%s>(\d+)</xdr:%s>" % (k, k), frm).group(1))
                 for k in ("col", "colOff", "row", "rowOff")}
        value["cx"] = int(cx)
        value["cy"] = int(cy)
        found.append(value)
    return found


def dump(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                value = c.value
                kind = "blank" if value is None else type(value).__name__
                if hasattr(value, "isoformat"):
                    value = value.isoformat()
                cells[c.coordinate] = {
                    "value": value,
                    "type": kind,
                    "format": c.number_format,
                    "font": c.font.name,
                    "size": c.font.sz,
                    "bold": bool(c.font.b),
                    "h": c.alignment.horizontal or "",
                    "v": c.alignment.vertical or "",
                    "left": side(c.border.left),
                    "right": side(c.border.right),
                    "top": side(c.border.top),
                    "bottom": side(c.border.bottom),
                }
        widths = {}
        for key, dim in ws.column_dimensions.items():
            if dim.customWidth or dim.width:
                widths[key] = dim.width
        heights = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None}
        margins = ws.page_margins
        images = pictures(path, book.worksheets.index(ws) + 1)
        sheets.append({
            "name": ws.title,
            "cells": cells,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": widths,
            "heights": heights,
            "defaultRow": ws.sheet_format.defaultRowHeight,
            "paper": ws.page_setup.paperSize,
            "orientation": ws.page_setup.orientation or "",
            "margins": {"left": margins.left, "right": margins.right, "top": margins.top,
                        "bottom": margins.bottom},
            "rowBreaks": [b.id for b in ws.row_breaks.brk],
            "scale": ws.page_setup.scale,
            "images": images,
        })
    # The workbook's own font: its normal style, the unit of the column widths.
    normal = book._fonts[0]
    return {"sheets": sheets, "normalFont": {"name": normal.name, "size": normal.sz,
                                             "scheme": normal.scheme or ""}}


if __name__ == "__main__":
    json.dump(dump(sys.argv[1]), sys.stdout, ensure_ascii=False)
