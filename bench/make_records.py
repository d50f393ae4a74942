#!/usr/bin/env python3
"""Writes the board's big record files for the benchmarks.

  make_records.py index    <USERFILE.IDX> <count>   82-byte handle index records
  make_records.py database <DATABASE.CFG> <count>   131-byte database records

Handle index record: 40 bytes the program does not read, the 40-byte handle padded with spaces,
the user number as a little-endian int16. Database record: the 8-character name at offset 0, the
rest zero. No handle is "NoSuchHandle" and no database is "NOSUCHDB", so a lookup of either reads
every record.
"""
import struct
import sys


def index_record(n):
    handle = ("Caller %07d" % n).encode("ascii").ljust(40, b" ")
    return b"\0" * 40 + handle + struct.pack("<h", (n % 30000) + 1)


def database_record(n):
    return ("D%07d" % n).encode("ascii") + b"\0" * 123


def main():
    kind, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    make = {"index": index_record, "database": database_record}[kind]
    with open(path, "wb") as out:
        chunk = 10000
        for start in range(1, count + 1, chunk):
            out.write(b"".join(make(n) for n in range(start, min(start + chunk, count + 1))))


if __name__ == "__main__":
    main()
