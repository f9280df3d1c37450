#!/usr/bin/python3
"""Reads or edits the plug-in's own state inside a saved Ardour session.

Ardour keeps the state wherever the format puts it: the LV2 state file holds
it in the framework's own base64, the VST3 chunk in the session file in
standard base64. Either way it is the framework's binary envelope ("VC2!", a
32-bit length, the XML text, a zero byte), which may sit inside a larger
binary chunk. So every text file in the session is searched for base64 runs
that decode to such an envelope holding the plug-in's XML.

Usage: session-state.py show SESSION_DIR
       session-state.py set SESSION_DIR KEY=VALUE...

"show" prints the root element's attributes and the parameters' values as
sorted key=value pairs; "set" changes attributes of the root element.
"""
import base64
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

ROOT_TAG = "murelparameters"
MAGIC = b"VC2!"

# The framework's MemoryBlock base64: "<byte count>.<chars>", six bits a
# character taken from the low end of the data, with its own alphabet.
JUCE_TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_decode(text):
    size, data = text.split(".", 1)
    size = int(size)
    value = 0
    for i, ch in enumerate(data):
        value |= JUCE_TABLE.index(ch) << (6 * i)
    if len(data) * 6 < size * 8:
        raise ValueError("too few characters for %d bytes" % size)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def juce_encode(raw):
    value = int.from_bytes(raw, "little")
    chars = (len(raw) * 8 + 5) // 6
    return "%d.%s" % (len(raw), "".join(JUCE_TABLE[(value >> (6 * i)) & 63] for i in range(chars)))


def std_decode(text):
    return base64.b64decode(text, validate=True)


def std_encode(raw):
    return base64.b64encode(raw).decode()


CODECS = [(re.compile(r"\d+\.[A-Za-z0-9+.]{40,}"), juce_decode, juce_encode),
          (re.compile(r"[A-Za-z0-9+/]{40,}={0,2}"), std_decode, std_encode)]


class Blob:
    """One envelope found in a file, with what is needed to write it back."""

    def __init__(self, path, text, match, raw, encode):
        self.path, self.text, self.match, self.raw, self.encode = path, text, match, raw, encode
        self.start = raw.find(MAGIC)
        length = struct.unpack("<I", raw[self.start + 4:self.start + 8])[0]
        self.body_start = self.start + 8
        self.body_end = self.body_start + length
        if raw[self.body_end:self.body_end + 1] != b"\0":
            raise ValueError("envelope without its terminating zero byte")
        # The XML parser reads the text as the plug-in does; a blob that is
        # not the plug-in's state is skipped.
        self.xml = ET.fromstring(raw[self.body_start:self.body_end])
        if self.xml.tag != ROOT_TAG:
            raise ValueError("not the plug-in's state")

    def write(self, body):
        # Keep the envelope's length: a VST3 chunk records the offsets of what
        # follows it, so a shorter text is padded with trailing whitespace,
        # which XML allows after the root element.
        old_length = self.body_end - self.body_start
        if len(body) > old_length:
            sys.exit("edited state is longer than the original")
        body += b" " * (old_length - len(body))
        edited = self.raw[:self.body_start] + body + self.raw[self.body_end:]
        text = self.text[:self.match.start()] + self.encode(edited) + self.text[self.match.end():]
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(text)


def blobs(folder):
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except (UnicodeDecodeError, OSError):
                continue
            for pattern, decode, encode in CODECS:
                for match in pattern.finditer(text):
                    try:
                        raw = decode(match.group(0))
                        if MAGIC in raw:
                            yield Blob(path, text, match, raw, encode)
                    except (ValueError, struct.error, ET.ParseError):
                        continue


def main(command, folder, assignments):
    found = list(blobs(folder))
    if not found or len(set(b.path for b in found)) != len(found):
        sys.exit("expected one plug-in state per file in %s, found %d" % (folder, len(found)))
    # A re-saved LV2 state goes to a new folder beside the old: the newest is
    # the current one.
    blob = max(found, key=lambda b: os.path.getmtime(b.path))

    if command == "show":
        values = dict(blob.xml.attrib)
        values.update((p.get("id"), p.get("value")) for p in blob.xml.iter("PARAM"))
        print(" ".join("%s=%s" % kv for kv in sorted(values.items())))
    elif command == "set":
        for assignment in assignments:
            key, value = assignment.split("=", 1)
            if key not in blob.xml.attrib:
                sys.exit("the state has no attribute %s" % key)
            blob.xml.set(key, value)
        blob.write(ET.tostring(blob.xml, encoding="utf-8", xml_declaration=False))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
