#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the wiring guide one HTML file for the Windows edition: docs/wiring.md
with its drawings inside, so that it opens in any browser from the zip or the
program's folder.

Usage: wiring-html.py WIRING_MD OUTPUT_HTML
"""
import base64
import html
import pathlib
import re
import sys

import markdown

source, output = map(pathlib.Path, sys.argv[1:3])
text = source.read_text(encoding="utf-8")
# "toc" gives the headings the same ids as GitHub does, which the guide's own
# links point to.
converter = markdown.Markdown(extensions=["tables", "toc"])
body = converter.convert(text)


def drawing(match):
    path = source.parent / html.unescape(match.group(1))
    data = base64.b64encode(path.read_bytes()).decode("ascii")
    return f'src="data:image/svg+xml;base64,{data}"'


body, drawings = re.subn(r'src="([^"]+\.svg)"', drawing, body)
if drawings == 0:
    sys.exit(f"{source}: no drawing found: the guide's images are its SVG files")
# A link to another file of the source tree leads nowhere beside the program.
body = re.sub(r'<a href="(?!#|https?:|mailto:)[^"]*">(.*?)</a>', r"\1", body, flags=re.S)
title = re.search(r"<h1[^>]*>(.*?)</h1>", body, flags=re.S)
title = re.sub(r"<[^>]+>", "", title.group(1)) if title else "lptpanel"

note = (
    "<p class=note>On Windows, the virtual port is <code>virtual\\lptpanel.exe</code>, "
    "and <code>virtual\\lptsim.exe</code> in a Command Prompt watches and sets its lines: "
    "see <code>README.txt</code> beside this file.</p>"
)
page = f"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: "Segoe UI", Tahoma, sans-serif; max-width: 50em; margin: 1em auto;
       padding: 0 1em; line-height: 1.45; }}
img {{ max-width: 100%; height: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; }}
pre {{ background: #f4f4f4; padding: 0.5em; overflow-x: auto; }}
.note {{ border-left: 4px solid #f2c230; padding-left: 0.6em; }}
</style>
</head>
<body>
{note}
{body}
</body>
</html>
"""
output.write_text(page, encoding="utf-8", newline="\r\n")
