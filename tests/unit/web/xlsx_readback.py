#!/usr/bin/python3
"""Prints what a spreadsheet reader finds in an .xlsx file, one line per item, for the tests to
compare: the sheets, each written or formatted cell with its value and style, the merged ranges
and the column widths in characters."""
import sys

import openpyxl


def color(c):
    return c.rgb if c is not None and isinstance(c.rgb, str) else "-"


def border(side):
    return f"{side.style}:{color(side.color)}" if side is not None and side.style else "-"


def main(path):
    book = openpyxl.load_workbook(path)
    for ws in book.worksheets:
        print(f"sheet {ws.title}")
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None and not cell.has_style:
                    continue
                f = cell.font
                fill = color(cell.fill.fgColor) if cell.fill.fill_type == "solid" else "-"
                b = cell.border
                edges = ",".join(border(s) for s in (b.top, b.bottom, b.left, b.right))
                print(f"{cell.coordinate} value={cell.value!r} font={f.name}:{f.sz}:"
                      f"{'bold' if f.b else 'plain'}:{color(f.color)} fill={fill} "
                      f"border={edges} align={cell.alignment.horizontal or '-'}")
        for merged in sorted(str(r) for r in ws.merged_cells.ranges):
            print(f"merge {merged}")
        for letter, dim in sorted(ws.column_dimensions.items()):
            if dim.width:
                print(f"width {letter} {dim.width:.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
