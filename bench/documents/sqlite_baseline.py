"""The documents benchmark's baseline: the same 20 values per document stored
and read back with Python's sqlite3, one transaction per document, WAL.
Usage: python3 sqlite_baseline.py DIRECTORY [documents]   Prints: documents-per-second"""
import os
import sqlite3
import sys
import time

directory = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
path = os.path.join(directory, "baseline.sqlite")
db = sqlite3.connect(path, isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA synchronous=NORMAL")
db.execute("CREATE TABLE docs (id INTEGER PRIMARY KEY)")
db.execute("CREATE TABLE items (doc INTEGER, seq INTEGER, name TEXT, type INTEGER, value BLOB)")
db.execute("CREATE INDEX items_doc ON items (doc, seq)")
start = time.perf_counter()
ids = []
for d in range(1, count + 1):
    db.execute("BEGIN IMMEDIATE")
    cur = db.execute("INSERT INTO docs DEFAULT VALUES")
    doc = cur.lastrowid
    rows = [(doc, i, "Text%d" % i, 0x500, ("value %d of document %d" % (i, d)).encode()) for i in range(1, 11)]
    rows += [(doc, 10 + i, "Number%d" % i, 0x300, str(d * 100 + i).encode()) for i in range(1, 11)]
    db.executemany("INSERT INTO items VALUES (?, ?, ?, ?, ?)", rows)
    db.execute("COMMIT")
    ids.append(doc)
for doc in ids:
    db.execute("BEGIN")
    values = db.execute("SELECT name, type, value FROM items WHERE doc = ? ORDER BY seq", (doc,)).fetchall()
    db.execute("COMMIT")
    if len(values) != 20:
        sys.exit(1)
elapsed = time.perf_counter() - start
print(round(count / elapsed))
