#!/usr/bin/env bash
# Checks the compiled help file against its sources:
#   tests/help/check_help.sh CHM_FILE HELP_SOURCE_DIR
# - the file is an HtmlHelp file (ITSF signature, version 3) with a window definition
#   titled "Brisktune Pro Help" and the main window page as its default topic;
# - the project, the contents and the index name only pages that exist, and every page
#   of the source folder is in the project and in the contents;
# - the compiled file's directory holds every page, the contents, the index and the style
#   sheet, each at the size of its source (pages are stored unchanged);
# - every link between pages leads to a page that exists.
# Prints what is wrong and exits 1 on any fault.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 CHM_FILE HELP_SOURCE_DIR" >&2; exit 2; }
exec python3 - "$1" "$2" <<'PY'
import os, re, struct, sys

chm, src = sys.argv[1], sys.argv[2]
faults = []
def fault(msg): faults.append(msg)

def encint(b, i):
    v = 0
    while True:
        c = b[i]; i += 1
        v = (v << 7) | (c & 0x7F)
        if c < 0x80: return v, i

def chm_directory(data):
    """name -> (section, length) from the ITSF directory (PMGL listing chunks)."""
    if data[:4] != b"ITSF":
        raise ValueError("no ITSF signature")
    version = struct.unpack_from("<I", data, 4)[0]
    if version != 3:
        raise ValueError("ITSF version %d, expected 3" % version)
    dir_off = struct.unpack_from("<Q", data, 0x48)[0]
    if data[dir_off:dir_off + 4] != b"ITSP":
        raise ValueError("no ITSP directory header")
    hdr_len, = struct.unpack_from("<I", data, dir_off + 8)
    chunk_size, = struct.unpack_from("<I", data, dir_off + 0x10)
    nchunks, = struct.unpack_from("<I", data, dir_off + 0x2C)
    entries = {}
    for n in range(nchunks):
        c = dir_off + hdr_len + n * chunk_size
        chunk = data[c:c + chunk_size]
        if chunk[:4] != b"PMGL":
            continue  # an index chunk
        free, = struct.unpack_from("<I", chunk, 4)
        i, end = 20, chunk_size - free
        while i < end:
            ln, i = encint(chunk, i)
            name = chunk[i:i + ln].decode("utf-8"); i += ln
            section, i = encint(chunk, i)
            _, i = encint(chunk, i)
            length, i = encint(chunk, i)
            entries[name] = (section, length)
    return entries

def sitemap_locals(path):
    text = open(path, encoding="latin-1").read()
    return re.findall(r'<param\s+name="Local"\s+value="([^"]+)"', text, re.I)

pages = sorted(f for f in os.listdir(src) if f.endswith(".html"))
if not pages:
    fault("no pages in " + src)

# Project file.
hhp = open(os.path.join(src, "brisktune.hhp"), encoding="latin-1").read()
options = dict(re.findall(r"^([^=\[\n]+)=(.*)$", hhp.split("[WINDOWS]")[0], re.M))
for key, want in (("Compiled file", "brisktune.chm"), ("Contents file", "brisktune.hhc"),
                  ("Index file", "brisktune.hhk"), ("Default topic", "main_window.html"),
                  ("Title", "Brisktune Pro Help")):
    if options.get(key, "").strip() != want:
        fault("project: %s is %r, expected %r" % (key, options.get(key), want))
window = options.get("Default Window", "").strip()
m = re.search(r'^%s="([^"]*)"' % re.escape(window), hhp, re.M) if window else None
if not m or m.group(1) != "Brisktune Pro Help":
    fault("project: default window %r is not defined with the title \"Brisktune Pro Help\"" % window)
listed = [l.strip() for l in hhp.split("[FILES]", 1)[-1].splitlines() if l.strip()] if "[FILES]" in hhp else []
for p in pages:
    if p not in listed: fault("project: page %s is not in [FILES]" % p)
for f in listed:
    if not os.path.isfile(os.path.join(src, f)): fault("project: listed file %s does not exist" % f)

# Contents and index.
toc = sitemap_locals(os.path.join(src, "brisktune.hhc"))
for p in pages:
    if p not in toc: fault("contents: page %s is missing" % p)
for name, refs in (("contents", toc), ("index", sitemap_locals(os.path.join(src, "brisktune.hhk")))):
    if not refs: fault(name + ": no entries")
    for r in refs:
        if not os.path.isfile(os.path.join(src, r)): fault("%s: %s does not exist" % (name, r))

# Links between pages.
for p in pages:
    text = open(os.path.join(src, p), encoding="latin-1").read()
    if not re.search(r"<title>[^<]+</title>", text, re.I): fault("%s: no title" % p)
    for href in re.findall(r'href="([^"#:]+)', text, re.I):
        if not os.path.isfile(os.path.join(src, href)): fault("%s: link to missing %s" % (p, href))

# The compiled file.
data = open(chm, "rb").read()
try:
    entries = chm_directory(data)
except (ValueError, IndexError, struct.error) as e:
    fault("%s: not a readable HtmlHelp file: %s" % (chm, e))
    entries = None
if entries is not None:
    for f in pages + ["brisktune.hhc", "brisktune.hhk", "style.css"]:
        e = entries.get("/" + f)
        if e is None:
            fault("compiled file lacks /" + f)
        elif e[1] != os.path.getsize(os.path.join(src, f)):
            fault("compiled /%s holds %d bytes, the source %d" % (f, e[1], os.path.getsize(os.path.join(src, f))))
    for f in ("/#SYSTEM", "/#WINDOWS", "/#TOPICS"):
        if f not in entries: fault("compiled file lacks " + f)
    if b"Brisktune Pro Help" not in data:
        fault("compiled file does not carry the title \"Brisktune Pro Help\"")

for f in faults: print("check_help: " + f)
if faults:
    sys.exit(1)
print("check_help: %s is an HtmlHelp file with all %d pages" % (os.path.basename(chm), len(pages)))
PY
