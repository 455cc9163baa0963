#!/usr/bin/env python3
"""Writes deterministic generated prose of about SIZE bytes to PATH: paragraphs
of sentences, each paragraph one long line, paragraphs separated by a blank
line, with some accented and CJK words so that wrapping counts characters.
Usage: make_prose.py PATH [SIZE]"""
import random
import sys

WORDS = ("the of and to in is was that for on with as by at from this be are or an it which not have "
         "database document field value rich text paragraph server replica view index search formula "
         "agent signature author reader editor manager designer depositor access control list entry "
         "time zone daylight interval journal record segment stream wrap line length delimiter "
         "café naïve façade résumé Zürich Köln 東京 日本語 テキスト").split()

def main():
    path = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 10 * 1024 * 1024
    rnd = random.Random(20261225)
    out = []
    total = 0
    while total < size:
        sentences = []
        for _ in range(rnd.randint(2, 9)):
            words = [rnd.choice(WORDS) for _ in range(rnd.randint(5, 22))]
            words[0] = words[0].capitalize()
            sentences.append(" ".join(words) + rnd.choice(".,;:!?"[:1] * 5 + "!?"))
        paragraph = " ".join(sentences) + "\n\n"
        out.append(paragraph)
        total += len(paragraph.encode())
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))

main()
