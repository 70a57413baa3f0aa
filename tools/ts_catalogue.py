#!/usr/bin/env python3
"""Writes the English catalogue (a Qt .ts file) as a C++ table for the programs without Qt:
one {source, translation} pair per message, so that a text is translated in one place."""
import sys
import xml.etree.ElementTree as ET


def literal(text):
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C) or byte < 0x20 or byte >= 0x7F:
            out.append("\\%03o" % byte)  # octal escapes cannot swallow the next character's digits
        else:
            out.append(chr(byte))
    return '"' + "".join(out) + '"'


def main(source, target):
    seen = set()
    lines = ["// Made by tools/ts_catalogue.py from translations/pictrove_en.ts; do not edit."]
    for message in ET.parse(source).getroot().iter("message"):
        text = message.findtext("source")
        translation = message.findtext("translation")
        if not text or not translation or text in seen:
            continue
        seen.add(text)
        lines.append("{%s, %s}," % (literal(text), literal(translation)))
    with open(target, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
